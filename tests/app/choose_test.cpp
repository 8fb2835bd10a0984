// Choosing a customer and the item of a sale through the main window and the two search dialogs,
// from the click to what the ledger file holds afterwards.
#include "uCust.h"
#include "uMain.h"
#include "uSales.h"

#include "application.h"
#include "apptestsupport.h"
#include "controls.h"
#include "dbgrid.h"
#include "dialog_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>

namespace {

// Every statement the program writes, as the file sees it.
constexpr const char* kWriteLog =
    "CREATE TABLE writes (n INTEGER PRIMARY KEY, what TEXT);"
    "CREATE TRIGGER custUpdate AFTER UPDATE ON cust"
    " BEGIN INSERT INTO writes (what) VALUES ('update cust ' || new.ID); END;"
    "CREATE TRIGGER custInsert AFTER INSERT ON cust"
    " BEGIN INSERT INTO writes (what) VALUES ('insert cust ' || new.ID); END;"
    "CREATE TRIGGER salesUpdate AFTER UPDATE ON sales"
    " BEGIN INSERT INTO writes (what) VALUES ('update sales ' || new.ID); END;"
    "CREATE TRIGGER salesInsert AFTER INSERT ON sales"
    " BEGIN INSERT INTO writes (what) VALUES ('insert sales ' || new.ID); END;";

class ChooseTest : public ::testing::Test {
protected:
    void SetUp() override { ledger.exec(kWriteLog); }

    // Starts the program on the rows the case added: the main window, then the two dialogs.
    void start()
    {
        ledger.exec("DELETE FROM writes;");
        TfMain::SetExecutablePath(QString::fromStdString(ledger.exePath()));
        window = std::make_unique<TfMain>();
        custDlg = new TcustDlg;
        searchDlg = new TsearchDlg;
    }
    // Ends the run as the program does: the dialogs go first, then the main window closes its data sets.
    void stop()
    {
        delete searchDlg;
        searchDlg = nullptr;
        delete custDlg;
        custDlg = nullptr;
        window.reset();
    }
    void TearDown() override
    {
        stop();
        TfMain::UseRunningExecutable();
    }

    // Clicks the item-number button of the current sales row and answers the parts dialog.
    void chooseItem(std::function<void(TsearchDlg&)> act)
    {
        whileShown(*searchDlg, [this] { window->dgSalesEditButtonClick(); return 0; },
                   [act] { act(*searchDlg); });
    }
    static void searchAndOk(TsearchDlg& d, const char* key)
    {
        controls(d).edSearch->setText(key);
        controls(d).sbSearch->click();
        controls(d).okBtn->click();
    }
    // Clicks "Select Customer" and answers the customer dialog.
    void selectCustomer(std::function<void(TcustDlg&)> act)
    {
        whileShown(*custDlg, [this] { window->btnSelCustClick(); return 0; }, [act] { act(*custDlg); });
    }
    Rows writes() const
    {
        return ledger.rows("SELECT what FROM writes ORDER BY n");
    }
    std::string sales() const
    {
        std::string all;
        const auto rows =
            ledger.rows("SELECT ID, custID, itemNum, item, price, saleDate, shipDate FROM sales ORDER BY ID");
        for (const auto& row : rows) {
            for (const auto& value : row)
                all += value.value_or("NULL") + "|";
            all += "\n";
        }
        return all;
    }

