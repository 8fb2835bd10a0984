// Generates the benchmark ledgers with the plain SQLite C API; a file is written under a temporary
// name and renamed when complete, so an interrupted run never leaves a half-made file in the cache.
#include "ledger.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "sqlite_util.h"

namespace bench {
namespace {

// Bump when the generated contents change, so old cached files are not reused.
constexpr int kGeneratorVersion = 2;

// A small deterministic generator whose whole state is one 64-bit word, so an Rng built from the
// same seed always yields the same sequence; stockDescription, stockPrice, makeSale and generate
// each seed their own.
struct Rng {
    std::uint64_t state;
    // Advances the state by a fixed constant, then returns a mix of the new state made with shifts
    // and multiplies; the state itself is only the running sum.
    std::uint64_t next()
    {
        // splitmix64: fast, and the same sequence on every machine
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Reduces a draw modulo n to 0..n-1, so n must be above zero; below(240) gives 0..239, which
    // generate turns into house numbers 1..240.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Picks an entry by index and uses exactly one draw, so the order of picks in a caller fixes
    // every value drawn after them.
    template <std::size_t N>
    const char* pick(const std::array<const char*, N>& list) { return list[static_cast<std::size_t>(below(N))]; }
};

// Word pools for the generated customers. Changing a pool's length or order changes the values
// generated from it, which is a change of contents that calls for a new kGeneratorVersion.
constexpr std::array<const char*, 40> kFirstNames = {
    "Margaret", "James", "Olivia", "William", "Charlotte", "Jack", "Amelia", "Noah", "Isla", "Thomas",
    "Mia", "Lachlan", "Grace", "Henry", "Chloe", "Oliver", "Ruby", "Samuel", "Zoe", "Benjamin",
    "Harper", "Lucas", "Ella", "Ethan", "Sophie", "Liam", "Matilda", "Hamish", "Evie", "Angus",
    "Ivy", "Patrick", "Georgia", "Declan", "Hannah", "Toby", "Lily", "Mason", "Alice", "Riley"};
constexpr std::array<const char*, 40> kSurnames = {
    "Whitfield", "Nguyen", "Smith", "O'Brien", "Papadopoulos", "Kelly", "Chen", "Harrison", "Walsh",
    "MacKenzie", "Rossi", "Singh", "Thompson", "Fitzgerald", "Kowalski", "Murphy", "Anderson", "Tran",
    "Campbell", "Delaney", "Hughes", "Patel", "Robertson", "Sullivan", "Morrison", "Lee", "Bennett",
    "Costa", "Gallagher", "Ward", "Nakamura", "Fraser", "Lindqvist", "Byrne", "Mitchell", "Okafor",
    "Ramsay", "Quinn", "Donnelly", "Evans"};
constexpr std::array<const char*, 24> kStreets = {
    "Banksia", "Wattle", "Station", "Church", "George", "King", "Queen", "Victoria", "High",
    "Bridge", "Park", "Railway", "Hill", "Forest", "Ocean", "Pacific", "Mill", "Albert",
    "Elizabeth", "Murray", "Darling", "Hume", "Jacaranda", "Grevillea"};
constexpr std::array<const char*, 8> kStreetKinds = {
    "Street", "Road", "Avenue", "Parade", "Crescent", "Lane", "Drive", "Place"};
constexpr std::array<const char*, 24> kSuburbs = {
    "Parramatta", "Fitzroy", "Fortitude Valley", "Glenelg", "Fremantle", "Sandy Bay", "Newtown",
    "Brunswick", "Paddington", "Toowong", "Norwood", "Subiaco", "Battery Point", "Manly",
    "St Kilda", "Chermside", "Unley", "Scarborough", "Launceston", "Wollongong", "Geelong",
    "Bundaberg", "Mount Gambier", "Bunbury"};
constexpr std::array<const char*, 8> kStates = {"NSW", "VIC", "QLD", "SA", "WA", "TAS", "NT", "ACT"};

// A stock kind's two-letter part-number prefix and its display name.
struct ItemKind {
    const char* code;
    const char* name;
};
constexpr std::array<ItemKind, 16> kItemKinds = {{
    {"HB", "Hex bolt"}, {"CS", "Coach screw"}, {"WN", "Wing nut"}, {"FW", "Flat washer"},
    {"HG", "Butt hinge"}, {"DL", "Door latch"}, {"PB", "Padbolt"}, {"SB", "Shelf bracket"},
    {"CP", "Copper pipe"}, {"EL", "Elbow fitting"}, {"TP", "Teflon tape"}, {"GV", "Gate valve"},
    {"PT", "Paint tin"}, {"RB", "Roller brush"}, {"SP", "Sandpaper sheet"}, {"DS", "Drop sheet"}}};
constexpr std::array<const char*, 12> kItemSizes = {
    "M6 x 20", "M8 x 40", "M10 x 60", "M12 x 80", "75 mm", "100 mm", "150 mm", "15 mm",
    "20 mm", "1 litre", "4 litre", "P120 grit"};
constexpr std::array<const char*, 8> kFinishes = {
    "zinc plated", "galvanised", "stainless", "brass", "black", "white", "heavy duty", "pack of 10"};

// Kinds cycle with the ID: ID 1 is a Coach screw (CS), ID 16 a Hex bolt (HB), and ID 17 a Coach
// screw again.
const ItemKind& kindOf(int stockId) { return kItemKinds[static_cast<std::size_t>(stockId) % kItemKinds.size()]; }

// Builds the kind name, then a size pick, then a finish pick, from a generator seeded by the ID
// alone. The same ID therefore gives the same text in the stock table and in every sale of that
// item.
std::string stockDescription(int stockId)
{
    // The multiplier differs from the one stockPrice uses, so the description and the price of an
    // ID are drawn from different sequences.
    Rng r{static_cast<std::uint64_t>(stockId) * 7919u};
    std::string text = kindOf(stockId).name;
    text += ' ';
    text += r.pick(kItemSizes);
    text += ' ';
    text += r.pick(kFinishes);
    return text;
}

// Depends only on the ID, so a sale's price always equals the price of its stock item.
double stockPrice(int stockId)
{
    Rng r{static_cast<std::uint64_t>(stockId) * 104729u};
    return static_cast<double>(95 + r.below(49900)) / 100.0;  // 0.95 .. 499.94
}

// The program's schema, data/schema.sql, split into its tables and its indexes.
struct Schema {
    std::string tables;  // the CREATE TABLE statements
    // One index as SQLite recorded it, with the table it is on and its key columns in key order;
    // onSalesCustID uses these fields to pick the index by what it covers, not by its name.
    struct Index {
        std::string sql;
        std::string table;
        std::string columns;  // comma-separated
    };
    std::vector<Index> indexes;
};

// Runs the schema file into an in-memory database and reads sqlite_schema back, so the split
// follows what SQLite made of the file rather than its text. Later calls return the cached result;
// if the first call throws, the static stays uninitialised and the next call tries again.
const Schema& programSchema()
{
    static const Schema schema = [] {
        std::ifstream in(ORVANE_SCHEMA_SQL, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A missing file and an empty one both end here.
        if (text.empty())
            throw std::runtime_error(std::string("cannot read the schema ") + ORVANE_SCHEMA_SQL);
        Db db(":memory:");
        db.exec(text);
        Schema s;
        // sql IS NOT NULL leaves out the indexes SQLite makes itself for UNIQUE and PRIMARY KEY
        // constraints, which have no SQL text; ORDER BY rowid keeps the order of creation.
        Stmt all(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE sql IS NOT NULL ORDER BY rowid");
        while (all.step()) {
            // Copies the text at once, because the pointer from sqlite3_column_text is valid only
            // until the next step.
            auto column = [&all](int c) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(all.get(), c))); };
            if (column(0) == "table") {
                // Each statement ends with ';' and a newline, so generate can run all the tables
                // as one script.
                s.tables += column(3) + ";\n";
            } else if (column(0) == "index") {
                // The ';' lets indexes() join several of these into one script; the column list is
                // filled below.
                Schema::Index index{column(3) + ";", column(2), {}};
                const std::string name = column(1);  // bound as it is, so it must outlive the steps
                // The key columns come out in seqno order: an index on sales(custID) gives the
                // single row custID, so columns becomes "custID", while a two-column index would
                // give "a,b".
                Stmt parts(db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno");
                parts.bind(1, name);
                while (parts.step()) {
                    if (!index.columns.empty())
                        index.columns += ',';
                    index.columns += reinterpret_cast<const char*>(sqlite3_column_text(parts.get(), 0));
                }
                s.indexes.push_back(std::move(index));
            }
        }
        return s;
    }();
    return schema;
}

// Needs the exact column list, so an index on (custID, saleDate) does not count.
bool onSalesCustID(const Schema::Index& index) { return index.table == "sales" && index.columns == "custID"; }

// Every layout except KeyedIndex takes the schema's CREATE TABLE text unchanged. The column order
// of these literals must match the schema's, because generate inserts by position with VALUES
// (?,...).
std::string tables(Layout layout)
{
    if (layout != Layout::KeyedIndex)
        return programSchema().tables;
    // ID as a rowid alias is no shape of the program's files: these tables are the schema's but for ID.
    return "CREATE TABLE cust (ID INTEGER PRIMARY KEY, CustName VARCHAR(8192), Addr VARCHAR(8192), "
           "Suburb VARCHAR(8192), postCode VARCHAR(8192), custState VARCHAR(8192));"
           "CREATE TABLE sales (itemNum VARCHAR(8192), ID INTEGER PRIMARY KEY, custID INTEGER, saleDate DATE, "
           "shipDate DATE, item VARCHAR(8192), price FLOAT);"
           "CREATE TABLE stock (ID INTEGER PRIMARY KEY, item VARCHAR(8192), price FLOAT, itemNum VARCHAR(8192));";
}

// Made once the rows are in, which is faster than keeping them up to date row by row.
std::string indexes(Layout layout)
{
    // KeyIndexes keeps every schema index, CustIndex and KeyedIndex keep only the one
    // onSalesCustID accepts, and Plain keeps none.
    std::string sql;
    for (const Schema::Index& index : programSchema().indexes)
        if (layout == Layout::KeyIndexes || (layout != Layout::Plain && onSalesCustID(index)))
            sql += index.sql;
    // A layout that needs an index stops here when nothing was kept, rather than quietly producing
    // an unindexed file under another layout's name; for KeyIndexes the test is only that the
    // schema has some index.
    if (layout != Layout::Plain && sql.empty())
        throw std::runtime_error("the schema has no index on sales(custID) for the layout " +
                                 std::string(layoutName(layout)));
    return sql;
}

// Writes all rows in one transaction with journaling and syncing off, since a half-made file only
// ever sits under ledgerFile's temporary name. Indexes come after the rows and ANALYZE comes last,
// so the planner's statistics also cover the indexes.
void generate(const std::filesystem::path& path, const LedgerShape& shape)
{
    Db db(path);
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    db.exec(tables(shape.layout));
    db.exec("BEGIN");
    {
        Stmt ins(db, "INSERT INTO cust VALUES (?,?,?,?,?,?)");
        // One generator is shared across the whole loop, so customer n's values follow from the
        // n-1 customers before it, and a given customer count always gives the same customers.
        Rng r{0xC057u};
        for (int id = 1; id <= shape.customers; ++id) {
            std::string name = std::string(r.pick(kFirstNames)) + ' ' + r.pick(kSurnames);
            std::string addr = std::to_string(1 + r.below(240)) + ' ' + r.pick(kStreets) + ' ' + r.pick(kStreetKinds);
            // Post codes fall in 2000..6999.
            std::string post = std::to_string(2000 + r.below(5000));
            // Since C++17 the chained calls run left to right, so the suburb is drawn before the
            // state; reordering the picks would change every later customer.
            ins.bind(1, id).bind(2, name).bind(3, addr).bind(4, r.pick(kSuburbs)).bind(5, post).bind(6, r.pick(kStates));
            ins.stepDone();
        }
    }
    {
        // Stock needs no shared generator, because each value comes from the ID alone, matching
        // what makeSale copies into sales.
        Stmt ins(db, "INSERT INTO stock VALUES (?,?,?,?)");
        for (int id = 1; id <= shape.stock; ++id) {
            std::string item = stockDescription(id);
            std::string part = partNumber(id);
            ins.bind(1, id).bind(2, item).bind(3, stockPrice(id)).bind(4, part);
            ins.stepDone();
        }
    }
    {
        Stmt ins(db, "INSERT INTO sales VALUES (?,?,?,?,?,?,?)");
        for (int id = 1; id <= shape.sales; ++id) {
            // Each sale gets its own seed from its ID, so sale n does not depend on the sales
            // before it; its itemNum, item and price repeat those of the chosen stock row.
            SaleValues s = makeSale(0x5A1E5u + static_cast<std::uint64_t>(id), id, shape.customers, shape.stock);
            ins.bind(1, s.itemNum).bind(2, s.id).bind(3, s.custId).bind(4, s.saleDate).bind(5, s.shipDate)
                .bind(6, s.item).bind(7, s.price);
            ins.stepDone();
        }
    }
    db.exec("COMMIT");
    // The index script is empty for Plain, which gets no index.
    if (const std::string sql = indexes(shape.layout); !sql.empty())
        db.exec(sql);
    db.exec("ANALYZE");
}

}  // namespace

// These short names go into the cache file name, so no two layouts may share one.
const char* layoutName(Layout layout)
{
    switch (layout) {
    case Layout::Plain: return "plain";
    case Layout::CustIndex: return "custidx";
    case Layout::KeyIndexes: return "keyidx";
    case Layout::KeyedIndex: return "ipk";
    }
    // Reached only for a value outside the enum.
    return "?";
}

// Gives a tenth as many customers, and at least one: 10 000 rows give 1 000 customers, and 5 rows
// give 1. The arguments follow the field order customers, sales, stock, layout.
LedgerShape shapeForSize(int rows, Layout layout)
{
    return LedgerShape{rows / 10 > 0 ? rows / 10 : 1, rows, rows, layout};
}

std::filesystem::path cacheDir()
{
    // An empty variable counts as unset.
    if (const char* dir = std::getenv("ORVANE_BENCH_CACHE"); dir && *dir)
        return dir;
    // In memory where the machine has it: a commit's fsync on a disk costs milliseconds and would
    // drown the differences between the subjects, which all write the same transactions.
    std::error_code ec;
    // The error_code form turns a failed check into false instead of throwing.
    if (std::filesystem::is_directory("/dev/shm", ec))
        return "/dev/shm/orvane-bench-cache";
    return std::filesystem::temp_directory_path() / "orvane-bench-cache";
}

// The file name holds every field of the shape and the generator version, so any change gives a
// new file. An existing name is reused without being opened, and is taken as complete because only
// a finished file is ever renamed to it.
std::filesystem::path ledgerFile(const LedgerShape& shape)
{
    std::filesystem::path dir = cacheDir();
    std::filesystem::create_directories(dir);
    // For example, shapeForSize(10000, Plain) gives ledger-v2-c1000-s10000-k10000-plain.db3.
    std::string name = "ledger-v" + std::to_string(kGeneratorVersion) + "-c" + std::to_string(shape.customers) +
                       "-s" + std::to_string(shape.sales) + "-k" + std::to_string(shape.stock) + "-" +
                       layoutName(shape.layout) + ".db3";
    std::filesystem::path path = dir / name;
    if (std::filesystem::exists(path))
        return path;
    // The process ID stops two processes that generate the same shape at once from writing one
    // temporary file; a leftover with this process ID from an earlier run is removed first.
    std::filesystem::path partial = dir / (name + ".part" + std::to_string(::getpid()));
    std::filesystem::remove(partial);
    std::fprintf(stderr, "generating %s\n", path.c_str());
    generate(partial, shape);
    // If another process renamed the same shape first, this replaces it with a file generated from
    // the same shape.
    std::filesystem::rename(partial, path);
    return path;
}

// Names each copy by the process ID and a per-process counter, so copies within a run and across
// concurrent runs get distinct names; overwrite_existing covers a leftover from an earlier process
// with the same ID.
ScratchCopy::ScratchCopy(const std::filesystem::path& source)
{
    static int counter = 0;
    m_path = cacheDir() / ("scratch-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".db3");
    std::filesystem::copy_file(source, m_path, std::filesystem::copy_options::overwrite_existing);
}

// Errors are ignored so the destructor never throws; the -journal file is the rollback journal
// SQLite may leave beside the database.
ScratchCopy::~ScratchCopy()
{
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
    std::filesystem::remove(m_path.string() + "-journal", ignored);
}

std::string partNumber(int stockId)
{
    char buf[32];
    // The ID is padded to seven digits: ID 42 is kind 42 % 16 = 10, so it gives TP-0000042.
    std::snprintf(buf, sizeof buf, "%s-%07d", kindOf(stockId).code, stockId);
    return buf;
}

SaleValues makeSale(std::uint64_t seed, std::int64_t id, int customers, int stock)
{
    // The first draw picks the stock item and the second picks the customer. A count of zero or
    // less is treated as one, which makes that ID 1.
    Rng r{seed};
    int stockId = 1 + r.below(stock > 0 ? stock : 1);
    SaleValues s;
    s.itemNum = partNumber(stockId);
    s.id = id;
    s.custId = 1 + r.below(customers > 0 ? customers : 1);
    s.saleDate = 40066 + r.below(5000);   // from 10 September 2009 on
    // The sale ships on its sale day or up to 14 days later.
    s.shipDate = s.saleDate + r.below(15);
    s.item = stockDescription(stockId);
    s.price = stockPrice(stockId);
    return s;
}

}  // namespace bench
