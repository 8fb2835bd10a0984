// Reads the Windows resources compiled by windres (-O res) and checks the icon group, the icon
// image and the manifest. Run by tools/check-windows.sh as: winres_test OUT.res ICONFILE MANIFEST

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// main sets these from the command line before RUN_ALL_TESTS, and every test reads them.
std::string resPath, iconPath, manifestPath;

// Returns an empty result when the path cannot be opened; CompiledResources::SetUp treats that as
// a failure.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// These are the Windows resource type ordinals. Every resource must carry the language id
// english_US.
constexpr unsigned RT_ICON = 3, RT_GROUP_ICON = 14, RT_VERSION = 16, RT_MANIFEST = 24;
constexpr unsigned english_US = 1033;

// A type or name: an ordinal, or a string (kept as ASCII; the resources here use no other).
struct Id {
    // Only one of ordinal and text is meant to be set. Equality compares both, so ordinal(1) and
    // named("1") differ.
    std::optional<unsigned> ordinal;
    std::string text;
    bool operator==(const Id& o) const { return ordinal == o.ordinal && text == o.text; }
};
Id ordinal(unsigned n) { return {n, {}}; }
Id named(std::string s) { return {std::nullopt, std::move(s)}; }
// Prints ordinals as #N and names in quotes, so gtest failure messages show which resource is
// meant.
std::ostream& operator<<(std::ostream& os, const Id& id)
{
    return id.ordinal ? os << '#' << *id.ordinal : os << '"' << id.text << '"';
}

struct Resource {
    Id type, name;
    unsigned language = 0;
    Bytes data;
};

// A cursor over a buffer it only references, so the buffer must outlive it. Every read checks
// bounds through need and throws std::runtime_error when the data ends early.
class Reader {
public:
    explicit Reader(const Bytes& b) : m_b(b) {}
    bool more() const { return m_at < m_b.size(); }
    std::size_t at() const { return m_at; }
    // There is no bounds check here; the next read catches a position past the end.
    void seek(std::size_t at) { m_at = at; }
    unsigned u16()
    {
        need(2);
        const unsigned v = unsigned(m_b[m_at]) | unsigned(m_b[m_at + 1]) << 8;
        m_at += 2;
        return v;
    }
    std::uint32_t u32()
    {
        // The low half comes first. The two u16 calls sit in separate statements, which fixes
        // their order.
        const std::uint32_t lo = u16();
        return lo | std::uint32_t(u16()) << 16;
    }
    // A first word of 0xFFFF marks an ordinal held in the next word. Otherwise the words are
    // UTF-16 characters up to a zero word, and non-ASCII ones become '?'. For example, 4D 00 41 00
    // 00 00 reads as "MA".
    Id id()
    {
        const unsigned first = u16();
        if (first == 0xFFFF)
            return ordinal(u16());
        Id out = named({});
        // The loop starts from the word already read and reads the next one at the end of each
        // turn.
        for (unsigned c = first; c != 0; c = u16())
            out.text += c < 0x80 ? char(c) : '?';
        return out;
    }
    Bytes bytes(std::size_t n)
    {
        need(n);
        Bytes out(m_b.begin() + long(m_at), m_b.begin() + long(m_at + n));
        m_at += n;
        return out;
    }
    // Rounds up to the next multiple of 4: 13 becomes 16, and 16 stays 16.
    void alignTo4() { m_at = (m_at + 3) & ~std::size_t(3); }

private:
    void need(std::size_t n) const
    {
        // This also fails when seek or alignTo4 has moved the cursor past the end.
        if (m_at + n > m_b.size())
            throw std::runtime_error("truncated resource file at byte " + std::to_string(m_at));
    }
    const Bytes& m_b;
    std::size_t m_at = 0;
};