    // An unexpected box is answered too, so a failing case fails instead of waiting for a person.
    ModalAnswers anyBox{ModalAnswers::Beyond::PressDefault};
    TempLedger ledger;
    std::unique_ptr<TfMain> window;
};

void addStandardStock(const TempLedger& ledger)
{
    addStock(ledger, {{"AB-10", "Widget", "12.5"}, {"CD-20", "Sprocket", "20"}});
}

TEST_F(ChooseTest, FirstItemOfACustomerWithoutSalesIsAppendedAndSavedForThatCustomer)
{
    addCustomers(ledger, {"Ann", "Bob"});
    addStandardStock(ledger);
    start();
    window->TCust.MoveTo(1);
    ASSERT_TRUE(window->TSales.IsEmpty());

    chooseItem([](TsearchDlg& d) { searchAndOk(d, "cd"); });
    EXPECT_EQ(window->TSales.State(), TDataSetState::dsInsert);
    EXPECT_EQ(window->TSales.ViewRowCount(), 1);
    EXPECT_EQ(window->TSalesitemNum.AsString(), "CD-20");
    EXPECT_EQ(window->TSalesitem.AsString(), "Sprocket");
    EXPECT_EQ(window->TSalesprice.AsFloat(), 20.0);
    EXPECT_TRUE(writes().empty());  // nothing is posted or written by choosing

    window->btnSaveEntryClick();
    EXPECT_EQ(sales(), "1|2|CD-20|Sprocket|20.0|NULL|NULL|\n");
}

// The grid over a customer without sales showed no cell, so the item-number button could not be
// reached until "Add Sale" was pressed.
TEST_F(ChooseTest, FirstSaleOfACustomerIsEnteredThroughTheItemNumberButton)
{
    addCustomers(ledger, {"Ann", "Bob"});
    addStandardStock(ledger);
    addSale(ledger, 1, 1, "AB-10", "Widget", "12.5");
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(controls(*window).DBNavigator3->Button(TDBNavigator::nbNext), Qt::LeftButton);
    ASSERT_EQ(window->TCustCustName.AsString(), "Bob");

    TDBGrid* grid = controls(*window).dgSales;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 0, 0));
    ASSERT_NE(grid->CellEditor(), nullptr);
    QToolButton* ellipsis = grid->CellEditor()->findChild<QToolButton*>();
    ASSERT_NE(ellipsis, nullptr);
    whileShown(*searchDlg, [ellipsis] { QTest::mouseClick(ellipsis, Qt::LeftButton); return 0; },
               [] { searchAndOk(*searchDlg, "cd"); });
    EXPECT_EQ(grid->model()->index(0, 0).data().toString().toStdString(), "CD-20");
    QTest::mouseClick(controls(*window).btnSaveEntry, Qt::LeftButton);
    EXPECT_EQ(sales(), "1|1|AB-10|Widget|12.5|NULL|NULL|\n"
                       "2|2|CD-20|Sprocket|20.0|NULL|NULL|\n");
    EXPECT_EQ(writes(), (Rows{{"insert sales 2"}}));
}

// The main window used to be placed by its client area, so its frame sat low; a dialog's first
// opening was placed so too, lower than the openings after it.
TEST_F(ChooseTest, EachWindowOpensWithItsFrameCentredOnTheScreen)
{
    struct Case {
        const char* name;
        std::function<QRect()> open;   // the frame while the window shows
    };
    addCustomers(ledger, {"Ann"});
    addStandardStock(ledger);
    start();
    const Case cases[] = {
        {"main window",
         [this] {
             window->hide();
             window->show();
             EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
             return window->frameGeometry();
         }},
        {"customer dialog",
         [this] {
             QRect frame;
             selectCustomer([&frame](TcustDlg& d) {
                 frame = d.frameGeometry();
                 controls(d).cancelBtn->click();
             });
             return frame;
         }},
        {"parts dialog",
         [this] {
             QRect frame;
             chooseItem([&frame](TsearchDlg& d) {
                 frame = d.frameGeometry();
                 controls(d).cancelBtn->click();
             });
             return frame;
         }},
    };
    const auto text = [](QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); };
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (const Case& c : cases) {
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(std::string(c.name) + ", opening " + std::to_string(opening));
            EXPECT_EQ(text(c.open().center()), text(centre));
        }
    }
}

