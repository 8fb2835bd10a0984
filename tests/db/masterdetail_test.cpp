// The sales follow the current customer: what reloads them, in which order, and what a reload writes.
#include <functional>

#include "db_fixture.h"

namespace {

// Customer 3 (Cid) has no sales, and sale 4 has no customer. The sales keys run 1 to 4, so a new
// sale is numbered 5 in the tests below.
class MasterDetailTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("INSERT INTO cust (ID, CustName) VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cid');"
             "INSERT INTO sales (itemNum, ID, custID, item, price) VALUES ('A-1', 1, 1, 'first', 1.5),"
             " ('A-2', 2, 1, 'second', 2.5), ('B-1', 3, 2, 'third', 3.5), ('N-1', 4, NULL, 'orphan', 4.5);");
    }
    void openDataSets()
    {
        // The log is attached only after opening, so it holds none of the opening's statements. It
        // watches the sales connection and nothing else.
        dataSets = std::make_unique<LedgerDataSets>(path);
        dataSets->OpenDataSets();
        log.attach(dataSets->TSales.Handle());
    }
    std::vector<std::string> salesItems()
    {
        // Reads the item of each row the sales view shows, in view order. A null item reads as
        // "<null>", so it can be told from an empty text.
        std::vector<std::string> out;
        for (int r = 0; r < dataSets->TSales.ViewRowCount(); ++r)
            out.push_back(dataSets->TSalesitem.TextAt(r).value_or("<null>"));
        return out;
    }
    int reloads() const
    {
        // Counts only the statements logged since the last log.clear. A move that reloads logs two
        // SELECTs, the largest key and then the rows, and this counts the first of them.
        int n = 0;
        for (const auto& s : log.statements())
            n += s.starts_with("SELECT MAX(\"ID\")");  // each reload reads the largest key again
        return n;
    }
    void addSale(const std::string& item)
    {
        // The row is left unposted. Setting the item matters: an appended row that no field was
        // written to is dropped rather than written, so without it a reload would have nothing to
        // save.
        dataSets->TSales.Append();
        dataSets->TSalesitem.SetAsString(item);
    }

    StatementLog log;  // declared first: the data sets still write while they close
    std::unique_ptr<LedgerDataSets> dataSets;
};

// NextKey is 5 although the view holds only keys 1 and 2. The largest key is taken from all four
// sales, Bob's and the one without a customer included, not from Ann's two rows (which would give
// 3).
TEST_F(MasterDetailTest, OpeningLoadsTheFirstCustomersSalesAndNumbersFromTheWholeTable)
{
    openDataSets();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(dataSets->TSales.NextKey(), 5);
    EXPECT_EQ(dataSets->TSales.CurrentRow(), 0);
}

// The pending sale is posted with custID 1 before the customers move. The write runs as BEGIN,
// INSERT, COMMIT, and only then come the two SELECTs of the reload. Key 5 is now in the file, so
// the next number is 6.
TEST_F(MasterDetailTest, SalesRowIsPostedForTheOldCustomerBeforeTheMoveThenReloaded)
{
    openDataSets();
    addSale("new for Ann");
    EXPECT_TRUE(dataSets->TSalescustID.IsNull());  // filled only when posted
    log.clear();
    // This single move posts the new row, writes it, and loads Bob's sales.
    dataSets->TCust.Next();
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "INSERT", "COMMIT", "SELECT", "SELECT"}));
    EXPECT_EQ(query("SELECT ID, custID FROM sales WHERE item = 'new for Ann'"), (Rows{{"5", "1"}}));
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"third"}));
    EXPECT_EQ(dataSets->TSales.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(dataSets->TSales.CurrentRow(), 0);
    EXPECT_EQ(dataSets->TSales.NextKey(), 6);
    EXPECT_FALSE(dataSets->TSales.HasPendingChanges());
}

// The untouched new row is dropped rather than written, so the file keeps its 4 sales. Its key 5
// is given back, so NextKey is 5 again.
TEST_F(MasterDetailTest, UntouchedNewSalesRowIsDroppedByTheMove)
{
    openDataSets();
    dataSets->TSales.Append();
    dataSets->TCust.Next();
    EXPECT_EQ(count("sales"), 4);
    EXPECT_EQ(dataSets->TSales.NextKey(), 5);
}

