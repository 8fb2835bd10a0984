// The customer search dialog on a ledger of its own: the form, the search, SetCust, and how it closes.
#include "uCust.h"

#include "controls.h"
#include "dialog_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Fixture for the customer dialog, shown through ShowModalCust. standIn is the ledger the dialog's
// data sets read from, and dlg is the dialog under test. Each test calls open first, so the rows
// exist before the dialog is set up.
class CustDlgTest : public SearchDialogTest<TcustDlg, &TcustDlg::ShowModalCust> {
protected:
    // `more` adds rows of other tables before the data sets open.
    void open(const std::vector<Value>& names, const std::function<void(const TempLedger&)>& more = {})
    {
        // Names are added in the order given, so a name's index in the vector is its row in TCust.
        // For example, open({"Alpha", "Bravo"}) followed by moveTo(1) makes Bravo current.
        addCustomers(standIn, names);
        // The callback runs after the customers are written, so rows it adds can refer to
        // customers that already exist.
        if (more)
            more(standIn);
        // The dialog is opened last, so it sees every row added above.
        openDialog();
    }
    // Reads the current customer name straight from the data layer, so the tests check the cursor
    // itself and not what the grid shows.
    QString current() const { return QString::fromStdString(standIn.TCustCustName.AsString()); }
    // Sets the starting row by moving the TCust cursor directly, without going through the dialog.
    void moveTo(int row) { standIn.TCust.MoveTo(row); }
};

TEST_F(CustDlgTest, FormHoldsTheControlsWithTheirSettings)
{
    open({"Alpha"});
    const auto ui = controls(*dlg);
    EXPECT_EQ(dlg->objectName(), "custDlg");
    EXPECT_EQ(dlg->windowTitle(), "custDlg");
    // Equal minimum and maximum sizes fix the dialog at 400 by 300, so it cannot be resized.
    EXPECT_EQ(dlg->minimumSize(), QSize(400, 300));
    EXPECT_EQ(dlg->maximumSize(), QSize(400, 300));
    // The maximise button is removed, but the minimise button stays.
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowMinimizeButtonHint);

    // Each entry pairs a control with its expected parent and its geometry relative to that
    // parent. The edit, the search button and the grid sit inside pnlCust, so their rectangles are
    // panel coordinates.
    struct Place { QWidget* widget; QWidget* parent; QRect rect; };
    for (const Place& p : {Place{ui.Label1, dlg.get(), {0, 0, 400, 18}},
                           Place{ui.pnlCust, dlg.get(), {26, 42, 334, 190}},
                           Place{ui.edSearch, ui.pnlCust, {6, 22, 196, 23}},
                           Place{ui.sbSearch, ui.pnlCust, {211, 22, 23, 23}},
                           Place{ui.dgCust, ui.pnlCust, {4, 86, 326, 100}},
                           Place{ui.okBtn, dlg.get(), {184, 248, 75, 25}},
                           Place{ui.cancelBtn, dlg.get(), {285, 248, 75, 25}}}) {
        // Tags any failure with the control's object name, so a failure inside the loop says which
        // control it came from.
        SCOPED_TRACE(p.widget->objectName().toStdString());
        EXPECT_EQ(p.widget->parentWidget(), p.parent);
        EXPECT_EQ(p.widget->geometry(), p.rect);
    }

    // Polishing first applies style-driven settings, so the font read below is the one the label
    // actually shows.
    ui.Label1->ensurePolished();
    EXPECT_EQ(ui.Label1->text(), "Customer Search Dialog");
    EXPECT_EQ(ui.Label1->font().family(), "Serif");
    EXPECT_EQ(ui.Label1->font().pixelSize(), 13);
    EXPECT_TRUE(ui.Label1->font().bold());
    EXPECT_TRUE(ui.Label1->font().italic());

    EXPECT_TRUE(ui.edSearch->text().isEmpty());
    // kSearchedRed is the base colour a search gives the edit. Before any search, the edit must
    // not have it yet.
    EXPECT_NE(ui.edSearch->palette().color(QPalette::Base), kSearchedRed);
    // The search button starts disabled because the edit starts empty.
    EXPECT_FALSE(ui.sbSearch->isEnabled());
    EXPECT_EQ(ui.sbSearch->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(ui.sbSearch->text().isEmpty());
    EXPECT_EQ(ui.sbSearch->iconSize(), QSize(16, 16));
    // A null icon gives a pixmap of size zero, so a 16 by 16 result shows that an icon is set.
    EXPECT_EQ(ui.sbSearch->icon().pixmap(16, 16).size(), QSize(16, 16));  // the binoculars

    // The grid's binding is exposed as properties. dataSource names the main form's customer data
    // source as text.
    EXPECT_EQ(ui.dgCust->property("dataSource").toString(), "fMain.dsCust");
    EXPECT_TRUE(ui.dgCust->property("readOnly").toBool());
    // Each column reads field|title|width|. postCode and custState have no width, and custState is
    // titled State.
    EXPECT_EQ(ui.dgCust->property("columns").toStringList(),
              QStringList({"CustName|CustName|150|", "Addr|Addr|150|", "Suburb|Suburb|150|",
                           "postCode|postCode||", "custState|State||"}));
    const QFont titleFont = ui.dgCust->property("titleFont").value<QFont>();
    EXPECT_EQ(titleFont.family(), "Serif");
    EXPECT_EQ(titleFont.pixelSize(), 13);

    // modalResult 1 is OK and 2 is Cancel. These are the values that show() returns in the later
    // tests.
    struct Button { QPushButton* button; const char* text; int result; };
    for (const Button& b : {Button{ui.okBtn, "OK", 1}, Button{ui.cancelBtn, "Cancel", 2}}) {
        SCOPED_TRACE(b.text);
        EXPECT_EQ(b.button->text(), b.text);
        EXPECT_EQ(b.button->property("modalResult").toInt(), b.result);
        // Neither button is default or autoDefault, so Enter pressed in the dialog does not click
        // either one. EnterAndEscapePressNeitherButton relies on this.
        EXPECT_FALSE(b.button->isDefault());
        EXPECT_FALSE(b.button->autoDefault());
    }
}

