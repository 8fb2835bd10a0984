// The parts search dialog on a ledger of its own: the form, the search, SetPartNum, GetPartNum, closing.
#include "uSales.h"

#include "controls.h"
#include "dialog_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Fixture for the parts dialog, shown through ShowModalParts. It uses the same standIn ledger and
// dlg as the customer tests, but on the stock tables.
class SearchDlgTest : public SearchDialogTest<TsearchDlg, &TsearchDlg::ShowModalParts> {
protected:
    void open(const std::vector<StockItem>& items)
    {
        // Items are added in the order given, so an item's index in the vector is its row in
        // TStock.
        addStock(standIn, items);
        openDialog();
    }
    // A loose part without a number first, then numbers that differ in case and in what follows.
    void openParts()
    {
        // Rows 0 to 4 in this order. Row 1 is AB-10, row 2 ab-2, row 3 "ab 7" and row 4 CD-20.
        open({{std::nullopt, "Loose part", "1"},
              {"AB-10", "Widget", "12.5"},
              {"ab-2", "Gadget", "3.25"},
              {"ab 7", "Gizmo", "7"},
              {"CD-20", "Sprocket", "20"}});
    }
    QString current() const { return QString::fromStdString(standIn.TStockitemNum.AsString()); }
};

TEST_F(SearchDlgTest, FormHoldsTheControlsWithTheirSettings)
{
    openParts();
    const auto ui = controls(*dlg);
    EXPECT_EQ(dlg->objectName(), "searchDlg");
    EXPECT_EQ(dlg->windowTitle(), "searchDlg");
    EXPECT_EQ(dlg->minimumSize(), QSize(400, 300));
    EXPECT_EQ(dlg->maximumSize(), QSize(400, 300));
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMaximizeButtonHint);

    struct Place { QWidget* widget; QWidget* parent; QRect rect; };
    // The search button, the edit and the grid are placed in pnlParts coordinates. The label and
    // the two buttons are placed in the dialog's.
    for (const Place& p : {Place{ui.Label1, dlg.get(), {0, 0, 400, 18}},
                           Place{ui.pnlParts, dlg.get(), {24, 45, 338, 186}},
                           Place{ui.sbSearch, ui.pnlParts, {213, 19, 23, 23}},
                           Place{ui.edSearch, ui.pnlParts, {8, 19, 196, 23}},
                           Place{ui.dgParts, ui.pnlParts, {4, 82, 330, 100}},
                           Place{ui.okBtn, dlg.get(), {184, 248, 75, 25}},
                           Place{ui.cancelBtn, dlg.get(), {285, 248, 75, 25}}}) {
        SCOPED_TRACE(p.widget->objectName().toStdString());
        EXPECT_EQ(p.widget->parentWidget(), p.parent);
        EXPECT_EQ(p.widget->geometry(), p.rect);
    }

    ui.Label1->ensurePolished();
    EXPECT_EQ(ui.Label1->text(), "Parts Search Dialog");
    EXPECT_EQ(ui.Label1->font().family(), "Serif");
    EXPECT_EQ(ui.Label1->font().pixelSize(), 13);
    EXPECT_TRUE(ui.Label1->font().bold() && ui.Label1->font().italic());

    // Both buttons are polished before their fonts are read, as the label is.
    ui.okBtn->ensurePolished();
    ui.cancelBtn->ensurePolished();
    EXPECT_EQ(ui.okBtn->text(), "Ok");
    EXPECT_EQ(ui.okBtn->font().family(), "Serif");
    EXPECT_EQ(ui.okBtn->font().pixelSize(), 13);
    EXPECT_FALSE(ui.okBtn->font().bold());
    EXPECT_EQ(ui.cancelBtn->text(), "Cancel");
    // Cancel keeps the dialog's font, while Ok has its own 13-pixel Serif font.
    EXPECT_EQ(ui.cancelBtn->font(), dlg->font());
    EXPECT_EQ(ui.okBtn->property("modalResult").toInt(), 1);
    EXPECT_EQ(ui.cancelBtn->property("modalResult").toInt(), 2);
    EXPECT_FALSE(ui.okBtn->isDefault() || ui.okBtn->autoDefault());
    EXPECT_FALSE(ui.cancelBtn->isDefault() || ui.cancelBtn->autoDefault());

    EXPECT_FALSE(ui.sbSearch->isEnabled());
    EXPECT_EQ(ui.sbSearch->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(ui.sbSearch->icon().pixmap(16, 16).size(), QSize(16, 16));  // the binoculars
    EXPECT_EQ(ui.dgParts->property("dataSource").toString(), "fMain.dsStock");
    // This grid is editable. PriceChangedInTheGridIsWrittenToTheStockTable relies on that.
    EXPECT_FALSE(ui.dgParts->property("readOnly").toBool());
    // The titles differ from the field names. The price column is found by its title, PART TOTAL,
    // further down.
    EXPECT_EQ(ui.dgParts->property("columns").toStringList(),
              QStringList({"itemNum|PART NUMBER|150|", "item|PART DESCRIPTION|150|", "price|PART TOTAL||"}));
    EXPECT_EQ(ui.dgParts->property("titleFont").value<QFont>().pixelSize(), 13);
}

