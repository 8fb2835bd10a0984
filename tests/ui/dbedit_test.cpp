// The data-aware edit over the stock and sales data sets: showing, typing, handing over, Escape, modes.
#include "dbedit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

#include "dataset.h"
#include "uitest_fixture.h"

namespace {

class DBEditTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Two stock rows, W-1 at price 12.5 and G-2 at 3, and one sale whose stored date 40066 the
        // date edit shows as "9/10/09".
        exec("INSERT INTO stock VALUES (1, 'Widget', 12.5, 'W-1');"
             "INSERT INTO stock VALUES (2, 'gadget', 3, 'G-2');"
             "INSERT INTO sales VALUES ('W-1', 1, 7, 40066, NULL, 'Widget', 12.5);");
        auto* layout = new QVBoxLayout(&form);
        itemNum = bound(layout, "itemNum");
        price = bound(layout, "price");
        // A plain edit used only to take focus: moving focus to it is how the tests leave a
        // data-aware edit.
        other = new QLineEdit(&form);
        layout->addWidget(other);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Edits added after the form is shown need their own show(); the source defaults to dsStock.
    TDBEdit* bound(QVBoxLayout* layout, const char* field, TDataSource* source = nullptr)
    {
        auto* edit = new TDBEdit(&form);
        edit->SetDataField(QString::fromLatin1(field));
        edit->SetDataSource(source ? source : &dataSets->dsStock);
        layout->addWidget(edit);
        edit->show();
        return edit;
    }

    // Focus, type, and leave for another control.
    void typeInto(QLineEdit* edit, const QString& text, bool leave = true)
    {
        edit->setFocus();
        QTest::keyClicks(edit, text);
        // With `leave`, focus moves to `other`, which makes the edit hand its text over to the
        // field.
        if (leave)
            other->setFocus();
    }

    TDataSet& stock() { return dataSets->TStock; }

    QWidget form;
    TDBEdit* itemNum = nullptr;
    TDBEdit* price = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(DBEditTest, ShowsTheCurrentRowAndFollowsEveryMove)
{
    open();
    EXPECT_EQ(itemNum->text(), QStringLiteral("W-1"));
    // Unfocused, the price shows its display text with the currency sign; with focus it shows
    // "12.50", as the next test checks.
    EXPECT_EQ(price->text(), QStringLiteral("$12.50"));
    stock().Next();
    EXPECT_EQ(itemNum->text(), QStringLiteral("G-2"));
    EXPECT_EQ(price->text(), QStringLiteral("$3.00"));
    stock().Edit();
    // A change made on the field, not in the edit, still reaches the edit.
    stock().FieldByName("itemNum")->SetAsString("G-22");
    EXPECT_EQ(itemNum->text(), QStringLiteral("G-22"));
}

TEST_F(DBEditTest, FocusShowsTheEditTextAndLeavingTheDisplayText)
{
    open();
    price->setFocus();
    EXPECT_EQ(price->text(), QStringLiteral("12.50"));
    other->setFocus();
    EXPECT_EQ(price->text(), QStringLiteral("$12.50"));
}

TEST_F(DBEditTest, TypingStartsAnEditAndLeavingHandsTheTextOver)
{
    open();
    itemNum->setFocus();
    // Selecting everything first makes the typed text replace "W-1" instead of joining it.
    itemNum->selectAll();
    QTest::keyClicks(itemNum, QStringLiteral("P-9"));
    EXPECT_EQ(stock().State(), TDataSetState::dsEdit);
    EXPECT_EQ(stock().FieldByName("itemNum")->AsString(), "W-1");   // not yet handed over
    other->setFocus();
    EXPECT_EQ(stock().FieldByName("itemNum")->AsString(), "P-9");
    EXPECT_TRUE(stock().Modified());
}

TEST_F(DBEditTest, PostHandsOverTextStillBeingTyped)
{
    open();
    price->setFocus();
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("4.75"));
    // Post is called while focus is still in the edit, so the typed "4.75" must be taken before
    // posting; ApplyUpdates then writes it and a separate connection reads it back.
    stock().Post();
    EXPECT_EQ(stock().State(), TDataSetState::dsBrowse);
    EXPECT_DOUBLE_EQ(stock().FieldByName("price")->AsFloat(), 4.75);
    ASSERT_TRUE(dataSets->TStock.ApplyUpdates());
    EXPECT_EQ(scalar("SELECT price FROM stock WHERE ID = 1"), "4.75");
}

TEST_F(DBEditTest, EscapePutsTheStoredValueBack)
{
    open();
    itemNum->setFocus();
    QTest::keyClicks(itemNum, QStringLiteral("zzz"));
    // Escape puts the stored "W-1" back in the edit, so leaving afterwards hands nothing over and
    // the data set stays unmodified.
    QTest::keyClick(itemNum, Qt::Key_Escape);
    EXPECT_EQ(itemNum->text(), QStringLiteral("W-1"));
    other->setFocus();
    EXPECT_EQ(stock().FieldByName("itemNum")->AsString(), "W-1");
    EXPECT_FALSE(stock().Modified());
}