TEST_F(CustDlgTest, SearchButtonIsEnabledExactlyWhileThereIsText)
{
    open({"Alpha"});
    struct Step { const char* what; std::function<void(QLineEdit*)> act; bool enabled; };
    // The steps mix keystrokes with setText and clear from code. The enabled state therefore
    // follows every text change, and a single blank counts as text.
    const Step steps[] = {
        {"one letter typed", [](QLineEdit* e) { QTest::keyClicks(e, "a"); }, true},
        {"last letter deleted", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Backspace); }, false},
        {"one blank typed", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Space); }, true},
        {"text set by code", [](QLineEdit* e) { e->setText("br"); }, true},
        {"text cleared", [](QLineEdit* e) { e->clear(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The controls are fetched afresh on each step rather than held across steps.
        step.act(controls(*dlg).edSearch);
        EXPECT_EQ(controls(*dlg).sbSearch->isEnabled(), step.enabled);
    }
}

// What a search finds from the first row, whatever row is current, and what it shows.
TEST_F(CustDlgTest, SearchFindsTheFirstNameThatBeginsWithTheKeyIgnoringCase)
{
    // Row 1 holds a NULL name. Bravo and bravissimo differ in case, and later names contain a
    // quote and a percent sign.
    open({"Alpha", std::nullopt, "Bravo", "bravissimo", "O'Brien", "100% Cotton", "Charlie Brown"});
    struct Case { const char* key; const char* found; };  // found nullptr: no match
    // "br" finds Bravo at row 2 and not bravissimo at row 3, because the search starts at the
    // first row whatever row is current.
    const Case cases[] = {
        {"br", "Bravo"},
        {"BRAVO", "Bravo"},
        {"bravi", "bravissimo"},
        {"Bravo Two", nullptr},
        {"bravo ", nullptr},               // a trailing blank is part of the key
        {"charlie ", "Charlie Brown"},
        {"Alphabetical", nullptr},         // longer than every name
        {"o'b", "O'Brien"},
        {"100%", "100% Cotton"},
        {"%", nullptr},                    // no pattern characters: a plain prefix
        {"_", nullptr},
        {"' OR '1'='1", nullptr},
        {"'; DELETE FROM cust; --", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Starting on Alpha means a miss leaves Alpha current. That is why the expected name for a
        // null found is "Alpha".
        moveTo(0);
        // Records each message box that appears and answers it with its default button, so the
        // no-match message does not block the test.
        ModalAnswers boxes(ModalAnswers::Beyond::PressDefault);
        search(c.key);
        EXPECT_EQ(current(), c.found ? c.found : "Alpha");
        // A miss shows exactly one box and a hit shows none. The ASSERT stops the case before
        // anything reads a box that is not there.
        ASSERT_EQ(boxes.seen().size(), c.found ? 0u : 1u);
        // The edit turns red after every search, whether or not it finds a match.
        EXPECT_TRUE(isRed());
    }
    // All seven rows are still in the table after the quoted and DELETE keys, so those keys were
    // matched only as plain text.
    EXPECT_EQ(standIn.rows("SELECT count(*) FROM cust")[0][0], "7");
}

TEST_F(CustDlgTest, FoundCustomerBecomesCurrentForEveryFollowerOfTheDataSource)
{
    open({"Alpha", "Bravo", "bravissimo"});
    // Each CountingLink counts the notifications its data source sends. scrolled counts cursor
    // moves, and total counts everything.
    CountingLink customers(&standIn.dsCust);
    CountingLink sales(&standIn.dsSales);
    search("bravi");
    // bravissimo is row 2. The grid's current index moves with the data cursor.
    EXPECT_EQ(standIn.TCust.CurrentRow(), 2);
    EXPECT_EQ(controls(*dlg).dgCust->currentIndex().row(), 2);
    EXPECT_GT(customers.scrolled, 0);
    // A nonzero count on dsSales shows that the sales data set reacted to the change of customer.
    EXPECT_GT(sales.total(), 0);  // the sales list follows the new customer
}

TEST_F(CustDlgTest, SearchOnTheCurrentRowMovesNothingAndKeepsTheSales)
{
    open({"Alpha", "Bravo", "bravissimo"},
         [](const TempLedger& f) { addSale(f, 1, 2, "AB-10", "Widget", "12.5"); });
    // Row 1 is Bravo, which is also the first row that "bra" matches, so the search lands on the
    // row that is already current.
    moveTo(1);
    // This confirms that the sale is shown for Bravo before the search, so a zero count on sales
    // afterwards means the list was left untouched.
    ASSERT_EQ(standIn.TSales.RecordCount(), 1);
    CountingLink customers(&standIn.dsCust);
    CountingLink sales(&standIn.dsSales);
    ModalAnswers boxes(ModalAnswers::Beyond::PressDefault);
    search("bra");
    EXPECT_EQ(current(), "Bravo");
    // No scroll notification is sent when the found row is the current one.
    EXPECT_EQ(customers.scrolled, 0);
    EXPECT_EQ(sales.total(), 0);
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_TRUE(isRed());
}

TEST_F(CustDlgTest, NoMatchTellsSoAndTheEditStaysRedAcrossOpenings)
{
    open({"Alpha", "Bravo"});
    moveTo(1);
    {
        ModalAnswers boxes(ModalAnswers::Beyond::PressDefault);
        search("zulu");
        ASSERT_EQ(boxes.seen().size(), 1u);
        // The no-match message is a box named MessageDlg, with information icon and one OK button.
        EXPECT_EQ(boxes.seen()[0].objectName, "MessageDlg");
        EXPECT_EQ(boxes.seen()[0].text, "No matching record found.");
        EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Information);
        EXPECT_EQ(boxes.seen()[0].buttons, QStringList{"OK"});
    }
    // A miss leaves the cursor where it was, on Bravo, rather than on the first row.
    EXPECT_EQ(current(), "Bravo");
    EXPECT_TRUE(isRed());

    // Two showings in a row show that the text, the enabled button and the red colour all survive
    // the dialog being shown and closed.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        bool redInside = false;
        // show() runs the lambda while the dialog is up and returns the modal result. Cancel gives
        // 2.
        EXPECT_EQ(show([&] {
                      redInside = isRed();
                      controls(*dlg).cancelBtn->click();
                  }),
                  2);
        EXPECT_TRUE(redInside);
        EXPECT_EQ(controls(*dlg).edSearch->text(), "zulu");
        EXPECT_TRUE(controls(*dlg).sbSearch->isEnabled());
    }
    // Clearing the text disables the button but does not reset the colour, so the colour is not
    // tied to the text.
    controls(*dlg).edSearch->clear();
    EXPECT_FALSE(controls(*dlg).sbSearch->isEnabled());
    EXPECT_TRUE(isRed());
}