// The plain .res format: a sequence of headers, each followed by its data, all aligned to 4 bytes.
std::vector<Resource> parseRes(const Bytes& file)
{
    // Each header holds the data size, the header size, the type and name, padding, and then the
    // fixed fields.
    std::vector<Resource> out;
    Reader r(file);
    while (r.more()) {
        const std::size_t start = r.at();
        const std::uint32_t dataSize = r.u32();
        const std::uint32_t headerSize = r.u32();
        Resource res;
        res.type = r.id();
        res.name = r.id();
        // Type and name vary in length, so the fixed fields after them start at the next 4-byte
        // boundary.
        r.alignTo4();
        r.u32();                // data version
        r.u16();                // memory flags
        res.language = r.u16();
        r.u32();                // version
        r.u32();                // characteristics
        // The position must land exactly on start + headerSize. This catches a misread Id or a
        // header with fields this code does not read.
        if (r.at() != start + headerSize)
            throw std::runtime_error("header size mismatch at byte " + std::to_string(start));
        // The data follows the header directly. The next alignTo4 skips its padding so that the
        // next header starts aligned.
        res.data = r.bytes(dataSize);
        r.alignTo4();
        // The file starts with an empty entry that only marks the format.
        if (!(out.empty() && dataSize == 0 && res.type == ordinal(0) && res.name == ordinal(0)))
            out.push_back(std::move(res));
    }
    return out;
}

// Each test parses the file anew. A parse error is a fatal failure in SetUp, and gtest then skips
// the test body.
class CompiledResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Bytes file = readFile(resPath);
        ASSERT_FALSE(file.empty()) << resPath;
        ASSERT_NO_THROW(resources = parseRes(file));
    }

    // Returns the only resource of an ordinal type, or nullptr if there is none. A second one is
    // reported as a failure, and the last one found is returned.
    const Resource* find(unsigned type) const
    {
        const Resource* found = nullptr;
        for (const Resource& r : resources)
            if (r.type == ordinal(type)) {
                EXPECT_EQ(found, nullptr) << "two resources of type " << type;
                found = &r;
            }
        return found;
    }

    std::vector<Resource> resources;
};

TEST_F(CompiledResources, AreTheIconGroupTheIconAndTheManifestOnly)
{
    // The comparison with expected checks the order in which the resources appear in the file, not
    // just which ones are present.
    std::vector<std::pair<Id, Id>> kinds;
    for (const Resource& r : resources) {
        kinds.emplace_back(r.type, r.name);
        EXPECT_EQ(r.language, english_US) << r.type << " " << r.name;
        EXPECT_NE(r.type, ordinal(RT_VERSION)) << "no version information";
    }
    const std::vector<std::pair<Id, Id>> expected{
        {ordinal(RT_ICON), ordinal(1)}, {ordinal(RT_GROUP_ICON), named("MAINICON")}, {ordinal(RT_MANIFEST), ordinal(1)}};
    EXPECT_EQ(kinds, expected);
}

TEST_F(CompiledResources, IconGroupMainIconHasOne48x48TrueColourEntry)
{
    const Resource* group = find(RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, named("MAINICON"));
    // A 6-byte group header plus one 14-byte entry. Unlike the ICO file's 16-byte entry, it ends
    // with a 2-byte resource id instead of a 4-byte file offset.
    ASSERT_EQ(group->data.size(), 6u + 14u);
    Reader r(group->data);
    EXPECT_EQ(r.u16(), 0u);
    EXPECT_EQ(r.u16(), 1u) << "type: icon";
    EXPECT_EQ(r.u16(), 1u) << "one entry";
    const Bytes sizes = r.bytes(4);
    EXPECT_EQ(sizes, (Bytes{48, 48, 0, 0})) << "48 x 48, no palette";
    EXPECT_EQ(r.u16(), 1u) << "planes";
    EXPECT_EQ(r.u16(), 24u) << "bits per pixel";
    EXPECT_EQ(r.u32(), 7336u) << "image bytes";
    // This must match the name of the RT_ICON resource, which the next test checks is ordinal 1.
    EXPECT_EQ(r.u16(), 1u) << "icon resource id";
}

