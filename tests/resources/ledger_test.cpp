// The sample ledger: what make_ledger writes, that it never overwrites a file, and the build step.

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using Db = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Stmt = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Returns the whole file as raw bytes; a file that cannot be opened gives an empty string, because
// the iterator starts at end.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds one shell command: the tool, the target, then each script in order, each in double
// quotes, with all output discarded. It returns the tool's exit status, or -1 when the process did
// not exit normally.
int makeLedger(const fs::path& target, const std::vector<std::string>& scripts)
{
    std::string command = std::string("\"") + ORVANE_MAKE_LEDGER + "\" \"" + target.string() + "\"";
    for (const std::string& s : scripts)
        command += " \"" + s + "\"";
    command += " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A failed open is recorded as a non-fatal failure naming the file, and the handle is still
// returned so the caller carries on.
Db openReadOnly(const fs::path& file)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Db db(raw, &sqlite3_close);
    EXPECT_EQ(rc, SQLITE_OK) << file;
    return db;
}

// Every row of a query, each value as text; NULL becomes "<null>".
std::vector<std::vector<std::string>> rows(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* raw = nullptr;
    // When preparing fails, stmt holds null and the loop below is skipped, so the result is empty
    // and the failure is already recorded.
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    Stmt stmt(raw, &sqlite3_finalize);
    std::vector<std::vector<std::string>> out;
    while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) {
            // sqlite3_column_text gives numbers as text, so an integer 12 is compared as "12" and
            // a real keeps its decimal form.
            const auto* text = sqlite3_column_text(stmt.get(), i);
            row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
        }
        out.push_back(row);
    }
    return out;
}

// Anything other than exactly one row of one column yields "<not one value>", so a wrong query
// shape fails the comparison with a readable value instead of indexing out of range.
std::string single(sqlite3* db, const std::string& sql)
{
    const auto result = rows(db, sql);
    return result.size() == 1 && result[0].size() == 1 ? result[0][0] : "<not one value>";
}

class LedgerFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX in place and creates the folder, so pattern then holds the
        // real name; the assertion stops the test when creation fails.
        std::string pattern = (fs::temp_directory_path() / "orvane-ledger-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    // Removes the folder and everything a test wrote into it, including files left by a failed
    // run.
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    // The schema script comes first and the sample script second, and each test passes them in
    // that order.
    const std::vector<std::string> scripts{ORVANE_SCHEMA_SQL, ORVANE_SAMPLE_SQL};
};

// The columns as the program's data sets see them: the result of "Select * from <table>;".
struct TableShape {
    const char* table;
    std::vector<std::pair<std::string, std::string>> columns;    // name, declared type
};

const TableShape shapes[] = {
    {"cust", {{"ID", "INTEGER"}, {"CustName", "VARCHAR(8192)"}, {"Addr", "VARCHAR(8192)"},
              {"Suburb", "VARCHAR(8192)"}, {"postCode", "VARCHAR(8192)"}, {"custState", "VARCHAR(8192)"}}},
    {"sales", {{"itemNum", "VARCHAR(8192)"}, {"ID", "INTEGER"}, {"custID", "INTEGER"}, {"saleDate", "DATE"},
               {"shipDate", "DATE"}, {"item", "VARCHAR(8192)"}, {"price", "FLOAT"}}},
    {"stock", {{"ID", "INTEGER"}, {"item", "VARCHAR(8192)"}, {"price", "FLOAT"}, {"itemNum", "VARCHAR(8192)"}}},
};

// Lets googletest print a parameter as its table name rather than as raw bytes.
void PrintTo(const TableShape& shape, std::ostream* os) { *os << shape.table; }

class LedgerShape : public LedgerFile, public ::testing::WithParamInterface<TableShape> {};

TEST_P(LedgerShape, ColumnsInOrderWithTheirDeclaredTypes)
{
    const fs::path file = dir / "ov.db3";
    ASSERT_EQ(makeLedger(file, scripts), 0);
    Db db = openReadOnly(file);
    // The same query text the data sets use, so the column order and declared types are the ones
    // they see.
    const std::string sql = std::string("Select * from ") + GetParam().table + ";";
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw, nullptr), SQLITE_OK);
    Stmt stmt(raw, &sqlite3_finalize);
    std::vector<std::pair<std::string, std::string>> columns;
    for (int i = 0; i < sqlite3_column_count(raw); ++i)
        columns.emplace_back(sqlite3_column_name(raw, i), sqlite3_column_decltype(raw, i));
    EXPECT_EQ(columns, GetParam().columns);
    // Keys are unique whole numbers: rows are found by them when changes are written.
    const std::string table = GetParam().table;
    // typeof counts NULL and text keys as well as reals. In the next check a NULL is counted by
    // count(*) but not by count(DISTINCT ID), so NULLs also make it non-zero; 12 rows with 11
    // distinct IDs give 1.
    EXPECT_EQ(single(db.get(), "SELECT count(*) FROM " + table + " WHERE typeof(ID) <> 'integer'"), "0");
    EXPECT_EQ(single(db.get(), "SELECT count(*) - count(DISTINCT ID) FROM " + table), "0");
}

INSTANTIATE_TEST_SUITE_P(Tables, LedgerShape, ::testing::ValuesIn(shapes),
                         [](const ::testing::TestParamInfo<TableShape>& shape) { return std::string(shape.param.table); });