TEST_F(ChooseTest, ItemChosenRightAfterAddSaleFillsTheAppendedRow)
{
    addCustomers(ledger, {"Ann"});
    addStandardStock(ledger);
    addSale(ledger, 1, 1, "CD-20", "Sprocket", "20", "40066", "40067");
    start();
    window->btnAddSaleClick();
    chooseItem([](TsearchDlg& d) { searchAndOk(d, "ab"); });
    EXPECT_EQ(window->TSales.State(), TDataSetState::dsInsert);
    EXPECT_EQ(window->TSales.ViewRowCount(), 2);

    window->btnSaveEntryClick();
    EXPECT_EQ(sales(), "1|1|CD-20|Sprocket|20.0|40066|40067|\n"
                       "2|1|AB-10|Widget|12.5|NULL|NULL|\n");
}

TEST_F(ChooseTest, ItemChosenOverASavedSaleIsWrittenAsAnUpdateKeepingTheDates)
{
    addCustomers(ledger, {"Ann"});
    addStandardStock(ledger);
    addSale(ledger, 1, 1, "OLD-1", "Old thing", "1.5", "40066", "40067");
    start();
    chooseItem([](TsearchDlg& d) { searchAndOk(d, "AB"); });
    EXPECT_EQ(window->TSales.State(), TDataSetState::dsEdit);

    window->btnSaveEntryClick();
    EXPECT_EQ(sales(), "1|1|AB-10|Widget|12.5|40066|40067|\n");
    EXPECT_EQ(writes(), (Rows{{"update sales 1"}}));
}

TEST_F(ChooseTest, SecondChoiceBeforePostingOverwritesTheFirstInTheSameRow)
{
    addCustomers(ledger, {"Ann"});
    addStandardStock(ledger);
    start();
    chooseItem([](TsearchDlg& d) { searchAndOk(d, "ab"); });
    chooseItem([](TsearchDlg& d) { searchAndOk(d, "cd"); });
    EXPECT_EQ(window->TSales.ViewRowCount(), 1);
    window->btnSaveEntryClick();
    EXPECT_EQ(sales(), "1|1|CD-20|Sprocket|20.0|NULL|NULL|\n");
}

// The price passes as a double, not through the currency display; a stock price that is no number is 0.
TEST_F(ChooseTest, StockPriceIsCopiedAsANumber)
{
    struct Case { const char* stored; double copied; const char* written; };
    const Case cases[] = {
        {"12.345", 12.345, "12.345"},
        {nullptr, 0.0, "0.0"},
        {"abc", 0.0, "0.0"},
    };
    addCustomers(ledger, {"Ann", "Bob", "Cy"});
    for (int i = 0; i < 3; ++i)
        ledger.exec("INSERT INTO stock (ID, item, price, itemNum) VALUES (?, 'Part', ?, ?)",
                    {std::to_string(i + 1), cases[i].stored ? Value(cases[i].stored) : std::nullopt,
                     "P-" + std::to_string(i + 1)});
    start();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].stored ? cases[i].stored : "NULL");
        window->TCust.MoveTo(i);
        chooseItem([i](TsearchDlg& d) { searchAndOk(d, ("p-" + std::to_string(i + 1)).c_str()); });
        EXPECT_EQ(window->TSalesprice.AsFloat(), cases[i].copied);
        window->btnSaveEntryClick();
        EXPECT_EQ(ledger.scalar("SELECT price FROM sales WHERE custID = " + std::to_string(i + 1)),
                  cases[i].written);
    }
}

TEST_F(ChooseTest, EmptyStockTableGivesAnEmptyItemAtPriceZero)
{
    addCustomers(ledger, {"Ann"});
    start();
    chooseItem([](TsearchDlg& d) { controls(d).okBtn->click(); });
    EXPECT_EQ(window->TSales.State(), TDataSetState::dsInsert);
    EXPECT_EQ(window->TSalesitemNum.AsString(), "");
    EXPECT_EQ(window->TSalesitem.AsString(), "");
    EXPECT_EQ(window->TSalesprice.AsFloat(), 0.0);
    EXPECT_TRUE(window->TSales.Modified());
}

