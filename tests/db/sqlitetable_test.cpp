// The SQLite table data set: opening and its failures, column kinds, key numbering, the pending lists
// and how they are written, checked against what the file holds afterwards.
#include <filesystem>
#include <fstream>

#include <functional>
#include <tuple>

#include "db_fixture.h"
#include "sqlite_handle.h"

namespace {

// Opens the stock table alone. The log is attached after opening, so it holds only the statements
// the test provokes.
class SqliteTableTest : public DbTest {
protected:
    // The stock table with the program's persistent fields.
    void openStock()
    {
        dataSets = std::make_unique<LedgerDataSets>(path);
        dataSets->TStock.Open();
        log.attach(dataSets->TStock.Handle());
    }
    TSqliteTable& stock() { return dataSets->TStock; }
    void insertStock(int from, int to)
    {
        // Inserts one row per key from `from` to `to`, both included, with item "item i", price i
        // * 1.5 and itemNum "P-i". For example, insertStock(1, 2) gives (1, 'item 1', 1.5, 'P-1')
        // and (2, 'item 2', 3.0, 'P-2').
        exec("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(to) + ") INSERT INTO stock SELECT i, 'item ' || i, i * 1.5, 'P-' || i FROM n;");
    }

    StatementLog log;  // declared first: the data sets still write while they close
    std::unique_ptr<LedgerDataSets> dataSets;
};

TEST(ResultCodeName, PrimaryCodeOrUnknown)
{
    const struct {
        int rc;
        const char* name;
    } cases[] = {
        {SQLITE_ERROR, "SQLITE_ERROR"},
        {SQLITE_BUSY_SNAPSHOT, "SQLITE_BUSY"},
        {SQLITE_CONSTRAINT_UNIQUE, "SQLITE_CONSTRAINT"},
        {SQLITE_NOTADB, "SQLITE_NOTADB"},
        {SQLITE_DONE, "SQLITE_DONE"},
        {99, "Unknown Return Value"},
    };
    // An extended code maps to the name of its primary code: SQLITE_BUSY_SNAPSHOT gives
    // SQLITE_BUSY. A value that is no SQLite code, such as 99, gives the fallback text.
    for (const auto& c : cases)
        EXPECT_STREQ(orvane::db::resultCodeName(c.rc), c.name) << c.rc;
}

TEST_F(SqliteTableTest, TransactionRollsBackUnlessCommitted)
{
    using orvane::db::Transaction;
    {
        // Leaving scope without commit rolls back the insert.
        Transaction t(db);
        ASSERT_EQ(t.beginResult(), SQLITE_OK);
        exec("INSERT INTO stock (ID) VALUES (1);");
    }
    EXPECT_EQ(count("stock"), 0);
    {
        Transaction t(db);
        exec("INSERT INTO stock (ID) VALUES (2);");
        EXPECT_EQ(t.commit(), SQLITE_OK);
    }
    EXPECT_EQ(count("stock"), 1);

    // A commit that a reader on another connection holds up stays open, and goes when it leaves scope.
    sqlite3* other = nullptr;
    // The other connection's unfinished statement keeps a read open on the file, and that read
    // holds up the commit.
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    sqlite3_stmt* reading = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT * FROM stock", -1, &reading, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
    {
        Transaction t(db);
        exec("INSERT INTO stock (ID) VALUES (3);");
        // The failed commit leaves the transaction open, and the destructor then rolls it back, so
        // row 3 never reaches the file.
        EXPECT_EQ(t.commit(), SQLITE_BUSY);
        EXPECT_FALSE(sqlite3_get_autocommit(db));
    }
    EXPECT_TRUE(sqlite3_get_autocommit(db));
    sqlite3_finalize(reading);
    sqlite3_close(other);
    EXPECT_EQ(count("stock"), 1);

    // One that could not begin has nothing of its own to roll back.
    {
        Transaction outer(db);
        exec("INSERT INTO stock (ID) VALUES (4);");
        {
            // A transaction is already open, so this one fails to begin. Its destructor must leave
            // the outer transaction alone, as the still-open transaction and the count of 2 show.
            Transaction inner(db);
            EXPECT_EQ(inner.beginResult(), SQLITE_ERROR);
        }
        EXPECT_FALSE(sqlite3_get_autocommit(db));
        EXPECT_EQ(outer.commit(), SQLITE_OK);
    }
    EXPECT_EQ(count("stock"), 2);
}

// --- opening ---

struct OpenFailureCase {
    const char* name;
    std::function<void(SqliteTableTest&, TSqliteTable&)> arrange;
    const char* message;
};

// Each case fails at a different stage: the table, the persistent fields, the key numbering, or
// the statement. The ID 2147483648 is just outside 32 bits. "nope" fails as a column because
// double-quoted strings are not taken as text on this connection.
const OpenFailureCase kOpenFailures[] = {
    {"MissingTable", [](SqliteTableTest& t, TSqliteTable&) { t.exec("DROP TABLE cust;"); },
     "TCust : SQLITE_ERROR - no such table: cust"},
    {"PersistentFieldWithoutColumn",
     [](SqliteTableTest& t, TSqliteTable&) { t.exec("ALTER TABLE cust DROP COLUMN Suburb;"); },
     "TCust : Field not found : \"Suburb\""},
    {"LargestKeyOutside32Bits",
     [](SqliteTableTest& t, TSqliteTable&) { t.exec("INSERT INTO cust (ID) VALUES (2147483648);"); },
     "TSqliteTable: Error trying to get last autoinc value"},
    {"LargestKeyNotANumber",
     [](SqliteTableTest& t, TSqliteTable&) { t.exec("INSERT INTO cust (ID) VALUES ('seven');"); },
     "TSqliteTable: Error trying to get last autoinc value"},
    {"StatementThatFails", [](SqliteTableTest&, TSqliteTable& c) { c.SetSQL("Select nope from cust;"); },
     "TCust : SQLITE_ERROR - no such column: nope"},
    {"DoubleQuotedNameThatIsNoColumn",
     [](SqliteTableTest&, TSqliteTable& c) { c.SetSQL("Select \"nope\" from cust;"); },
     "TCust : SQLITE_ERROR - no such column: nope"},
};

class OpenFailureTest : public SqliteTableTest, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailureTest, EveryOpeningFailureIsReportedAndLeavesTheDataSetClosed)
{
    const OpenFailureCase& c = GetParam();
    LedgerDataSets l(path);
    c.arrange(*this, l.TCust);
    // The check applies to every case: a failed Open leaves the data set inactive with no rows.
    EXPECT_EQ(errorOf([&] { l.TCust.Open(); }), c.message) << c.name;
    EXPECT_FALSE(l.TCust.Active()) << c.name;
    EXPECT_EQ(l.TCust.RecordCount(), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Opening, OpenFailureTest, ::testing::ValuesIn(kOpenFailures),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(SqliteTableTest, MissingFolderFailsAndCreatesNothing)
{
    const std::string missing = dir + "/data/ov.db3";
    TSqliteTable cust("TCust");
    LedgerDataSets::SetUpTable(cust, "cust");
    cust.SetFileName(missing);
    // The missing folder is not created, and no connection is kept.
    EXPECT_EQ(errorOf([&] { cust.Open(); }), "TCust : SQLITE_CANTOPEN - unable to open database file");
    EXPECT_FALSE(std::filesystem::exists(dir + "/data"));
    EXPECT_EQ(cust.Handle(), nullptr);
}

TEST_F(SqliteTableTest, MissingFileIsCreatedEmptyAndLacksTheTable)
{
    const std::string fresh = dir + "/new.db3";
    TSqliteTable cust("TCust");
    LedgerDataSets::SetUpTable(cust, "cust");
    cust.SetFileName(fresh);
    EXPECT_EQ(errorOf([&] { cust.Open(); }), "TCust : SQLITE_ERROR - no such table: cust");
    EXPECT_TRUE(std::filesystem::exists(fresh));
    // The file is created empty, so the failure comes from the missing table.
    EXPECT_NE(cust.Handle(), nullptr);  // the connection stays; only the opening failed
}

TEST_F(SqliteTableTest, FileThatIsNoDatabaseIsRefused)
{
    const std::string junk = dir + "/junk.db3";
    // 4096 bytes that no SQLite header matches.
    std::ofstream(junk) << std::string(4096, 'x');
    TSqliteTable cust("TCust");
    LedgerDataSets::SetUpTable(cust, "cust");
    cust.SetFileName(junk);
    EXPECT_EQ(errorOf([&] { cust.Open(); }), "TCust : SQLITE_NOTADB - file is not a database");
    EXPECT_EQ(cust.Handle(), nullptr);
}

TEST_F(SqliteTableTest, EmptySqlSelectsTheWholeTable)
{
    exec("INSERT INTO stock VALUES (1, 'Bolt', 1.5, 'B-1');");
    TSqliteTable stockTable("TStock");
    LedgerDataSets::SetUpTable(stockTable, "stock");
    stockTable.SetFileName(path);
    stockTable.SetSQL("");
    stockTable.Open();
    EXPECT_EQ(stockTable.RecordCount(), 1);
    // All four columns of the table load.
    EXPECT_EQ(stockTable.ColumnCount(), 4);
}

TEST_F(SqliteTableTest, ColumnKindsComeFromDeclaredTypes)
{
    // Names and sizes are taken from the declared types. VARCHAR(n) gives a string of size n.
    // NUMERIC becomes a float. TEXT, no type, BIGINT and DATETIME fall back to 8192-byte strings.
    // An INTEGER PRIMARY KEY column other than ID stays a plain integer.
    exec("CREATE TABLE kinds (ID INTEGER, a int, b VARCHAR(20), c varchar(8192), d DATE, e FLOAT, f NUMERIC(10,2),"
         " g TEXT, h, i INTEGER PRIMARY KEY, j BIGINT, k DATETIME);");
    TSqliteTable kinds("TKinds");
    LedgerDataSets::SetUpTable(kinds, "kinds");
    kinds.SetFileName(path);
    kinds.Open();
    struct {
        const char* column;
        TFieldType kind;
        int size;
    } expected[] = {
        {"ID", TFieldType::ftAutoInc, 0},   {"a", TFieldType::ftInteger, 0}, {"b", TFieldType::ftString, 20},
        {"c", TFieldType::ftString, 8192},  {"d", TFieldType::ftDate, 0},    {"e", TFieldType::ftFloat, 0},
        {"f", TFieldType::ftFloat, 0},      {"g", TFieldType::ftString, 8192}, {"h", TFieldType::ftString, 8192},
        {"i", TFieldType::ftInteger, 0},    {"j", TFieldType::ftString, 8192}, {"k", TFieldType::ftString, 8192},
    };
    ASSERT_EQ(kinds.Fields().size(), std::size(expected));
    for (const auto& e : expected) {
        const TField* field = kinds.FieldByName(e.column);
        EXPECT_EQ(field->DataType(), e.kind) << e.column;
        EXPECT_EQ(field->Size(), e.size) << e.column;
        // Default fields are named after the data set followed by the column.
        EXPECT_EQ(field->Name(), std::string("TKinds") + e.column);
    }
    kinds.Close();
    EXPECT_TRUE(kinds.Fields().empty());  // default fields belong to one opening
    // ID is an auto-increment field only while the table numbers its keys itself. Without that, it
    // is a plain integer.
    kinds.SetAutoIncrementKey(false);
    kinds.Open();
    EXPECT_EQ(kinds.FieldByName("ID")->DataType(), TFieldType::ftInteger);
}

TEST_F(SqliteTableTest, NoStatementStaysOpenAfterLoading)
{
    insertStock(1, 50);
    openStock();
    // A statement left stepping would keep the file read-locked.
    for (sqlite3_stmt* s = sqlite3_next_stmt(stock().Handle(), nullptr); s; s = sqlite3_next_stmt(stock().Handle(), s))
        EXPECT_FALSE(sqlite3_stmt_busy(s)) << sqlite3_sql(s);
    // Another program can take the file at once: this data set holds no read lock.
    exec("BEGIN EXCLUSIVE; DELETE FROM stock WHERE ID = 1; COMMIT;");
    // The data set still holds the 50 loaded rows. The deletion shows only after a reload.
    EXPECT_EQ(stock().RecordCount(), 50);
}

TEST_F(SqliteTableTest, ConnectionSettings)
{
    openStock();
    int dqs = -1;
    // Reading a setting with -1 leaves it unchanged. A result of 0 means double-quoted strings are
    // names only, in queries as in schema statements.
    sqlite3_db_config(stock().Handle(), SQLITE_DBCONFIG_DQS_DML, -1, &dqs);
    EXPECT_EQ(dqs, 0);
    sqlite3_db_config(stock().Handle(), SQLITE_DBCONFIG_DQS_DDL, -1, &dqs);
    EXPECT_EQ(dqs, 0);
    EXPECT_EQ(stock().BusyTimeout(), 5000);
    stock().Close();
    EXPECT_NE(stock().Handle(), nullptr);  // closing keeps the connection
    // Open succeeds, and SetFileName then raises.
    EXPECT_EQ(errorOf([&] { stock().Open(); stock().SetFileName("other"); }),
              "TStock : Cannot change the file name of an open dataset");
}

// --- key numbering ---

TEST_F(SqliteTableTest, KeyNumbersComeFromTheWholeTableAndAreGivenBack)
{
    // Rows 7, 3 and NULL give next key 8. A NULL key never counts.
    exec("INSERT INTO stock VALUES (7, 'a', 1, 'A'), (3, 'b', 2, 'B'), (NULL, 'c', 3, 'C');");
    openStock();
    EXPECT_EQ(stock().NextKey(), 8);
    stock().Append();
    EXPECT_EQ(dataSets->TStockID.AsString(), "8");
    stock().Cancel();  // cancel gives the number back
    stock().Append();
    EXPECT_EQ(dataSets->TStockID.AsString(), "8");
    dataSets->TStockitem.SetAsString("new");
    stock().Post();
    EXPECT_EQ(stock().NextKey(), 9);
    // A deletion gives its number back only when its key is next - 1.
    stock().MoveTo(1);  // key 3: not next - 1, nothing given back
    stock().Delete();
    EXPECT_EQ(stock().NextKey(), 9);
    stock().Last();  // key 8 = next - 1
    stock().Delete();
    EXPECT_EQ(stock().NextKey(), 8);
    stock().Append();
    EXPECT_EQ(dataSets->TStockID.AsString(), "8");
}

struct NextKeyCase {
    const char* name;
    const char* rows;  // VALUES of (ID, item)
    std::int64_t nextKey;
};

// The next key is one more than the largest key present. A fraction rounds up past its whole part,
// 2.5 under 5 changes nothing, negatives stay negative (-3 gives -2), and no key at all gives 1.
// NextKey itself may pass 32 bits, even though Append refuses that number.
const NextKeyCase kNextKeys[] = {
    {"EmptyTable", "", 1},
    {"EveryKeyNULL", "(NULL, 'a'), (NULL, 'b')", 1},
    {"LargestNotLast", "(4, 'a'), (9, 'b'), (2, 'c')", 10},
    {"AFractionBelowTheLargest", "(5, 'a'), (2.5, 'b')", 6},
    {"NegativeKeysOnly", "(-3, 'a'), (-7, 'b')", -2},
    {"Largest32BitKey", "(2147483647, 'a')", 2147483648LL},
};

// The whole-table load finds the largest key itself; another statement asks SQLite. Both agree.
struct KeyLoad {
    const char* name;
    const char* sql;
};

const KeyLoad kKeyLoads[] = {
    {"WholeTable", "Select * from stock;"},
    {"AnotherStatement", "Select * from stock where 1;"},
};

class NextKeyTest : public SqliteTableTest,
                    public ::testing::WithParamInterface<std::tuple<KeyLoad, NextKeyCase>> {};

// Combine runs each load with each case: 2 times 6, 12 tests.
TEST_P(NextKeyTest, NextKeyIsOneMoreThanTheLargestKeyInTheFile)
{
    const auto& [load, c] = GetParam();
    // An empty rows text inserts nothing.
    if (*c.rows)
        exec(std::string("INSERT INTO stock (ID, item) VALUES ") + c.rows + ";");
    TSqliteTable table("TStock");
    LedgerDataSets::SetUpTable(table, "stock");
    table.SetFileName(path);
    table.SetSQL(load.sql);
    table.Open();
    EXPECT_EQ(table.NextKey(), c.nextKey) << c.name << " / " << load.sql;
}

INSTANTIATE_TEST_SUITE_P(Keys, NextKeyTest, ::testing::Combine(::testing::ValuesIn(kKeyLoads), ::testing::ValuesIn(kNextKeys)),
                         [](const auto& tc) {
                             return std::string(std::get<0>(tc.param).name) + "_" + std::get<1>(tc.param).name;
                         });

TEST_F(SqliteTableTest, DeletingTheHighestKeyThenAppendingWritesDeletionFirstInOneTransaction)
{
    // Keys 1 to 3, then the 3 is deleted and given back to the appended row.
    insertStock(1, 3);
    openStock();
    stock().Last();
    stock().Delete();
    stock().Append();
    EXPECT_EQ(dataSets->TStockID.AsString(), "3");
    dataSets->TStockitem.SetAsString("replacement");
    log.clear();
    ASSERT_TRUE(stock().ApplyUpdates()) << stock().LastError();
    // The deletion runs before the insertion, so the new row 3 goes in after the old row 3 is
    // gone.
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "DELETE", "INSERT", "COMMIT"}));
    EXPECT_EQ(query("SELECT ID, item FROM stock WHERE ID = 3"), (Rows{{"3", "replacement"}}));
}

