// The main window end to end: start-up, its pages, the Sales page commands and closing, checked in the file.
#include "uMain.h"

#include "application.h"
#include "apptestsupport.h"
#include "controls.h"
#include "data_set_steps.h"
#include "fieldformat.h"
#include "uCust.h"
#include "uSales.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What a column of the sales grid shows for a customer without sales: its one empty row.
const QStringList kNoSales{QString()};

// Three customers: Ann with three sales, Bob with the sale of the highest key, Cal with none.
constexpr const char* kLedgerRows =
    "INSERT INTO cust VALUES (1,'Ann','1 Road','Town','3000','VIC'),(2,'Bob','2 Road','City','4000','QLD'),"
    "(3,'Cal','3 Road','Bay','5000','SA');"
    "INSERT INTO sales VALUES ('A-1',1,1,40066,40067,'apple',1.5),('B-2',2,1,40066,NULL,'banana',2.5),"
    "('C-3',3,1,NULL,NULL,'cherry',3.5),('D-4',4,2,40070,40071,'date',4.5);"
    "INSERT INTO stock VALUES (1,'widget',12.345,'W-1'),(2,'gadget',NULL,'G-2');";

// Each test gets a fresh ledger beside a pretend executable. SetUp points TfMain at it, the test
// builds and drives the window, and TearDown checks that the scripted modal answers were all used
// and that no kill was requested.
class MainWindowTest : public ::testing::Test {
protected:
    // A locked file fails a write at once instead of after the data sets' usual wait.
    static void failFastOnLocks(TfMain& w) { setBusyTimeout(w, 0); }

    void SetUp() override {
        // The kill count is a global shared by all tests, so it is cleared here rather than
        // carried over from an earlier test.
        ResetKillRequests();
        // This must come before any TfMain is built, because the window opens its data sets while
        // it is being constructed.
        TfMain::SetExecutablePath(QString::fromStdString(ledger.exePath()));
    }

    void TearDown() override {
        // The window is destroyed before the checks below, so any box it shows while closing is
        // counted among the answers.
        window.reset();
        // This restores the static path, so later suites open the running executable's ledger
        // again.
        TfMain::UseRunningExecutable();
        EXPECT_EQ(answers.unexpected(), 0) << "a modal window opened that the test did not expect";
        EXPECT_TRUE(answers.scriptDone()) << "a modal window the test expected did not open";
        EXPECT_EQ(KillRequests(), 0);
    }

    TfMain& create() {
        window = std::make_unique<TfMain>();
        return *window;
    }

    // The window is built lazily, so a test can change the ledger after filling it and before
    // show() opens the data. Waiting for activation is needed before focus checks and key clicks
    // work.
    TfMain& show() {
        if (!window)
            create();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    // The rows go in before the window is built, because the data sets read the file when they
    // open.
    TfMain& withLedger() {
        ledger.exec(kLedgerRows);
        return show();
    }

    // Closing as the user does it: the question answered Yes, then the window destroyed as at exit.
    void closeWithYes() {
        // The answer is queued before close(), because the question is modal and only returns from
        // inside close().
        answers.thenClick("Yes");
        EXPECT_TRUE(window->close());
        window.reset();
    }

    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    void click(TDBNavigator* nav, TDBNavigator::TNavigateBtn button) { click(nav->Button(button)); }

    // The grid's texts in one column, top to bottom.
    QStringList gridColumn(int column) const {
        // This reads the display text of each model row in the column. A customer without sales
        // still yields one empty row, which is what kNoSales holds.
        QStringList texts;
        const QAbstractItemModel* model = controls(*window).dgSales->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->data(model->index(row, column)).toString();
        return texts;
    }

    TempLedger ledger;
    ModalAnswers answers;
    std::unique_ptr<TfMain> window;
};

// ---------------------------------------------------------------------------------------------------
// Start-up and the window

TEST_F(MainWindowTest, ShowsTheSalesPageFirstWithFocusOnTheNotebook) {
    TfMain& w = withLedger();
    EXPECT_EQ(w.objectName(), "fMain");
    EXPECT_EQ(w.windowTitle(), "Orvane - SQLLite3");
    // This is the window's own size, not its frame.
    EXPECT_EQ(w.size(), QSize(534, 332));
    EXPECT_EQ(controls(w).nbMain->currentWidget(), controls(w).pSales);
    EXPECT_TRUE(controls(w).nbMain->hasFocus());
    EXPECT_EQ(controls(w).nbMain->tabText(0), "Sales");
    EXPECT_EQ(controls(w).nbMain->tabText(1), "Customer");
    EXPECT_EQ(controls(w).nbMain->tabText(2), "Stock");
    // Ann, customer 1, is the current customer at start, so her three sales fill the grid.
    EXPECT_EQ(controls(w).DBEdit1->text(), "Ann");
    EXPECT_EQ(gridColumn(1), QStringList({"apple", "banana", "cherry"}));
}

// The instruction line used to sit 3 pixels above the page's bottom edge and reach 2 pixels past its right one.
TEST_F(MainWindowTest, InstructionLineLiesAlongTheSalesPagesBottomEdge) {
    TfMain& w = withLedger();
    const QWidget* page = controls(w).pSales;
    // The expected rectangle is in the page's coordinates: 18 pixels high, the page's full width,
    // flush with its bottom.
    const QRect expected(0, page->height() - 18, page->width(), 18);
    const QRect line = controls(w).Label3->geometry();
    EXPECT_EQ(line, expected) << line.x() << "," << line.y() << " " << line.width() << "x" << line.height() << " on a page of "
                              << page->width() << "x" << page->height();
    EXPECT_EQ(controls(w).Label3->text(),
              "Select Customer First, then click in item number field to select item, then save");
}

TEST_F(MainWindowTest, ShowingAgainSelectsTheSalesPage) {
    TfMain& w = withLedger();
    // Index 2 is the Stock page. Hiding and showing the window must bring back index 0.
    controls(w).nbMain->setCurrentIndex(2);
    w.hide();
    w.show();
    EXPECT_EQ(controls(w).nbMain->currentIndex(), 0);
}

TEST_F(MainWindowTest, BothCustomerNavigatorsMoveTheCustomerOnBothPages) {
    struct Case {
        const char* name;
        // A function is used here rather than a stored pointer, because controls() looks the
        // navigator up again on each call.
        TDBNavigator* (*navigator)(TfMain&);
        int page;
    };
    const Case cases[] = {
        {"Sales page", [](TfMain& w) { return controls(w).DBNavigator3; }, 0},
        {"Customer page", [](TfMain& w) { return controls(w).DBNavigator2; }, 1},
    };
    TfMain& w = withLedger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Making the navigator's page current first means the buttons that get clicked are on
        // screen.
        controls(w).nbMain->setCurrentIndex(c.page);
        click(c.navigator(w), TDBNavigator::nbFirst);
        click(c.navigator(w), TDBNavigator::nbNext);
        EXPECT_EQ(controls(w).DBEdit1->text(), "Bob");
        EXPECT_EQ(controls(w).DBEdit10->text(), "Bob");
        // Bob's only sale is D-4, "date", so the grid follows the customer move.
        EXPECT_EQ(gridColumn(1), QStringList({"date"}));
        click(c.navigator(w), TDBNavigator::nbLast);
        EXPECT_EQ(controls(w).DBEdit1->text(), "Cal");
        EXPECT_EQ(controls(w).DBEdit10->text(), "Cal");
        // Cal has no sales, so the grid shows its single empty row.
        EXPECT_EQ(gridColumn(1), kNoSales);
    }
}