TEST_F(MasterDetailTest, EditOnTheCustomerWritesTheSalesAndReloadsTheSameCustomer)
{
    openDataSets();
    // Moves to sale 2 so that its change is an update, not an insertion.
    dataSets->TSales.Next();
    dataSets->TSales.Edit();
    dataSets->TSalesitem.SetAsString("second, changed");
    log.clear();
    // Edit leaves the customer on the same row, yet it still writes the pending update and
    // reloads. The cursor goes back to the first row, even though sale 2 was current.
    dataSets->TCust.Edit();
    EXPECT_EQ(dataSets->TCust.State(), TDataSetState::dsEdit);
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "UPDATE", "COMMIT", "SELECT", "SELECT"}));
    EXPECT_EQ(scalar("SELECT item FROM sales WHERE ID = 2"), "second, changed");
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"first", "second, changed"}));
    EXPECT_EQ(dataSets->TSales.CurrentRow(), 0);
}

// Writing the name runs no statement at all. Writing the key field to 2 reloads once and shows
// Bob's sale, while the customer row is still in edit.
TEST_F(MasterDetailTest, ChangingTheNameDoesNotReloadChangingTheKeyDoes)
{
    openDataSets();
    dataSets->TCust.Edit();
    log.clear();
    dataSets->TCustCustName.SetAsString("Anne");
    EXPECT_TRUE(log.statements().empty());
    dataSets->TCustID.SetAsString("2");
    EXPECT_EQ(reloads(), 1);
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"third"}));
}

// A case runs before, then clears the log, then runs action. Reloads caused by before therefore do
// not count, and action must cause exactly `reloads` reloads.
struct MasterOperationCase {
    const char* name;
    std::function<void(LedgerDataSets&)> before;
    std::function<void(LedgerDataSets&)> action;
    int reloads;
};

void nothing(LedgerDataSets&) {}

// Edit reloads once by itself (see the "Edit" case), so this runs as a case's before, not its
// action. It changes only the name, which does not reload.
void editName(LedgerDataSets& l)
{
    l.TCust.Edit();
    l.TCustCustName.SetAsString("Anne");
}

// A reload happens only when the current customer changes or the customer row is edited, posted,
// cancelled, appended or deleted. Prior on the first row and MoveTo(0) stay on Ann. Locate "ann"
// finds Ann herself, "bo" finds Bob, and "zz" finds no one, so only "bo" reloads. A plain Refresh
// and Close do not reload. A Refresh during an edit posts the name, and that post reloads.
const MasterOperationCase kCustomerOperations[] = {
    {"Next", nothing, [](LedgerDataSets& l) { l.TCust.Next(); }, 1},
    {"Last", nothing, [](LedgerDataSets& l) { l.TCust.Last(); }, 1},
    {"PriorOnTheFirstRow", nothing, [](LedgerDataSets& l) { l.TCust.Prior(); }, 0},
    {"MoveToTheCurrentRow", nothing, [](LedgerDataSets& l) { l.TCust.MoveTo(0); }, 0},
    {"MoveToAnotherRow", nothing, [](LedgerDataSets& l) { l.TCust.MoveTo(2); }, 1},
    {"LocateTheCurrentCustomer", nothing,
     [](LedgerDataSets& l) { l.TCust.Locate("CustName", "ann", loCaseInsensitive | loPartialKey); }, 0},
    {"LocateAnotherCustomer", nothing,
     [](LedgerDataSets& l) { l.TCust.Locate("CustName", "bo", loCaseInsensitive | loPartialKey); }, 1},
    {"LocateWithoutAMatch", nothing,
     [](LedgerDataSets& l) { l.TCust.Locate("CustName", "zz", loCaseInsensitive | loPartialKey); }, 0},
    {"Edit", nothing, [](LedgerDataSets& l) { l.TCust.Edit(); }, 1},
    {"Post", editName, [](LedgerDataSets& l) { l.TCust.Post(); }, 1},
    {"Cancel", editName, [](LedgerDataSets& l) { l.TCust.Cancel(); }, 1},
    {"Append", nothing, [](LedgerDataSets& l) { l.TCust.Append(); }, 1},
    {"Delete", nothing, [](LedgerDataSets& l) { l.TCust.Delete(); }, 1},
    {"NameWritten", [](LedgerDataSets& l) { l.TCust.Edit(); }, [](LedgerDataSets& l) { l.TCustCustName.SetAsString("A"); }, 0},
    // A refresh used to write the sales and read them again from the file.
    {"Refresh", nothing, [](LedgerDataSets& l) { l.TCust.Refresh(); }, 0},
    {"RefreshWhileEditingPostsTheName", editName, [](LedgerDataSets& l) { l.TCust.Refresh(); }, 1},
    {"Close", nothing, [](LedgerDataSets& l) { l.TCust.Close(); }, 0},
};