TEST_F(CustDlgTest, SearchInAnEmptyTableTellsNoMatch)
{
    open({});
    ModalAnswers boxes(ModalAnswers::Beyond::PressDefault);
    // With no rows at all, a search still ends with the no-match box and the red edit.
    search("a");
    EXPECT_EQ(boxes.seen().size(), 1u);
    EXPECT_TRUE(isRed());
}

// The main window then does not show the dialog.
TEST_F(CustDlgTest, SetCustErrorGoesBackToTheCaller)
{
    open({"Alpha"});
    // With TCust closed, any locate on it fails.
    standIn.TCust.Close();
    ModalAnswers boxes(ModalAnswers::Beyond::PressDefault);
    // Every key throws EDatabaseError to the caller, even the empty key, which on an open table
    // moves nothing. None of these calls shows a box.
    EXPECT_THROW(dlg->SetCust("a"), EDatabaseError);
    EXPECT_THROW(dlg->SetCust("Alpha"), EDatabaseError);
    EXPECT_THROW(dlg->SetCust(""), EDatabaseError);
    EXPECT_TRUE(boxes.seen().empty());
}

// A click on the search button with the customers closed: the error box, and the dialog stays open.
TEST_F(CustDlgTest, SearchErrorReachesTheErrorBoxAndTheDialogStaysOpen)
{
    open({"Alpha"});
    standIn.TCust.Close();
    ModalAnswers boxes(ModalAnswers::Beyond::PressDefault);
    bool stillOpen = false;
    // The key is set and the button clicked while the dialog is up, so the error passes through
    // the dialog's event handling.
    EXPECT_EQ(show([&] {
                  controls(*dlg).edSearch->setText("a");
                  QTest::mouseClick(controls(*dlg).sbSearch, Qt::LeftButton);
                  // ModalResult 0 means no result has been set yet. Reading it after the click
                  // shows that the error box did not end the showing.
                  stillOpen = dlg->isVisible() && dlg->ModalResult() == 0;
                  controls(*dlg).cancelBtn->click();
              }),
              2);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].objectName, "ErrorBox");
    // The box carries the data layer's own inactive-dataset message.
    EXPECT_TRUE(boxes.seen()[0].text.contains("Operation cannot be performed on an inactive dataset"));
    // The edit is not reddened, because the error comes before the colour is set.
    EXPECT_FALSE(isRed());
}

