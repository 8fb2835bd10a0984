// The sales follow the current customer: what reloads them, in which order, and what a reload writes.
#include <functional>

#include "db_fixture.h"

namespace {

class MasterDetailTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("INSERT INTO cust (ID, CustName) VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cid');"
             "INSERT INTO sales (itemNum, ID, custID, item, price) VALUES ('A-1', 1, 1, 'first', 1.5),"
             " ('A-2', 2, 1, 'second', 2.5), ('B-1', 3, 2, 'third', 3.5), ('N-1', 4, NULL, 'orphan', 4.5);");
    }
    void openLedger()
    {
        ledger = std::make_unique<Ledger>(path);
        ledger->open();
        log.attach(ledger->TSales.Handle());
    }
    std::vector<std::string> salesItems()
    {
        std::vector<std::string> out;
        for (int r = 0; r < ledger->TSales.ViewRowCount(); ++r)
            out.push_back(ledger->TSalesitem.TextAt(r).value_or("<null>"));
        return out;
    }
    int reloads() const
    {
        int n = 0;
        for (const auto& s : log.statements)
            n += s.starts_with("SELECT MAX(\"ID\")");  // each reload reads the largest key again
        return n;
    }
    void addSale(const std::string& item)
    {
        ledger->TSales.Append();
        ledger->TSalesitem.SetAsString(item);
    }

    StatementLog log;  // declared first: the ledger still writes while it closes
    std::unique_ptr<Ledger> ledger;
};

TEST_F(MasterDetailTest, OpeningLoadsTheFirstCustomersSalesAndNumbersFromTheWholeTable)
{
    openLedger();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(ledger->TSales.NextKey(), 5);
    EXPECT_EQ(ledger->TSales.CurrentRow(), 0);
}

TEST_F(MasterDetailTest, SalesRowIsPostedForTheOldCustomerBeforeTheMoveThenReloaded)
{
    openLedger();
    addSale("new for Ann");
    EXPECT_TRUE(ledger->TSalescustID.IsNull());  // filled only when posted
    log.clear();
    ledger->TCust.Next();
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "INSERT", "COMMIT", "SELECT", "SELECT"}));
    EXPECT_EQ(query("SELECT ID, custID FROM sales WHERE item = 'new for Ann'"), (Rows{{"5", "1"}}));
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"third"}));
    EXPECT_EQ(ledger->TSales.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ledger->TSales.CurrentRow(), 0);
    EXPECT_EQ(ledger->TSales.NextKey(), 6);
    EXPECT_FALSE(ledger->TSales.HasPendingChanges());
}

TEST_F(MasterDetailTest, UntouchedNewSalesRowIsDroppedByTheMove)
{
    openLedger();
    ledger->TSales.Append();
    ledger->TCust.Next();
    EXPECT_EQ(count("sales"), 4);
    EXPECT_EQ(ledger->TSales.NextKey(), 5);
}

TEST_F(MasterDetailTest, EditOnTheCustomerWritesTheSalesAndReloadsTheSameCustomer)
{
    openLedger();
    ledger->TSales.Next();
    ledger->TSales.Edit();
    ledger->TSalesitem.SetAsString("second, changed");
    log.clear();
    ledger->TCust.Edit();
    EXPECT_EQ(ledger->TCust.State(), TDataSetState::dsEdit);
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "UPDATE", "COMMIT", "SELECT", "SELECT"}));
    EXPECT_EQ(scalar("SELECT item FROM sales WHERE ID = 2"), "second, changed");
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"first", "second, changed"}));
    EXPECT_EQ(ledger->TSales.CurrentRow(), 0);
}

TEST_F(MasterDetailTest, ChangingTheNameDoesNotReloadChangingTheKeyDoes)
{
    openLedger();
    ledger->TCust.Edit();
    log.clear();
    ledger->TCustCustName.SetAsString("Anne");
    EXPECT_TRUE(log.statements.empty());
    ledger->TCustID.SetAsString("2");
    EXPECT_EQ(reloads(), 1);
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"third"}));
}

struct MasterOperationCase {
    const char* name;
    std::function<void(Ledger&)> before;
    std::function<void(Ledger&)> action;
    int reloads;
};