class CustomerOperationTest : public MasterDetailTest, public ::testing::WithParamInterface<MasterOperationCase> {};

TEST_P(CustomerOperationTest, EachCustomerOperationReloadsTheSalesOnceOrNotAtAll)
{
    const MasterOperationCase& c = GetParam();
    openDataSets();
    c.before(*dataSets);
    log.clear();
    // Only the action's statements are in the log when reloads() counts them.
    c.action(*dataSets);
    EXPECT_EQ(reloads(), c.reloads) << c.name;
}

// Each generated test name ends with the case's name, so case names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Reloads, CustomerOperationTest, ::testing::ValuesIn(kCustomerOperations),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(MasterDetailTest, NewCustomerShowsNoSalesAndGivesItsKeyToNewSales)
{
    openDataSets();
    dataSets->TCust.Append();  // the new customer carries key 4
    // No sale refers to key 4, so the list is empty.
    EXPECT_TRUE(dataSets->TSales.IsEmpty());
    addSale("for the new customer");
    dataSets->TSales.Post();
    // The master's ID is copied into custID when the sale is posted.
    EXPECT_EQ(dataSets->TSalescustID.AsString(), "4");
}

TEST_F(MasterDetailTest, DeletingACustomerLeavesItsSalesInTheFile)
{
    openDataSets();
    // Her two sales stay in the file. The list moves on to Bob, who becomes current after the
    // deletion.
    dataSets->TCust.Delete();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"third"}));
    dataSets->TCust.Close();
    // By the time Close returns, the customer deletion is in the file: 3 customers less Ann leaves
    // 2. Her sales still carry custID 1.
    EXPECT_EQ(count("cust"), 2);
    EXPECT_EQ(count("sales WHERE custID = 1"), 2);
}

TEST_F(MasterDetailTest, EmptyCustomerTableShowsAndWritesSalesWithoutCustomer)
{
    exec("DELETE FROM cust;");
    openDataSets();
    // With no current customer, the list holds the sales whose custID is NULL.
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"orphan"}));
    addSale("no customer");
    ASSERT_TRUE(dataSets->TSales.ApplyUpdates());
    // The sale is numbered 5, above every sale in the file, and is written with a NULL custID.
    EXPECT_EQ(query("SELECT ID, custID FROM sales WHERE item = 'no customer'"), (Rows{{"5", std::nullopt}}));
}

TEST_F(MasterDetailTest, CustomerWithoutKeyShowsSalesWithoutCustomer)
{
    // A customer whose ID is NULL shows the same list as no customer at all.
    exec("UPDATE cust SET ID = NULL WHERE ID = 1;");
    openDataSets();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"orphan"}));
}

TEST_F(MasterDetailTest, ReloadWhoseWriteFailsStillReloadsKeepsTheChangesAndRaises)
{
    openDataSets();
    // The trigger refuses only the insert of the item 'refused'. Other sales can still be written,
    // as Bob's sale is further down.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON sales WHEN NEW.item = 'refused' BEGIN"
         " SELECT RAISE(ABORT, 'not now'); END;");
    addSale("refused");
    // The refused write still lets both the customer move and the sales reload go ahead. The error
    // names the sales data set and SQLite's primary code.
    EXPECT_EQ(errorOf([&] { dataSets->TCust.Next(); }), "TSales : SQLITE_CONSTRAINT - not now");
    EXPECT_EQ(dataSets->TCustCustName.AsString(), "Bob");
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"third"}));
    EXPECT_EQ(dataSets->TSales.PendingInsertions(), 1u);
    EXPECT_EQ(dataSets->TSales.LastError(), "TSales : SQLITE_CONSTRAINT - not now");
    // The next number passes the key still waiting to be inserted.
    EXPECT_EQ(dataSets->TSales.NextKey(), 6);
    addSale("for Bob");
    dataSets->TSales.Post();
    EXPECT_EQ(dataSets->TSalesID.AsString(), "6");

    exec("DROP TRIGGER refuse;");
    // A trigger named refuse stays, but WHEN 0 never fires, so both pending inserts go through.
    // Sale 5 keeps Ann's key, which it got when it was posted.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON sales WHEN 0 BEGIN SELECT 1; END;");
    ASSERT_TRUE(dataSets->TSales.ApplyUpdates()) << dataSets->TSales.LastError();
    EXPECT_EQ(query("SELECT ID, custID, item FROM sales WHERE ID > 4 ORDER BY ID"),
              (Rows{{"5", "1", "refused"}, {"6", "2", "for Bob"}}));
}