TEST_F(CompiledResources, IconImageIsTheApplicationIconsImage)
{
    const Resource* icon = find(RT_ICON);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->name, ordinal(1));
    ASSERT_EQ(icon->data.size(), 7336u);
    const Bytes ico = readFile(iconPath);
    ASSERT_EQ(ico.size(), 7358u);
    // The RT_ICON data is the .ico file without its 22-byte directory and entry, that is, the 7336
    // bytes at the offset the entry gives.
    EXPECT_TRUE(icon->data == Bytes(ico.begin() + 22, ico.end()));
}

// The attributes of each element of that name, in document order.
std::vector<std::map<std::string, std::string>> elements(const std::string& xml, const std::string& name)
{
    std::vector<std::map<std::string, std::string>> out;
    // A regex search, not an XML parser. The name must be followed by whitespace, '/' or '>', so a
    // longer tag name that starts with it is not matched.
    const std::regex element("<" + name + R"((\s[^>]*)?/?>)");
    // Only double-quoted attributes are read. Names may contain colons, so prefixed names stay
    // whole. A repeated name keeps its last value.
    const std::regex attribute(R"re(([\w:]+)\s*=\s*"([^"]*)")re");
    for (auto e = std::sregex_iterator(xml.begin(), xml.end(), element); e != std::sregex_iterator(); ++e) {
        std::map<std::string, std::string> attrs;
        // Group 1 is the text between the name and the closing > or />; it is empty for a bare
        // tag.
        const std::string body = (*e)[1];
        for (auto a = std::sregex_iterator(body.begin(), body.end(), attribute); a != std::sregex_iterator(); ++a)
            attrs[(*a)[1]] = (*a)[2];
        out.push_back(attrs);
    }
    return out;
}

TEST_F(CompiledResources, ManifestRequestsCommonControls6AsInvoker)
{
    const Resource* manifest = find(RT_MANIFEST);
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->name, ordinal(1));
    // Compared byte for byte, so the compiler must carry the file unchanged.
    EXPECT_TRUE(manifest->data == readFile(manifestPath)) << "the manifest is carried as written";
    const std::string xml(manifest->data.begin(), manifest->data.end());

    // Document order: the first identity is the program's own, and the second is the dependency.
    const auto identities = elements(xml, "assemblyIdentity");
    ASSERT_EQ(identities.size(), 2u);
    const auto& own = identities[0];
    EXPECT_EQ(own.at("version"), "1.0.0.0");
    EXPECT_EQ(own.at("processorArchitecture"), "*");
    EXPECT_EQ(own.at("type"), "win32");
    EXPECT_FALSE(own.at("name").empty());

    const std::map<std::string, std::string> commonControls{
        {"type", "win32"}, {"name", "Microsoft.Windows.Common-Controls"}, {"version", "6.0.0.0"},
        {"processorArchitecture", "*"}, {"publicKeyToken", "6595b64144ccf1df"}, {"language", "*"}};
    // Map equality, so the dependency must have exactly these six attributes and no others.
    EXPECT_EQ(identities[1], commonControls);
    EXPECT_NE(xml.find("<dependentAssembly>"), std::string::npos);

    EXPECT_TRUE(std::regex_search(xml, std::regex("<description>[^<]+</description>")));
    const auto level = elements(xml, "requestedExecutionLevel");
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0], (std::map<std::string, std::string>{{"level", "asInvoker"}, {"uiAccess", "false"}}));
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed gtest's own flags from argv, so argc counts only the
    // program name and the three paths. Exit status 2 differs from the 0 or 1 that RUN_ALL_TESTS
    // returns.
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUT.res ICONFILE MANIFEST\n", argv[0]);
        return 2;
    }
    resPath = argv[1];
    iconPath = argv[2];
    manifestPath = argv[3];
    return RUN_ALL_TESTS();
}
