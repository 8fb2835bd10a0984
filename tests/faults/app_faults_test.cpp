// The two faults the user meets in the window: an exception from a handler, and a write that fails at
// closing. Both must be told, and neither may lose a change that is still pending.
#include "uMain.h"

#include "application.h"
#include "apptestsupport.h"
#include "controls.h"
#include "data_set_steps.h"
#include "busy_wait.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Ann with two sales, Bob with one, Cal with none.
constexpr const char* kRows =
    "INSERT INTO cust VALUES (1,'Ann','1 Road','Town','3000','VIC'),(2,'Bob','2 Road','City','4000','QLD'),"
    "(3,'Cal','3 Road','Bay','5000','SA');"
    "INSERT INTO sales VALUES ('A-1',1,1,40066,40067,'apple',1.5),('B-2',2,1,40066,NULL,'banana',2.5),"
    "('D-4',3,2,40070,40071,'date',4.5);"
    "INSERT INTO stock VALUES (1,'widget',12.5,'W-1'),(2,'gadget',3.25,'G-2');";

void execOn(sqlite3* db, const char* sql)
{
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
}

std::optional<Qt::CursorShape> overrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? std::optional<Qt::CursorShape>(cursor->shape()) : std::nullopt;
}

// Stands between the data sets and the program's busy cursor: passes every report on and notes the
// pointer while the wait goes on. `onBegin` acts inside the wait (and may release the lock).
struct CursorWatch : orvane::db::BusyWaitObserver {
    CursorWatch() : program(orvane::db::setBusyWaitObserver(this)) {}
    ~CursorWatch() override { orvane::db::setBusyWaitObserver(program); }
    void waitBegins() noexcept override
    {
        if (program)
            program->waitBegins();
        ++begins;
        whileWaiting.push_back(overrideShape());
        if (onBegin)
            onBegin();
    }
    void waitEnds() noexcept override
    {
        ++ends;
        if (program)
            program->waitEnds();
    }

    orvane::db::BusyWaitObserver* program;
    int begins = 0;
    int ends = 0;
    std::vector<std::optional<Qt::CursorShape>> whileWaiting;
    std::function<void()> onBegin;
};

class WindowFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetKillRequests();
        ledger.exec(kRows);
        TfMain::SetExecutablePath(QString::fromStdString(ledger.exePath()));
        window = std::make_unique<TfMain>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        setBusyTimeout(*window, 50);
    }

    void TearDown() override
    {
        window.reset();
        TfMain::UseRunningExecutable();
        EXPECT_EQ(answers.unexpected(), 0) << "a window opened that the test did not expect";
        EXPECT_TRUE(answers.scriptDone()) << "a window the test expected did not open";
        EXPECT_EQ(KillRequests(), 0);
    }

    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // A pending change in each data set: Ann's first sale deleted, a new sale for her, a stock price.
    void makeChanges()
    {
        TfMain& w = *window;
        click(controls(w).btnDelEntry);
        click(controls(w).btnAddSale);
        w.TSalesitemNum.SetAsString("K-9");
        w.TSalesitem.SetAsString("kiwi");
        w.TSales.Post();
        w.TStock.First();
        w.TStock.Edit();
        w.TStockprice.SetAsFloat(13.75);
        w.TStock.Post();
    }

    std::string integrity() const { return ledger.scalar("PRAGMA integrity_check").value_or(""); }

    TempLedger ledger;
    ModalAnswers answers;
    std::unique_ptr<TfMain> window;
};

// ---------------------------------------------------------------------------------------------------
// An exception from a handler reaches the default error box; OK goes on with everything still pending.

struct HandlerFaultCase {
    const char* name;
    void (*provoke)(TfMain&, std::unique_ptr<FileLock>&, const TempLedger&);
    const char* message;
    bool salesStillPending;
};