TEST_F(MasterDetailTest, FollowersAfterAFailingReloadAreStillTold)
{
    struct Scrolls : TDataLink {
        int count = 0;
        // Counts each scroll event the customer data source sends to this link.
        void DataSetScrolled(int) override { ++count; }
    };
    openDataSets();
    Scrolls customerControls;  // joins dsCust after the sales' link
    customerControls.SetDataSource(&dataSets->dsCust);
    // Unlike the trigger in the test before, this one refuses every insert into sales.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON sales BEGIN SELECT RAISE(ABORT, 'not now'); END;");
    addSale("refused");
    EXPECT_NE(errorOf([&] { dataSets->TCust.Next(); }), "");
    EXPECT_EQ(customerControls.count, 1);  // the customer fields show Bob, as the sales do
}

TEST_F(MasterDetailTest, ClosingTheCustomersPostsTheSaleForTheCurrentCustomerWithoutReloading)
{
    openDataSets();
    dataSets->TCust.Next();
    addSale("at exit");
    log.clear();
    dataSets->TCust.Close();
    // Closing the customers does not reload. The sale stays pending until the sales close, and
    // that close writes it with Bob's key 2.
    EXPECT_EQ(reloads(), 0);
    EXPECT_EQ(dataSets->TSales.PendingInsertions(), 1u);
    dataSets->TSales.Close();
    EXPECT_EQ(query("SELECT custID FROM sales WHERE item = 'at exit'"), (Rows{{"2"}}));
}

TEST_F(MasterDetailTest, ClosingTheCustomersWhileEditingWritesTheSalesFirst)
{
    openDataSets();
    // Edit reloads here, before the sale exists, so that reload has nothing to write.
    dataSets->TCust.Edit();
    dataSets->TCustCustName.SetAsString("Anne");
    addSale("with the name change");
    dataSets->TCust.Close();
    // The customer's post reloaded the sales, which wrote the sale before the customer was written.
    EXPECT_EQ(query("SELECT custID FROM sales WHERE item = 'with the name change'"), (Rows{{"1"}}));
    EXPECT_EQ(scalar("SELECT CustName FROM cust WHERE ID = 1"), "Anne");
    // The sale went in with the post's reload, so nothing is left for the sales to write.
    EXPECT_FALSE(dataSets->TSales.HasPendingChanges());
}

TEST_F(MasterDetailTest, SaveOnRefetchOffKeepsChangesPendingAcrossReloads)
{
    openDataSets();
    // A reload no longer writes the sales. The count of 4 below shows that the move wrote nothing,
    // and ApplyUpdates writes the sale with the key it was posted with.
    dataSets->TSales.SetSaveOnRefetch(false);
    addSale("kept");
    dataSets->TCust.Next();
    EXPECT_EQ(count("sales"), 4);
    EXPECT_EQ(dataSets->TSales.PendingInsertions(), 1u);
    ASSERT_TRUE(dataSets->TSales.ApplyUpdates());
    EXPECT_EQ(query("SELECT custID FROM sales WHERE item = 'kept'"), (Rows{{"1"}}));
}