// Used to: a table whose largest ID is 2147483647 got a new row 2147483648, and the file no longer opened.
TEST_F(SqliteTableTest, NoNewRowIsNumberedPast32Bits)
{
    // The largest key is 2147483646, so exactly one number is left.
    exec("INSERT INTO stock VALUES (5, 'a', 1, 'A'), (2147483646, 'b', 2, 'B');");
    openStock();
    stock().Append();
    EXPECT_EQ(dataSets->TStockID.AsString(), "2147483647");
    dataSets->TStockitem.SetAsString("last");
    stock().Post();
    const std::string refused = "TStock : no number is left for a new row: the largest ID is 2147483647";
    // Both ways of starting a row must be refused, and must leave the posted row current and its
    // insertion pending.
    for (auto newRow : {&TDataSet::Append, &TDataSet::Insert}) {
        EXPECT_EQ(errorOf([&] { (stock().*newRow)(); }), refused);
        EXPECT_EQ(stock().State(), TDataSetState::dsBrowse);
        EXPECT_EQ(stock().RecordCount(), 3);
        EXPECT_EQ(dataSets->TStockID.AsString(), "2147483647");
        EXPECT_EQ(stock().PendingInsertions(), 1u);
    }
    ASSERT_TRUE(stock().ApplyUpdates()) << stock().LastError();
    stock().Close();
    stock().Open();
    // NextKey reports 2147483648, but Append still refuses it.
    EXPECT_EQ(stock().NextKey(), 2147483648LL);
    EXPECT_EQ(errorOf([&] { stock().Append(); }), refused);
    stock().Last();
    stock().Delete();  // the largest key gives its number back
    stock().Append();
    EXPECT_EQ(dataSets->TStockID.AsString(), "2147483647");
    stock().Cancel();

    // An edit of an empty sales list appends a row, and is refused the same way.
    exec("INSERT INTO cust (ID, CustName) VALUES (1, 'Ann'), (2, 'Bob');"
         "INSERT INTO sales (itemNum, ID, custID) VALUES ('X', 2147483647, 2);");
    dataSets->TCust.Open();
    dataSets->TSales.Open();
    ASSERT_EQ(dataSets->TSales.RecordCount(), 0);
    // Edit on an empty list would append a row, so it needs a number and is refused.
    EXPECT_EQ(errorOf([&] { dataSets->TSales.Edit(); }),
              "TSales : no number is left for a new row: the largest ID is 2147483647");
    EXPECT_EQ(dataSets->TSales.State(), TDataSetState::dsBrowse);
    // The stock deletion was never written, so the file still holds 2147483647.
    EXPECT_EQ(scalar("SELECT max(ID) FROM stock"), "2147483647");
}

