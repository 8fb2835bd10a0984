// Files that are no ledger or a damaged one: opening says what is wrong and leaves every byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "ledger.h"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void sampleLedger(const std::string& path)
{
    makeLedger(path, "INSERT INTO cust VALUES (1,'Ann','1 Hill St','Ashby','3000','VIC');"
                     "INSERT INTO sales VALUES ('AB-10',1,1,40066,40067,'Widget',12.5);"
                     "INSERT INTO stock VALUES (1,'Widget',12.5,'AB-10');");
}

// Page 2 is the first table's root page: its header is overwritten.
void corruptPage2(const std::string& path)
{
    sampleLedger(path);
    {
        Sql db(path);
        ASSERT_EQ(db.one("SELECT rootpage FROM sqlite_schema WHERE name = 'cust'"), "2");
        ASSERT_EQ(db.one("PRAGMA page_size"), "4096");
    }
    std::string bytes = readFile(path);
    bytes.replace(4096, 16, std::string(16, '\xFF'));
    writeFile(path, bytes);
}

struct BadFileCase {
    const char* name;
    void (*make)(const std::string& path);
    const char* message;  // what opening TCust raises
};

const BadFileCase kBadFiles[] = {
    {"RandomBytes",
     [](const std::string& path) {
         std::mt19937 rng(6);
         std::string bytes(4096, '\0');
         for (char& b : bytes)
             b = static_cast<char>(rng() & 0xFF);
         writeFile(path, bytes);
     },
     "TCust : SQLITE_NOTADB - file is not a database"},
    // SQLite takes an empty file for an empty database, so the tables are what is missing.
    {"ZeroBytes", [](const std::string& path) { writeFile(path, ""); },
     "TCust : SQLITE_ERROR - no such table: cust"},
    {"TextFile",
     [](const std::string& path) { writeFile(path, "CustName,Addr,Suburb\nAnn,1 Hill St,Ashby\nBob,2 Dale Rd,Burnie\n"); },
     "TCust : SQLITE_NOTADB - file is not a database"},
    // A copy cut short, as from a stick pulled too early: even the schema cannot be read.
    {"TruncatedCopy",
     [](const std::string& path) {
         sampleLedger(path);
         writeFile(path, readFile(path).substr(0, 6000));
     },
     "TCust : SQLITE_CORRUPT - database disk image is malformed"},
    {"CorruptedPage", corruptPage2, "TCust : SQLITE_CORRUPT - database disk image is malformed"},
};

class BadFile : public ::testing::TestWithParam<BadFileCase> {
protected:
    TempDir dir;
    std::string path = dir.file("ov.db3");
};

TEST_P(BadFile, OpeningToldAndFileUntouched)
{
    GetParam().make(path);
    if (HasFatalFailure())
        return;
    const std::string bytes = readFile(path);
    {
        Ledger l(path);
        try {
            l.open();
            ADD_FAILURE() << "opening a bad file succeeded";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), GetParam().message);
        }
        EXPECT_FALSE(l.TCust.Active());
        EXPECT_FALSE(l.TSales.Active()) << "start-up stops at the first data set that fails";
        EXPECT_FALSE(l.TStock.Active());
    }
    EXPECT_EQ(readFile(path), bytes) << "a failed opening changed the file";
    for (const char* left : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(path + left)) << left;
}

INSTANTIATE_TEST_SUITE_P(Faults, BadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A damaged table does not take the others with it: the stock on the same file is read and written.
TEST(DamagedFile, UndamagedTableStillWorks)
{
    TempDir dir;
    const std::string path = dir.file("ov.db3");
    corruptPage2(path);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    {
        Ledger l(path);
        l.TStock.Open();
        EXPECT_EQ(l.TStock.FieldByName("itemNum")->AsString(), "AB-10");
        appendStock(l.TStock, "Sprocket", 4.5, "KL-60");
        EXPECT_TRUE(l.TStock.ApplyUpdates()) << l.TStock.LastError();
    }
    Sql db(path);
    EXPECT_EQ(db.one("SELECT group_concat(ID || ':' || itemNum) FROM stock"), "1:AB-10,2:KL-60");
}

} // namespace