// A refused write, a move to Bob and back to Ann used to show Ann's list as the file had it: the deleted
// sale back, the changed one with its old values and the new one missing, though all three were pending.
class PendingShownTest : public MasterDetailTest {
protected:
    // Ann's sale 1 deleted, sale 2 changed, a new sale added, all posted and still pending.
    void changeAnnsSales()
    {
        dataSets->TSales.Delete();  // sale 1; sale 2 is current after it
        // Sale 2 is edited in place, so it becomes a pending update.
        dataSets->TSales.Edit();
        dataSets->TSalesitem.SetAsString("second, changed");
        dataSets->TSales.Post();
        // The new sale takes key 5 and Ann's key when posted, and becomes a pending insertion.
        addSale("new for Ann");
        dataSets->TSales.Post();
    }
    void refuseSalesWrites()
    {
        // Every delete, update and insert on sales is refused, so each reload's write fails and
        // all three changes stay pending.
        exec("CREATE TRIGGER refuseDelete BEFORE DELETE ON sales BEGIN SELECT RAISE(ABORT, 'not now'); END;"
             "CREATE TRIGGER refuseUpdate BEFORE UPDATE ON sales BEGIN SELECT RAISE(ABORT, 'not now'); END;"
             "CREATE TRIGGER refuseInsert BEFORE INSERT ON sales BEGIN SELECT RAISE(ABORT, 'not now'); END;");
    }
    void allowSalesWrites() { exec("DROP TRIGGER refuseDelete; DROP TRIGGER refuseUpdate; DROP TRIGGER refuseInsert;"); }
    // Moves to Bob and back; a refused write raises at each move.
    void thereAndBack()
    {
        // Each move still lands, on Bob and then back on Ann. errorOf returns the raised message,
        // so equal texts mean both moves failed the same way.
        const std::string first = errorOf([&] { dataSets->TCust.Next(); });
        EXPECT_EQ(salesItems(), (std::vector<std::string>{"third"}));
        const std::string second = errorOf([&] { dataSets->TCust.Prior(); });
        EXPECT_EQ(first, second);
        EXPECT_EQ(dataSets->TCustCustName.AsString(), "Ann");
    }
};

TEST_F(PendingShownTest, ListAfterAFailedWriteIsTheFileWithThePendingChanges)
{
    openDataSets();
    refuseSalesWrites();
    changeAnnsSales();
    thereAndBack();
    EXPECT_EQ(dataSets->TSales.LastError(), "TSales : SQLITE_CONSTRAINT - not now");
    // The file's rows are first and second. The pending deletion hides first, the pending update
    // replaces second, and the pending insertion adds the new sale after them.
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"second, changed", "new for Ann"}));
    EXPECT_EQ(dataSets->TSales.CurrentRow(), 0);
    // Numbering goes on above the sale still waiting to be inserted.
    EXPECT_EQ(dataSets->TSales.NextKey(), 6);

    allowSalesWrites();
    log.clear();
    ASSERT_TRUE(dataSets->TSales.ApplyUpdates()) << dataSets->TSales.LastError();
    // The three pending changes go in one transaction, deletions first, then updates, then
    // insertions.
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "DELETE", "UPDATE", "INSERT", "COMMIT"}));
    EXPECT_EQ(query("SELECT ID, custID, item FROM sales WHERE custID = 1 ORDER BY ID"),
              (Rows{{"2", "1", "second, changed"}, {"5", "1", "new for Ann"}}));
    // After the write, a reload from the file alone gives the same list.
    dataSets->TCust.Next();
    dataSets->TCust.Prior();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"second, changed", "new for Ann"}));
}

TEST_F(PendingShownTest, ListWithoutSaveOnRefetchShowsThePendingChangesToo)
{
    openDataSets();
    dataSets->TSales.SetSaveOnRefetch(false);
    changeAnnsSales();
    dataSets->TCust.Next();
    dataSets->TCust.Prior();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"second, changed", "new for Ann"}));
    // Nothing was written, so the list comes from the file with the pending changes laid over it.
    EXPECT_EQ(count("sales"), 4);
}

TEST_F(PendingShownTest, EditingAShownPendingRowChangesItsPendingEntry)
{
    openDataSets();
    refuseSalesWrites();
    changeAnnsSales();
    thereAndBack();
    dataSets->TSales.Edit();  // the pending update of sale 2
    dataSets->TSalesitem.SetAsString("second, again");
    dataSets->TSales.Post();
    dataSets->TSales.Next();  // the pending insertion
    dataSets->TSales.Edit();
    dataSets->TSalesitem.SetAsString("new, again");
    dataSets->TSales.Post();
    // Both edits changed existing entries rather than adding new ones, so each list still holds
    // exactly one entry.
    EXPECT_EQ(dataSets->TSales.PendingUpdates(), 1u);
    EXPECT_EQ(dataSets->TSales.PendingInsertions(), 1u);
    EXPECT_EQ(dataSets->TSales.PendingDeletions(), 1u);

    allowSalesWrites();
    log.clear();
    ASSERT_TRUE(dataSets->TSales.ApplyUpdates()) << dataSets->TSales.LastError();
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "DELETE", "UPDATE", "INSERT", "COMMIT"}));
    // The entries carry the second round of values.
    EXPECT_EQ(query("SELECT ID, item FROM sales WHERE custID = 1 ORDER BY ID"),
              (Rows{{"2", "second, again"}, {"5", "new, again"}}));
}