// --- the pending lists ---

TEST_F(SqliteTableTest, RowChangedAndPostedTwiceIsOneUpdateOfEveryColumn)
{
    insertStock(1, 2);
    openStock();
    stock().Edit();
    dataSets->TStockitem.SetAsString("first");
    stock().Post();
    stock().Edit();
    dataSets->TStockprice.SetAsFloat(9.75);
    stock().Post();
    EXPECT_EQ(stock().PendingUpdates(), 1u);
    log.clear();
    ASSERT_TRUE(stock().ApplyUpdates());
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "UPDATE", "COMMIT"}));
    // The update writes every column, changed or not, and finds the row by its key.
    EXPECT_EQ(log.statements()[1], "UPDATE \"stock\" SET \"ID\" = ?, \"item\" = ?, \"price\" = ?, \"itemNum\" = ? WHERE \"ID\" = ?;");
    EXPECT_EQ(query("SELECT * FROM stock ORDER BY ID"),
              (Rows{{"1", "first", "9.75", "P-1"}, {"2", "item 2", "3.0", "P-2"}}));
    EXPECT_FALSE(stock().HasPendingChanges());
}

TEST_F(SqliteTableTest, RowChangedPostedAndDeletedIsOneDeletion)
{
    insertStock(1, 2);
    openStock();
    stock().Edit();
    dataSets->TStockitem.SetAsString("changed");
    stock().Post();
    // Deleting the row replaces its pending update.
    stock().Delete();
    EXPECT_EQ(stock().PendingUpdates(), 0u);
    EXPECT_EQ(stock().PendingDeletions(), 1u);
    log.clear();
    ASSERT_TRUE(stock().ApplyUpdates());
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "DELETE", "COMMIT"}));
    EXPECT_EQ(query("SELECT ID FROM stock"), (Rows{{"2"}}));
}