TEST_F(CustDlgTest, ShowingSetsTheCaptionCentresAndFocusesThePanel)
{
    open({"Alpha"});
    // The dialog's centre is compared with the centre of the screen's available area, not the
    // whole screen.
    const QPoint screenCentre = dlg->screen()->availableGeometry().center();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        QString caption;
        QWidget* focus = nullptr;
        QPoint centre;
        EXPECT_EQ(show([&] {
                      caption = dlg->windowTitle();
                      focus = dlg->focusWidget();  // takes the keyboard once the window is active
                      centre = dlg->frameGeometry().center();
                      controls(*dlg).cancelBtn->click();
                  }),
                  2);
        // The caption set on showing replaces the form's own title, "custDlg", which the form test
        // checks.
        EXPECT_EQ(caption, "Select Customer Name");
        // Focus goes to pnlCust, not to the edit.
        EXPECT_EQ(focus, controls(*dlg).pnlCust);
        // The frame's size is known from the first showing on.
        EXPECT_LE((centre - screenCentre).manhattanLength(), opening == 0 ? 4 : 1);
        // Moving the dialog away between showings makes the second check prove that it is centred
        // again each time it is shown.
        dlg->move(0, 0);
    }
    EXPECT_FALSE(dlg->isVisible());
}

// How each way of closing ends the showing, and which customer is then current.
TEST_F(CustDlgTest, ClosingGivesOkOrCancelAndKeepsTheCursorWhereTheDialogLeftIt)
{
    open({"Alpha", "Bravo", "bravissimo"});
    struct Case { const char* how; std::function<void(TcustDlg&)> act; int result; const char* current; };
    // OK, Cancel and the close box leave Alpha current. A double-click closes with 1 on the
    // clicked row. A search or row click followed by Cancel keeps the row that was reached,
    // because Cancel does not restore the starting row.
    const Case cases[] = {
        {"OK", [](TcustDlg& d) { controls(d).okBtn->click(); }, 1, "Alpha"},
        {"Cancel", [](TcustDlg& d) { controls(d).cancelBtn->click(); }, 2, "Alpha"},
        {"close box", [](TcustDlg& d) { d.close(); }, 2, "Alpha"},
        {"double-click on a row",
         [](TcustDlg& d) {
             // Mouse events for the cells go to the grid's viewport, and the positions are in its
             // coordinates.
             QWidget* cells = controls(d).dgCust->viewport();
             const QPoint at = cellCentre(controls(d).dgCust, 2);
             // The single click makes row 2 current, as a user's first click would, before the
             // double-click closes the dialog.
             QTest::mouseClick(cells, Qt::LeftButton, {}, at);
             QTest::mouseDClick(cells, Qt::LeftButton, {}, at);
         },
         1, "bravissimo"},
        {"search, then Cancel",
         [](TcustDlg& d) {
             // "bravo" finds Bravo at row 1 ahead of bravissimo. The search ignores case and
             // starts at the first row.
             controls(d).edSearch->setText("bravo");
             controls(d).sbSearch->click();
             controls(d).cancelBtn->click();
         },
         2, "Bravo"},
        {"click on a row, then Cancel",
         [](TcustDlg& d) {
             QTest::mouseClick(controls(d).dgCust->viewport(), Qt::LeftButton, {}, cellCentre(controls(d).dgCust, 1));
             controls(d).cancelBtn->click();
         },
         2, "Bravo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case starts on Alpha, so any other name afterwards was reached inside the dialog.
        moveTo(0);
        EXPECT_EQ(show([&] { c.act(*dlg); }), c.result);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(current(), c.current);
        // After closing, GetCust reads the same row the cursor is on.
        EXPECT_EQ(dlg->GetCust(), c.current);
    }
}

TEST_F(CustDlgTest, EnterAndEscapePressNeitherButton)
{
    open({"Alpha"});
    // Each key is tried on both the panel and the edit, so neither widget turns the key into a
    // button press.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        for (QWidget* target : std::initializer_list<QWidget*>{controls(*dlg).pnlCust, controls(*dlg).edSearch}) {
            const std::unique_ptr<char[]> keyName(QTest::toString(key));  // toString hands over a new[] string
            SCOPED_TRACE(keyName.get());
            SCOPED_TRACE(target->objectName().toStdString());
            bool stillOpen = false;
            EXPECT_EQ(show([&] {
                          target->setFocus();
                          QTest::keyClick(target, key);
                          // The dialog is still up with no result after the key. Enter clicks
                          // neither button, and Escape does not cancel.
                          stillOpen = dlg->isVisible() && dlg->ModalResult() == 0;
                          controls(*dlg).cancelBtn->click();
                      }),
                      2);
            EXPECT_TRUE(stillOpen);
        }
    }
}