// What a search finds from the first row, whatever row is current, and what it shows.
TEST_F(SearchDlgTest, SearchFindsTheFirstPartNumberThatBeginsWithTheKeyIgnoringCase)
{
    openParts();
    struct Case { const char* key; const char* found; };  // found nullptr: no match
    // "ab" finds AB-10 at row 1 before ab-2. Row 0 has no part number, so no key matches it, and
    // the search ignores case.
    const Case cases[] = {
        {"ab", "AB-10"},
        {"AB-2", "ab-2"},
        {"ab ", "ab 7"},                 // a trailing blank must be followed in the part number
        {"AB-10 ", nullptr},
        {"AB-10-EXTRA-LONG", nullptr},   // longer than every part number
        {"cd-20", "CD-20"},              // the current row itself: found, nothing moves
        {"Loose", nullptr},              // descriptions are not searched
        {"-", nullptr},
        {"%", nullptr},                  // no pattern characters: a plain prefix
        {"' OR 1=1 --", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Starting on CD-20 means a miss leaves CD-20 current. Every hit except "cd-20" is then a
        // move back from the last row.
        standIn.TStock.Last();
        ModalAnswers boxes(ModalAnswers::Beyond::PressDefault);
        search(c.key);
        EXPECT_EQ(current(), c.found ? c.found : "CD-20");
        ASSERT_EQ(boxes.seen().size(), c.found ? 0u : 1u);
        // The box's contents are checked only on a miss, when there is a box to read.
        if (!c.found) {
            EXPECT_EQ(boxes.seen()[0].objectName, "MessageDlg");
            EXPECT_EQ(boxes.seen()[0].text, "No matching record found.");
            EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Information);
            EXPECT_EQ(boxes.seen()[0].buttons, QStringList{"OK"});
        }
        EXPECT_TRUE(isRed());
    }
}

// No scroll notification is sent when the row the search finds is already current.
TEST_F(SearchDlgTest, SearchOnTheCurrentRowSendsNoMove)
{
    openParts();
    // Row 1 is AB-10, the first part number that "a" matches, because row 0 has no number.
    standIn.TStock.MoveTo(1);
    CountingLink stock(&standIn.dsStock);
    search("a");
    EXPECT_EQ(current(), "AB-10");
    EXPECT_EQ(stock.scrolled, 0);
    EXPECT_TRUE(isRed());
}