TEST_F(SqliteTableTest, NewRowPostedThenDeletedWritesNothing)
{
    insertStock(1, 1);
    openStock();
    stock().Append();
    dataSets->TStockitem.SetAsString("gone");
    stock().Post();
    stock().Edit();
    dataSets->TStockitem.SetAsString("again");
    stock().Post();  // still one pending insertion
    EXPECT_EQ(stock().PendingInsertions(), 1u);
    EXPECT_EQ(stock().PendingUpdates(), 0u);
    stock().Delete();
    EXPECT_FALSE(stock().HasPendingChanges());
    // The insertion is gone, so its key 2 is given back.
    EXPECT_EQ(stock().NextKey(), 2);
    log.clear();
    EXPECT_TRUE(stock().ApplyUpdates());
    EXPECT_TRUE(log.statements().empty());
}

// After each write, the next change addresses the row by the key it was written with, 2.
TEST_F(SqliteTableTest, WrittenRowChangedAgainIsUpdatedByItsNewKey)
{
    insertStock(1, 1);
    openStock();
    stock().Append();
    dataSets->TStockitem.SetAsString("one");
    ASSERT_TRUE(stock().ApplyUpdates());
    stock().Edit();
    dataSets->TStockitem.SetAsString("two");
    ASSERT_TRUE(stock().ApplyUpdates());
    stock().Delete();
    ASSERT_TRUE(stock().ApplyUpdates());
    EXPECT_EQ(query("SELECT ID, item FROM stock"), (Rows{{"1", "item 1"}}));
}