TEST_F(MasterDetailTest, EachCustomerOperationReloadsTheSalesOnceOrNotAtAll)
{
    const auto nothing = [](Ledger&) {};
    const auto editName = [](Ledger& l) {
        l.TCust.Edit();
        l.TCustCustName.SetAsString("Anne");
    };
    const MasterOperationCase cases[] = {
        {"next", nothing, [](Ledger& l) { l.TCust.Next(); }, 1},
        {"last", nothing, [](Ledger& l) { l.TCust.Last(); }, 1},
        {"prior on the first row", nothing, [](Ledger& l) { l.TCust.Prior(); }, 0},
        {"move to the current row", nothing, [](Ledger& l) { l.TCust.MoveTo(0); }, 0},
        {"move to another row", nothing, [](Ledger& l) { l.TCust.MoveTo(2); }, 1},
        {"locate the current customer", nothing,
         [](Ledger& l) { l.TCust.Locate("CustName", "ann", loCaseInsensitive | loPartialKey); }, 0},
        {"locate another customer", nothing,
         [](Ledger& l) { l.TCust.Locate("CustName", "bo", loCaseInsensitive | loPartialKey); }, 1},
        {"locate without a match", nothing,
         [](Ledger& l) { l.TCust.Locate("CustName", "zz", loCaseInsensitive | loPartialKey); }, 0},
        {"edit", nothing, [](Ledger& l) { l.TCust.Edit(); }, 1},
        {"post", editName, [](Ledger& l) { l.TCust.Post(); }, 1},
        {"cancel", editName, [](Ledger& l) { l.TCust.Cancel(); }, 1},
        {"append", nothing, [](Ledger& l) { l.TCust.Append(); }, 1},
        {"delete", nothing, [](Ledger& l) { l.TCust.Delete(); }, 1},
        {"name written", [](Ledger& l) { l.TCust.Edit(); }, [](Ledger& l) { l.TCustCustName.SetAsString("A"); }, 0},
        // A refresh used to write the sales and read them again from the file.
        {"refresh", nothing, [](Ledger& l) { l.TCust.Refresh(); }, 0},
        {"refresh while editing posts the name", editName, [](Ledger& l) { l.TCust.Refresh(); }, 1},
        {"close", nothing, [](Ledger& l) { l.TCust.Close(); }, 0},
    };
    for (const auto& c : cases) {
        openLedger();
        c.before(*ledger);
        log.clear();
        c.action(*ledger);
        EXPECT_EQ(reloads(), c.reloads) << c.name;
        ledger.reset();
    }
}

TEST_F(MasterDetailTest, NewCustomerShowsNoSalesAndGivesItsKeyToNewSales)
{
    openLedger();
    ledger->TCust.Append();  // the new customer carries key 4
    EXPECT_TRUE(ledger->TSales.IsEmpty());
    addSale("for the new customer");
    ledger->TSales.Post();
    EXPECT_EQ(ledger->TSalescustID.AsString(), "4");
}

TEST_F(MasterDetailTest, DeletingACustomerLeavesItsSalesInTheFile)
{
    openLedger();
    ledger->TCust.Delete();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"third"}));
    ledger->TCust.Close();
    EXPECT_EQ(count("cust"), 2);
    EXPECT_EQ(count("sales WHERE custID = 1"), 2);
}

TEST_F(MasterDetailTest, EmptyCustomerTableShowsAndWritesSalesWithoutCustomer)
{
    exec("DELETE FROM cust;");
    openLedger();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"orphan"}));
    addSale("no customer");
    ASSERT_TRUE(ledger->TSales.ApplyUpdates());
    EXPECT_EQ(query("SELECT ID, custID FROM sales WHERE item = 'no customer'"), (Rows{{"5", std::nullopt}}));
}

TEST_F(MasterDetailTest, CustomerWithoutKeyShowsSalesWithoutCustomer)
{
    exec("UPDATE cust SET ID = NULL WHERE ID = 1;");
    openLedger();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"orphan"}));
}