const HandlerFaultCase kHandlerFaults[] = {
    // Moving to Cal writes Ann's sales; Cal has none to delete.
    {"DeleteOnEmptySalesList",
     [](TfMain& w, std::unique_ptr<FileLock>&, const TempLedger&) {
         QTest::mouseClick(controls(w).DBNavigator3->Button(TDBNavigator::nbLast), Qt::LeftButton);
         QTest::mouseClick(controls(w).btnDelEntry, Qt::LeftButton);
     },
     "TSales : The dataset is empty", false},
    // Moving to the next customer writes Ann's sales first; the file is locked, so that write fails.
    {"CustomerMovedWhileFileLocked",
     [](TfMain& w, std::unique_ptr<FileLock>& lock, const TempLedger& l) {
         lock = std::make_unique<FileLock>(l.dbPath());
         QTest::mouseClick(controls(w).DBNavigator3->Button(TDBNavigator::nbNext), Qt::LeftButton);
     },
     "TSales : SQLITE_BUSY - database is locked", true},
};

class HandlerFault : public WindowFault, public ::testing::WithParamInterface<HandlerFaultCase> {};

TEST_P(HandlerFault, ErrorBoxThenNothingPendingLost)
{
    TfMain& w = *window;
    makeChanges();
    std::unique_ptr<FileLock> lock;

    answers.thenClick("OK");
    GetParam().provoke(w, lock, ledger);
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(answers.seen()[0].text, TApplication::ErrorBoxText(GetParam().message));
    EXPECT_EQ(answers.seen()[0].buttons, QStringList({"OK", "Cancel"}));
    if (lock)
        lock->release();

    // Still answering: a new sale can be started and dropped again.
    EXPECT_TRUE(w.isVisible());
    click(controls(w).btnAddSale);
    EXPECT_EQ(w.TSales.State(), TDataSetState::dsInsert);
    w.TSales.Cancel();
    EXPECT_EQ(w.TSales.HasPendingChanges(), GetParam().salesStillPending);
    EXPECT_EQ(w.TStock.PendingUpdates(), 1u);
    EXPECT_EQ(integrity(), "ok");

    answers.thenClick("Yes");
    EXPECT_TRUE(w.close());
    window.reset();
    EXPECT_EQ(answers.seen().size(), 2u) << "closing after the cause was gone said more than the question";
    EXPECT_EQ(ledger.scalar("SELECT group_concat(ID || ':' || itemNum) FROM sales WHERE custID = 1"), "2:B-2,4:K-9");
    EXPECT_EQ(ledger.scalar("SELECT price FROM stock WHERE ID = 1"), "13.75");
    EXPECT_EQ(integrity(), "ok");
}