TEST_F(SqliteTableTest, EditedKeyStillFindsItsRow)
{
    insertStock(1, 2);
    openStock();
    stock().Edit();
    dataSets->TStockID.SetAsInteger(10);
    // The update finds the row under the key it was loaded with, 1, and sets it to 10.
    ASSERT_TRUE(stock().ApplyUpdates()) << stock().LastError();
    EXPECT_EQ(query("SELECT ID, item FROM stock ORDER BY ID"), (Rows{{"2", "item 2"}, {"10", "item 1"}}));
    stock().Delete();  // the file holds it under 10 now
    ASSERT_TRUE(stock().ApplyUpdates());
    EXPECT_EQ(query("SELECT ID FROM stock"), (Rows{{"2"}}));
}

// The key is bound as it was loaded. Used to be bound by its column's kind: in a column without a declared
// type (a string column here) the integer 5 was looked for as the text '5', matched no row, and the edit
// passed for written.
TEST_F(SqliteTableTest, KeyIsLookedForAsItWasStored)
{
    // ID has no declared type and holds an integer, a real and a text, so it loads as a string
    // field.
    exec("CREATE TABLE things (ID, name VARCHAR(20)); INSERT INTO things VALUES (5, 'five'), (6.5, 'six'), ('x7', 'seven');");
    TSqliteTable things("TThings");
    LedgerDataSets::SetUpTable(things, "things");
    things.SetFileName(path);
    things.Open();
    ASSERT_EQ(things.FieldByName("ID")->DataType(), TFieldType::ftString);
    for (int row = 0; row < 3; ++row) {
        things.MoveTo(row);
        things.Edit();
        things.FieldByName("name")->SetAsString("renamed " + std::to_string(row));
        things.Post();
    }
    ASSERT_TRUE(things.ApplyUpdates()) << things.LastError();
    // Each key is bound with the type it was stored as, so every update finds its row and no ID
    // changes type.
    EXPECT_EQ(query("SELECT typeof(ID), ID, name FROM things ORDER BY rowid"),
              (Rows{{"integer", "5", "renamed 0"}, {"real", "6.5", "renamed 1"}, {"text", "x7", "renamed 2"}}));
    things.First();
    things.Delete();
    ASSERT_TRUE(things.ApplyUpdates()) << things.LastError();
    EXPECT_EQ(count("things"), 2);
}