TEST_F(MasterDetailTest, ReloadWhoseWriteFailsStillReloadsKeepsTheChangesAndRaises)
{
    openLedger();
    exec("CREATE TRIGGER refuse BEFORE INSERT ON sales WHEN NEW.item = 'refused' BEGIN"
         " SELECT RAISE(ABORT, 'not now'); END;");
    addSale("refused");
    EXPECT_EQ(errorOf([&] { ledger->TCust.Next(); }), "TSales : SQLITE_CONSTRAINT - not now");
    EXPECT_EQ(ledger->TCustCustName.AsString(), "Bob");
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"third"}));
    EXPECT_EQ(ledger->TSales.PendingInsertions(), 1u);
    EXPECT_EQ(ledger->TSales.LastError(), "TSales : SQLITE_CONSTRAINT - not now");
    // The next number passes the key still waiting to be inserted.
    EXPECT_EQ(ledger->TSales.NextKey(), 6);
    addSale("for Bob");
    ledger->TSales.Post();
    EXPECT_EQ(ledger->TSalesID.AsString(), "6");

    exec("DROP TRIGGER refuse;");
    exec("CREATE TRIGGER refuse BEFORE INSERT ON sales WHEN 0 BEGIN SELECT 1; END;");
    ASSERT_TRUE(ledger->TSales.ApplyUpdates()) << ledger->TSales.LastError();
    EXPECT_EQ(query("SELECT ID, custID, item FROM sales WHERE ID > 4 ORDER BY ID"),
              (Rows{{"5", "1", "refused"}, {"6", "2", "for Bob"}}));
}

TEST_F(MasterDetailTest, FollowersAfterAFailingReloadAreStillTold)
{
    struct Scrolls : TDataLink {
        int count = 0;
        void DataSetScrolled(int) override { ++count; }
    };
    openLedger();
    Scrolls customerControls;  // joins dsCust after the sales' link
    customerControls.SetDataSource(&ledger->dsCust);
    exec("CREATE TRIGGER refuse BEFORE INSERT ON sales BEGIN SELECT RAISE(ABORT, 'not now'); END;");
    addSale("refused");
    EXPECT_NE(errorOf([&] { ledger->TCust.Next(); }), "");
    EXPECT_EQ(customerControls.count, 1);  // the customer fields show Bob, as the sales do
}

TEST_F(MasterDetailTest, ClosingTheCustomersPostsTheSaleForTheCurrentCustomerWithoutReloading)
{
    openLedger();
    ledger->TCust.Next();
    addSale("at exit");
    log.clear();
    ledger->TCust.Close();
    EXPECT_EQ(reloads(), 0);
    EXPECT_EQ(ledger->TSales.PendingInsertions(), 1u);
    ledger->TSales.Close();
    EXPECT_EQ(query("SELECT custID FROM sales WHERE item = 'at exit'"), (Rows{{"2"}}));
}

TEST_F(MasterDetailTest, ClosingTheCustomersWhileEditingWritesTheSalesFirst)
{
    openLedger();
    ledger->TCust.Edit();
    ledger->TCustCustName.SetAsString("Anne");
    addSale("with the name change");
    ledger->TCust.Close();
    // The customer's post reloaded the sales, which wrote the sale before the customer was written.
    EXPECT_EQ(query("SELECT custID FROM sales WHERE item = 'with the name change'"), (Rows{{"1"}}));
    EXPECT_EQ(scalar("SELECT CustName FROM cust WHERE ID = 1"), "Anne");
    EXPECT_FALSE(ledger->TSales.HasPendingChanges());
}

TEST_F(MasterDetailTest, SaveOnRefetchOffKeepsChangesPendingAcrossReloads)
{
    openLedger();
    ledger->TSales.SetSaveOnRefetch(false);
    addSale("kept");
    ledger->TCust.Next();
    EXPECT_EQ(count("sales"), 4);
    EXPECT_EQ(ledger->TSales.PendingInsertions(), 1u);
    ASSERT_TRUE(ledger->TSales.ApplyUpdates());
    EXPECT_EQ(query("SELECT custID FROM sales WHERE item = 'kept'"), (Rows{{"1"}}));
}