TEST_F(CustDlgTest, GetCustReadsTheCurrentName)
{
    // Row 1 holds a NULL name and row 2 an empty one.
    open({"Alpha", std::nullopt, ""});
    // Both the NULL name and the empty name read back as an empty string.
    for (const auto& [row, name] : {std::pair{0, "Alpha"}, std::pair{1, ""}, std::pair{2, ""}}) {
        SCOPED_TRACE(row);
        moveTo(row);
        EXPECT_EQ(dlg->GetCust(), name);
    }
}

// Opening the dialog used to move to an earlier customer whose name merely began with the current one's
// (Ann -> Anna), or to the first named customer for an empty name: SetCust now keeps a matching row.
TEST_F(CustDlgTest, SetCustKeepsAMatchingCurrentRowAndOtherwiseLocates)
{
    // Anna comes before Ann, Bra before bravo, and the É names test case folding beyond ASCII.
    open({"Anna", "Ann", std::nullopt, "", "Alpha", "Bra", "bravo", "ÉMILE ZOLA", "Émile"});
    struct Case { int start; const char* key; int current; };
    const Case cases[] = {
        {1, "Ann", 1},     // its own name: kept, though Anna comes first
        {1, "ANN", 1},
        {1, "an", 1},      // any key the current name begins with
        {1, "", 1},        // an empty key moves nothing
        {2, "", 2},        // nor on a NULL name
        {3, "", 3},        // nor on an empty one
        {1, "anna", 0},    // the current name does not begin with it: located
        {4, "ann", 0},
        {2, "alp", 4},     // a NULL name matches no key
        {3, "bravo", 6},
        {4, "zed", 4},     // nothing matches: stays
        {8, "émile", 8},   // letter case beyond ASCII by the data layer's own rule
    };
    // One recorder spans every case, so SetCust shows no box, not even when nothing matches.
    ModalAnswers boxes(ModalAnswers::Beyond::PressDefault);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("from row ") + std::to_string(c.start) + " key '" + c.key + "'");
        moveTo(c.start);
        dlg->SetCust(c.key);
        EXPECT_EQ(standIn.TCust.CurrentRow(), c.current);
    }
    EXPECT_TRUE(boxes.seen().empty());
    // SetCust does not turn the edit red, unlike a search.
    EXPECT_FALSE(isRed());
}