TEST_F(SearchDlgTest, EditStaysRedWhileTheTextComesAndGoes)
{
    openParts();
    // The search reddens the edit before any of the text changes below.
    search("ab");
    struct Step { const char* what; std::function<void(QLineEdit*)> act; bool enabled; };
    const Step steps[] = {
        {"text cleared", [](QLineEdit* e) { e->clear(); }, false},
        {"one letter typed", [](QLineEdit* e) { QTest::keyClicks(e, "c"); }, true},
        {"deleted again", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Backspace); }, false},
        {"one blank typed", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Space); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(controls(*dlg).edSearch);
        EXPECT_EQ(controls(*dlg).sbSearch->isEnabled(), step.enabled);
        // The colour stays red through every change, including an empty edit.
        EXPECT_TRUE(isRed());
    }
    // A later showing keeps the lone blank, the enabled button and the red colour.
    EXPECT_EQ(show([&] { controls(*dlg).cancelBtn->click(); }), 2);
    EXPECT_EQ(controls(*dlg).edSearch->text(), " ");
    EXPECT_TRUE(controls(*dlg).sbSearch->isEnabled());
    EXPECT_TRUE(isRed());
}

TEST_F(SearchDlgTest, SetPartNumLocatesSilently)
{
    openParts();
    struct Case { int start; const char* key; int current; };
    // An empty key lands on row 1 even from row 0, because the row without a number does not
    // match. From row 4, "cd" stays on row 4 because CD-20 is the first match.
    const Case cases[] = {
        {4, "AB-2", 2},
        {4, "", 1},       // an empty key passes over the part without a number
        {0, "", 1},
        {2, "zz", 2},     // nothing matches: stays
        {4, "cd", 4},
    };
    // SetPartNum shows no box, not even when nothing matches.
    ModalAnswers boxes(ModalAnswers::Beyond::PressDefault);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("from row ") + std::to_string(c.start) + " key '" + c.key + "'");
        standIn.TStock.MoveTo(c.start);
        dlg->SetPartNum(c.key);
        EXPECT_EQ(standIn.TStock.CurrentRow(), c.current);
    }
    EXPECT_TRUE(boxes.seen().empty());
    // SetPartNum does not turn the edit red.
    EXPECT_FALSE(isRed());
}

TEST_F(SearchDlgTest, GetPartNumReadsTheCurrentRow)
{
    openParts();
    standIn.TStock.MoveTo(0);
    // The row without a part number reads as an empty string.
    EXPECT_EQ(dlg->GetPartNum(), "");
    standIn.TStock.MoveTo(2);
    EXPECT_EQ(dlg->GetPartNum(), "ab-2");
}

// The search's error goes to the error box without the message or the colour; SetPartNum's to the caller.
TEST_F(SearchDlgTest, LocateErrorsReachTheErrorBoxOrTheCaller)
{
    openParts();
    standIn.TStock.Close();
    ModalAnswers boxes(ModalAnswers::Beyond::PressDefault);
    bool stillOpen = false;
    EXPECT_EQ(show([&] {
                  controls(*dlg).edSearch->setText("ab");
                  QTest::mouseClick(controls(*dlg).sbSearch, Qt::LeftButton);
                  // ModalResult 0 after the click means the error box did not end the showing.
                  stillOpen = dlg->isVisible() && dlg->ModalResult() == 0;
                  controls(*dlg).cancelBtn->click();
              }),
              2);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].objectName, "ErrorBox");
    EXPECT_TRUE(boxes.seen()[0].text.contains("Operation cannot be performed on an inactive dataset"));
    // The error comes before the colour is set, so the edit stays uncoloured.
    EXPECT_FALSE(isRed());
    // With the stock table closed, SetPartNum throws EDatabaseError to the caller.
    EXPECT_THROW(dlg->SetPartNum("ab"), EDatabaseError);
    // The count is still one box, so SetPartNum's error adds no box of its own.
    EXPECT_EQ(boxes.seen().size(), 1u);
}