INSTANTIATE_TEST_SUITE_P(Faults, HandlerFault, ::testing::ValuesIn(kHandlerFaults),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---------------------------------------------------------------------------------------------------
// A write that fails at closing is told; No keeps the window and the unwritten changes, and what could
// be written is in the file.

struct CloseFaultCase {
    const char* name;
    void (*cause)(TfMain&, const TempLedger&);
    const char* message;
    void (*removeCause)(TfMain&, const TempLedger&);
    const char* failing;  // the data set whose change stays pending
};

const CloseFaultCase kCloseFaults[] = {
    {"StockUpdateRefused",
     [](TfMain&, const TempLedger& l) {
         l.exec("CREATE TRIGGER frozen BEFORE UPDATE ON stock BEGIN SELECT RAISE(ABORT, 'stock is frozen'); END");
     },
     "TStock : SQLITE_CONSTRAINT - stock is frozen",
     [](TfMain&, const TempLedger& l) { l.exec("DROP TRIGGER frozen"); }, "TStock"},
    {"SalesConnectionReadOnly",
     [](TfMain& w, const TempLedger&) { execOn(w.TSales.Handle(), "PRAGMA query_only=1"); },
     "TSales : SQLITE_READONLY - attempt to write a readonly database",
     [](TfMain& w, const TempLedger&) { execOn(w.TSales.Handle(), "PRAGMA query_only=0"); }, "TSales"},
    {"CustomerDiskFull",
     [](TfMain& w, const TempLedger& l) {
         const std::string pages = "PRAGMA max_page_count=" + std::to_string(std::stoi(l.scalar("PRAGMA page_count").value_or("0")) + 1);
         execOn(w.TCust.Handle(), pages.c_str());
         w.TCust.First();
         w.TCust.Edit();
         for (TField* f : {&w.TCustAddr, &w.TCustSuburb, &w.TCustcustState})
             f->SetAsString(std::string(8000, 'x'));
         w.TCust.Post();
     },
     "TCust : SQLITE_FULL - database or disk is full",
     [](TfMain& w, const TempLedger&) { execOn(w.TCust.Handle(), "PRAGMA max_page_count=1073741823"); }, "TCust"},
};

class CloseFault : public WindowFault, public ::testing::WithParamInterface<CloseFaultCase> {};

TEST_P(CloseFault, ToldAndNoKeepsWindowAndChanges)
{
    const CloseFaultCase& c = GetParam();
    TfMain& w = *window;
    makeChanges();
    c.cause(w, ledger);
    if (HasFatalFailure())
        return;
    const std::string failing = c.failing;

    answers.thenClick("Yes").thenClick("No");
    EXPECT_FALSE(w.close());
    ASSERT_EQ(answers.seen().size(), 2u);
    const SeenModal& told = answers.seen()[1];
    EXPECT_TRUE(told.text.contains(c.message)) << told.text.toStdString();
    EXPECT_EQ(told.buttons, QStringList({"Yes", "No"}));
    EXPECT_TRUE(w.isVisible());

    // What could be written is in the file; the failing data set's change is still pending.
    const TSqliteTable& t = failing == "TCust" ? w.TCust : failing == "TSales" ? w.TSales : w.TStock;
    EXPECT_TRUE(t.HasPendingChanges());
    EXPECT_EQ(ledger.scalar("SELECT group_concat(ID) FROM sales WHERE custID = 1"), failing == "TSales" ? "1,2" : "2,4");
    EXPECT_EQ(ledger.scalar("SELECT price FROM stock WHERE ID = 1"), failing == "TStock" ? "12.5" : "13.75");
    EXPECT_EQ(integrity(), "ok");

    c.removeCause(w, ledger);
    answers.thenClick("Yes");
    EXPECT_TRUE(w.close());
    window.reset();
    EXPECT_EQ(answers.seen().size(), 3u) << "the second close should only ask the question";
    EXPECT_EQ(ledger.scalar("SELECT group_concat(ID || ':' || itemNum) FROM sales WHERE custID = 1"), "2:B-2,4:K-9");
    EXPECT_EQ(ledger.scalar("SELECT price FROM stock WHERE ID = 1"), "13.75");
    if (failing == "TCust") {
        EXPECT_EQ(ledger.scalar("SELECT length(Addr) + length(Suburb) + length(custState) FROM cust WHERE ID = 1"),
                  "24000");
    }
    EXPECT_EQ(integrity(), "ok");
}

INSTANTIATE_TEST_SUITE_P(Faults, CloseFault, ::testing::ValuesIn(kCloseFaults),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---------------------------------------------------------------------------------------------------
// The sales list shows the file's rows with the pending changes applied, whatever happened to the write.

class PendingSalesShown : public WindowFault {
protected:
    QStringList salesItems() const
    {
        QStringList items;
        const QAbstractItemModel* model = controls(*window).dgSales->model();
        for (int r = 0; r < window->TSales.ViewRowCount(); ++r)
            items << model->index(r, 1).data().toString();
        return items;
    }
    void clickNavigator(TDBNavigator::TNavigateBtn button)
    {
        click(controls(*window).DBNavigator3->Button(button));
    }
};

// A refused Save, then Bob and back to Ann, used to show Ann's sales as the file held them: the deleted
// sale back, the changed one old and the new one gone, so users entered it twice.
TEST_F(PendingSalesShown, AfterARefusedSaveAndAMoveThereAndBack)
{
    TfMain& w = *window;
    ledger.exec("CREATE TRIGGER noDelete BEFORE DELETE ON sales BEGIN SELECT RAISE(ABORT, 'sales are frozen'); END;"
                "CREATE TRIGGER noUpdate BEFORE UPDATE ON sales BEGIN SELECT RAISE(ABORT, 'sales are frozen'); END;"
                "CREATE TRIGGER noInsert BEFORE INSERT ON sales BEGIN SELECT RAISE(ABORT, 'sales are frozen'); END;");
    click(controls(w).btnDelEntry);  // apple; banana is current after it
    w.TSales.Edit();
    w.TSalesitem.SetAsString("banana, ripe");
    w.TSales.Post();
    click(controls(w).btnAddSale);
    w.TSalesitemNum.SetAsString("K-9");
    w.TSalesitem.SetAsString("kiwi");
    const QString refused = TApplication::ErrorBoxText("TSales : SQLITE_CONSTRAINT - sales are frozen");

    answers.thenClick("OK").thenClick("OK").thenClick("OK");
    click(controls(w).btnSaveEntry);
    clickNavigator(TDBNavigator::nbNext);
    EXPECT_EQ(salesItems(), QStringList({"date"}));
    clickNavigator(TDBNavigator::nbPrior);
    ASSERT_EQ(answers.seen().size(), 3u);
    EXPECT_TRUE(answers.seen()[0].text.contains("sales are frozen"));
    EXPECT_EQ(answers.seen()[1].text, refused);
    EXPECT_EQ(answers.seen()[2].text, refused);
    EXPECT_EQ(w.TCustCustName.AsString(), "Ann");
    EXPECT_EQ(salesItems(), QStringList({"banana, ripe", "kiwi"}));
    EXPECT_EQ(controls(w).dgSales->model()->rowCount(), 2);

    ledger.exec("DROP TRIGGER noDelete; DROP TRIGGER noUpdate; DROP TRIGGER noInsert;");
    click(controls(w).btnSaveEntry);
    EXPECT_EQ(answers.seen().size(), 3u) << "the Save after the cause was gone said something";
    EXPECT_EQ(ledger.scalar("SELECT group_concat(ID || ':' || item, ', ') FROM sales WHERE custID = 1"),
              "2:banana, ripe, 4:kiwi");
    EXPECT_EQ(ledger.scalar("SELECT count(*) FROM sales"), "3");
    EXPECT_EQ(integrity(), "ok");
}

// "Stay" after a refused write at close used to show Ann's sales reloaded from the file, the new one gone.
TEST_F(PendingSalesShown, AfterStayingWhenTheWriteAtCloseWasRefused)
{
    TfMain& w = *window;
    ledger.exec("CREATE TRIGGER noInsert BEFORE INSERT ON sales BEGIN SELECT RAISE(ABORT, 'sales are frozen'); END;");
    click(controls(w).btnAddSale);
    w.TSalesitemNum.SetAsString("K-9");
    w.TSalesitem.SetAsString("kiwi");
    // Typing into the customer puts it into edit state, which writes the sales: refused, and told. The key
    // typed used to be lost with it.
    answers.thenClick("OK");
    controls(w).nbMain->setCurrentIndex(1);
    controls(w).DBEdit10->setFocus();
    QTest::keyClicks(controls(w).DBEdit10, "e");
    controls(w).nbMain->setCurrentIndex(0);
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(salesItems(), QStringList({"apple", "banana", "kiwi"}));

    // Posting the customer at close reloads the sales once more; the write is refused again.
    answers.thenClick("Yes").thenClick("No");
    EXPECT_FALSE(w.close());
    ASSERT_EQ(answers.seen().size(), 3u);
    EXPECT_TRUE(answers.seen()[2].text.contains("TSales : SQLITE_CONSTRAINT - sales are frozen"))
        << answers.seen()[2].text.toStdString();
    EXPECT_EQ(w.TCustCustName.AsString(), "Anne");
    EXPECT_EQ(salesItems(), QStringList({"apple", "banana", "kiwi"}));
    EXPECT_EQ(w.TSales.PendingInsertions(), 1u);

    ledger.exec("DROP TRIGGER noInsert;");
    answers.thenClick("Yes");
    EXPECT_TRUE(w.close());
    window.reset();
    EXPECT_EQ(answers.seen().size(), 4u);
    EXPECT_EQ(ledger.scalar("SELECT group_concat(ID || ':' || item, ', ') FROM sales WHERE custID = 1"),
              "1:apple, 2:banana, 4:kiwi");
    EXPECT_EQ(ledger.scalar("SELECT CustName FROM cust WHERE ID = 1"), "Anne");
}

// A lock past the busy timeout while the sales loaded used to leave an empty list for a customer with
// sales plus one blank row the grid was never told of.
TEST_F(PendingSalesShown, FailedLoadShowsExactlyWhatTheDataSetHoldsAndTheNextMoveLoads)
{
    TfMain& w = *window;
    clickNavigator(TDBNavigator::nbLast);  // Cal has no sales
    const int emptyListRows = controls(w).dgSales->model()->rowCount();
    clickNavigator(TDBNavigator::nbFirst);
    ASSERT_EQ(salesItems(), QStringList({"apple", "banana"}));

    FileLock lock(ledger.dbPath());
    answers.thenClick("OK");
    clickNavigator(TDBNavigator::nbNext);
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(answers.seen()[0].text, TApplication::ErrorBoxText("TSales : SQLITE_BUSY - database is locked"));
    EXPECT_EQ(w.TCustCustName.AsString(), "Bob");
    EXPECT_EQ(w.TSales.ViewRowCount(), 0);
    EXPECT_EQ(controls(w).dgSales->model()->rowCount(), emptyListRows);

    lock.release();
    clickNavigator(TDBNavigator::nbNext);
    clickNavigator(TDBNavigator::nbPrior);
    EXPECT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(salesItems(), QStringList({"date"}));
}

// ---------------------------------------------------------------------------------------------------
// While a statement waits for another program's lock the pointer is the busy cursor; it is back when the
// operation ends, however it ends, and before any box tells of a failure.

struct LockedCommandCase {
    const char* name;
    void (*command)(TfMain&);
    bool lockGoneDuringTheWait;
    const char* told;  // the box that follows, or nullptr
};

const LockedCommandCase kLockedCommands[] = {
    {"SaveFailsOnceTheWaitRanOut", [](TfMain& w) { QTest::mouseClick(controls(w).btnSaveEntry, Qt::LeftButton); }, false,
     "TSales : SQLITE_BUSY - database is locked"},
    {"SaveGoesThroughWhenTheLockIsGone", [](TfMain& w) { QTest::mouseClick(controls(w).btnSaveEntry, Qt::LeftButton); },
     true, nullptr},
    // The reload raises its error out of the navigator.
    {"CustomerMoveFailsOnceTheWaitRanOut",
     [](TfMain& w) { QTest::mouseClick(controls(w).DBNavigator3->Button(TDBNavigator::nbNext), Qt::LeftButton); }, false,
     "TSales : SQLITE_BUSY - database is locked"},
};

class LockedCommand : public WindowFault, public ::testing::WithParamInterface<LockedCommandCase> {};

TEST_P(LockedCommand, BusyCursorWhileWaitingOnly)
{
    const LockedCommandCase& c = GetParam();
    TfMain& w = *window;
    makeChanges();
    CursorWatch watch;
    ASSERT_NE(watch.program, nullptr) << "the application shows no busy cursor";
    auto lock = std::make_unique<FileLock>(ledger.dbPath());
    if (c.lockGoneDuringTheWait) {
        setBusyTimeout(w, 60000);
        watch.onBegin = [&lock] { lock->release(); };
    }
    std::optional<Qt::CursorShape> underTheBox = Qt::WaitCursor;
    if (c.told)
        answers.then([&underTheBox](QWidget* box) {
            underTheBox = overrideShape();
            ModalAnswers::clickButton(box, "OK");
        });

    c.command(w);
    EXPECT_EQ(watch.begins, 1);
    EXPECT_EQ(watch.ends, 1);
    EXPECT_EQ(watch.whileWaiting, std::vector<std::optional<Qt::CursorShape>>({Qt::WaitCursor}));
    EXPECT_EQ(overrideShape(), std::nullopt);
    if (c.told) {
        ASSERT_EQ(answers.seen().size(), 1u);
        EXPECT_TRUE(answers.seen()[0].text.contains(c.told)) << answers.seen()[0].text.toStdString();
        EXPECT_EQ(underTheBox, std::nullopt) << "the box showed under the busy cursor";
    }
    lock.reset();
    EXPECT_EQ(ledger.scalar("SELECT count(*) FROM sales WHERE itemNum = 'K-9'"), c.lockGoneDuringTheWait ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(Faults, LockedCommand, ::testing::ValuesIn(kLockedCommands),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---------------------------------------------------------------------------------------------------
// Closing with a locked file once waited one timeout per data set, with nothing on the screen, before it
// asked. Now the first lock stops the writing and the question names everything still unsaved.

struct LockedCloseCase {
    const char* name;
    const char* answer;        // to "close anyway?"
    bool lockGoneAfterAnswer;  // the other program lets go before the data sets close
};

const LockedCloseCase kLockedCloses[] = {
    {"StayKeepsEverythingPending", "No", false},
    {"CloseAnywayDoesNotWaitAgain", "Yes", false},
    {"CloseAnywayStillWritesWhatItCan", "Yes", true},
};

class LockedClose : public WindowFault, public ::testing::WithParamInterface<LockedCloseCase> {};

TEST_P(LockedClose, OneWaitThenTheUserDecides)
{
    const LockedCloseCase& c = GetParam();
    TfMain& w = *window;
    // A customer edit still open (begun first: it reloads the sales); settling it at close reloads the
    // sales again, and that write meets the lock first.
    w.TCust.Edit();
    w.TCustAddr.SetAsString("9 Lane");
    makeChanges();
    const StatementLog stock(w.TStock.Handle());
    CursorWatch watch;
    auto lock = std::make_unique<FileLock>(ledger.dbPath());

    QString told;
    int stockStatementsBeforeAnswer = -1;
    std::optional<Qt::CursorShape> underTheBox = Qt::WaitCursor;
    answers.thenClick("Yes").then([&](QWidget* box) {
        told = answers.seen().back().text;
        stockStatementsBeforeAnswer = static_cast<int>(stock.statements().size());
        underTheBox = overrideShape();
        ModalAnswers::clickButton(box, c.answer);
        if (c.lockGoneAfterAnswer)
            lock->release();
    });
    const bool closed = w.close();

    EXPECT_EQ(closed, std::string(c.answer) == "Yes");
    EXPECT_EQ(watch.begins, 1);
    EXPECT_TRUE(told.contains("TSales : SQLITE_BUSY - database is locked")) << told.toStdString();
    EXPECT_TRUE(told.contains("Not saved: TCust, TSales, TStock")) << told.toStdString();
    EXPECT_EQ(stockStatementsBeforeAnswer, 0) << "the stock was written to before the user answered";
    EXPECT_EQ(underTheBox, std::nullopt);

    if (!closed) {
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.TCust.HasPendingChanges());
        EXPECT_EQ(w.TSales.PendingDeletions(), 1u);
        EXPECT_EQ(w.TSales.PendingInsertions(), 1u);
        EXPECT_EQ(w.TStock.PendingUpdates(), 1u);
        lock->release();
        answers.thenClick("Yes");
        EXPECT_TRUE(w.close());
    }
    window.reset();
    EXPECT_EQ(watch.begins, 1) << "closing the data sets waited for the lock again";
    lock.reset();

    const bool written = !closed || c.lockGoneAfterAnswer;
    EXPECT_EQ(ledger.scalar("SELECT Addr FROM cust WHERE ID = 1"), written ? "9 Lane" : "1 Road");
    EXPECT_EQ(ledger.scalar("SELECT group_concat(ID || ':' || itemNum) FROM sales WHERE custID = 1"),
              written ? "2:B-2,4:K-9" : "1:A-1,2:B-2");
    EXPECT_EQ(ledger.scalar("SELECT price FROM stock WHERE ID = 1"), written ? "13.75" : "12.5");
    EXPECT_EQ(integrity(), "ok");
}

INSTANTIATE_TEST_SUITE_P(Faults, LockedClose, ::testing::ValuesIn(kLockedCloses),
                         [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