// The notebook's own place in the tab order once put the Sales page's edits after its grid.
TEST_F(MainWindowTest, TabFromTheNotebookFollowsEachPagesOrder) {
    struct Case {
        const char* page;
        int index;
        QStringList order;  // up to the grid, which keeps Tab, or back to the notebook
    };
    const Case cases[] = {
        {"Sales", 0,
         {"DBEdit1", "DBEdit3", "DBEdit4", "DBEdit5", "DBEdit6", "btnSelCust", "DBNavigator3.nbNext",
          "DBNavigator3.nbLast", "btnAddSale", "dgSales"}},
        {"Customer", 1,
         {"DBEdit10", "DBEdit12", "DBEdit13", "DBEdit14", "DBEdit15", "DBNavigator2.nbNext", "DBNavigator2.nbLast",
          "DBNavigator2.nbInsert", "DBNavigator2.nbDelete", "DBNavigator2.nbEdit", "DBNavigator2.nbRefresh",
          "nbMain"}},
        {"Stock", 2,
         {"DBEdit7", "DBEdit8", "DBEdit9", "DBNavigator1.nbNext", "DBNavigator1.nbLast", "DBNavigator1.nbInsert",
          "DBNavigator1.nbDelete", "DBNavigator1.nbEdit", "DBNavigator1.nbRefresh", "nbMain"}},
    };
    TfMain& w = withLedger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        controls(w).nbMain->setCurrentIndex(c.index);
        // Giving focus with a tab reason starts the walk from the notebook itself.
        controls(w).nbMain->setFocus(Qt::TabFocusReason);
        QStringList reached;
        // The loop presses Tab once per expected stop. A stop that is missing or extra then shows
        // up as a mismatch in the joined order.
        while (reached.size() < c.order.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            // A focus widget inside the notebook but outside the current page can only be the tab
            // bar, and it is reported as "nbMain".
            if (controls(w).nbMain->isAncestorOf(now) && !controls(w).nbMain->currentWidget()->isAncestorOf(now))
                now = controls(w).nbMain;  // the tab bar
            const QWidget* navigator = qobject_cast<TDBNavigator*>(now->parentWidget());
            // Navigator buttons are named "navigator.button", so each page's navigators can be
            // told apart.
            reached << (navigator ? navigator->objectName() + "." + now->objectName() : now->objectName());
        }
        // Joining the names into strings makes a failure print the whole order reached.
        EXPECT_EQ(reached.join(' ').toStdString(), c.order.join(' ').toStdString());
    }
}