TEST_F(SearchDlgTest, ShowingSetsTheCaptionAndOpensOnTheCurrentRow)
{
    openParts();
    // Row 3 is "ab 7".
    standIn.TStock.MoveTo(3);
    QString caption;
    QWidget* focus = nullptr;
    int rowShown = -1;
    EXPECT_EQ(show([&] {
                  caption = dlg->windowTitle();
                  focus = dlg->focusWidget();
                  // The grid opens with the cursor's row current.
                  rowShown = controls(*dlg).dgParts->currentIndex().row();
                  controls(*dlg).okBtn->click();
              }),
              1);
    EXPECT_EQ(caption, "Select Item Number");
    EXPECT_EQ(focus, controls(*dlg).pnlParts);
    EXPECT_EQ(rowShown, 3);
    // Ok keeps the row the dialog opened on.
    EXPECT_EQ(dlg->GetPartNum(), "ab 7");
}

// How each way of closing ends the showing, and which stock row is then current.
TEST_F(SearchDlgTest, ClosingGivesOkOrCancelAndKeepsTheCursorWhereTheDialogLeftIt)
{
    openParts();
    struct Case { const char* how; std::function<void(TsearchDlg&)> act; int result; const char* current; };
    // Only a double-click or a search moves the cursor off CD-20. Return and Escape close nothing,
    // so that case ends through Cancel.
    const Case cases[] = {
        {"Ok", [](TsearchDlg& d) { controls(d).okBtn->click(); }, 1, "CD-20"},
        {"Cancel", [](TsearchDlg& d) { controls(d).cancelBtn->click(); }, 2, "CD-20"},
        {"close box", [](TsearchDlg& d) { d.close(); }, 2, "CD-20"},
        {"double-click on a row",
         [](TsearchDlg& d) {
             QWidget* cells = controls(d).dgParts->viewport();
             const QPoint at = cellCentre(controls(d).dgParts, 2);
             QTest::mouseClick(cells, Qt::LeftButton, {}, at);
             QTest::mouseDClick(cells, Qt::LeftButton, {}, at);
         },
         1, "ab-2"},
        {"search, then Cancel",
         [](TsearchDlg& d) {
             controls(d).edSearch->setText("ab");
             controls(d).sbSearch->click();
             controls(d).cancelBtn->click();
         },
         2, "AB-10"},
        {"Return, then Escape, then Cancel",
         [](TsearchDlg& d) {
             // Keys go to whatever widget has focus, which on showing is pnlParts.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             // The guard avoids a second close if a key did end the showing. The expected result
             // of 2 would then have to come from that key.
             if (d.isVisible() && d.ModalResult() == 0)
                 controls(d).cancelBtn->click();
         },
         2, "CD-20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case starts on CD-20, the last row.
        standIn.TStock.Last();
        EXPECT_EQ(show([&] { c.act(*dlg); }), c.result);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(current(), c.current);
        EXPECT_EQ(dlg->GetPartNum(), c.current);
    }
}

// The grid is editable: a price changed there is a change of the stock item, written when the stock
// data set writes its pending changes.
TEST_F(SearchDlgTest, PriceChangedInTheGridIsWrittenToTheStockTable)
{
    openParts();
    QAbstractItemModel* model = controls(*dlg).dgParts->model();
    ASSERT_NE(model, nullptr);
    int priceColumn = -1;
    // The price column is found by its title, so the test does not depend on column order.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == "PART TOTAL")
            priceColumn = c;
    ASSERT_GE(priceColumn, 0);
    // Model row 1 and cursor row 1 are both AB-10, so the edit goes to the current stock row.
    standIn.TStock.MoveTo(1);
    // setData through the model puts the current stock row into edit state with the new price as
    // text.
    ASSERT_TRUE(model->setData(model->index(1, priceColumn), QStringLiteral("13.75"), Qt::EditRole));
    // Post turns the edit into a pending change of the stock data set.
    standIn.TStock.Post();
    standIn.TStock.Close();
    // The stock table row with ID 2 holds the new price once the stock data set has been posted
    // and closed.
    EXPECT_EQ(standIn.rows("SELECT price FROM stock WHERE ID = 2")[0][0], "13.75");
}

}  // namespace