TEST_F(SqliteTableTest, NothingPendingRunsNoStatement)
{
    insertStock(1, 2);
    openStock();
    stock().Append();  // untouched: dropped, not written
    log.clear();
    EXPECT_TRUE(stock().ApplyUpdates());
    EXPECT_TRUE(log.statements().empty());
    // Nothing was written: no statement ran, RecordCount stays 2, the key 3 is given back, and no
    // error is set.
    EXPECT_EQ(stock().RecordCount(), 2);
    EXPECT_EQ(stock().NextKey(), 3);
    EXPECT_EQ(stock().LastError(), "");
}

TEST_F(SqliteTableTest, QuotesAndSqlLookingTextsRoundTrip)
{
    // Quotes, statement-like text, a multibyte UTF-8 text and parameter-like tokens are all bound
    // as values, so they must come back byte for byte.
    const std::string texts[] = {
        "O'Brien's", "x'); DROP TABLE stock; --", "\"double\" quotes; and -- dashes", "Robert'); DELETE FROM cust;",
        "caf\xC3\xA9 \xF0\x9F\x98\x80", "?1 :name @p $v",
    };
    openStock();
    for (const auto& text : texts) {
        stock().Append();
        dataSets->TStockitem.SetAsString(text);
        dataSets->TStockitemNum.SetAsString(text);
        stock().Post();
    }
    ASSERT_TRUE(stock().ApplyUpdates()) << stock().LastError();
    const Rows rows = query("SELECT item, itemNum FROM stock ORDER BY ID");
    ASSERT_EQ(rows.size(), std::size(texts));
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], (Row{texts[i], texts[i]}));
    stock().Close();
    stock().Open();
    // The case-insensitive, partial search finds the second text after a reload from the file.
    EXPECT_TRUE(stock().Locate("itemNum", "x'); drop", loCaseInsensitive | loPartialKey));
    EXPECT_EQ(dataSets->TStockitem.AsString(), texts[1]);
}

TEST_F(SqliteTableTest, ExtraColumnsAreWrittenBackAndNullOnInsertion)
{
    // supplier and weight have no persistent field. weight holds a text in one row and a real in
    // the other.
    exec("ALTER TABLE stock ADD COLUMN supplier VARCHAR(50); ALTER TABLE stock ADD COLUMN weight FLOAT;"
         "INSERT INTO stock VALUES (1, 'Bolt', 1.5, 'B-1', 'Acme', '2.5kg'), (2, 'Nut', 0.5, 'N-1', 'Zed', 0.25);");
    openStock();
    EXPECT_EQ(stock().ColumnCount(), 6);
    EXPECT_EQ(stock().Fields().size(), 4u);
    stock().Edit();
    dataSets->TStockitem.SetAsString("Bolt M6");
    stock().Post();
    stock().Next();
    stock().Edit();
    dataSets->TStockprice.SetAsFloat(0.75);
    stock().Post();
    // The appended row is left unposted. ApplyUpdates posts it before writing, as row 3 shows.
    stock().Append();
    dataSets->TStockitem.SetAsString("Rivet");
    ASSERT_TRUE(stock().ApplyUpdates()) << stock().LastError();
    // An update writes back the loaded values of the extra columns, type included. An insertion
    // leaves them NULL.
    EXPECT_EQ(query("SELECT ID, item, supplier, weight, typeof(weight) FROM stock ORDER BY ID"),
              (Rows{{"1", "Bolt M6", "Acme", "2.5kg", "text"},
                    {"2", "Nut", "Zed", "0.25", "real"},
                    {"3", "Rivet", std::nullopt, std::nullopt, "null"}}));
}