// With the stock table missing at start-up, "Ok" once filled the sale with an empty item at price 0.
TEST_F(ChooseTest, PartsDialogOverAClosedStockDataSetLeavesTheSale)
{
    addCustomers(ledger, {"Ann"});
    addSale(ledger, 1, 1, "OLD-1", "Old thing", "1.5", "40066", "40067");
    ledger.exec("DROP TABLE stock;");
    start();
    ASSERT_FALSE(window->TStock.Active());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    struct Case {
        const char* button;
        bool told;
    };
    const Case cases[] = {{"Ok", true}, {"Cancel", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Offscreen, the window is not made active again when a modal window closes.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The item-number cell opens its editor with the "…" button as soon as it is current.
        TDBGrid* grid = controls(*window).dgSales;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QTest::keyClick(grid, Qt::Key_Left);
        ASSERT_NE(grid->CellEditor(), nullptr);
        auto* button = grid->CellEditor()->findChild<QToolButton*>();
        ASSERT_NE(button, nullptr);
        const std::size_t boxesBefore = anyBox.seen().size();
        whileShown(*searchDlg, [button] { QTest::mouseClick(button, Qt::LeftButton); return 0; },
                   [&c] { (std::string(c.button) == "Ok" ? controls(*searchDlg).okBtn : controls(*searchDlg).cancelBtn)->click(); });

        ASSERT_EQ(anyBox.seen().size(), boxesBefore + (c.told ? 1 : 0));
        if (c.told) {
            EXPECT_EQ(anyBox.seen().back().text, TApplication::ErrorBoxText(QString::fromUtf8(kInactiveDataSet)));
        }
        EXPECT_EQ(window->TSales.State(), TDataSetState::dsBrowse);
        EXPECT_FALSE(window->TSales.Modified());
        EXPECT_EQ(window->TSalesitemNum.AsString(), "OLD-1");
        EXPECT_EQ(window->TSalesitem.AsString(), "Old thing");
        EXPECT_EQ(window->TSalesprice.AsFloat(), 1.5);
    }
    stop();
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(sales(), "1|1|OLD-1|Old thing|1.5|40066|40067|\n");
}

TEST_F(ChooseTest, CancelInThePartsDialogLeavesTheSaleAndKeepsTheFoundStockRow)
{
    addCustomers(ledger, {"Ann"});
    addStandardStock(ledger);
    addSale(ledger, 1, 1, "OLD-1", "Old thing", "1.5");
    start();
    chooseItem([](TsearchDlg& d) {
        controls(d).edSearch->setText("cd");
        controls(d).sbSearch->click();
        controls(d).cancelBtn->click();
    });
    EXPECT_EQ(window->TSales.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(window->TSalesitemNum.AsString(), "OLD-1");
    EXPECT_EQ(window->TStockitemNum.AsString(), "CD-20");
}

// OK without moving puts the same customer into edit state, which writes the pending sales and loads
// them again; at the end the customer row is written back unchanged.
TEST_F(ChooseTest, SelectCustomerAndOkWithoutMovingKeepsTheCustomerAndReloadsItsSales)
{
    addCustomers(ledger, {"Ann", "Bob"});
    addSale(ledger, 1, 2, "AB-10", "Widget", "12.5");
    start();
    window->TCust.MoveTo(1);
    window->TSales.Edit();
    window->TSalesprice.SetAsFloat(14.0);
    window->TSales.Post();
    ASSERT_EQ(window->TSales.PendingUpdates(), 1u);

    selectCustomer([](TcustDlg& d) { controls(d).okBtn->click(); });
    EXPECT_EQ(window->TCustCustName.AsString(), "Bob");
    EXPECT_EQ(window->TCust.State(), TDataSetState::dsEdit);
    EXPECT_EQ(window->TSales.PendingUpdates(), 0u);
    EXPECT_EQ(ledger.scalar("SELECT price FROM sales WHERE ID = 1"), "14.0");
    EXPECT_EQ(window->TSalesprice.AsFloat(), 14.0);  // as loaded again from the file
    EXPECT_EQ(window->TSales.RecordCount(), 1);

    stop();
    EXPECT_EQ(writes(), (Rows{{"update sales 1"}, {"update cust 2"}}));
    EXPECT_EQ(ledger.rows("SELECT ID, CustName, Addr FROM cust ORDER BY ID"),
              (Rows{{"1", "Ann", "addr 1"}, {"2", "Bob", "addr 2"}}));
}

// "Select Customer" used to move from Ann to an earlier Anna before the dialog even showed, so the sales
// entered next went to Anna.
TEST_F(ChooseTest, DialogOpensOnTheCurrentCustomerEvenWhenAnEarlierNameBeginsWithIt)
{
    addCustomers(ledger, {"Anna", "Ann"});
    addSale(ledger, 1, 1, "AN-1", "Anna's", "1");
    addSale(ledger, 2, 2, "AN-2", "Ann's", "2");
    addStandardStock(ledger);
    start();
    for (const char* button : {"OK", "Cancel"}) {
        SCOPED_TRACE(button);
        window->TCust.MoveTo(1);
        QString shownName;
        std::string shownSale;
        selectCustomer([&](TcustDlg& d) {
            shownName = d.GetCust();
            shownSale = window->TSalesitemNum.AsString();
            (QString(button) == "OK" ? controls(d).okBtn : controls(d).cancelBtn)->click();
        });
        EXPECT_EQ(shownName, "Ann");
        EXPECT_EQ(shownSale, "AN-2");
        EXPECT_EQ(window->TCustCustName.AsString(), "Ann");
    }
    window->btnAddSaleClick();
    chooseItem([](TsearchDlg& d) { searchAndOk(d, "ab"); });
    window->btnSaveEntryClick();
    EXPECT_EQ(ledger.scalar("SELECT custID FROM sales WHERE itemNum = 'AB-10'"), "2");
}

// The customer cursor is shared: the main window follows each move inside the dialog before it closes.
TEST_F(ChooseTest, SearchInTheCustomerDialogMovesTheMainWindowAtOnce)
{
    addCustomers(ledger, {"Ann", "Bob"});
    addSale(ledger, 1, 2, "AB-10", "Widget", "12.5");
    start();
    QString shownName;
    std::string shownSale;
    selectCustomer([&](TcustDlg& d) {
        controls(d).edSearch->setText("BO");
        controls(d).sbSearch->click();
        shownName = controls(*window).DBEdit1->text();
        shownSale = window->TSalesitemNum.AsString();
        controls(d).cancelBtn->click();
    });
    EXPECT_EQ(shownName, "Bob");
    EXPECT_EQ(shownSale, "AB-10");
    EXPECT_EQ(window->TCustCustName.AsString(), "Bob");
}

TEST_F(ChooseTest, CancelAfterClickingAnotherCustomerKeepsThatCustomer)
{
    addCustomers(ledger, {"Ann", "Bob"});
    addSale(ledger, 1, 2, "AB-10", "Widget", "12.5");
    start();
    selectCustomer([](TcustDlg& d) {
        QTest::mouseClick(controls(d).dgCust->viewport(), Qt::LeftButton, {}, cellCentre(controls(d).dgCust, 1));
        controls(d).cancelBtn->click();
    });
    EXPECT_EQ(window->TCustCustName.AsString(), "Bob");
    EXPECT_EQ(window->TCust.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(window->TSalesitemNum.AsString(), "AB-10");
}

TEST_F(ChooseTest, OkOnAnEmptyCustomerTableAppendsACustomerWrittenAtTheEnd)
{
    start();
    selectCustomer([](TcustDlg& d) { controls(d).okBtn->click(); });
    EXPECT_EQ(window->TCust.State(), TDataSetState::dsInsert);
    EXPECT_EQ(window->TCustID.AsInteger(), 1);
    stop();
    EXPECT_EQ(writes(), (Rows{{"insert cust 1"}}));
    EXPECT_EQ(ledger.rows("SELECT ID, coalesce(CustName, ''), coalesce(Addr, '') FROM cust"),
              (Rows{{"1", "", ""}}));
}

}  // namespace