TEST_F(DBEditTest, ReadOnlyNeverChangesTheDataSet)
{
    open();
    itemNum->setReadOnly(true);
    // Typing, Backspace and Delete on a read-only edit must neither start an edit nor change its
    // text.
    typeInto(itemNum, QStringLiteral("abc"));
    itemNum->setFocus();
    QTest::keyClick(itemNum, Qt::Key_Backspace);
    QTest::keyClick(itemNum, Qt::Key_Delete);
    EXPECT_EQ(stock().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(itemNum->text(), QStringLiteral("W-1"));
}

TEST_F(DBEditTest, UpperCaseTurnsEnteredLettersIntoCapitals)
{
    open();
    itemNum->SetUpperCase(true);
    itemNum->setFocus();
    // end(false) puts the cursor at the end without selecting, so the typed letters join "W-1" and
    // become "W-1NSW".
    itemNum->end(false);
    QTest::keyClicks(itemNum, QStringLiteral("nsw"));
    EXPECT_EQ(itemNum->text(), QStringLiteral("W-1NSW"));
    other->setFocus();
    EXPECT_EQ(stock().FieldByName("itemNum")->AsString(), "W-1NSW");
}

TEST_F(DBEditTest, UpperCaseAppliesToPastedTextOnlyWhereItWentIn)
{
    // A lower-case stored value shows that upper case changes only typed text: "w-1" and the
    // inserted "x" stay lower case, the typed "a" becomes "A".
    exec("UPDATE stock SET itemNum = 'w-1' WHERE ID = 1");
    open();
    itemNum->SetUpperCase(true);
    itemNum->setFocus();
    itemNum->end(false);
    itemNum->insert(QStringLiteral("x"));   // not a user edit: no textEdited
    QTest::keyClicks(itemNum, QStringLiteral("a"));
    EXPECT_TRUE(itemNum->text().endsWith(QStringLiteral("A")));
    EXPECT_TRUE(itemNum->text().startsWith(QStringLiteral("w-1")));
}

TEST_F(DBEditTest, PastingFromTheContextMenuStartsAnEditAndKeepsThePastedText)
{
    open();
    QApplication::clipboard()->setText(QStringLiteral("Q-7"));
    itemNum->selectAll();
    itemNum->paste();   // what the context menu's Paste does, without any key
    EXPECT_EQ(stock().State(), TDataSetState::dsEdit);
    EXPECT_EQ(itemNum->text(), QStringLiteral("Q-7"));
    // Post takes the pasted "Q-7" into the field.
    stock().Post();
    EXPECT_EQ(stock().FieldByName("itemNum")->AsString(), "Q-7");
}

TEST_F(DBEditTest, TypingIntoAnEmptyDataSetAppendsARow)
{
    // With no rows, typing puts the data set in insert state rather than edit, and Post leaves
    // exactly one row holding "N-1".
    exec("DELETE FROM stock");
    open();
    ASSERT_TRUE(stock().IsEmpty());
    typeInto(itemNum, QStringLiteral("N-1"));
    EXPECT_EQ(stock().State(), TDataSetState::dsInsert);
    stock().Post();
    EXPECT_EQ(stock().RecordCount(), 1);
    EXPECT_EQ(stock().FieldByName("itemNum")->AsString(), "N-1");
}

TEST_F(DBEditTest, WithoutAutoEditKeysAreDropped)
{
    open();
    // With auto-edit off, keys typed in browse state are dropped; after an explicit Edit() the "X"
    // is kept and joins the value as "W-1X".
    dataSets->dsStock.SetAutoEdit(false);
    typeInto(itemNum, QStringLiteral("abc"));
    EXPECT_EQ(stock().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(itemNum->text(), QStringLiteral("W-1"));
    stock().Edit();
    typeInto(itemNum, QStringLiteral("X"));
    EXPECT_EQ(stock().FieldByName("itemNum")->AsString(), "W-1X");
}

TEST_F(DBEditTest, CharactersTheFieldCannotTakeAreDropped)
{
    open();
    price->setFocus();
    price->selectAll();
    // The float field refuses "a" before any edit starts; in "7x.5" the "x" is dropped, leaving
    // "7.5".
    QTest::keyClicks(price, QStringLiteral("a"));
    EXPECT_EQ(stock().State(), TDataSetState::dsBrowse) << "a refused key must not start an edit";
    QTest::keyClicks(price, QStringLiteral("7x.5"));
    EXPECT_EQ(price->text(), QStringLiteral("7.5"));
    other->setFocus();
    EXPECT_DOUBLE_EQ(stock().FieldByName("price")->AsFloat(), 7.5);
}

TEST_F(DBEditTest, TextTheFieldRefusesIsReportedAndKept)
{
    open();
    auto* layout = static_cast<QVBoxLayout*>(form.layout());
    // The date edit on the sales data set shows the stored 40066 as "9/10/09".
    TDBEdit* date = bound(layout, "saleDate", &dataSets->dsSales);
    EXPECT_EQ(date->text(), QStringLiteral("9/10/09"));
    date->setFocus();
    date->selectAll();
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    // "32/13/2009" is refused on leaving: the box names the text, the edit keeps it and stays
    // modified, and the field keeps 40066. The valid "9/11/2009" typed next is stored as 40067,
    // one day after 9/10/09.
    QTest::keyClicks(date, QStringLiteral("32/13/2009"));
    other->setFocus();
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_TRUE(answers.seen().back().text.contains(QStringLiteral("32/13/2009"))) << answers.seen().back().text.toStdString();
    EXPECT_EQ(date->text(), QStringLiteral("32/13/2009"));
    EXPECT_TRUE(date->Modified());
    EXPECT_EQ(dataSets->TSales.FieldByName("saleDate")->AsString(), "40066");
    form.activateWindow();   // the box took the window's activation with it
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("9/11/2009"));
    other->setFocus();

    EXPECT_EQ(dataSets->TSales.FieldByName("saleDate")->AsString(), "40067");
}

// A row whose key is NULL cannot be found in the file: typing into it shows why in the error box, and the
// row stays as it is.
TEST_F(DBEditTest, RowWithoutAKeyIsNotChanged)
{
    // The NULL-keyed row is the last of the three rows, so Last() moves to it.
    exec("INSERT INTO stock VALUES (NULL, 'Nameless', 5, 'N-0');");
    open();
    stock().Last();
    ASSERT_EQ(itemNum->text(), QStringLiteral("N-0"));
    itemNum->setFocus();
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    // The first key tries to start an edit on that row; the error box appears and the state stays
    // browse.
    QTest::keyClicks(itemNum, QStringLiteral("X"));
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_TRUE(answers.seen().back().text.contains(QStringLiteral("TStock : this row has no ID, so it cannot be changed or deleted.")))
        << answers.seen().back().text.toStdString();
    EXPECT_EQ(stock().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(itemNum->text(), QStringLiteral("N-0"));
    EXPECT_FALSE(itemNum->Modified());
    EXPECT_FALSE(dataSets->TStock.HasPendingChanges());
}

TEST_F(DBEditTest, ClosedDataSetLeavesTheEditEmptyAndDisabled)
{
    // Before the data set is open the edit is empty and disabled; closing it again returns the
    // edit to that state.
    EXPECT_EQ(itemNum->text(), QString());
    EXPECT_FALSE(itemNum->isEnabled());
    open();
    EXPECT_TRUE(itemNum->isEnabled());
    stock().Close();
    EXPECT_EQ(itemNum->text(), QString());
    EXPECT_FALSE(itemNum->isEnabled());
}

TEST_F(DBEditTest, LengthLimitAndHintForAssistiveTechnology)
{
    // A TDBEdit starts with a limit of 8192 characters; setMaxLength(0) lifts the limit, so all
    // 40000 characters are kept.
    EXPECT_EQ(itemNum->maxLength(), 8192);
    TDBEdit unlimited;
    unlimited.setMaxLength(0);
    unlimited.show();
    unlimited.insert(QString(40000, QLatin1Char('7')));  // beyond QLineEdit's default limit of 32767
    EXPECT_EQ(unlimited.text().size(), 40000);
    itemNum->setToolTip(QStringLiteral("Cust name"));
    // The tool tip also becomes the edit's accessible description.
    EXPECT_EQ(itemNum->accessibleDescription(), QStringLiteral("Cust name"));
}

// Set by name, as a form loaded at run time would, 0 is still no limit: the shown value stays whole.
TEST_F(DBEditTest, NoLimitSetByNameKeepsTheShownValue)
{
    open();
    ASSERT_EQ(itemNum->text(), QStringLiteral("W-1"));
    // setProperty returns true, showing "maxLength" is a known property; 0 set this way still
    // means no limit, so "W-1" is not cut and the limit reads above 40000.
    EXPECT_TRUE(itemNum->setProperty("maxLength", 0));
    EXPECT_EQ(itemNum->text(), QStringLiteral("W-1"));
    EXPECT_GT(itemNum->maxLength(), 40000);
}

TEST_F(DBEditTest, TwoEditsOnOneFieldAgreeOnceTheValueIsTaken)
{
    open();
    auto* layout = static_cast<QVBoxLayout*>(form.layout());
    // A second edit on the same field: once the typed "7" is handed over on leaving, the twin
    // shows "W-17".
    TDBEdit* twin = bound(layout, "itemNum");
    typeInto(itemNum, QStringLiteral("7"));
    EXPECT_EQ(twin->text(), QStringLiteral("W-17"));
}

} // namespace