TEST_F(PendingShownTest, DeletingAShownPendingRowDropsItsPendingEntry)
{
    openDataSets();
    refuseSalesWrites();
    changeAnnsSales();
    thereAndBack();
    // The new sale is last in the list.
    dataSets->TSales.Last();
    dataSets->TSales.Delete();  // the new sale: nothing of it is written
    dataSets->TSales.Delete();  // sale 2: its update becomes a deletion
    EXPECT_TRUE(dataSets->TSales.IsEmpty());
    EXPECT_EQ(dataSets->TSales.PendingInsertions(), 0u);
    EXPECT_EQ(dataSets->TSales.PendingUpdates(), 0u);
    EXPECT_EQ(dataSets->TSales.PendingDeletions(), 2u);
    // It was the highest key, 5 from a next of 6, so deleting it drops the number back.
    EXPECT_EQ(dataSets->TSales.NextKey(), 5);  // the new sale's number is given back

    allowSalesWrites();
    log.clear();
    ASSERT_TRUE(dataSets->TSales.ApplyUpdates()) << dataSets->TSales.LastError();
    // Sale 1's deletion and sale 2's deletion are the only statements. The new sale never reaches
    // the file.
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "DELETE", "DELETE", "COMMIT"}));
    EXPECT_EQ(count("sales WHERE custID = 1"), 0);
}

TEST_F(PendingShownTest, PendingRowsOfAnotherCustomerStayHidden)
{
    openDataSets();
    refuseSalesWrites();
    changeAnnsSales();
    // Cid has no sales, and Ann's pending rows are not laid over his list, yet all three stay
    // pending.
    EXPECT_NE(errorOf([&] { dataSets->TCust.Last(); }), "");  // Cid, no sales
    EXPECT_TRUE(dataSets->TSales.IsEmpty());
    EXPECT_EQ(dataSets->TSales.PendingDeletions() + dataSets->TSales.PendingUpdates() + dataSets->TSales.PendingInsertions(),
              3u);
}

TEST_F(PendingShownTest, OnlyOneOfTwoRowsSharingAKeyTakesThePendingChange)
{
    // A second sale with key 2, also Ann's, so two rows of her list share one key.
    exec("INSERT INTO sales (itemNum, ID, custID, item) VALUES ('A-3', 2, 1, 'second twin');");
    openDataSets();
    dataSets->TSales.SetSaveOnRefetch(false);
    // Moves to the first of the two rows with key 2.
    dataSets->TSales.Next();
    dataSets->TSales.Edit();
    dataSets->TSalesitem.SetAsString("second, changed");
    dataSets->TSales.Post();
    dataSets->TCust.Next();
    dataSets->TCust.Prior();
    // Only one of the two rows shows the change, and the other keeps its own item.
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"first", "second, changed", "second twin"}));
}

// A lock past the busy timeout while the sales loaded used to leave one blank row the grid was never told of.
TEST_F(MasterDetailTest, FailedLoadShowsNoRowTellsTheControlsAndLoadsAgainOnTheNextMove)
{
    // Counts each change event the sales data source sends to this link.
    struct Controls : TDataLink {
        int changes = 0;
        void DataSetChanged() override { ++changes; }
    };
    openDataSets();
    // A 20 ms wait makes the lock fail at once instead of after the 5000 ms default.
    dataSets->TSales.SetBusyTimeout(20);
    Controls grid;
    grid.SetDataSource(&dataSets->dsSales);
    // The test's connection holds the file, so the sales connection can neither read nor write.
    exec("BEGIN EXCLUSIVE;");
    EXPECT_EQ(errorOf([&] { dataSets->TCust.Next(); }), "TSales : SQLITE_BUSY - database is locked");
    EXPECT_EQ(dataSets->TCustCustName.AsString(), "Bob");
    // The customer move stands, and the grid is told once that the list is now empty. The view has
    // no row, and CurrentRow is -1.
    EXPECT_EQ(grid.changes, 1);
    EXPECT_EQ(dataSets->TSales.ViewRowCount(), 0);
    EXPECT_EQ(dataSets->TSales.CurrentRow(), -1);
    EXPECT_EQ(dataSets->TSales.State(), TDataSetState::dsBrowse);
    exec("COMMIT;");
    // With the lock gone, the next move loads normally.
    dataSets->TCust.Next();
    EXPECT_EQ(salesItems(), std::vector<std::string>{});  // Cid
    dataSets->TCust.Prior();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"third"}));
}

