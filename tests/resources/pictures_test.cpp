// The checked-in icon and pictures against a fresh run of their generator, and the icon's layout.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the whole file as bytes. A missing or unreadable file gives an empty vector rather than an
// error, and the callers' size checks catch it.
Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// These are little-endian readers for the ICO and BMP headers. b.at throws std::out_of_range past
// the end, so a short file fails the test. u32 joins two u16 reads: bytes 01 02 03 04 give
// 0x04030201.
unsigned u16(const Bytes& b, std::size_t at) { return unsigned(b.at(at)) | unsigned(b.at(at + 1)) << 8; }
std::uint32_t u32(const Bytes& b, std::size_t at) { return u16(b, at) | std::uint32_t(u16(b, at + 2)) << 16; }
// Big-endian, as PNG stores chunk lengths, CRCs and IHDR sizes: bytes 00 00 00 10 give 16.
std::uint32_t be32(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b.at(at)) << 24 | std::uint32_t(b.at(at + 1)) << 16 | std::uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}

// ORVANE_RES_DIR comes from the build as the folder of the checked-in pictures.
const fs::path checkedIn = ORVANE_RES_DIR;

// One generator run for the whole suite, into a folder of its own.
class Generated : public ::testing::Environment {
public:
    // SetUp fills this once, before any test runs, and every Regenerated test reads it. TearDown
    // removes the folder with its contents.
    static fs::path dir;
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a mutable string
        // passed through data().
        std::string pattern = (fs::temp_directory_path() / "orvane-pictures-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Both paths are quoted so that spaces survive the shell. The generator writes its
        // pictures into the one folder it is given.
        const std::string command = std::string("\"") + ORVANE_ICONMAKER + "\" \"" + dir.string() + "\"";
        // A nonzero exit status aborts setup. The command is printed so it can be rerun by hand.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void TearDown() override { fs::remove_all(dir); }
};
fs::path Generated::dir;

// Registering during static initialisation makes gtest run the generator once, before all tests.
// gtest owns the environment.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new Generated);

class Regenerated : public ::testing::TestWithParam<const char*> {};

TEST_P(Regenerated, MatchesTheCheckedInFile)
{
    const Bytes fresh = readFile(Generated::dir / GetParam());
    const Bytes kept = readFile(checkedIn / GetParam());
    // An empty fresh file means the generator wrote nothing under this name; without this check,
    // two missing files would compare equal.
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(fresh == kept) << GetParam() << " differs from the generator's output: run "
                               << "orvane_iconmaker src/app/res (built in tests/resources) and commit the result";
}

// Each instance is named by the file name up to its first dot, because gtest names may not contain
// dots. For example, "binoculars.bmp" gives the name binoculars.
INSTANTIATE_TEST_SUITE_P(Pictures, Regenerated, ::testing::Values("orvane.ico", "binoculars.bmp", "close.png"),
                         [](const ::testing::TestParamInfo<const char*>& file) {
                             const std::string name = file.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(Icon, IsOne48x48TrueColourImageWithItsMask)
{
    const Bytes ico = readFile(checkedIn / "orvane.ico");
    // 7358 = a 6-byte directory + a 16-byte entry + 7336 image bytes. The image is a 40-byte
    // header, 48*48*3 = 6912 colour bytes and 48 mask rows of 8 bytes (384).
    ASSERT_EQ(ico.size(), 7358u);
    // ICONDIR
    EXPECT_EQ(u16(ico, 0), 0u);
    EXPECT_EQ(u16(ico, 2), 1u) << "type: icon";
    EXPECT_EQ(u16(ico, 4), 1u) << "one image";
    // ICONDIRENTRY
    EXPECT_EQ(ico[6], 48);
    EXPECT_EQ(ico[7], 48);
    EXPECT_EQ(ico[8], 0) << "no palette";
    EXPECT_EQ(ico[9], 0);
    EXPECT_EQ(u16(ico, 10), 1u) << "planes";
    EXPECT_EQ(u16(ico, 12), 24u) << "bits per pixel";
    // This is the 7336 derived from the header, colours and mask. Offset 22 puts the image right
    // after the directory and its single entry.
    EXPECT_EQ(u32(ico, 14), 7336u) << "image bytes";
    EXPECT_EQ(u32(ico, 18), 22u) << "image offset";
    // BITMAPINFOHEADER: the height counts the colour rows and the mask rows.
    EXPECT_EQ(u32(ico, 22), 40u);
    EXPECT_EQ(u32(ico, 26), 48u);
    // 96 is twice 48, because the 48 colour rows and the 48 mask rows share one bitmap height.
    EXPECT_EQ(u32(ico, 30), 96u);
    EXPECT_EQ(u16(ico, 34), 1u);
    EXPECT_EQ(u16(ico, 36), 24u);
    EXPECT_EQ(u32(ico, 38), 0u) << "uncompressed";
    EXPECT_EQ(u32(ico, 46), 0u) << "no palette";
}

TEST(Icon, TransparentPixelsAreBlackUnderASetMaskBit)
{
    // Windows draws an icon as (screen AND mask) XOR colour: a coloured pixel under a set mask bit
    // would show as a smear of inverted screen instead of the background.
    const Bytes ico = readFile(checkedIn / "orvane.ico");
    ASSERT_EQ(ico.size(), 7358u);
    // Colours start after the 22-byte directory and the 40-byte header, and the mask follows the
    // 6912 colour bytes. Rows are stored bottom up, which is why the message reports 47 - row.
    const std::size_t colours = 22 + 40, mask = colours + 48 * 48 * 3;
    int transparent = 0, opaque = 0;
    for (int row = 0; row < 48; ++row)
        for (int x = 0; x < 48; ++x) {
            // A mask row is 48 bits padded to 8 bytes, most significant bit first. Pixel x = 10 of
            // row 2 is byte mask + 16 + 1, bit 0x80 >> 2.
            const bool clear = ico[mask + std::size_t(row) * 8 + std::size_t(x / 8)] & (0x80 >> (x % 8));
            // Colour rows need no padding because 48*3 = 144 is a multiple of 4.
            const std::size_t px = colours + (std::size_t(row) * 48 + std::size_t(x)) * 3;
            if (clear) {
                ++transparent;
                // OR-ing the three channels fails the check if any one of them is nonzero.
                EXPECT_EQ(ico[px] | ico[px + 1] | ico[px + 2], 0) << "pixel " << x << "," << 47 - row;
            } else {
                ++opaque;
            }
        }
    // A picture with a see-through outline, not an empty or a square one.
    EXPECT_GT(transparent, 48);
    EXPECT_GT(opaque, 48 * 48 / 2);
    // Bytes 6 and 7 of the first mask row lie past the 6 bytes that 48 pixels need.
    for (std::size_t pad = 6; pad < 8; ++pad)
        EXPECT_EQ(ico[mask + pad], 0) << "mask rows are padded with zeros";
}

TEST(Binoculars, Is16x16TrueColourBmp)
{
    const Bytes bmp = readFile(checkedIn / "binoculars.bmp");
    // A 14-byte file header, a 40-byte info header, and 16 rows of 48 bytes each (already a
    // multiple of 4), with no palette.
    ASSERT_EQ(bmp.size(), 14u + 40 + 16 * 16 * 3);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // The size field must equal the real file size, and the pixel data starts at 54, right after
    // both headers.
    EXPECT_EQ(u32(bmp, 2), bmp.size());
    EXPECT_EQ(u32(bmp, 10), 54u);
    // The info header starts at 14. Width is at +4, height at +8, bits per pixel at +14 and
    // compression at +16, where 0 means uncompressed.
    EXPECT_EQ(u32(bmp, 14 + 4), 16u);
    EXPECT_EQ(u32(bmp, 14 + 8), 16u);
    EXPECT_EQ(u16(bmp, 14 + 14), 24u);
    EXPECT_EQ(u32(bmp, 14 + 16), 0u);
}

TEST(ClosePicture, PngChunksCarryValidChecksums)
{
    const Bytes png = readFile(checkedIn / "close.png");
    // The smallest valid file: an 8-byte signature, a 25-byte IHDR chunk (12 framing bytes + 13
    // data bytes) and a 12-byte empty IEND.
    ASSERT_GE(png.size(), 8u + 25 + 12);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    std::vector<std::string> chunks;
    // A chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, so the next chunk
    // starts 12 + length bytes on. The loop stops when fewer than 12 bytes remain.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = be32(png, at);
        // A length that runs past the end aborts the test before the CRC loop could read out of
        // range.
        ASSERT_LE(at + 12 + length, png.size());
        // This is the bitwise CRC-32 PNG defines, over the type and data but not the length. It
        // starts at all ones and is inverted at the end. 0u - (crc & 1u) is all ones when the low
        // bit is set, and zero otherwise.
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = at + 4; i < at + 8 + length; ++i) {
            crc ^= png[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        const std::string type(png.begin() + long(at) + 4, png.begin() + long(at) + 8);
        EXPECT_EQ(~crc, be32(png, at + 8 + length)) << type;
        chunks.push_back(type);
        at += 12 + length;
    }
    // Exactly these three chunks, in this order, so any extra chunk fails the check.
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // IHDR data starts at 16 (8 signature + 4 length + 4 type). It holds the width, the height,
    // the bit depth at 24 and the colour type at 25, where 6 means RGBA.
    EXPECT_EQ(be32(png, 16), 16u);
    EXPECT_EQ(be32(png, 20), 16u);
    EXPECT_EQ(png[24], 8) << "8 bits per channel";
    EXPECT_EQ(png[25], 6) << "RGBA";
}

} // namespace