// A refused write, a move to Bob and back to Ann used to show Ann's list as the file had it: the deleted
// sale back, the changed one with its old values and the new one missing, though all three were pending.
class PendingShownTest : public MasterDetailTest {
protected:
    // Ann's sale 1 deleted, sale 2 changed, a new sale added, all posted and still pending.
    void changeAnnsSales()
    {
        ledger->TSales.Delete();  // sale 1; sale 2 is current after it
        ledger->TSales.Edit();
        ledger->TSalesitem.SetAsString("second, changed");
        ledger->TSales.Post();
        addSale("new for Ann");
        ledger->TSales.Post();
    }
    void refuseSalesWrites()
    {
        exec("CREATE TRIGGER refuseDelete BEFORE DELETE ON sales BEGIN SELECT RAISE(ABORT, 'not now'); END;"
             "CREATE TRIGGER refuseUpdate BEFORE UPDATE ON sales BEGIN SELECT RAISE(ABORT, 'not now'); END;"
             "CREATE TRIGGER refuseInsert BEFORE INSERT ON sales BEGIN SELECT RAISE(ABORT, 'not now'); END;");
    }
    void allowSalesWrites() { exec("DROP TRIGGER refuseDelete; DROP TRIGGER refuseUpdate; DROP TRIGGER refuseInsert;"); }
    // Moves to Bob and back; a refused write raises at each move.
    void thereAndBack()
    {
        const std::string first = errorOf([&] { ledger->TCust.Next(); });
        EXPECT_EQ(salesItems(), (std::vector<std::string>{"third"}));
        const std::string second = errorOf([&] { ledger->TCust.Prior(); });
        EXPECT_EQ(first, second);
        EXPECT_EQ(ledger->TCustCustName.AsString(), "Ann");
    }
};

TEST_F(PendingShownTest, ListAfterAFailedWriteIsTheFileWithThePendingChanges)
{
    openLedger();
    refuseSalesWrites();
    changeAnnsSales();
    thereAndBack();
    EXPECT_EQ(ledger->TSales.LastError(), "TSales : SQLITE_CONSTRAINT - not now");
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"second, changed", "new for Ann"}));
    EXPECT_EQ(ledger->TSales.CurrentRow(), 0);
    // Numbering goes on above the sale still waiting to be inserted.
    EXPECT_EQ(ledger->TSales.NextKey(), 6);

    allowSalesWrites();
    log.clear();
    ASSERT_TRUE(ledger->TSales.ApplyUpdates()) << ledger->TSales.LastError();
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "DELETE", "UPDATE", "INSERT", "COMMIT"}));
    EXPECT_EQ(query("SELECT ID, custID, item FROM sales WHERE custID = 1 ORDER BY ID"),
              (Rows{{"2", "1", "second, changed"}, {"5", "1", "new for Ann"}}));
    ledger->TCust.Next();
    ledger->TCust.Prior();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"second, changed", "new for Ann"}));
}

TEST_F(PendingShownTest, ListWithoutSaveOnRefetchShowsThePendingChangesToo)
{
    openLedger();
    ledger->TSales.SetSaveOnRefetch(false);
    changeAnnsSales();
    ledger->TCust.Next();
    ledger->TCust.Prior();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"second, changed", "new for Ann"}));
    EXPECT_EQ(count("sales"), 4);
}

TEST_F(PendingShownTest, EditingAShownPendingRowChangesItsPendingEntry)
{
    openLedger();
    refuseSalesWrites();
    changeAnnsSales();
    thereAndBack();
    ledger->TSales.Edit();  // the pending update of sale 2
    ledger->TSalesitem.SetAsString("second, again");
    ledger->TSales.Post();
    ledger->TSales.Next();  // the pending insertion
    ledger->TSales.Edit();
    ledger->TSalesitem.SetAsString("new, again");
    ledger->TSales.Post();
    EXPECT_EQ(ledger->TSales.PendingUpdates(), 1u);
    EXPECT_EQ(ledger->TSales.PendingInsertions(), 1u);
    EXPECT_EQ(ledger->TSales.PendingDeletions(), 1u);

    allowSalesWrites();
    log.clear();
    ASSERT_TRUE(ledger->TSales.ApplyUpdates()) << ledger->TSales.LastError();
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "DELETE", "UPDATE", "INSERT", "COMMIT"}));
    EXPECT_EQ(query("SELECT ID, item FROM sales WHERE custID = 1 ORDER BY ID"),
              (Rows{{"2", "second, again"}, {"5", "new, again"}}));
}

