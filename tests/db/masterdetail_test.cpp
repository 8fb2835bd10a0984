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
            n += s.starts_with("SELECT MAX(");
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

} // namespace