TEST_F(CustDlgTest, SetCustOnAnEmptyTableMovesNothing)
{
    open({});
    ModalAnswers boxes(ModalAnswers::Beyond::PressDefault);
    EXPECT_NO_THROW(dlg->SetCust(""));
    EXPECT_NO_THROW(dlg->SetCust("Ann"));
    // An empty table has no current row, which reads as -1, and GetCust then returns an empty
    // name.
    EXPECT_EQ(standIn.TCust.CurrentRow(), -1);
    EXPECT_EQ(dlg->GetCust(), "");
    EXPECT_TRUE(boxes.seen().empty());
}

// Keeping the row still settles the pending edits, as the locate it stands for does.
TEST_F(CustDlgTest, SetCustOnTheCurrentRowStillPostsAPendingSale)
{
    // The ledger holds one customer and one sale, so the sale is the current sales row.
    open({"Ann"}, [](const TempLedger& f) { addSale(f, 1, 1, "AB-10", "Widget", "12.5"); });
    // The price edit is left unposted, so the sales data set stays in edit state until something
    // settles it.
    standIn.TSales.Edit();
    standIn.TSalesprice.SetAsFloat(20.0);
    dlg->SetCust("Ann");
    // Back in browse state with one pending update: the edit was posted into the cached changes by
    // the SetCust call alone.
    EXPECT_EQ(standIn.TSales.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(standIn.TSales.PendingUpdates(), 1u);
    EXPECT_EQ(standIn.rows("SELECT price FROM sales")[0][0], "12.5");  // posted, not written
}

}  // namespace