// --- batches and failed writes ---

class BatchTest : public SqliteTableTest {};

TEST_F(BatchTest, FourHundredAndOneChangesAreTwoTransactionsAndAFailureKeepsTheRestPending)
{
    insertStock(1, 2);
    openStock();
    stock().Delete();  // key 1
    stock().Edit();    // key 2
    dataSets->TStockitem.SetAsString("updated");
    stock().Post();
    // Each Append posts the row before it, and the Post after the loop posts the last.
    for (int i = 0; i < 399; ++i) {  // keys 3..401
        stock().Append();
        dataSets->TStockitem.SetAsString("new " + std::to_string(i));
    }
    stock().Post();
    ASSERT_EQ(stock().PendingDeletions() + stock().PendingUpdates() + stock().PendingInsertions(), 401u);
    // Only the last insertion, key 401, is refused.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON stock WHEN NEW.ID = 401 BEGIN SELECT RAISE(ABORT, 'refused 401'); END;");
    stock().SetBusyTimeout(50);

    log.clear();
    EXPECT_FALSE(stock().ApplyUpdates());
    EXPECT_EQ(stock().LastError(), "TStock : SQLITE_CONSTRAINT - refused 401");
    const auto kinds = log.kinds();
    // 400 statements fit in a transaction. The first holds the deletion, the update and 398
    // insertions. The second holds only the refused one and is rolled back: 402 + 3 = 405 entries.
    ASSERT_EQ(kinds.size(), 405u);
    EXPECT_EQ(kinds[0], "BEGIN");
    EXPECT_EQ(kinds[1], "DELETE");
    EXPECT_EQ(kinds[2], "UPDATE");
    EXPECT_EQ(std::count(kinds.begin() + 3, kinds.begin() + 401, "INSERT"), 398);
    EXPECT_EQ(kinds[401], "COMMIT");
    EXPECT_EQ(kinds[402], "BEGIN");
    EXPECT_EQ(kinds[403], "INSERT");
    EXPECT_EQ(kinds[404], "ROLLBACK");
    EXPECT_EQ(count("stock"), 399);  // 2, less the deletion, plus the 398 insertions of the first batch
    EXPECT_EQ(scalar("SELECT item FROM stock WHERE ID = 2"), "updated");
    EXPECT_EQ(scalar("SELECT max(ID) FROM stock"), "400");
    EXPECT_EQ(stock().PendingInsertions(), 1u);
    EXPECT_EQ(stock().PendingDeletions() + stock().PendingUpdates(), 0u);
    // No transaction is left open after the failure.
    EXPECT_TRUE(sqlite3_get_autocommit(stock().Handle()));

    exec("DROP TRIGGER refuse;");
    log.clear();
    EXPECT_TRUE(stock().ApplyUpdates()) << stock().LastError();
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "INSERT", "COMMIT"}));
    // The insertion that was kept still carries its values from the loop.
    EXPECT_EQ(scalar("SELECT item FROM stock WHERE ID = 401"), "new 398");
    EXPECT_EQ(count("stock"), 400);
    EXPECT_FALSE(stock().HasPendingChanges());
    EXPECT_EQ(stock().LastError(), "");
}

TEST_F(BatchTest, RowsDeletedFromThePendingListsAreNoStatements)
{
    openStock();
    for (int i = 0; i < 402; ++i) {
        stock().Append();
        dataSets->TStockitem.SetAsString("row " + std::to_string(i));
    }
    // An unposted row is simply dropped.
    stock().Delete();  // the new row, never posted
    stock().Delete();  // the 401st posted row: its slot in the insertions is left empty
    ASSERT_EQ(stock().PendingInsertions(), 400u);
    log.clear();
    ASSERT_TRUE(stock().ApplyUpdates());
    // Used to open a second, empty transaction for the emptied slot after the 400th statement.
    EXPECT_EQ(log.count("BEGIN"), 1);
    // The 400 remaining insertions fit in one transaction.
    EXPECT_EQ(log.count("INSERT"), 400);
    EXPECT_EQ(count("stock"), 400);
}