TEST_F(MainWindowTest, SalesPageCannotChangeCustomerData) {
    TfMain& w = withLedger();
    // Each edit gets a click, typed text and a Backspace. None of them may put the customer into
    // edit state or change the shown name.
    for (TDBEdit* edit : {controls(w).DBEdit1, controls(w).DBEdit3, controls(w).DBEdit4, controls(w).DBEdit5, controls(w).DBEdit6}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_TRUE(edit->isReadOnly());
        click(edit);
        QTest::keyClicks(edit, "zz");
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    EXPECT_EQ(w.TCust.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(controls(w).DBEdit1->text(), "Ann");
    for (int b = 0; b < TDBNavigator::kButtonCount; ++b) {
        const auto button = static_cast<TDBNavigator::TNavigateBtn>(b);
        // A button is visible exactly when its index is at most nbLast. This relies on the enum
        // listing the moving buttons first, so this navigator can only move.
        EXPECT_EQ(controls(w).DBNavigator3->Button(button)->isVisible(), b <= TDBNavigator::nbLast) << b;
    }
}

// Refresh on the customers used to write the pending sales and read them again, showing a sale that
// another program had added meanwhile.
TEST_F(MainWindowTest, RefreshOnTheCustomerNavigatorNeitherWritesNorReadsTheSales) {
    TfMain& w = withLedger();
    // Row 1 of Ann's sales is banana. Its deletion stays pending through the refresh.
    w.TSales.MoveTo(1);
    click(controls(w).btnDelEntry);
    // Another writer adds a sale for Ann directly in the file. Reading the sales again would make
    // elderberry show.
    ledger.exec("INSERT INTO sales VALUES ('E-5',5,1,NULL,NULL,'elderberry',5.5);");
    // The log records every statement run on the sales handle from here on, reads included.
    StatementLog log(w.TSales.Handle());
    controls(w).nbMain->setCurrentWidget(controls(w).pCustomer);
    click(controls(w).DBNavigator2, TDBNavigator::nbRefresh);
    EXPECT_EQ(log.statements(), std::vector<std::string>());
    EXPECT_EQ(gridColumn(1).join(' ').toStdString(), "apple cherry");
    EXPECT_EQ(w.TSales.PendingDeletions(), 1u);
    // banana is still in the file, so nothing was written.
    EXPECT_EQ(ledger.scalar("SELECT count(*) FROM sales WHERE item = 'banana'"), "1");
    EXPECT_EQ(controls(w).DBEdit10->text().toStdString(), "Ann");
}

TEST_F(MainWindowTest, StateTypedInLowerCaseIsStoredInCapitals) {
    TfMain& w = withLedger();
    controls(w).nbMain->setCurrentWidget(controls(w).pCustomer);
    controls(w).DBEdit15->setFocus();
    // Selecting all first means the typed text replaces VIC instead of adding to it.
    controls(w).DBEdit15->selectAll();
    QTest::keyClicks(controls(w).DBEdit15, "nsw");
    click(controls(w).DBNavigator2, TDBNavigator::nbPost);
    // The field already holds capitals after the post, before anything is written to the file.
    EXPECT_EQ(w.TCustcustState.AsString(), "NSW");
    // Only the close writes the customer, so the file is checked after closeWithYes.
    closeWithYes();
    EXPECT_EQ(ledger.scalar("SELECT custState FROM cust WHERE ID = 1"), "NSW");
}

// The price edit used to stop at 8192 characters: only leading zeros reached the field.
TEST_F(MainWindowTest, PriceEditTakesAnyNumberOfCharacters) {
    TfMain& w = withLedger();
    controls(w).nbMain->setCurrentWidget(controls(w).pStock);
    click(controls(w).DBEdit9);
    controls(w).DBEdit9->selectAll();
    // 8996 zeros followed by 1234 make 9000 characters, well past 8192, and still have the value
    // 1234.
    const QString digits = QString(8996, QLatin1Char('0')) + QStringLiteral("1234");
    QTest::keyClicks(controls(w).DBEdit9, digits);
    // Every typed character reached the edit.
    EXPECT_EQ(controls(w).DBEdit9->text().size(), 9000);
    click(controls(w).DBNavigator1, TDBNavigator::nbPost);
    // Read as a number, the leading zeros drop, giving 1234.
    EXPECT_EQ(w.TStockprice.AsFloat(), 1234.0);
}

// The price edit's form gives it no limit; read as QLineEdit's limit of 0, that showed an empty price
// until the first move.
TEST_F(MainWindowTest, EveryEditShowsItsFieldWhenTheWindowOpens) {
    TfMain& w = withLedger();
    const QList<TDBEdit*> edits = w.findChildren<TDBEdit*>();
    ASSERT_EQ(edits.size(), 13); // five on the Sales page, five on the Customer page, three on the Stock page
    for (TDBEdit* edit : edits) {
        SCOPED_TRACE(edit->objectName().toStdString());
        ASSERT_NE(edit->Field(), nullptr);
        // The focused edit shows the field's edit text; every other edit shows the formatted
        // display text.
        EXPECT_EQ(edit->text(), edit->hasFocus() ? EditText(*edit->Field()) : DisplayText(*edit->Field()));
    }
    // The stock price 12.345 is displayed as currency with two decimals.
    EXPECT_EQ(controls(w).DBEdit9->text(), QStringLiteral("$12.35"));
}

// The navigators' Delete and Ctrl+Delete in the sales grid ask first; the Sales page's button does not.
TEST_F(MainWindowTest, DeletingFromNavigatorsAndTheGridAsksFirst) {
    struct Case {
        const char* name;
        int page;
        // These are plain function pointers, which is why the capture-free lambdas in the table
        // can be stored here.
        void (*deleteRow)(TfMain&);
        TDataSet& (*dataSet)(TfMain&);
    };
    const Case cases[] = {
        {"customer navigator", 1,
         [](TfMain& w) { QTest::mouseClick(controls(w).DBNavigator2->Button(TDBNavigator::nbDelete), Qt::LeftButton); },
         [](TfMain& w) -> TDataSet& { return w.TCust; }},
        {"stock navigator", 2,
         [](TfMain& w) { QTest::mouseClick(controls(w).DBNavigator1->Button(TDBNavigator::nbDelete), Qt::LeftButton); },
         [](TfMain& w) -> TDataSet& { return w.TStock; }},
        {"sales grid", 0,
         [](TfMain& w) {
             // Ctrl+Delete reaches the grid only while the grid has focus.
             controls(w).dgSales->setFocus();
             QTest::keyClick(controls(w).dgSales, Qt::Key_Delete, Qt::ControlModifier);
         },
         [](TfMain& w) -> TDataSet& { return w.TSales; }},
    };
    TfMain& w = withLedger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controls(w).nbMain->setCurrentIndex(c.page);
        const int before = c.dataSet(w).RecordCount();
        // Cancel must leave the count as it was. The following OK must remove exactly one row.
        answers.thenClick("Cancel");
        c.deleteRow(w);
        EXPECT_EQ(c.dataSet(w).RecordCount(), before);
        answers.thenClick("OK");
        c.deleteRow(w);
        EXPECT_EQ(c.dataSet(w).RecordCount(), before - 1);
        ASSERT_GE(answers.seen().size(), 2u);
        // rbegin()[1] is the box before the last one, the question that was answered Cancel.
        EXPECT_EQ(answers.seen().rbegin()[1].text, "Delete record?");
        EXPECT_EQ(answers.seen().back().text, "Delete record?");
    }
}

// Deleting the top customer gave his number to the next new one, who then listed his sales.
TEST_F(MainWindowTest, NewCustomerAfterDeletingTheTopOneShowsNoSale) {
    // Sale 5 belongs to customer 3, Cal, and is in the file before the window opens.
    ledger.exec("INSERT INTO sales VALUES ('E-5',5,3,NULL,NULL,'elder',5.5);");
    TfMain& w = withLedger();
    controls(w).nbMain->setCurrentIndex(1);
    // Last is Cal, ID 3, the highest customer key, which is then deleted.
    click(controls(w).DBNavigator2, TDBNavigator::nbLast);
    answers.thenClick("OK");
    click(controls(w).DBNavigator2, TDBNavigator::nbDelete);
    click(controls(w).DBNavigator2, TDBNavigator::nbInsert);
    controls(w).DBEdit10->setFocus();
    QTest::keyClicks(controls(w).DBEdit10, "Dan");
    click(controls(w).DBNavigator2, TDBNavigator::nbPost);
    controls(w).nbMain->setCurrentIndex(0);
    EXPECT_EQ(controls(w).DBEdit1->text(), "Dan");
    // The new customer gets 4, not the freed 3, so sale 5 is not listed under him.
    EXPECT_EQ(w.TCustID.AsString(), "4");
    EXPECT_EQ(w.TSales.ViewRowCount(), 0);
    EXPECT_FALSE(gridColumn(1).contains("elder"));
    closeWithYes();
    EXPECT_EQ(ledger.rows("SELECT ID, CustName FROM cust ORDER BY ID"), (Rows{{"1", "Ann"}, {"2", "Bob"}, {"4", "Dan"}}));
    // Sale 5 keeps customer number 3 in the file, although customer 3 was deleted at close.
    EXPECT_EQ(ledger.scalar("SELECT custID FROM sales WHERE ID = 5"), "3");
}

TEST_F(MainWindowTest, UntouchedAppendedGridRowIsDroppedWhenTheGridLosesFocus) {
    TfMain& w = withLedger();
    click(controls(w).btnAddSale);
    ASSERT_EQ(w.TSales.State(), TDataSetState::dsInsert);
    controls(w).dgSales->setFocus();
    ASSERT_TRUE(controls(w).dgSales->hasFocus());
    // Moving the focus off the grid is what drops the appended row that nobody touched.
    controls(w).btnSaveEntry->setFocus();
    EXPECT_EQ(w.TSales.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(gridColumn(1), QStringList({"apple", "banana", "cherry"}));
    // The highest sale key in kLedgerRows is 4, so NextKey stays 5: the dropped row used no
    // number.
    EXPECT_EQ(w.TSales.NextKey(), 5);
}

TEST_F(MainWindowTest, SwitchingTabsKeepsAHalfTypedNameInEditState) {
    TfMain& w = withLedger();
    QTabBar* tabs = controls(w).nbMain->tabBar();
    // The tab is clicked at its rectangle, as a user would, rather than switched through
    // setCurrentIndex.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    click(controls(w).DBEdit10);
    // end(false) puts the cursor after "Ann" without selecting, so the typed "ie" is appended.
    controls(w).DBEdit10->end(false);
    QTest::keyClicks(controls(w).DBEdit10, "ie");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(controls(w).nbMain->currentIndex(), 2);
    EXPECT_EQ(w.TCust.State(), TDataSetState::dsEdit);
    EXPECT_EQ(w.TCustCustName.AsString(), "Annie");
    // Switching tabs neither posted nor wrote the name.
    EXPECT_EQ(ledger.scalar("SELECT CustName FROM cust WHERE ID = 1"), "Ann");
}

TEST_F(MainWindowTest, StatusBarShowsTheHintUnderThePointer) {
    TfMain& w = withLedger();
    QStatusBar* bar = controls(w).sbMain;

    // Hovering a control with a hint shows that hint in the status bar. A control without a hint
    // clears the message.
    QTest::mouseMove(controls(w).DBNavigator3->Button(TDBNavigator::nbFirst));
    EXPECT_EQ(bar->currentMessage(), "First");
    QTest::mouseMove(controls(w).btnSelCust);
    EXPECT_EQ(bar->currentMessage(), "Click to select a Customer");
    QTest::mouseMove(controls(w).Label3);
    EXPECT_EQ(bar->currentMessage(), "");

    controls(w).nbMain->setCurrentWidget(controls(w).pStock);
    QTest::mouseMove(controls(w).DBNavigator1->Button(TDBNavigator::nbPost));
    EXPECT_EQ(bar->currentMessage(), "Post");
    QTest::mouseMove(controls(w).DBEdit8);
    EXPECT_EQ(bar->currentMessage(), "");

    QMenuBar* menuBar = controls(w).mmMain;
    // The File menu is opened by clicking its title in the menu bar, so hovering Close then shows
    // that action's tip.
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(controls(w).miFile->menuAction()).center());
    ASSERT_TRUE(controls(w).miFile->isVisible());
    QTest::mouseMove(controls(w).miFile, controls(w).miFile->actionGeometry(controls(w).miClose).center());
    EXPECT_EQ(bar->currentMessage(), "Close Application");
    // The menu is closed so that it is not left open into TearDown.
    controls(w).miFile->close();
}

TEST_F(MainWindowTest, MenuFileCloseHasItsTextsAndGlyph) {
    TfMain& w = withLedger();
    EXPECT_EQ(controls(w).miFile->title(), "&File");
    EXPECT_EQ(controls(w).miClose->text(), "&Close");
    EXPECT_TRUE(controls(w).miClose->isIconVisibleInMenu());
    EXPECT_FALSE(controls(w).miClose->icon().isNull());
    EXPECT_TRUE(controls(w).miClose->shortcut().isEmpty());
}

// An opening that fails is reported before the window shows; the data sets before it stay open.
struct FailedOpeningCase {
    const char* name;
    TempLedger::Layout layout;
    const char* schema;
    const char* message;
    // These say which data sets are open after the failure. Opening stops at the first failure, so
    // with no sales table only cust is open.
    bool custOpen, salesOpen, stockOpen;
};

const FailedOpeningCase kFailedOpenings[] = {
    {"NoCustTable", TempLedger::Layout::AllTables, "DROP TABLE cust;",
     "TCust : SQLITE_ERROR - no such table: cust", false, false, false},
    {"NoSalesTable", TempLedger::Layout::AllTables, "DROP TABLE sales;",
     "TSales : SQLITE_ERROR - no such table: sales", true, false, false},
    {"NoStockTable", TempLedger::Layout::AllTables, "DROP TABLE stock;",
     "TStock : SQLITE_ERROR - no such table: stock", true, true, false},
    {"NoDataFolder", TempLedger::Layout::NoDataFolder, nullptr,
     "TCust : SQLITE_CANTOPEN - unable to open database file", false, false, false},
};

class FailedOpeningTest : public ::testing::TestWithParam<FailedOpeningCase> {};

TEST_P(FailedOpeningTest, FailedOpeningIsReportedBeforeTheWindowShows) {
    const FailedOpeningCase& c = GetParam();
    // This suite does not use MainWindowTest, so it clears the kill count itself.
    ResetKillRequests();
    TempLedger ledger(c.layout);
    if (c.schema)
        ledger.exec(c.schema);
    TfMain::SetExecutablePath(QString::fromStdString(ledger.exePath()));
    ModalAnswers answers;
    // The OK is queued before construction, because the error box shows inside TfMain's
    // constructor.
    answers.thenClick("OK");
    {
        // The window is scoped so that it is destroyed before the checks on what the whole run
        // showed.
        TfMain w;
        ASSERT_EQ(answers.seen().size(), 1u);
        const SeenModal& box = answers.seen().front();
        EXPECT_EQ(box.title, "Orvane - SQLlite3");
        EXPECT_EQ(box.text.toStdString(),
                  TApplication::ErrorBoxText(QString::fromUtf8(c.message)).toStdString());
        // The box was shown while the main window was still hidden.
        EXPECT_FALSE(box.mainWindowVisible);
        EXPECT_EQ(w.TCust.Active(), c.custOpen);
        EXPECT_EQ(w.TSales.Active(), c.salesOpen);
        EXPECT_EQ(w.TStock.Active(), c.stockOpen);

        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The stock navigator's First button is enabled only when the stock data set opened.
        EXPECT_EQ(controls(w).DBNavigator1->Button(TDBNavigator::nbFirst)->isEnabled(), c.stockOpen);
        answers.thenClick("Yes");
        EXPECT_TRUE(w.close());
    }
    // Exactly two boxes: the opening error and the closing question.
    EXPECT_EQ(answers.seen().size(), 2u);
    EXPECT_EQ(answers.unexpected(), 0);
    EXPECT_EQ(KillRequests(), 0);
    if (c.layout == TempLedger::Layout::NoDataFolder) {
        // The failed opening created neither the data folder nor anything else beside the
        // executable.
        EXPECT_FALSE(QDir(QString::fromStdString(ledger.dataDir())).exists());
        EXPECT_EQ(QDir(QString::fromStdString(ledger.exeDir())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
    TfMain::UseRunningExecutable();
}

INSTANTIATE_TEST_SUITE_P(MainWindowStartUp, FailedOpeningTest, ::testing::ValuesIn(kFailedOpenings),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(MainWindowStartUp, DatabaseSitsInTheDataFolderBesideTheExecutable) {
    struct Case {
        const char* exe;
        const char* db;
    };
    // The path is "data/ov.db3" under the executable's folder. "/Orvane" gives "/data/ov.db3", and
    // a bare name or an empty path gives the relative "data/ov.db3".
    const Case cases[] = {
        {"/opt/orvane/Orvane", "/opt/orvane/data/ov.db3"},
        {"/Orvane", "/data/ov.db3"},
        {"Orvane", "data/ov.db3"},
        {"", "data/ov.db3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfMain::DatabasePath(QString::fromUtf8(c.exe)).toStdString(), c.db) << c.exe;
}

TEST(MainWindowStartUp, EmptyExecutablePathOpensTheLedgerRelativeToTheCurrentFolder) {
    TempLedger ledger;
    ledger.exec("INSERT INTO cust VALUES (1,'Ann',NULL,NULL,NULL,NULL);");
    const QString previous = QDir::currentPath();
    // Moving into the executable's folder lets the relative "data/ov.db3" resolve to this ledger.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(ledger.exeDir())));
    TfMain::SetExecutablePath(QString());
    {
        // With no script, any box would still be recorded, so a count of zero proves that none
        // opened.
        ModalAnswers answers;
        TfMain w;
        EXPECT_EQ(w.TCust.FileName(), "data/ov.db3");
        EXPECT_TRUE(w.TStock.Active());
        EXPECT_EQ(w.TCustCustName.AsString(), "Ann");
        EXPECT_EQ(answers.seen().size(), 0u);
    }
    // The previous folder is restored so later tests resolve their paths as before.
    QDir::setCurrent(previous);
    TfMain::UseRunningExecutable();
}

// ---------------------------------------------------------------------------------------------------
// The Sales page commands

// An "Add Sale" row that nobody filled disappears at the next Save or Add Sale and keeps its number.
struct EmptyAddSaleCase {
    const char* name;
    bool thenSave;  // otherwise "Add Sale" again
};

const EmptyAddSaleCase kEmptyAddSales[] = {{"ThenSave", true}, {"ThenAddSaleAgain", false}};

class EmptyAddSaleTest : public MainWindowTest, public ::testing::WithParamInterface<EmptyAddSaleCase> {};

TEST_P(EmptyAddSaleTest, AddSaleLeftEmptyIsDroppedWithoutUsingItsNumber) {
    const EmptyAddSaleCase& c = GetParam();
    TfMain& w = withLedger();
    // The log starts after the window opens, so only what the two clicks do is recorded; no verb
    // means nothing reached the file.
    StatementLog log(w.TSales.Handle());
    click(controls(w).btnAddSale);
    // The new sale's key is 5, one past the highest key in kLedgerRows.
    EXPECT_EQ(w.TSalesID.AsInteger(), 5);
    click(c.thenSave ? controls(w).btnSaveEntry : controls(w).btnAddSale);
    if (c.thenSave) {
        EXPECT_EQ(w.TSales.State(), TDataSetState::dsBrowse);
        // Ann's three sales remain and the empty row is gone.
        EXPECT_EQ(w.TSales.RecordCount(), 3);
    } else {
        EXPECT_EQ(w.TSales.State(), TDataSetState::dsInsert);
        // Ann's three sales plus one new row: the first empty row was dropped, and the new one
        // took key 5 again.
        EXPECT_EQ(w.TSales.ViewRowCount(), 4);
        EXPECT_EQ(w.TSalesID.AsInteger(), 5);
    }
    EXPECT_EQ(log.verbs(), std::vector<std::string>());
    EXPECT_EQ(w.TSales.NextKey(), 5);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, EmptyAddSaleTest, ::testing::ValuesIn(kEmptyAddSales),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(MainWindowTest, AddSaleWithAnItemAndSaveInsertsExactlyOneRow) {
    TfMain& w = withLedger();
    // Next from Ann selects Bob, so the new sale must carry custID 2.
    click(controls(w).DBNavigator3->Button(TDBNavigator::nbNext));
    StatementLog log(w.TSales.Handle());
    click(controls(w).btnAddSale);
    // The fields are set directly, without the parts dialog.
    w.TSalesitemNum.SetAsString("W-1");
    w.TSalesitem.SetAsString("widget");
    w.TSalesprice.SetAsFloat(12.345);
    click(controls(w).btnSaveEntry);
    EXPECT_EQ(log.count("INSERT"), 1);
    EXPECT_EQ(log.count("UPDATE") + log.count("DELETE"), 0);
    // The sale is written under key 5 for Bob, customer 2, with the exact price.
    EXPECT_EQ(ledger.rows("SELECT itemNum, custID, item, price FROM sales WHERE ID = 5"),
              Rows({{"W-1", "2", "widget", "12.345"}}));
    EXPECT_EQ(ledger.scalar("SELECT count(*) FROM sales"), "5");
    click(controls(w).btnAddSale);
    // After the save, the next key is 6 and the new row starts without an item.
    EXPECT_EQ(w.TSalesID.AsInteger(), 6);
    EXPECT_TRUE(w.TSalesitem.IsNull());
}

// "Delete" asks nothing, selects a neighbour, and the next Save deletes the row by its key.
struct DeleteSaleCase {
    const char* name;
    int customerSteps;  // Next presses from Ann
    int row;
    const char* deletedItem;
    QStringList left;
    QString current;
};

// Middle deletes banana and selects apple; First deletes apple and selects banana; Only deletes
// Bob's single sale and leaves the empty row with no item.
const DeleteSaleCase kDeleteSales[] = {
    {"Middle", 0, 1, "banana", {"apple", "cherry"}, "apple"},
    {"First", 0, 0, "apple", {"banana", "cherry"}, "banana"},
    {"Only", 1, 0, "date", kNoSales, ""},
};

class DeleteSaleTest : public MainWindowTest, public ::testing::WithParamInterface<DeleteSaleCase> {};

TEST_P(DeleteSaleTest, DeleteRemovesTheCurrentSaleAndSelectsANeighbour) {
    const DeleteSaleCase& c = GetParam();
    TfMain& w = withLedger();
    for (int i = 0; i < c.customerSteps; ++i)
        click(controls(w).DBNavigator3->Button(TDBNavigator::nbNext));
    w.TSales.MoveTo(c.row);
    click(controls(w).btnDelEntry);
    EXPECT_EQ(gridColumn(1), c.left);
    EXPECT_EQ(QString::fromStdString(w.TSalesitem.AsString()), c.current);
    // Until Save, the deleted sale is still in the file.
    EXPECT_EQ(ledger.scalar(std::string("SELECT count(*) FROM sales WHERE item = '") + c.deletedItem + "'"), "1");
    click(controls(w).btnSaveEntry);
    EXPECT_EQ(ledger.scalar(std::string("SELECT count(*) FROM sales WHERE item = '") + c.deletedItem + "'"), "0");
    // Four rows minus the deleted one leave three.
    EXPECT_EQ(ledger.scalar("SELECT count(*) FROM sales"), "3");
}

INSTANTIATE_TEST_SUITE_P(MainWindow, DeleteSaleTest, ::testing::ValuesIn(kDeleteSales),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A click on a row's indicator used to leave the old row current, and "Delete" then removed that one.
TEST_F(MainWindowTest, DeleteRemovesTheRowWhoseIndicatorWasClicked) {
    TfMain& w = withLedger();
    QHeaderView* indicators = controls(w).dgSales->verticalHeader();
    const int row = 2;
    // The point is the middle of row 2's header section, in the header viewport's coordinates.
    QTest::mouseClick(indicators->viewport(), Qt::LeftButton, {},
                      QPoint(indicators->width() / 2,
                             indicators->sectionViewportPosition(row) + indicators->sectionSize(row) / 2));
    // The indicator click made Ann's third sale current.
    EXPECT_EQ(w.TSalesitem.AsString(), "cherry");
    click(controls(w).btnDelEntry);
    click(controls(w).btnSaveEntry);
    EXPECT_EQ(ledger.rows("SELECT item FROM sales WHERE custID = 1 ORDER BY ID"), Rows({{"apple"}, {"banana"}}));
}

TEST_F(MainWindowTest, NewSaleTakesTheNumberOfTheDeletedHighestOneInTheSameTransaction) {
    TfMain& w = withLedger();
    click(controls(w).DBNavigator3->Button(TDBNavigator::nbNext));  // Bob holds sale 4, the highest
    click(controls(w).btnDelEntry);
    click(controls(w).btnAddSale);
    // Key 4 is offered again because its deletion is still pending and is written in the same
    // Save.
    EXPECT_EQ(w.TSalesID.AsInteger(), 4);
    w.TSalesitem.SetAsString("elderberry");
    StatementLog log(w.TSales.Handle());
    click(controls(w).btnSaveEntry);
    // The DELETE runs before the INSERT inside a single transaction, so key 4 is free when the new
    // row is inserted.
    EXPECT_EQ(log.verbs(), std::vector<std::string>({"BEGIN", "DELETE", "INSERT", "COMMIT"}));
    EXPECT_EQ(ledger.rows("SELECT ID, custID, item FROM sales WHERE ID = 4"), Rows({{"4", "2", "elderberry"}}));
}

// The error once unwound through the button's mouse release, which leaked the event (seen by LeakSanitizer).
TEST_F(MainWindowTest, DeleteOnACustomerWithoutSalesShowsTheErrorBox) {
    TfMain& w = withLedger();
    click(controls(w).DBNavigator3->Button(TDBNavigator::nbLast));  // Cal has no sales
    answers.thenClick("OK");
    click(controls(w).btnDelEntry);
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(answers.seen().front().text, TApplication::ErrorBoxText("TSales : The dataset is empty."));
    // ErrorBoxText puts the message first, followed by an empty line and further text.
    EXPECT_TRUE(answers.seen().front().text.startsWith("TSales : The dataset is empty.\n\n"));
    EXPECT_EQ(w.TSales.State(), TDataSetState::dsBrowse);
    // The failed Delete changed neither the state nor the pending changes, and the window stays
    // open.
    EXPECT_FALSE(w.TSales.HasPendingChanges());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, SaveTakesTheTextStillBeingTypedInACell) {
    TfMain& w = withLedger();
    TDBGrid* grid = controls(w).dgSales;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // F2 opens the cell editor, as it would for a keyboard user.
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = grid->CellEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // The editor is still open when Save is clicked, so Save must take its text first.
    QTest::keyClicks(editor, "apricot");
    click(controls(w).btnSaveEntry);
    EXPECT_EQ(ledger.scalar("SELECT item FROM sales WHERE ID = 1"), "apricot");
    EXPECT_EQ(w.TSales.State(), TDataSetState::dsBrowse);
}

// Day counts outside the years 1 to 9999 once showed as other dates: 3000000 as 9/19/13, and the
// first day of the year 10000 as 1/1/00.
TEST_F(MainWindowTest, DayCountThatIsNoDateShowsAsItsNumberAndIsWrittenBackUnchanged) {
    ledger.exec(kLedgerRows);
    // The day counts are put directly into the file, before show() builds the window and reads
    // them.
    ledger.exec("UPDATE sales SET saleDate = 3000000, shipDate = 2958466 WHERE ID = 1;");
    TfMain& w = show();
    TDBGrid* grid = controls(w).dgSales;
    // Columns 3 and 4 hold the sale and ship dates, shown here as plain numbers.
    EXPECT_EQ(gridColumn(3).value(0).toStdString(), "3000000");
    EXPECT_EQ(gridColumn(4).value(0).toStdString(), "2958466");

    // The number typed again over itself, then another cell of the row changed and saved.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 3));
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(grid->CellEditor(), nullptr);
    EXPECT_EQ(grid->CellEditor()->text().toStdString(), "3000000");
    grid->CellEditor()->selectAll();
    QTest::keyClicks(grid->CellEditor(), "3000000");
    // Return ends the edit with the same number typed back over itself.
    QTest::keyClick(grid->CellEditor(), Qt::Key_Return);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(grid->CellEditor(), nullptr);
    grid->CellEditor()->selectAll();
    QTest::keyClicks(grid->CellEditor(), "apricot");
    click(controls(w).btnSaveEntry);
    // typeof shows the sale date is still stored as an integer, not as text.
    EXPECT_EQ(ledger.rows("SELECT item, saleDate, typeof(saleDate), shipDate FROM sales WHERE ID = 1"),
              Rows({{"apricot", "3000000", "integer", "2958466"}}));
}

TEST_F(MainWindowTest, FourHundredAndOnePendingSalesAreWrittenInTwoTransactions) {
    TfMain& w = withLedger();
    click(controls(w).DBNavigator3->Button(TDBNavigator::nbLast));
    // Cal has no sales, so all 401 new rows are his. Calling the handler directly skips 401 rounds
    // of event handling.
    for (int i = 0; i < 401; ++i) {
        w.btnAddSaleClick();
        // Each row gets an item, so none is dropped as an untouched row.
        w.TSalesitem.SetAsString("item " + std::to_string(i));
    }
    StatementLog log(w.TSales.Handle());
    click(controls(w).btnSaveEntry);
    EXPECT_EQ(log.count("INSERT"), 401);
    // COMMIT and END both close a transaction, so together they count the transactions used for
    // the 401 insertions.
    EXPECT_EQ(log.count("COMMIT") + log.count("END"), 2);
    EXPECT_EQ(ledger.scalar("SELECT count(*) FROM sales WHERE custID = 3"), "401");
    // The keys run from 5 to 405.
    EXPECT_EQ(ledger.scalar("SELECT max(ID) FROM sales"), "405");
}

// A failed Save says why and keeps the changes pending, so the next Save writes them.
struct FailedSaveCase {
    const char* name;
    bool lockFile;  // otherwise a trigger refuses the insertion
    const char* message;
};

// The messages read "data set : code - text". The second one carries the trigger's RAISE text.
const FailedSaveCase kFailedSaves[] = {
    {"FileLocked", true, "TSales : SQLITE_BUSY - database is locked"},
    {"StatementRefused", false, "TSales : SQLITE_CONSTRAINT - no fig today"},
};

class FailedSaveTest : public MainWindowTest, public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSaveTest, FailedSaveShowsTheMessageAndKeepsTheChangesForTheNextSave) {
    const FailedSaveCase& c = GetParam();
    TfMain& w = withLedger();
    click(controls(w).btnAddSale);
    w.TSalesitem.SetAsString("fig");
    // The busy timeout is set before the lock is taken, so the write fails at once.
    failFastOnLocks(w);
    std::unique_ptr<FileLock> lock;
    if (c.lockFile)
        lock = std::make_unique<FileLock>(ledger.dbPath());
    else
        ledger.exec("CREATE TRIGGER nofig BEFORE INSERT ON sales WHEN NEW.item = 'fig' "
                    "BEGIN SELECT RAISE(ABORT, 'no fig today'); END;");

    // Counting from here keeps any earlier boxes out of the check.
    const std::size_t seenBefore = answers.seen().size();
    answers.thenClick("OK");
    click(controls(w).btnSaveEntry);
    ASSERT_EQ(answers.seen().size(), seenBefore + 1);
    // The failure comes in the program's message box, not in the closing question.
    EXPECT_EQ(answers.seen().back().objectName, "MessageDlg");
    EXPECT_EQ(answers.seen().back().text.toStdString(), c.message);
    // The insertion stays pending after the failure.
    EXPECT_EQ(w.TSales.PendingInsertions(), 1u);

    // With the lock released or the trigger dropped, the same Save must now succeed.
    if (lock)
        lock->release();
    else
        ledger.exec("DROP TRIGGER nofig;");
    click(controls(w).btnSaveEntry);
    EXPECT_EQ(answers.seen().size(), seenBefore + 1) << "a successful Save shows nothing";
    EXPECT_FALSE(w.TSales.HasPendingChanges())
        << w.TSales.PendingDeletions() << w.TSales.PendingUpdates() << w.TSales.PendingInsertions();
    // Sale 5 is written for Ann, customer 1: the failed Save did not use up the key.
    EXPECT_EQ(ledger.rows("SELECT ID, custID FROM sales WHERE item = 'fig'"), Rows({{"5", "1"}}));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, FailedSaveTest, ::testing::ValuesIn(kFailedSaves),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(MainWindowTest, CommandsOnAClosedSalesDataSetShowTheErrorBox) {
    ledger.exec("DROP TABLE sales;");
    // This OK answers the opening error, which shows when show() builds the window.
    answers.thenClick("OK");
    TfMain& w = show();
    struct Case {
        QPushButton* button;
        const char* message;
    };
    // Add Sale and Save report the inactive data set; Delete reports it as empty.
    const Case cases[] = {
        {controls(w).btnAddSale, "Operation cannot be performed on an inactive dataset"},
        {controls(w).btnSaveEntry, "Operation cannot be performed on an inactive dataset"},
        {controls(w).btnDelEntry, "TSales : The dataset is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        answers.thenClick("OK");
        click(c.button);
        EXPECT_EQ(answers.seen().back().text, TApplication::ErrorBoxText(QString::fromUtf8(c.message)));
    }
}

// ---------------------------------------------------------------------------------------------------
// Closing

struct CloseQuestionCase {
    const char* name;
    bool fromMenu;
    const char* answer;  // nullptr: the box dismissed without a button
    bool closes;
};

// Only Yes closes the window; dismissing the box counts as No.
const CloseQuestionCase kCloseQuestions[] = {
    {"CloseBoxYes", false, "Yes", true},
    {"FileCloseYes", true, "Yes", true},
    {"CloseBoxNo", false, "No", false},
    {"FileCloseNo", true, "No", false},
    {"CloseBoxDismissed", false, nullptr, false},
};

class CloseQuestionTest : public MainWindowTest, public ::testing::WithParamInterface<CloseQuestionCase> {};

TEST_P(CloseQuestionTest, CloseAsksAndOnlyYesCloses) {
    const CloseQuestionCase& c = GetParam();
    TfMain& w = withLedger();
    // A name half typed on the Customer page stays as it is when the window stays.
    controls(w).nbMain->setCurrentWidget(controls(w).pCustomer);
    click(controls(w).DBEdit10);
    controls(w).DBEdit10->end(false);
    // The name now reads "Annx" and is not posted.
    QTest::keyClicks(controls(w).DBEdit10, "x");
    if (c.answer)
        answers.thenClick(c.answer);
    else
        answers.thenDismiss();
    if (c.fromMenu)
        controls(w).miClose->trigger();
    else
        w.close();
    // The last box seen is the closing question, opened by either way of closing.
    const SeenModal& box = answers.seen().back();
    EXPECT_EQ(box.text, "Are You Sure ?");
    EXPECT_EQ(box.buttons, QStringList({"Yes", "No"}));
    // The window stays visible exactly when it did not close.
    EXPECT_EQ(w.isVisible(), !c.closes);
    if (!c.closes) {
        EXPECT_EQ(controls(w).DBEdit10->text(), "Annx");
        EXPECT_EQ(w.TCust.State(), TDataSetState::dsEdit);
        EXPECT_EQ(ledger.scalar("SELECT CustName FROM cust WHERE ID = 1"), "Ann");
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, CloseQuestionTest, ::testing::ValuesIn(kCloseQuestions),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(MainWindowTest, YesWithNothingPendingWritesNothing) {
    TfMain& w = withLedger();
    // One log per data set handle, each recording every statement, BEGIN included.
    StatementLog cust(w.TCust.Handle()), sales(w.TSales.Handle()), stock(w.TStock.Handle());
    closeWithYes();
    EXPECT_EQ(cust.verbs(), std::vector<std::string>());
    EXPECT_EQ(sales.verbs(), std::vector<std::string>());
    EXPECT_EQ(stock.verbs(), std::vector<std::string>());
}

TEST_F(MainWindowTest, PendingCustomerSalesAndStockChangesAreWrittenAtClose) {
    TfMain& w = withLedger();
    // A sale for Ann, given an item, never saved; an untouched one after it; sale 2 deleted.
    w.TSales.MoveTo(1);
    click(controls(w).btnDelEntry);
    click(controls(w).btnAddSale);
    w.TSalesitem.SetAsString("grape");
    // The second Add Sale leaves an untouched row after grape, which is dropped without taking a
    // key.
    click(controls(w).btnAddSale);
    // Ann renamed on the Customer page, not posted.
    controls(w).nbMain->setCurrentWidget(controls(w).pCustomer);
    click(controls(w).DBEdit10);
    controls(w).DBEdit10->selectAll();
    QTest::keyClicks(controls(w).DBEdit10, "Anne");
    // A stock price typed on the Stock page, not posted.
    controls(w).nbMain->setCurrentWidget(controls(w).pStock);
    click(controls(w).DBEdit9);
    controls(w).DBEdit9->selectAll();
    QTest::keyClicks(controls(w).DBEdit9, "9.5");
    // Yes writes the unposted name, the stock price and the pending sales.
    closeWithYes();
    EXPECT_EQ(ledger.scalar("SELECT CustName FROM cust WHERE ID = 1"), "Anne");
    EXPECT_EQ(ledger.rows("SELECT ID, custID, item FROM sales ORDER BY ID"),
              Rows({{"1", "1", "apple"}, {"3", "1", "cherry"}, {"4", "2", "date"}, {"5", "1", "grape"}}));
    EXPECT_EQ(ledger.scalar("SELECT price FROM stock WHERE ID = 1"), "9.5");
}

// A write that fails after Yes is reported; No keeps the window and the changes, the next close writes them.
struct FailedWriteAtCloseCase {
    const char* name;
    const char* answer;
};

// No keeps the window and the pending sale; Yes closes without writing it.
const FailedWriteAtCloseCase kFailedWriteAtCloses[] = {{"Stay", "No"}, {"CloseAnyway", "Yes"}};

class FailedWriteAtCloseTest : public MainWindowTest, public ::testing::WithParamInterface<FailedWriteAtCloseCase> {};

TEST_P(FailedWriteAtCloseTest, FailedWriteAtCloseAsksWhetherToCloseAnyway) {
    const FailedWriteAtCloseCase& c = GetParam();
    TfMain& w = withLedger();
    click(controls(w).btnAddSale);
    w.TSalesitem.SetAsString("kiwi");
    failFastOnLocks(w);
    auto lock = std::make_unique<FileLock>(ledger.dbPath());
    const std::size_t seenBefore = answers.seen().size();
    // The first Yes answers "Are You Sure ?"; the second answer goes to the question about closing
    // anyway.
    answers.thenClick("Yes").thenClick(c.answer);
    const bool closed = w.close();
    ASSERT_EQ(answers.seen().size(), seenBefore + 2);
    const SeenModal& failure = answers.seen().back();
    // contains is used because the failure box puts other text around the message.
    EXPECT_TRUE(failure.text.contains("TSales : SQLITE_BUSY - database is locked")) << failure.text.toStdString();
    EXPECT_EQ(failure.buttons, QStringList({"Yes", "No"}));
    if (std::string(c.answer) == "No") {
        EXPECT_FALSE(closed);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.TSales.PendingInsertions(), 1u);
        lock->release();
        answers.thenClick("Yes");
        EXPECT_TRUE(w.close());
        EXPECT_EQ(answers.seen().size(), seenBefore + 3) << "a close that writes everything says nothing more";
        EXPECT_EQ(ledger.scalar("SELECT count(*) FROM sales WHERE item = 'kiwi'"), "1");
    } else {
        EXPECT_TRUE(closed);
        // The window is destroyed before the lock is released, so the kiwi sale is never written.
        window.reset();
        lock->release();
        EXPECT_EQ(ledger.scalar("SELECT count(*) FROM sales WHERE item = 'kiwi'"), "0");
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, FailedWriteAtCloseTest, ::testing::ValuesIn(kFailedWriteAtCloses),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A close request while "Are You Sure ?" from File > Close was open destroyed the window and ended the
// program, and the pending changes were written, or lost, without an answer.
enum class Way { Menu, WindowSystem };

struct CloseRequestCase {
    const char* name;
    Way opened;              // how the closing question was opened
    Way again;               // the request made while a question shows
    bool atFailureQuestion;  // made while "close anyway?" shows, after a write failed
};

// Each way of opening the question meets each way of asking again, twice at the failure question.
const CloseRequestCase kCloseRequests[] = {
    {"FileCloseThenTheWindowSystem", Way::Menu, Way::WindowSystem, false},
    {"FileCloseThenFileClose", Way::Menu, Way::Menu, false},
    {"CloseBoxThenFileClose", Way::WindowSystem, Way::Menu, false},
    {"CloseBoxThenTheWindowSystem", Way::WindowSystem, Way::WindowSystem, false},
    {"FileCloseThenTheWindowSystemAtTheFailureQuestion", Way::Menu, Way::WindowSystem, true},
    {"CloseBoxThenFileCloseAtTheFailureQuestion", Way::WindowSystem, Way::Menu, true},
};

class CloseRequestTest : public MainWindowTest, public ::testing::WithParamInterface<CloseRequestCase> {};

TEST_P(CloseRequestTest, CloseRequestWhileAQuestionIsOpenIsRefused) {
    const CloseRequestCase& c = GetParam();
    // The close box, Alt+F4 and the window manager's close all arrive as a close event to the window.
    auto request = [this](Way way) {
        if (way == Way::Menu) {
            controls(*window).miClose->trigger();
        } else {
            // A close event sent to the QWindow reaches the widget the way the window system's
            // request does.
            QCloseEvent event;
            QCoreApplication::sendEvent(window->windowHandle(), &event);
        }
    };
    TfMain& w = withLedger();
    click(controls(w).btnAddSale);
    w.TSalesitem.SetAsString("kiwi");
    const std::size_t seenBefore = answers.seen().size();
    std::unique_ptr<FileLock> lock;
    if (c.atFailureQuestion) {
        // The lock and the first Yes make the write fail, so the callback below runs at the "close
        // anyway?" question.
        failFastOnLocks(w);
        lock = std::make_unique<FileLock>(ledger.dbPath());
        answers.thenClick("Yes");
    }
    // This runs while the question is on screen: it makes the second request, then answers No.
    answers.then([&](QWidget* box) {
        request(c.again);
        ModalAnswers::clickButton(box, "No");
    });
    request(c.opened);

    // The second request opened no box of its own.
    ASSERT_EQ(answers.seen().size(), seenBefore + (c.atFailureQuestion ? 2u : 1u));
    EXPECT_EQ(answers.seen()[seenBefore].text, "Are You Sure ?");
    EXPECT_TRUE(w.isVisible());
    ASSERT_NE(w.windowHandle(), nullptr);
    // The platform window still exists, so the window was not torn down.
    EXPECT_NE(w.windowHandle()->handle(), nullptr) << "the platform window was destroyed";
    // After the failed write at the failure question the sales are in browse state, with the row
    // still pending; otherwise the row is still being inserted.
    EXPECT_EQ(w.TSales.State(), c.atFailureQuestion ? TDataSetState::dsBrowse : TDataSetState::dsInsert);
    // The lock is released before the file is read.
    lock.reset();
    EXPECT_EQ(ledger.scalar("SELECT count(*) FROM sales WHERE item = 'kiwi'"), "0");

    // The window goes on as before: the next close asks, and Yes writes the sale once.
    const std::size_t seenAtClose = answers.seen().size();
    closeWithYes();
    // The close asks once more and shows nothing further.
    EXPECT_EQ(answers.seen().size(), seenAtClose + 1);
    EXPECT_EQ(ledger.scalar("SELECT count(*) FROM sales WHERE item = 'kiwi'"), "1");
}

INSTANTIATE_TEST_SUITE_P(MainWindow, CloseRequestTest, ::testing::ValuesIn(kCloseRequests),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Writing the customer edit first settles the sales, whose reload then fails: both failures are named.
TEST_F(MainWindowTest, FailedSalesReloadAtCloseIsReportedWithTheCustomerFailure) {
    TfMain& w = withLedger();
    controls(w).nbMain->setCurrentWidget(controls(w).pCustomer);
    click(controls(w).DBEdit10);
    controls(w).DBEdit10->end(false);
    // "Ann" plus "ette" is left in the edit, not posted.
    QTest::keyClicks(controls(w).DBEdit10, "ette");
    controls(w).nbMain->setCurrentWidget(controls(w).pSales);
    click(controls(w).btnAddSale);
    w.TSalesitem.SetAsString("lime");
    failFastOnLocks(w);
    FileLock lock(ledger.dbPath());

    // Yes answers the closing question and No the failure question, so the window stays.
    answers.thenClick("Yes").thenClick("No");
    EXPECT_FALSE(w.close());
    ASSERT_EQ(answers.seen().size(), 2u);
    const QString& text = answers.seen()[1].text;
    EXPECT_TRUE(text.contains("TSales : SQLITE_BUSY - database is locked")) << text.toStdString();
    EXPECT_TRUE(text.contains("TCust : SQLITE_BUSY - database is locked")) << text.toStdString();
    // TSales is named once, although both writes touch the sales.
    EXPECT_EQ(text.count("TSales :"), 1) << text.toStdString();
    // Both data sets keep their changes after the failure.
    EXPECT_TRUE(w.TCust.HasPendingChanges());
    EXPECT_TRUE(w.TSales.HasPendingChanges());

    lock.release();
    answers.thenClick("Yes");
    // Once the lock is released, the next close asks only once and writes both the name and the
    // sale.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(answers.seen().size(), 3u);
    EXPECT_EQ(ledger.scalar("SELECT CustName FROM cust WHERE ID = 1"), "Annette");
    EXPECT_EQ(ledger.rows("SELECT ID, custID FROM sales WHERE item = 'lime'"), Rows({{"5", "1"}}));
}

// ---------------------------------------------------------------------------------------------------
// Choosing through the dialogs (the dialogs themselves are tested with their units)

class ChoosingTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The window and its data are up before the dialogs are made.
        withLedger();
        custDlg = new TcustDlg;
        searchDlg = new TsearchDlg;
    }
    void TearDown() override {
        // The dialogs are deleted before the base TearDown destroys the main window.
        delete searchDlg;
        searchDlg = nullptr;
        delete custDlg;
        custDlg = nullptr;
        MainWindowTest::TearDown();
    }
};

TEST_F(ChoosingTest, ChosenItemFillsTheCurrentSaleWithItsExactPrice) {
    TfMain& w = *window;
    // The current stock row is W-1, widget, 12.345, which the "Ok" answer then chooses.
    w.TStock.First();
    answers.thenClick("Ok");
    w.dgSalesEditButtonClick();
    EXPECT_EQ(w.TSales.State(), TDataSetState::dsEdit);
    EXPECT_EQ(w.TSalesitemNum.AsString(), "W-1");
    EXPECT_EQ(w.TSalesitem.AsString(), "widget");
    // The chosen price is the exact 12.345, not the two-decimal $12.35 the stock page shows.
    EXPECT_EQ(w.TSalesprice.AsFloat(), 12.345);
    // Choosing an item keeps the sale's date.
    EXPECT_EQ(w.TSalessaleDate.AsString(), "40066");

    // With gadget current, Cancel must leave widget in the sale.
    w.TStock.Last();
    answers.thenClick("Cancel");
    w.dgSalesEditButtonClick();
    EXPECT_EQ(w.TSalesitem.AsString(), "widget");
}

TEST_F(ChoosingTest, SelectCustomerOkKeepsTheCustomerInEditState) {
    TfMain& w = *window;
    click(controls(w).DBNavigator3->Button(TDBNavigator::nbNext));
    answers.thenClick("OK");
    // OK without moving keeps Bob and puts his row into edit state.
    click(controls(w).btnSelCust);
    EXPECT_EQ(w.TCust.State(), TDataSetState::dsEdit);
    EXPECT_EQ(w.TCustCustName.AsString(), "Bob");
    // Bob's sales are shown again after the dialog closes.
    EXPECT_EQ(gridColumn(1), QStringList({"date"}));
}

}  // namespace