TEST_F(PendingShownTest, DeletingAShownPendingRowDropsItsPendingEntry)
{
    openLedger();
    refuseSalesWrites();
    changeAnnsSales();
    thereAndBack();
    ledger->TSales.Last();
    ledger->TSales.Delete();  // the new sale: nothing of it is written
    ledger->TSales.Delete();  // sale 2: its update becomes a deletion
    EXPECT_TRUE(ledger->TSales.IsEmpty());
    EXPECT_EQ(ledger->TSales.PendingInsertions(), 0u);
    EXPECT_EQ(ledger->TSales.PendingUpdates(), 0u);
    EXPECT_EQ(ledger->TSales.PendingDeletions(), 2u);
    EXPECT_EQ(ledger->TSales.NextKey(), 5);  // the new sale's number is given back

    allowSalesWrites();
    log.clear();
    ASSERT_TRUE(ledger->TSales.ApplyUpdates()) << ledger->TSales.LastError();
    EXPECT_EQ(log.kinds(), (std::vector<std::string>{"BEGIN", "DELETE", "DELETE", "COMMIT"}));
    EXPECT_EQ(count("sales WHERE custID = 1"), 0);
}

TEST_F(PendingShownTest, PendingRowsOfAnotherCustomerStayHidden)
{
    openLedger();
    refuseSalesWrites();
    changeAnnsSales();
    EXPECT_NE(errorOf([&] { ledger->TCust.Last(); }), "");  // Cid, no sales
    EXPECT_TRUE(ledger->TSales.IsEmpty());
    EXPECT_EQ(ledger->TSales.PendingDeletions() + ledger->TSales.PendingUpdates() + ledger->TSales.PendingInsertions(),
              3u);
}

TEST_F(PendingShownTest, OnlyOneOfTwoRowsSharingAKeyTakesThePendingChange)
{
    exec("INSERT INTO sales (itemNum, ID, custID, item) VALUES ('A-3', 2, 1, 'second twin');");
    openLedger();
    ledger->TSales.SetSaveOnRefetch(false);
    ledger->TSales.Next();
    ledger->TSales.Edit();
    ledger->TSalesitem.SetAsString("second, changed");
    ledger->TSales.Post();
    ledger->TCust.Next();
    ledger->TCust.Prior();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"first", "second, changed", "second twin"}));
}

// A lock past the busy timeout while the sales loaded used to leave one blank row the grid was never told of.
TEST_F(MasterDetailTest, FailedLoadShowsNoRowTellsTheControlsAndLoadsAgainOnTheNextMove)
{
    struct Controls : TDataLink {
        int changes = 0;
        void DataSetChanged() override { ++changes; }
    };
    openLedger();
    ledger->TSales.SetBusyTimeout(20);
    Controls grid;
    grid.SetDataSource(&ledger->dsSales);
    exec("BEGIN EXCLUSIVE;");
    EXPECT_EQ(errorOf([&] { ledger->TCust.Next(); }), "TSales : SQLITE_BUSY - database is locked");
    EXPECT_EQ(ledger->TCustCustName.AsString(), "Bob");
    EXPECT_EQ(grid.changes, 1);
    EXPECT_EQ(ledger->TSales.ViewRowCount(), 0);
    EXPECT_EQ(ledger->TSales.CurrentRow(), -1);
    EXPECT_EQ(ledger->TSales.State(), TDataSetState::dsBrowse);
    exec("COMMIT;");
    ledger->TCust.Next();
    EXPECT_EQ(salesItems(), std::vector<std::string>{});  // Cid
    ledger->TCust.Prior();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"third"}));
}

TEST_F(MasterDetailTest, WriteAndLoadRefusedByOneLockAreOneMessage)
{
    openLedger();
    ledger->TSales.SetBusyTimeout(20);
    addSale("while locked");
    exec("BEGIN EXCLUSIVE;");
    EXPECT_EQ(errorOf([&] { ledger->TCust.Next(); }), "TSales : SQLITE_BUSY - database is locked");
    EXPECT_EQ(ledger->TSales.PendingInsertions(), 1u);
    exec("COMMIT;");
    ledger->TCust.Prior();
    EXPECT_EQ(salesItems(), (std::vector<std::string>{"first", "second", "while locked"}));
    EXPECT_EQ(count("sales WHERE item = 'while locked'"), 1);
}