TEST_F(BatchTest, FailureInTheFirstBatchKeepsEverythingPendingInOrder)
{
    insertStock(1, 3);
    openStock();
    stock().Delete();
    stock().Edit();
    dataSets->TStockitem.SetAsString("changed");
    stock().Post();
    stock().Append();
    dataSets->TStockitem.SetAsString("new");
    stock().Post();
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON stock BEGIN SELECT RAISE(ABORT, 'no updates'); END;");
    EXPECT_FALSE(stock().ApplyUpdates());
    EXPECT_EQ(stock().LastError(), "TStock : SQLITE_CONSTRAINT - no updates");
    // The deletion succeeded, but its batch rolled back with the refused update, so all three stay
    // pending.
    EXPECT_EQ(count("stock"), 3);  // the deletion was rolled back with its batch
    EXPECT_EQ(stock().PendingDeletions(), 1u);
    EXPECT_EQ(stock().PendingUpdates(), 1u);
    EXPECT_EQ(stock().PendingInsertions(), 1u);
    exec("DROP TRIGGER refuse;");
    log.clear();
    EXPECT_TRUE(stock().ApplyUpdates());
    // The retry keeps the order: deletions, updates, insertions.
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "DELETE", "UPDATE", "INSERT", "COMMIT"}));
    EXPECT_EQ(query("SELECT ID, item FROM stock ORDER BY ID"), (Rows{{"2", "changed"}, {"3", "item 3"}, {"4", "new"}}));
}

TEST_F(BatchTest, LockedFileFailsWithBusyAndKeepsTheChanges)
{
    insertStock(1, 2);
    openStock();
    stock().SetBusyTimeout(50);
    stock().Edit();
    dataSets->TStockitem.SetAsString("while locked");
    stock().Post();
    exec("BEGIN EXCLUSIVE;");
    EXPECT_FALSE(stock().ApplyUpdates());
    EXPECT_EQ(stock().LastError(), "TStock : SQLITE_BUSY - database is locked");
    EXPECT_EQ(stock().LastErrorCode(), SQLITE_BUSY);
    EXPECT_EQ(stock().PendingUpdates(), 1u);
    // The busy write left no transaction open, and the next ApplyUpdates sets the code back to
    // SQLITE_OK.
    EXPECT_TRUE(sqlite3_get_autocommit(stock().Handle()));
    exec("COMMIT;");
    EXPECT_TRUE(stock().ApplyUpdates()) << stock().LastError();
    EXPECT_EQ(stock().LastErrorCode(), SQLITE_OK);
    EXPECT_EQ(scalar("SELECT item FROM stock WHERE ID = 1"), "while locked");
}

TEST_F(BatchTest, MissingTableAtWriteTimeIsReportedAndKept)
{
    insertStock(1, 1);
    openStock();
    stock().Edit();
    dataSets->TStockitem.SetAsString("x");
    stock().Post();
    exec("ALTER TABLE stock RENAME TO stock_old;");
    // The rename is enough: the write fails on the missing name.
    EXPECT_FALSE(stock().ApplyUpdates());
    EXPECT_EQ(stock().LastError(), "TStock : SQLITE_ERROR - no such table: stock");
    EXPECT_EQ(stock().PendingUpdates(), 1u);
    // The update stays pending, and no transaction is left open.
    EXPECT_TRUE(sqlite3_get_autocommit(stock().Handle()));
}

TEST_F(BatchTest, ClosingWritesAndThenDropsWhatFailed)
{
    insertStock(1, 1);
    openStock();
    stock().Edit();
    dataSets->TStockitem.SetAsString("still editing");  // not posted: closing posts it
    stock().Close();
    EXPECT_EQ(scalar("SELECT item FROM stock"), "still editing");

    stock().Open();
    stock().SetBusyTimeout(50);
    stock().Edit();
    dataSets->TStockitem.SetAsString("lost");
    exec("BEGIN EXCLUSIVE;");
    // Close writes, fails on the lock, and does not raise. The changes are dropped rather than
    // kept.
    EXPECT_NO_THROW(stock().Close());
    exec("COMMIT;");
    EXPECT_FALSE(stock().Active());
    // The data set is closed with nothing pending, and the file keeps the earlier text.
    EXPECT_FALSE(stock().HasPendingChanges());
    EXPECT_EQ(scalar("SELECT item FROM stock"), "still editing");
}

TEST_F(BatchTest, SaveOnCloseOffWritesNothing)
{
    insertStock(1, 1);
    openStock();
    stock().SetSaveOnClose(false);
    stock().Edit();
    dataSets->TStockitem.SetAsString("x");
    stock().Post();
    log.clear();
    // The posted change is neither written nor run as a statement.
    stock().Close();
    EXPECT_TRUE(log.statements().empty());
    EXPECT_EQ(scalar("SELECT item FROM stock"), "item 1");
}

} // namespace
