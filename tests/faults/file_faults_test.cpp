// Files that are no ledger or a damaged one: opening says what is wrong and leaves every byte as it was.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fault_fixture.h"

namespace {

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
        ASSERT_EQ(db.scalar("SELECT rootpage FROM sqlite_schema WHERE name = 'cust'"), "2");
        ASSERT_EQ(db.scalar("PRAGMA page_size"), "4096");
    }
    std::string bytes = fileBytes(path);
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
         writeFile(path, fileBytes(path).substr(0, 6000));
     },
     "TCust : SQLITE_CORRUPT - database disk image is malformed"},
    {"CorruptedPage", corruptPage2, "TCust : SQLITE_CORRUPT - database disk image is malformed"},
};

class BadFile : public LedgerFileTest<BadFileCase> {};

TEST_P(BadFile, OpeningToldAndFileUntouched)
{
    GetParam().make(path);
    if (HasFatalFailure())
        return;
    const std::string bytes = fileBytes(path);
    {
        LedgerDataSets l(path);
        try {
            l.OpenDataSets();
            ADD_FAILURE() << "opening a bad file succeeded";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), GetParam().message);
        }
        EXPECT_FALSE(l.TCust.Active());
        EXPECT_FALSE(l.TSales.Active()) << "start-up stops at the first data set that fails";
        EXPECT_FALSE(l.TStock.Active());
    }
    EXPECT_EQ(fileBytes(path), bytes) << "a failed opening changed the file";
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
        LedgerDataSets l(path);
        l.TStock.Open();
        EXPECT_EQ(l.TStock.FieldByName("itemNum")->AsString(), "AB-10");
        appendStock(l.TStock, "Sprocket", 4.5, "KL-60");
        EXPECT_TRUE(l.TStock.ApplyUpdates()) << l.TStock.LastError();
    }
    Sql db(path);
    EXPECT_EQ(db.scalar("SELECT group_concat(ID || ':' || itemNum) FROM stock"), "1:AB-10,2:KL-60");
}

// The ledger file renamed over or deleted by another program while the data sets are open. Used to: every
// later write failed with "attempt to write a readonly database" and never succeeded; in WAL mode the
// writes went into the file that was gone and passed for saved.
struct MovedFileCase {
    const char* name;
    const char* journalMode;
    bool deleted;  // else renamed over by a copy that holds one more customer
};

const MovedFileCase kMovedFiles[] = {
    {"RenamedOver", "delete", false},
    {"Deleted", "delete", true},
    {"RenamedOverInWalMode", "wal", false},
    {"DeletedInWalMode", "wal", true},
};

class MovedFile : public LedgerFileTest<MovedFileCase> {
protected:
    std::string copy = dir.file("copy.db3");
};

void renameCustomer(TSqliteTable& cust, const char* from, const char* to)
{
    ASSERT_TRUE(cust.Locate("CustName", from, 0));
    cust.Edit();
    cust.FieldByName("CustName")->SetAsString(to);
    cust.Post();
}

TEST_P(MovedFile, ToldThenWrittenToTheFileAtThePath)
{
    const MovedFileCase& c = GetParam();
    makeLedger(path, kLedgerRows);
    Sql(path).rows(std::string("PRAGMA journal_mode=") + c.journalMode);
    LedgerDataSets l(path);
    l.OpenDataSets();
    setBusyTimeout(l, kShortWaitMs);
    // Written before the file goes: in WAL mode its frames wait in the -wal file, which stays at the path.
    renameCustomer(l.TCust, "Ann", "Ann A");
    ASSERT_TRUE(l.TCust.ApplyUpdates()) << l.TCust.LastError();
    {
        Sql other(path);
        other.exec("VACUUM INTO '" + copy + "'");
        Sql replacement(copy);
        replacement.exec("INSERT INTO cust VALUES (3,'Cleo','3 Bay Rd','Cairns','4870','QLD')");
        replacement.rows(std::string("PRAGMA journal_mode=") + c.journalMode);
    }
    const std::string copyBytes = fileBytes(copy);
    renameCustomer(l.TCust, "Bob", "Bob B");
    if (c.deleted)
        std::filesystem::remove(path);
    else
        std::filesystem::rename(copy, path);

    const std::string gone = "TCust : the ledger file was replaced or deleted while the program was running";
    EXPECT_FALSE(l.TCust.ApplyUpdates());
    EXPECT_EQ(l.TCust.LastError(), gone);
    EXPECT_EQ(l.TCust.LastErrorCode(), SQLITE_READONLY);
    EXPECT_EQ(l.TCust.PendingUpdates(), 1u);
    if (c.deleted) {
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_FALSE(l.TCust.ApplyUpdates());
        EXPECT_EQ(l.TCust.LastError(), "TCust : the ledger file " + path + " is missing; nothing was written");
        EXPECT_EQ(l.TCust.LastErrorCode(), SQLITE_CANTOPEN);
        EXPECT_FALSE(std::filesystem::exists(path)) << "a write created a file";
        EXPECT_EQ(l.TCust.PendingUpdates(), 1u);
        std::filesystem::rename(copy, path);  // the user puts the copy in its place
    } else {
        EXPECT_EQ(fileBytes(path), copyBytes) << "the refused write changed the file now at the path";
    }

    EXPECT_TRUE(l.TCust.ApplyUpdates()) << l.TCust.LastError();
    EXPECT_EQ(l.TCust.PendingUpdates(), 0u);
    // The other data sets are told on their own next write, and write there too.
    appendStock(l.TStock, "Sprocket", 4.5, "KL-60");
    EXPECT_FALSE(l.TStock.ApplyUpdates());
    EXPECT_EQ(l.TStock.LastError(), "TStock : the ledger file was replaced or deleted while the program was running");
    EXPECT_TRUE(l.TStock.ApplyUpdates()) << l.TStock.LastError();

    Sql now(path);
    EXPECT_EQ(now.scalar("SELECT group_concat(ID || ':' || CustName) FROM cust"), "1:Ann A,2:Bob B,3:Cleo");
    EXPECT_EQ(now.scalar("SELECT group_concat(ID || ':' || itemNum) FROM stock"), "1:AB-10,2:CD-20,3:EF-30,4:KL-60");
    EXPECT_EQ(integrityCheck(path), "ok");
}

INSTANTIATE_TEST_SUITE_P(Faults, MovedFile, ::testing::ValuesIn(kMovedFiles),
                         [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