// A new customer used to receive the key of a deleted or cancelled one and with it that customer's sales.
struct NewCustomerKeyCase {
    const char* name;
    const char* rows;                       // run before the ledger opens
    std::function<void(Ledger&)> before;    // what the user did first
    std::int64_t expectedKey;
};

class NewCustomerKeyTest : public MasterDetailTest, public ::testing::WithParamInterface<NewCustomerKeyCase> {};

TEST_P(NewCustomerKeyTest, NewCustomerIsNumberedAboveEveryKeyTheSalesReferTo)
{
    const NewCustomerKeyCase& c = GetParam();
    exec(c.rows);
    openLedger();
    c.before(*ledger);
    const long long salesBefore = count("sales");
    ledger->TCust.Append();
    EXPECT_EQ(ledger->TCustID.AsString(), std::to_string(c.expectedKey));
    EXPECT_TRUE(ledger->TSales.IsEmpty()) << "the new customer shows sales of another";
    ledger->TCustCustName.SetAsString("Charlie");
    ledger->TCust.Post();
    EXPECT_TRUE(ledger->TSales.IsEmpty());
    EXPECT_EQ(count("sales"), salesBefore) << "no sale is deleted or rewritten";
}

const NewCustomerKeyCase kNewCustomerKeys[] = {
    // Bob, the top customer, deleted: his number comes back, but his sale still refers to it.
    {"TopCustomerDeleted", "DELETE FROM cust WHERE ID = 3;",
     [](Ledger& l) {
         l.TCust.Last();
         l.TCust.Delete();
         EXPECT_EQ(l.TCust.NextKey(), 2);
     },
     3},
    // A new customer given a sale and then cancelled: the sale is written with the cancelled key.
    {"CancelledCustomerWithASale", "",
     [](Ledger& l) {
         l.TCust.Append();
         l.TSales.Append();
         l.TSalesitem.SetAsString("for the cancelled one");
         l.TSales.Post();
         l.TCust.Cancel();
     },
     5},
    // The same sale, still pending because the sales are not written on a reload.
    {"CancelledCustomerWithAPendingSale", "",
     [](Ledger& l) {
         l.TSales.SetSaveOnRefetch(false);
         l.TCust.Append();
         l.TSales.Append();
         l.TSalesitem.SetAsString("pending for the cancelled one");
         l.TSales.Post();
         l.TCust.Cancel();
         EXPECT_EQ(l.TSales.PendingInsertions(), 1u);
     },
     5},
    // No sale refers above the customers: numbering is one more than the largest customer key, as ever.
    {"NoSaleAboveTheCustomers", "", [](Ledger&) {}, 4},
    // Keys beyond 32 bits and texts never raise the number; a fraction raises it past its whole part.
    {"ReferencesThatCannotBeKeys",
     "INSERT INTO sales (ID, custID) VALUES (10, 5000000000), (11, 'seven'), (12, 6.5);",
     [](Ledger&) {}, 7},
};

INSTANTIATE_TEST_SUITE_P(Numbering, NewCustomerKeyTest, ::testing::ValuesIn(kNewCustomerKeys),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(MasterDetailTest, SalesAndStockNumberAsBefore)
{
    exec("INSERT INTO stock (ID, item) VALUES (7, 'only');");
    openLedger();
    ledger->TSales.Append();
    EXPECT_EQ(ledger->TSalesID.AsString(), "5");
    ledger->TStock.Append();
    EXPECT_EQ(ledger->TStockID.AsString(), "8");
}

// Numbering that cannot read the sales refuses the new customer rather than guess.
TEST_F(MasterDetailTest, NewCustomerIsRefusedWhenTheSalesCannotBeRead)
{
    openLedger();
    ledger->TSales.SetBusyTimeout(20);
    exec("BEGIN EXCLUSIVE;");
    EXPECT_EQ(errorOf([&] { ledger->TCust.Append(); }), "TSales : SQLITE_BUSY - database is locked");
    EXPECT_EQ(ledger->TCust.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ledger->TCust.RecordCount(), 3);
    exec("COMMIT;");
    ledger->TCust.Append();
    EXPECT_EQ(ledger->TCustID.AsString(), "4");
}

} // namespace
