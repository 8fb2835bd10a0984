// Writes refused by the file or by another program: the user is told why, nothing committed is touched,
// the unwritten changes stay pending, and the next write stores them once the cause is gone.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fault_fixture.h"

namespace {

// Another program on the same file.
struct Other {
    explicit Other(const std::string& path) : sql(path) {}
    Sql sql;
    std::unique_ptr<OpenRead> reader;
};

std::size_t pending(const TSqliteTable& t)
{
    return t.PendingDeletions() + t.PendingUpdates() + t.PendingInsertions();
}

void twoSales(LedgerDataSets& l)
{
    appendSale(l.TSales, "GH-40", 7.5);   // ID 4
    appendSale(l.TSales, "IJ-50", 8.75);  // ID 5
}

void renameStockItem(LedgerDataSets& l)
{
    l.TStock.First();
    l.TStock.Edit();
    l.TStock.FieldByName("item")->SetAsString("Widget v2");
    l.TStock.Post();
}

void deleteSecondStock(LedgerDataSets& l)
{
    ASSERT_TRUE(l.TStock.Locate("itemNum", "CD-20", loCaseInsensitive));
    l.TStock.Delete();
}

void newStock(LedgerDataSets& l)
{
    appendStock(l.TStock, "Sprocket", 4.5, "KL-60");
}

void setMaxPages(TSqliteTable& t, const std::string& count)
{
    ASSERT_EQ(sqlite3_exec(t.Handle(), ("PRAGMA max_page_count=" + count).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
}

// The stock table as the schema makes it, holding the ledger's stock again: what DROP TABLE took.
std::string restoredStock()
{
    return schemaOf("stock") + "INSERT INTO stock VALUES (1,'Widget',12.5,'AB-10'),(2,'Gadget',3.25,'CD-20'),(3,'Gizmo',99,'EF-30');";
}

struct WriteFaultCase {
    const char* name;
    TSqliteTable LedgerDataSets::*table;
    void (*change)(LedgerDataSets&);
    void (*cause)(LedgerDataSets&, Other&);
    const char* message;
    void (*removeCause)(LedgerDataSets&, Other&);
    const char* writtenQuery;  // what the file holds once the retry has written the changes
    const char* written;
};

const WriteFaultCase kWriteFaults[] = {
    {"ReadOnlyConnection", &LedgerDataSets::TSales, twoSales,
     [](LedgerDataSets& l, Other&) {
         ASSERT_EQ(sqlite3_exec(l.TSales.Handle(), "PRAGMA query_only=1", nullptr, nullptr, nullptr), SQLITE_OK);
     },
     "TSales : SQLITE_READONLY - attempt to write a readonly database",
     [](LedgerDataSets& l, Other&) {
         ASSERT_EQ(sqlite3_exec(l.TSales.Handle(), "PRAGMA query_only=0", nullptr, nullptr, nullptr), SQLITE_OK);
     },
     "SELECT group_concat(ID || ':' || custID || ':' || itemNum) FROM sales", "1:1:AB-10,2:1:CD-20,3:2:EF-30,"
                                                                             "4:1:GH-40,5:1:IJ-50"},
    {"ExclusiveLockByAnotherProgram", &LedgerDataSets::TSales, twoSales,
     [](LedgerDataSets&, Other& o) { o.sql.exec("BEGIN EXCLUSIVE"); },
     "TSales : SQLITE_BUSY - database is locked",
     [](LedgerDataSets&, Other& o) { o.sql.exec("ROLLBACK"); },
     "SELECT group_concat(ID) FROM sales", "1,2,3,4,5"},
    // The statements succeed; only COMMIT is refused, so the rows must not count as written.
    {"OpenReadDuringCommit", &LedgerDataSets::TSales, twoSales,
     [](LedgerDataSets&, Other& o) { o.reader = std::make_unique<OpenRead>(o.sql, "SELECT * FROM sales"); },
     "TSales : SQLITE_BUSY - database is locked",
     [](LedgerDataSets&, Other& o) { o.reader.reset(); },
     "SELECT group_concat(ID) FROM sales", "1,2,3,4,5"},
    {"DiskFull", &LedgerDataSets::TSales,
     [](LedgerDataSets& l) {
         for (int i = 0; i < 40; ++i)
             appendSale(l.TSales, "LONG-" + std::to_string(i) + std::string(3000, 'x'), i);
     },
     [](LedgerDataSets& l, Other& o) { setMaxPages(l.TSales, std::to_string(std::stoi(o.sql.scalar("PRAGMA page_count").value_or("0")) + 1)); },
     "TSales : SQLITE_FULL - database or disk is full",
     [](LedgerDataSets& l, Other&) { setMaxPages(l.TSales, "1073741823"); },
     "SELECT count(*) || ' ' || min(ID) || '-' || max(ID) FROM sales WHERE itemNum LIKE 'LONG-%'", "40 4-43"},
    {"TriggerRefusesOneKey", &LedgerDataSets::TSales, twoSales,
     [](LedgerDataSets&, Other& o) {
         o.sql.exec("CREATE TRIGGER refuse5 BEFORE INSERT ON sales WHEN NEW.ID = 5"
                    " BEGIN SELECT RAISE(ABORT, 'sale 5 refused'); END");
     },
     "TSales : SQLITE_CONSTRAINT - sale 5 refused",
     [](LedgerDataSets&, Other& o) { o.sql.exec("DROP TRIGGER refuse5"); },
     "SELECT group_concat(ID) FROM sales", "1,2,3,4,5"},
    // Another program took the next key after the sales were loaded.
    {"UniqueKeyTakenByAnotherProgram", &LedgerDataSets::TSales, twoSales,
     [](LedgerDataSets&, Other& o) {
         o.sql.exec("CREATE UNIQUE INDEX sales_id ON sales(ID);"
                    "INSERT INTO sales VALUES ('ZZ-99',5,2,40100,NULL,'Other program',1)");
     },
     "TSales : SQLITE_CONSTRAINT - UNIQUE constraint failed: sales.ID",
     [](LedgerDataSets&, Other& o) { o.sql.exec("DELETE FROM sales WHERE itemNum='ZZ-99'"); },
     "SELECT group_concat(ID || ':' || itemNum) FROM sales", "1:AB-10,2:CD-20,3:EF-30,4:GH-40,5:IJ-50"},
    {"TableDropped", &LedgerDataSets::TStock, renameStockItem,
     [](LedgerDataSets&, Other& o) { o.sql.exec("DROP TABLE stock"); },
     "TStock : SQLITE_ERROR - no such table: stock",
     [](LedgerDataSets&, Other& o) { o.sql.exec(restoredStock()); },
     "SELECT group_concat(ID || ':' || item) FROM stock", "1:Widget v2,2:Gadget,3:Gizmo"},
    {"TableRenamed", &LedgerDataSets::TStock, newStock,
     [](LedgerDataSets&, Other& o) { o.sql.exec("ALTER TABLE stock RENAME TO stock_old"); },
     "TStock : SQLITE_ERROR - no such table: stock",
     [](LedgerDataSets&, Other& o) { o.sql.exec("ALTER TABLE stock_old RENAME TO stock"); },
     "SELECT group_concat(ID || ':' || item || ':' || itemNum) FROM stock",
     "1:Widget:AB-10,2:Gadget:CD-20,3:Gizmo:EF-30,4:Sprocket:KL-60"},
    {"ColumnRenamed", &LedgerDataSets::TStock, renameStockItem,
     [](LedgerDataSets&, Other& o) { o.sql.exec("ALTER TABLE stock RENAME COLUMN item TO descr"); },
     "TStock : SQLITE_ERROR - no such column: item",
     [](LedgerDataSets&, Other& o) { o.sql.exec("ALTER TABLE stock RENAME COLUMN descr TO item"); },
     "SELECT group_concat(ID || ':' || item) FROM stock", "1:Widget v2,2:Gadget,3:Gizmo"},
    // With double-quoted literals on, "ID" would become a text, the deletion would match no row and
    // report success while the row stayed in the file.
    {"KeyColumnRenamed", &LedgerDataSets::TStock, deleteSecondStock,
     [](LedgerDataSets&, Other& o) { o.sql.exec("ALTER TABLE stock RENAME COLUMN ID TO StockKey"); },
     "TStock : SQLITE_ERROR - no such column: ID",
     [](LedgerDataSets&, Other& o) { o.sql.exec("ALTER TABLE stock RENAME COLUMN StockKey TO ID"); },
     "SELECT group_concat(ID) FROM stock", "1,3"},
};

class WriteFault : public LedgerTest, public ::testing::WithParamInterface<WriteFaultCase> {};

TEST_P(WriteFault, ToldKeptPendingAndWrittenOnRetry)
{
    const WriteFaultCase& c = GetParam();
    TSqliteTable& t = (*dataSets).*c.table;
    const std::string before = dumpLedger(path);
    Other other(path);
    sqlite3_busy_timeout(other.sql.handle(), kShortWaitMs);

    c.change(*dataSets);
    const std::size_t changes = pending(t);
    ASSERT_GT(changes, 0u);
    c.cause(*dataSets, other);
    if (HasFatalFailure())
        return;

    EXPECT_FALSE(t.ApplyUpdates());
    EXPECT_EQ(t.LastError(), c.message);
    EXPECT_EQ(pending(t), changes) << "changes that were not written left the pending lists";
    EXPECT_NE(sqlite3_get_autocommit(t.Handle()), 0) << "the failed transaction was left open";

    c.removeCause(*dataSets, other);
    EXPECT_EQ(dumpLedger(path), before) << "the failed write changed the file";
    EXPECT_EQ(integrityCheck(path), "ok");

    EXPECT_TRUE(t.ApplyUpdates()) << t.LastError();
    EXPECT_EQ(t.LastError(), "");
    EXPECT_EQ(pending(t), 0u);
    EXPECT_EQ(other.sql.scalar(c.writtenQuery), c.written);
    EXPECT_EQ(integrityCheck(path), "ok");
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteFault, ::testing::ValuesIn(kWriteFaults),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Every statement reaches exactly its row, or nothing of its transaction is written. Used to: with two
// rows sharing an ID an edit turned the other into a copy and a deletion took both; an edit of a row that
// another program had deleted was reported as written while the file kept the old values.
struct RowFaultCase {
    const char* name;
    const char* before;  // SQL another program runs before the data sets open ("" for none)
    void (*change)(LedgerDataSets&);
    std::string cause;   // SQL another program runs after the change ("" for none)
    const char* message;
    int code;            // LastErrorCode()
    std::size_t deletions, updates, insertions;  // what stays pending
    const char* removeCause;
    const char* written;  // the stock table, ID:item in ID order, once the retry has written
};

void renameGadget(LedgerDataSets& l)
{
    ASSERT_TRUE(l.TStock.Locate("itemNum", "CD-20", 0));
    l.TStock.Edit();
    l.TStock.FieldByName("item")->SetAsString("Gadget v2");
    l.TStock.Post();
}

void deleteGadget(LedgerDataSets& l)
{
    ASSERT_TRUE(l.TStock.Locate("itemNum", "CD-20", 0));
    l.TStock.Delete();
}

void deleteWidgetRenameGadget(LedgerDataSets& l)
{
    l.TStock.First();
    l.TStock.Delete();
    renameGadget(l);
}

constexpr const char* kSecondGadget = "INSERT INTO stock VALUES (2,'Gadget copy',3.5,'CD-21')";
constexpr const char* kGadgetBack = "INSERT INTO stock VALUES (2,'Gadget',3.25,'CD-20')";

const RowFaultCase kRowFaults[] = {
    {"SharedKeyEdited", kSecondGadget, renameGadget, "",
     "TStock : the row with ID 2 is in the file 2 times; nothing was written", SQLITE_CONSTRAINT, 0, 1, 0,
     "DELETE FROM stock WHERE itemNum = 'CD-21'", "1:Widget,2:Gadget v2,3:Gizmo"},
    {"SharedKeyDeleted", kSecondGadget, deleteGadget, "",
     "TStock : the row with ID 2 is in the file 2 times; nothing was written", SQLITE_CONSTRAINT, 1, 0, 0,
     "DELETE FROM stock WHERE itemNum = 'CD-21'", "1:Widget,3:Gizmo"},
    {"RowDeletedByAnotherProgram", "", renameGadget, "DELETE FROM stock WHERE ID = 2",
     "TStock : the row with ID 2 is no longer in the file; nothing was written", SQLITE_NOTFOUND, 0, 1, 0, kGadgetBack,
     "1:Widget,2:Gadget v2,3:Gizmo"},
    {"TableDroppedAndRecreatedEmpty", "", renameGadget,
     "DROP TABLE stock;" + schemaOf("stock"),
     "TStock : the row with ID 2 is no longer in the file; nothing was written", SQLITE_NOTFOUND, 0, 1, 0, kGadgetBack,
     "2:Gadget v2"},
    // The deletion before it in the same transaction is rolled back with it.
    {"MissingRowTakesItsTransactionBack", "", deleteWidgetRenameGadget, "DELETE FROM stock WHERE ID = 2",
     "TStock : the row with ID 2 is no longer in the file; nothing was written", SQLITE_NOTFOUND, 1, 1, 0, kGadgetBack,
     "2:Gadget v2,3:Gizmo"},
    {"InsertionDroppedByTrigger", "", newStock,
     "CREATE TRIGGER drop_new BEFORE INSERT ON stock BEGIN SELECT RAISE(IGNORE); END",
     "TStock : the new row with ID 4 was not added to the file; nothing was written", SQLITE_CONSTRAINT, 0, 0, 1,
     "DROP TRIGGER drop_new", "1:Widget,2:Gadget,3:Gizmo,4:Sprocket"},
};

class RowFault : public LedgerFileTest<RowFaultCase> {};

TEST_P(RowFault, RefusedKeptPendingAndWrittenOnceOnRetry)
{
    const RowFaultCase& c = GetParam();
    makeLedger(path, std::string(kLedgerRows) + c.before);
    LedgerDataSets l(path);
    l.OpenDataSets();
    setBusyTimeout(l, kShortWaitMs);
    Sql other(path);
    c.change(l);
    if (HasFatalFailure())
        return;
    if (!c.cause.empty())
        other.exec(c.cause);
    const std::string bytes = fileBytes(path);
    TSqliteTable& t = l.TStock;

    EXPECT_FALSE(t.ApplyUpdates());
    EXPECT_EQ(t.LastError(), c.message);
    EXPECT_EQ(t.LastErrorCode(), c.code);
    EXPECT_EQ(t.PendingDeletions(), c.deletions);
    EXPECT_EQ(t.PendingUpdates(), c.updates);
    EXPECT_EQ(t.PendingInsertions(), c.insertions);
    EXPECT_NE(sqlite3_get_autocommit(t.Handle()), 0) << "the failed transaction was left open";
    EXPECT_EQ(fileBytes(path), bytes) << "the refused write changed the file";
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_FALSE(t.ApplyUpdates()) << "a second try while the cause is there";
    EXPECT_EQ(fileBytes(path), bytes);

    other.exec(c.removeCause);
    const int changedBefore = sqlite3_total_changes(t.Handle());
    EXPECT_TRUE(t.ApplyUpdates()) << t.LastError();
    EXPECT_EQ(t.LastErrorCode(), SQLITE_OK);
    EXPECT_EQ(pending(t), 0u);
    EXPECT_EQ(sqlite3_total_changes(t.Handle()) - changedBefore, int(c.deletions + c.updates + c.insertions))
        << "each pending change reaches exactly one row, once";
    EXPECT_EQ(other.scalar("SELECT group_concat(ID || ':' || item) FROM (SELECT * FROM stock ORDER BY ID)"), c.written);
    EXPECT_TRUE(t.ApplyUpdates());
    EXPECT_EQ(other.scalar("SELECT group_concat(ID || ':' || item) FROM (SELECT * FROM stock ORDER BY ID)"), c.written);
    EXPECT_EQ(integrityCheck(path), "ok");
}

INSTANTIATE_TEST_SUITE_P(Faults, RowFault, ::testing::ValuesIn(kRowFaults),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A row whose key is NULL cannot be found by it: editing or deleting it is refused before anything
// changes. Used to be reported as written (an update of no row), or, for a deletion, to leave the row.
struct NullKeyCase {
    const char* name;
    TSqliteTable LedgerDataSets::*table;
    const char* rows;    // the row without a key, by another program
    const char* itemNum;
    void (*action)(TSqliteTable&);
    const char* message;
    const char* giveKey;  // SQL that gives the row a key
    const char* written;  // query and result once the action succeeds after the key was given
    const char* result;
};

void editItem(TSqliteTable& t)
{
    t.Edit();
    t.FieldByName("item")->SetAsString("renamed");
    t.Post();
}

void deleteRow(TSqliteTable& t) { t.Delete(); }

const NullKeyCase kNullKeys[] = {
    {"StockEdited", &LedgerDataSets::TStock, "INSERT INTO stock VALUES (NULL,'Nameless',5,'NN-1')", "NN-1", editItem,
     "TStock : this row has no ID, so it cannot be changed or deleted", "UPDATE stock SET ID = 4 WHERE ID IS NULL",
     "SELECT group_concat(ID || ':' || item) FROM stock WHERE itemNum = 'NN-1'", "4:renamed"},
    {"StockDeleted", &LedgerDataSets::TStock, "INSERT INTO stock VALUES (NULL,'Nameless',5,'NN-1')", "NN-1", deleteRow,
     "TStock : this row has no ID, so it cannot be changed or deleted", "UPDATE stock SET ID = 4 WHERE ID IS NULL",
     "SELECT count(*) FROM stock WHERE itemNum = 'NN-1'", "0"},
    {"SaleDeleted", &LedgerDataSets::TSales, "INSERT INTO sales VALUES ('NN-1',NULL,1,40066,NULL,'Nameless',5)", "NN-1",
     deleteRow, "TSales : this row has no ID, so it cannot be changed or deleted",
     "UPDATE sales SET ID = 4 WHERE ID IS NULL", "SELECT count(*) FROM sales WHERE itemNum = 'NN-1'", "0"},
};

class NullKey : public LedgerFileTest<NullKeyCase> {};

TEST_P(NullKey, RefusedBeforeAnythingChanges)
{
    const NullKeyCase& c = GetParam();
    makeLedger(path, std::string(kLedgerRows) + c.rows);
    const std::string bytes = fileBytes(path);
    {
        LedgerDataSets l(path);
        l.OpenDataSets();
        TSqliteTable& t = l.*c.table;
        ASSERT_TRUE(t.Locate("itemNum", c.itemNum, 0));
        const int rows = t.RecordCount();
        EXPECT_EQ(errorOf([&] { c.action(t); }), c.message);
        EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(t.RecordCount(), rows);
        EXPECT_EQ(t.FieldByName("itemNum")->AsString(), c.itemNum) << "the cursor left the row";
        EXPECT_EQ(t.FieldByName("item")->AsString(), "Nameless");
        EXPECT_TRUE(t.FieldByName("ID")->IsNull());
        EXPECT_EQ(pending(t), 0u);
        EXPECT_TRUE(t.ApplyUpdates());
    }
    EXPECT_EQ(fileBytes(path), bytes);

    Sql(path).exec(c.giveKey);
    {
        LedgerDataSets l(path);
        l.OpenDataSets();
        TSqliteTable& t = l.*c.table;
        ASSERT_TRUE(t.Locate("itemNum", c.itemNum, 0));
        c.action(t);
        const int changedBefore = sqlite3_total_changes(t.Handle());
        EXPECT_TRUE(t.ApplyUpdates()) << t.LastError();
        EXPECT_EQ(sqlite3_total_changes(t.Handle()) - changedBefore, 1);
    }
    EXPECT_EQ(Sql(path).scalar(c.written), c.result);
}

INSTANTIATE_TEST_SUITE_P(Faults, NullKey, ::testing::ValuesIn(kNullKeys),
                         [](const auto& tc) { return std::string(tc.param.name); });

using BatchFault = LedgerTest;

// 450 new sales make a batch of 400 and one of 50; the second is refused by the file.
TEST_F(BatchFault, SecondBatchRefusedKeepsFirstWrittenAndRestPending)
{
    Sql other(path);
    other.exec("CREATE TRIGGER refuse BEFORE INSERT ON sales WHEN NEW.ID = 430"
               " BEGIN SELECT RAISE(ABORT, 'sale 430 refused'); END");
    for (int i = 0; i < 450; ++i)
        appendSale(dataSets->TSales, "N-" + std::to_string(i), i);

    EXPECT_FALSE(dataSets->TSales.ApplyUpdates());
    EXPECT_EQ(dataSets->TSales.LastError(), "TSales : SQLITE_CONSTRAINT - sale 430 refused");
    EXPECT_EQ(other.scalar("SELECT count(*) || ' ' || min(ID) || '-' || max(ID) FROM sales WHERE itemNum LIKE 'N-%'"),
              "400 4-403");
    EXPECT_EQ(dataSets->TSales.PendingInsertions(), 50u);
    EXPECT_EQ(integrityCheck(path), "ok");

    other.exec("DROP TRIGGER refuse");
    EXPECT_TRUE(dataSets->TSales.ApplyUpdates()) << dataSets->TSales.LastError();
    EXPECT_EQ(other.scalar("SELECT count(*) || ' ' || min(ID) || '-' || max(ID) || ' ' || count(DISTINCT ID)"
                        " FROM sales WHERE itemNum LIKE 'N-%'"),
              "450 4-453 450");
    EXPECT_FALSE(dataSets->TSales.HasPendingChanges());
}

// A reload of the sales for another customer first writes the pending ones; when that write fails the
// reload still happens, the changes stay pending and the failure is raised so that the program tells it.
TEST_F(BatchFault, ReloadWhoseWriteFailsRaisesAndKeepsChanges)
{
    Sql other(path);
    sqlite3_busy_timeout(other.handle(), kShortWaitMs);
    appendSale(dataSets->TSales, "GH-40", 7.5);
    other.exec("BEGIN EXCLUSIVE");

    try {
        dataSets->TCust.Next();
        ADD_FAILURE() << "moving to the next customer hid the failed write";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "TSales : SQLITE_BUSY - database is locked");
    }
    other.exec("ROLLBACK");
    EXPECT_EQ(dataSets->TCust.FieldByName("CustName")->AsString(), "Bob");
    EXPECT_EQ(dataSets->TSales.PendingInsertions(), 1u);
    EXPECT_EQ(other.count("sales"), 3);

    EXPECT_TRUE(dataSets->TSales.ApplyUpdates()) << dataSets->TSales.LastError();
    EXPECT_EQ(other.scalar("SELECT custID || ':' || itemNum FROM sales WHERE ID = 4"), "1:GH-40");
}

} // namespace