TEST_F(MasterDetailTest, WriteAndLoadRefusedByOneLockAreOneMessage)
{
    openDataSets();
    dataSets->TSales.SetBusyTimeout(20);
    addSale("while locked");
    exec("BEGIN EXCLUSIVE;");
    // The refused write and the refused load give one error, not two.
    EXPECT_EQ(errorOf([&] { dataSets->TCust.Next(); }), "TSales : SQLITE_BUSY - database is locked");
    EXPECT_EQ(dataSets->TSales.PendingInsertions(), 1u);
    exec("COMMIT;");
    // Moving back writes the pending sale and reloads. Ann's list then shows it, and the count of
    // 1 shows it was written once.
    dataSets->TCust.Prior();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"first", "second", "while locked"}));
    EXPECT_EQ(count("sales WHERE item = 'while locked'"), 1);
}

// The program tells a lock from other refusals by the error's code, not its text.
struct RefusedReloadCase {
    const char* name;
    bool pendingSale;   // a sale waits to be written before the reload
    const char* refuse; // run on the test's connection before the customer moves
    bool lock;          // the test's connection holds the file locked
    // The primary or extended code that EDatabaseError reports.
    int code;
};

const RefusedReloadCase kRefusedReloads[] = {
    {"WriteAndLoadLocked", true, "", true, SQLITE_BUSY},
    {"LoadLocked", false, "", true, SQLITE_BUSY},
    {"WriteRefusedByATrigger", true,
     "CREATE TRIGGER refuse BEFORE INSERT ON sales BEGIN SELECT RAISE(ABORT, 'not now'); END;", false,
     SQLITE_CONSTRAINT},
};

class RefusedReloadTest : public MasterDetailTest, public ::testing::WithParamInterface<RefusedReloadCase> {};

TEST_P(RefusedReloadTest, ErrorCarriesTheRefusalsCode)
{
    const RefusedReloadCase& c = GetParam();
    exec(c.refuse);
    openDataSets();
    dataSets->TSales.SetBusyTimeout(20);
    if (c.pendingSale)
        addSale("refused");
    if (c.lock)
        exec("BEGIN EXCLUSIVE;");
    // Stays SQLITE_OK unless the move raises, so a move that does not fail cannot match any case's
    // code.
    int code = SQLITE_OK;
    try {
        dataSets->TCust.Next();
    } catch (const EDatabaseError& e) {
        code = e.ResultCode();
    }
    // The lock is released before the checks run.
    if (c.lock)
        exec("COMMIT;");
    EXPECT_EQ(code, c.code);
    // IsLock must tell SQLITE_BUSY from a refusal such as SQLITE_CONSTRAINT.
    EXPECT_EQ(TSqliteTable::IsLock(code), c.lock);
}

