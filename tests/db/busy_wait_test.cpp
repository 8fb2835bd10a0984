// Waiting for another program's lock: each data set operation reports one wait and its end, the wait
// lasts until the lock is gone or the timeout ran out, and an operation waits once at most.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "busy_wait.h"
#include "data_set_steps.h"
#include "db_fixture.h"
#include "file_lock.h"

namespace {

using orvane::db::BusyWaitObserver;
using orvane::db::BusyWaitScope;

// Counts what the data sets report while it is installed; `onBegin` acts inside the wait.
struct CountingObserver : BusyWaitObserver {
    CountingObserver() : replaced(orvane::db::setBusyWaitObserver(this)) {}
    ~CountingObserver() override { orvane::db::setBusyWaitObserver(replaced); }
    void waitBegins() noexcept override
    {
        ++begins;
        if (onBegin)
            onBegin();
    }
    void waitEnds() noexcept override { ++ends; }

    BusyWaitObserver* replaced;
    int begins = 0;
    int ends = 0;
    std::function<void()> onBegin;
};

class BusyWaitTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("INSERT INTO cust (ID, CustName) VALUES (1, 'Ann'), (2, 'Bob');"
             "INSERT INTO sales (itemNum, ID, custID, item, price) VALUES ('A-1', 1, 1, 'apple', 1.5);"
             "INSERT INTO stock (ID, item, price, itemNum) VALUES (1, 'widget', 12.5, 'W-1');");
        dataSets = std::make_unique<LedgerDataSets>(path);
        waitAtMost(100);
    }
    void TearDown() override
    {
        lock.reset();
        dataSets.reset();
        DbTest::TearDown();
    }
    void waitAtMost(int ms) { setBusyTimeout(*dataSets, ms); }

    // Declared first: the data sets still write, and may wait, while they close.
    CountingObserver observer;
    std::unique_ptr<FileLock> lock;
    std::unique_ptr<LedgerDataSets> dataSets;
};

struct LockedOperation {
    const char* name;
    int timeoutMs;
    void (*before)(LedgerDataSets&);  // with the file still free
    bool (*run)(LedgerDataSets&);     // on the locked file; true when it got through
    int waits;
};

void changeStockPrice(LedgerDataSets& l)
{
    l.OpenDataSets();
    l.TStock.Edit();
    l.TStockprice.SetAsFloat(13.5);
    l.TStock.Post();
}
bool writeStock(LedgerDataSets& l)
{
    return l.TStock.ApplyUpdates();
}

const LockedOperation kLockedOperations[] = {
    {"Opening", 100, [](LedgerDataSets&) {},
     [](LedgerDataSets& l) { return errorOf([&] { l.TCust.Open(); }).empty(); }, 1},
    {"Writing", 100,
     changeStockPrice, writeStock, 1},
    // The reload meets the lock twice, writing the sale and loading Bob's sales.
    {"ReloadingTheSalesForAnotherCustomer", 100,
     [](LedgerDataSets& l) {
         l.OpenDataSets();
         l.TSales.Append();
         l.TSalesitem.SetAsString("kiwi");
     },
     [](LedgerDataSets& l) { return errorOf([&] { l.TCust.Next(); }).empty(); }, 1},
    // Settling the customer reloads the sales inside the customer's own write.
    {"WritingACustomerEditThatReloadsTheSales", 100,
     [](LedgerDataSets& l) {
         l.OpenDataSets();
         l.TSales.Append();
         l.TSalesitem.SetAsString("kiwi");
         l.TCust.Edit();
         l.TCustCustName.SetAsString("Anne");
     },
     [](LedgerDataSets& l) {
         bool written = false;
         const std::string error = errorOf([&] { written = l.TCust.ApplyUpdates(); });
         return written && error.empty();
     },
     1},
    {"WritingWithoutATimeout", 0,
     changeStockPrice, writeStock, 0},
};

class LockedOperationTest : public BusyWaitTest, public ::testing::WithParamInterface<LockedOperation> {};

TEST_P(LockedOperationTest, ReportsOneWaitAndItsEnd)
{
    const LockedOperation& op = GetParam();
    waitAtMost(op.timeoutMs);
    op.before(*dataSets);
    lock = std::make_unique<FileLock>(path);
    EXPECT_FALSE(op.run(*dataSets));
    EXPECT_EQ(observer.begins, op.waits);
    EXPECT_EQ(observer.ends, op.waits);
    waitAtMost(0);
}

INSTANTIATE_TEST_SUITE_P(BusyWait, LockedOperationTest, ::testing::ValuesIn(kLockedOperations),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The wait goes on until the lock is gone, not only for a moment.
TEST_F(BusyWaitTest, LockReleasedDuringTheWaitLetsTheWriteThrough)
{
    waitAtMost(60000);
    dataSets->OpenDataSets();
    dataSets->TStock.Edit();
    dataSets->TStockprice.SetAsFloat(13.5);
    dataSets->TStock.Post();
    lock = std::make_unique<FileLock>(path);
    observer.onBegin = [this] { lock->release(); };
    EXPECT_TRUE(dataSets->TStock.ApplyUpdates()) << dataSets->TStock.LastError();
    EXPECT_EQ(observer.begins, 1);
    EXPECT_EQ(observer.ends, 1);
    EXPECT_EQ(scalar("SELECT price FROM stock WHERE ID = 1"), Value("13.5"));
}

// Closing with a locked file once waited a full timeout per statement, one after another.
TEST_F(BusyWaitTest, AfterAWaitRanOutTheSameOperationFailsAtOnce)
{
    int timeoutMs = 100;
    sqlite3* first = nullptr;
    sqlite3* second = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &first), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(path.c_str(), &second), SQLITE_OK);
    orvane::db::installBusyWait(first, &timeoutMs);
    orvane::db::installBusyWait(second, &timeoutMs);
    lock = std::make_unique<FileLock>(path);
    std::thread releaser;
    {
        const BusyWaitScope operation;
        EXPECT_EQ(sqlite3_exec(first, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_BUSY);
        // Had the second statement waited, the lock would be gone before its wait ran out.
        timeoutMs = 60000;
        releaser = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            lock->release();
        });
        const int rc = sqlite3_exec(second, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        EXPECT_EQ(rc, SQLITE_BUSY);
        if (rc == SQLITE_OK)
            sqlite3_exec(second, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    // The next operation waits again.
    {
        const BusyWaitScope operation;
        EXPECT_EQ(sqlite3_exec(first, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_exec(first, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    releaser.join();
    EXPECT_EQ(observer.begins, 2);
    EXPECT_EQ(observer.ends, 2);
    sqlite3_close(first);
    sqlite3_close(second);
}

} // namespace