TEST_F(LedgerFile, SampleHoldsCustomersStockAndTheirSales)
{
    const fs::path file = dir / "ov.db3";
    ASSERT_EQ(makeLedger(file, scripts), 0);
    Db db = openReadOnly(file);
    sqlite3* d = db.get();

    EXPECT_EQ(single(d, "SELECT count(*) FROM cust"), "12");
    EXPECT_EQ(single(d, "SELECT count(*) FROM stock"), "20");
    // The state is kept in capitals, as the Customer page enters it.
    EXPECT_EQ(single(d, "SELECT count(*) FROM cust WHERE custState <> upper(custState)"), "0");

    // Part numbers like AB-10, each once; prices stored as floating-point numbers.
    std::set<std::string> partNumbers;
    for (const auto& row : rows(d, "SELECT itemNum, typeof(price) FROM stock")) {
        // "AB-10" passes; "AB10" fails on length and "ab-10" fails on the capitals.
        const std::string& n = row[0];
        EXPECT_TRUE(n.size() == 5 && std::isupper(n[0]) && std::isupper(n[1]) && n[2] == '-' && std::isdigit(n[3])
                    && std::isdigit(n[4])) << n;
        EXPECT_EQ(row[1], "real") << n;
        // insert returns false for a part number already in the set, which marks the duplicate.
        EXPECT_TRUE(partNumbers.insert(n).second) << n << " twice";
    }

    // Sales belong to existing customers; most customers have some, a few none.
    EXPECT_EQ(single(d, "SELECT count(*) FROM sales WHERE custID NOT IN (SELECT ID FROM cust)"), "0");
    // Between 8 and 11 of the 12 customers have sales, so both the buying case and the no-sales
    // case appear in the sample.
    const int buying = std::stoi(single(d, "SELECT count(DISTINCT custID) FROM sales"));
    EXPECT_GE(buying, 8);
    EXPECT_LT(buying, 12);
    // Each sale carries its stock item's description and price.
    EXPECT_EQ(single(d, "SELECT count(*) FROM sales s LEFT JOIN stock k ON k.itemNum = s.itemNum "
                        "WHERE k.ID IS NULL OR k.item <> s.item OR k.price <> s.price"), "0");
    // Dates are whole day counts since 30 December 1899, shipping on or after the sale;
    // NULL is a sale not shipped yet.
    EXPECT_EQ(single(d, "SELECT count(*) FROM sales WHERE typeof(saleDate) <> 'integer' OR saleDate < 45900 "
                        "OR (shipDate IS NOT NULL AND (typeof(shipDate) <> 'integer' OR shipDate < saleDate))"), "0");
    // At least one sale must be unshipped, so the NULL ship date is exercised.
    EXPECT_GE(std::stoi(single(d, "SELECT count(*) FROM sales WHERE shipDate IS NULL")), 1);
    // A name with a single quote, which must survive being written back.
    EXPECT_EQ(single(d, "SELECT count(*) FROM cust WHERE CustName LIKE '%''%'"), "1");
}

TEST_F(LedgerFile, LeavesAnExistingFileUntouched)
{
    const fs::path file = dir / "ov.db3";
    ASSERT_EQ(makeLedger(file, scripts), 0);
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        Db db(raw, &sqlite3_close);
        // Emptying sales makes the file differ from a fresh sample, so an overwrite would show in
        // the byte comparison; the block closes the handle before the file is read.
        ASSERT_EQ(sqlite3_exec(raw, "DELETE FROM sales", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const std::string before = readFile(file);
    EXPECT_EQ(makeLedger(file, scripts), 0);
    EXPECT_EQ(readFile(file), before) << "the user's edits are kept";

    // Not even a file that is no database is replaced.
    const fs::path other = dir / "other.db3";
    // The temporary stream is flushed and closed at the end of the statement, before make_ledger
    // runs.
    std::ofstream(other, std::ios::binary) << "not a ledger";
    EXPECT_EQ(makeLedger(other, scripts), 0);
    EXPECT_EQ(readFile(other), "not a ledger");
}

TEST_F(LedgerFile, FailedScriptLeavesNoFile)
{
    const fs::path broken = dir / "broken.sql";
    std::ofstream(broken) << "INSERT INTO cust (ID) VALUES (1);\nINSERT INTO nowhere VALUES (2);\n";
    const fs::path file = dir / "ov.db3";
    // One script names a table that does not exist and the other file is missing; both runs must
    // report failure.
    EXPECT_NE(makeLedger(file, {ORVANE_SCHEMA_SQL, broken.string()}), 0);
    EXPECT_NE(makeLedger(file, {ORVANE_SCHEMA_SQL, (dir / "missing.sql").string()}), 0);
    // Nothing half-written is left to be taken for a ledger at the next build.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "only broken.sql";
    EXPECT_EQ(makeLedger(file, scripts), 0) << "a later good run still writes the ledger";
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(LedgerFile, MissingFolderFailsWithoutCreatingIt)
{
    EXPECT_NE(makeLedger(dir / "absent" / "ov.db3", scripts), 0);
    // The tool must not create the missing parent folder on its way to failing.
    EXPECT_FALSE(fs::exists(dir / "absent"));
}

TEST(LedgerBuildStep, WroteTheSampleBesideTheProgram)
{
    // This file comes from the build step rather than from this test, so only its existence and
    // its row counts are checked, against the same 12 customers and 20 stock items as the sample.
    const fs::path file = ORVANE_STANDIN_LEDGER;
    ASSERT_TRUE(fs::exists(file)) << file;
    Db db = openReadOnly(file);
    EXPECT_EQ(single(db.get(), "SELECT count(*) FROM cust"), "12");
    EXPECT_EQ(single(db.get(), "SELECT count(*) FROM stock"), "20");
}

} // namespace