INSTANTIATE_TEST_SUITE_P(Reloads, RefusedReloadTest, ::testing::ValuesIn(kRefusedReloads),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A new customer used to receive the key of a deleted or cancelled one and with it that customer's sales.
struct NewCustomerKeyCase {
    const char* name;
    const char* rows;                       // run before the data sets open
    std::function<void(LedgerDataSets&)> before;    // what the user did first
    // The key the appended customer must get.
    std::int64_t expectedKey;
};

class NewCustomerKeyTest : public MasterDetailTest, public ::testing::WithParamInterface<NewCustomerKeyCase> {};

// A new customer's key must lie above both the customer numbering and every custID a sale refers
// to, whether written or pending. Otherwise the new customer would show those sales.
TEST_P(NewCustomerKeyTest, NewCustomerIsNumberedAboveEveryKeyTheSalesReferTo)
{
    const NewCustomerKeyCase& c = GetParam();
    exec(c.rows);
    openDataSets();
    c.before(*dataSets);
    const long long salesBefore = count("sales");
    dataSets->TCust.Append();
    EXPECT_EQ(dataSets->TCustID.AsString(), std::to_string(c.expectedKey));
    EXPECT_TRUE(dataSets->TSales.IsEmpty()) << "the new customer shows sales of another";
    dataSets->TCustCustName.SetAsString("Charlie");
    dataSets->TCust.Post();
    EXPECT_TRUE(dataSets->TSales.IsEmpty());
    // Posting the new customer must neither delete a sale nor change its custID.
    EXPECT_EQ(count("sales"), salesBefore) << "no sale is deleted or rewritten";
}

const NewCustomerKeyCase kNewCustomerKeys[] = {
    // Bob, the top customer, deleted: his number comes back, but his sale still refers to it.
    {"TopCustomerDeleted", "DELETE FROM cust WHERE ID = 3;",
     [](LedgerDataSets& l) {
         // Cid was deleted before opening, so Bob, key 2, is the last and largest. Deleting him
         // gives 2 back, but his sale still refers to 2, so the largest reference gives 3.
         l.TCust.Last();
         l.TCust.Delete();
         EXPECT_EQ(l.TCust.NextKey(), 2);
     },
     3},
    // A new customer given a sale and then cancelled: the sale is written with the cancelled key.
    {"CancelledCustomerWithASale", "",
     [](LedgerDataSets& l) {
         // The new customer gets key 4, and the sale is posted with custID 4. Cancel hands the
         // customer's 4 back, but the sale still refers to 4, so the next customer is 5.
         l.TCust.Append();
         l.TSales.Append();
         l.TSalesitem.SetAsString("for the cancelled one");
         l.TSales.Post();
         l.TCust.Cancel();
     },
     5},
    // The same sale, still pending because the sales are not written on a reload.
    {"CancelledCustomerWithAPendingSale", "",
     [](LedgerDataSets& l) {
         l.TSales.SetSaveOnRefetch(false);
         l.TCust.Append();
         l.TSales.Append();
         l.TSalesitem.SetAsString("pending for the cancelled one");
         l.TSales.Post();
         l.TCust.Cancel();
         // The pending insertion's custID 4 counts just like a written one, so the result is still
         // 5.
         EXPECT_EQ(l.TSales.PendingInsertions(), 1u);
     },
     5},
    // No sale refers above the customers: numbering is one more than the largest customer key, as ever.
    {"NoSaleAboveTheCustomers", "", [](LedgerDataSets&) {}, 4},
    // Keys beyond 32 bits and texts never raise the number; a fraction raises it past its whole part.
    {"ReferencesThatCannotBeKeys",
     "INSERT INTO sales (ID, custID) VALUES (10, 5000000000), (11, 'seven'), (12, 6.5);",
     [](LedgerDataSets&) {}, 7},
};

// Test names end with the case name, after the suite prefix Numbering.
INSTANTIATE_TEST_SUITE_P(Numbering, NewCustomerKeyTest, ::testing::ValuesIn(kNewCustomerKeys),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(MasterDetailTest, SalesAndStockNumberAsBefore)
{
    exec("INSERT INTO stock (ID, item) VALUES (7, 'only');");
    openDataSets();
    dataSets->TSales.Append();
    // Sales and stock number from their own largest key, 4 and 7, without the customer rule.
    EXPECT_EQ(dataSets->TSalesID.AsString(), "5");
    dataSets->TStock.Append();
    EXPECT_EQ(dataSets->TStockID.AsString(), "8");
}

// Numbering that cannot read the sales refuses the new customer rather than guess.
TEST_F(MasterDetailTest, NewCustomerIsRefusedWhenTheSalesCannotBeRead)
{
    openDataSets();
    dataSets->TSales.SetBusyTimeout(20);
    exec("BEGIN EXCLUSIVE;");
    // Append must read the sales to choose a number. It is refused, and the customers stay in
    // browse with their 3 rows.
    EXPECT_EQ(errorOf([&] { dataSets->TCust.Append(); }), "TSales : SQLITE_BUSY - database is locked");
    EXPECT_EQ(dataSets->TCust.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(dataSets->TCust.RecordCount(), 3);
    exec("COMMIT;");
    dataSets->TCust.Append();
    // After the lock is gone, the customers' Append numbers as before: 4.
    EXPECT_EQ(dataSets->TCustID.AsString(), "4");
}

} // namespace
