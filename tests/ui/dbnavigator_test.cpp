// The navigator over the stock data set: buttons, hints, layout, enabling by state and each button's effect.
#include "dbnavigator.h"

#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "application.h"
#include "dataset.h"
#include "dbedit.h"
#include "formerror.h"
#include "uitest_fixture.h"

namespace {

using Btn = TDBNavigator::TNavigateBtn;

// Three stock rows feed a navigator 241 pixels wide and a TDBEdit on the item field of the same
// dsStock. The edit shows each cursor move, and its typed text is what Post has to take.
class DBNavigatorTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        exec("INSERT INTO stock VALUES (1, 'Widget', 12.5, 'W-1');"
             "INSERT INTO stock VALUES (2, 'Gadget', 3, 'G-2');"
             "INSERT INTO stock VALUES (3, 'Gizmo', 8, 'Z-3');");
        navigator = new TDBNavigator(&form);
        navigator->setGeometry(10, 10, 241, 25);
        navigator->SetDataSource(&dataSets->dsStock);
        edit = new TDBEdit(&form);
        edit->setGeometry(10, 50, 181, 23);
        edit->SetDataField(QStringLiteral("item"));
        edit->SetDataSource(&dataSets->dsStock);
        form.resize(300, 100);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // The click goes to the button itself, so each button's own handler runs as it would for a
    // user.
    void click(Btn which) { QTest::mouseClick(navigator->Button(which), Qt::LeftButton); }

    // The buttons enabled, as a string of ten 0/1 in button order.
    std::string enabled() const
    {
        // Position i is button i in declaration order. On the first row, "0011111001" means First
        // and Prior are off, Next through Edit are on, Post and Cancel are off, and Refresh is on.
        std::string flags;
        for (int i = 0; i < TDBNavigator::kButtonCount; ++i)
            flags += navigator->Button(static_cast<Btn>(i))->isEnabled() ? '1' : '0';
        return flags;
    }

    TDataSet& stock() { return dataSets->TStock; }

    QWidget form;
    TDBNavigator* navigator = nullptr;
    TDBEdit* edit = nullptr;
};

TEST_F(DBNavigatorTest, TenNamedButtonsCarryTheirHintEverywhere)
{
    const char* const names[] = {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert",
                                 "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh"};
    const char* const hints[] = {"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel", "Refresh"};
    // Each button carries its hint in the tool tip, status tip and accessible name alike, and has
    // an icon.
    for (int i = 0; i < TDBNavigator::kButtonCount; ++i) {
        const QToolButton* button = navigator->Button(static_cast<Btn>(i));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), QString::fromLatin1(names[i]));
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(hints[i]));
        EXPECT_EQ(button->statusTip(), QString::fromLatin1(hints[i]));
        EXPECT_EQ(button->accessibleName(), QString::fromLatin1(hints[i]));
        EXPECT_FALSE(button->icon().isNull());
    }
}

TEST_F(DBNavigatorTest, VisibleButtonsAreEqualAndFillTheWholeRow)
{
    struct Case {
        const char* name;
        const char* visible;
        int width;
        int count;
    };
    // Four buttons in 170 pixels get 42 or 43 each, and ten in 241 get 24 or 25. Either way the
    // widths sum to the full width with no gaps.
    const Case cases[] = {
        {"moving_only", "nbFirst,nbPrior,nbNext,nbLast", 170, 4},
        {"all_by_default", "", 241, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list shows all ten buttons. That is why VisibleButtons reads back empty after
        // the last case.
        navigator->SetVisibleButtons(QString::fromLatin1(c.visible));
        navigator->resize(c.width, 22);
        int shown = 0, right = 0, narrowest = c.width, widest = 0;
        for (int i = 0; i < TDBNavigator::kButtonCount; ++i) {
            const QToolButton* button = navigator->Button(static_cast<Btn>(i));
            if (button->isHidden())
                continue;
            ++shown;
            // Each visible button starts where the previous one ended, beginning at x 0.
            EXPECT_EQ(button->x(), right);
            EXPECT_EQ(button->height(), 22);
            right += button->width();
            narrowest = std::min(narrowest, button->width());
            widest = std::max(widest, button->width());
        }
        EXPECT_EQ(shown, c.count);
        EXPECT_EQ(right, c.width);
        EXPECT_LE(widest - narrowest, 1);
    }
    EXPECT_EQ(navigator->VisibleButtons(), QString());
    // An unknown button name in the list throws EFormError.
    EXPECT_THROW(navigator->SetVisibleButtons(QStringLiteral("nbFirst,nbJump")), EFormError);
}

TEST_F(DBNavigatorTest, EnablesOnlyWhatTheStateAllows)
{
    //                    F P N L I D E P C R
    EXPECT_EQ(enabled(), "0000000000") << "closed";
    open();
    EXPECT_EQ(enabled(), "0011111001") << "first row";
    stock().Next();
    EXPECT_EQ(enabled(), "1111111001") << "middle row";
    stock().Last();
    EXPECT_EQ(enabled(), "1100111001") << "last row";
    stock().Edit();
    // Positions 6 to 8 are Edit, Post and Cancel.
    EXPECT_EQ(enabled().substr(6, 3), "011") << "editing: Post and Cancel, no Edit";
    stock().Cancel();
    stock().Close();
    exec("DELETE FROM stock");
    open();
    // An empty but open data set enables only Insert and Refresh.
    EXPECT_EQ(enabled(), "0000100001") << "empty";
}

TEST_F(DBNavigatorTest, MovingButtonsMoveTheCursor)
{
    open();
    click(TDBNavigator::nbLast);
    EXPECT_EQ(stock().CurrentRow(), 2);
    click(TDBNavigator::nbPrior);
    EXPECT_EQ(stock().CurrentRow(), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("Gadget"));
    click(TDBNavigator::nbFirst);
    EXPECT_EQ(stock().CurrentRow(), 0);
    click(TDBNavigator::nbNext);
    EXPECT_EQ(stock().CurrentRow(), 1);
}

TEST_F(DBNavigatorTest, InsertEditPostAndCancel)
{
    open();
    click(TDBNavigator::nbInsert);
    EXPECT_EQ(stock().State(), TDataSetState::dsInsert);
    // Cancel drops the inserted row, so the record count stays at 3.
    click(TDBNavigator::nbCancel);
    EXPECT_EQ(stock().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(stock().RecordCount(), 3);
    click(TDBNavigator::nbEdit);
    EXPECT_EQ(stock().State(), TDataSetState::dsEdit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Sprocket"));
    // The click does not take the focus from the edit, yet Post must still write the edit's typed
    // text into the field first.
    click(TDBNavigator::nbPost);   // the edit keeps the focus: Post takes its text
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(stock().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(stock().FieldByName("item")->AsString(), "Sprocket");
}

TEST_F(DBNavigatorTest, RefreshEndsTheEditAndRedisplays)
{
    open();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Cog"));
    // Typing put the row in edit. Refresh ends that edit by keeping the typed "Cog", not by
    // discarding it.
    click(TDBNavigator::nbRefresh);
    EXPECT_EQ(stock().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(stock().FieldByName("item")->AsString(), "Cog");
    EXPECT_EQ(edit->text(), QStringLiteral("Cog"));
}

TEST_F(DBNavigatorTest, DeleteAsksAndCancelKeepsTheRow)
{
    open();
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Cancel);
    click(TDBNavigator::nbDelete);
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_EQ(answers.seen().back().text, QStringLiteral("Delete record?"));
    EXPECT_EQ(stock().RecordCount(), 3);

    answers.thenPress(QMessageBox::Ok);
    // Ok deletes the first row, and the cursor lands on Gadget, which the edit then shows.
    click(TDBNavigator::nbDelete);
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_EQ(stock().RecordCount(), 2);
    EXPECT_EQ(edit->text(), QStringLiteral("Gadget"));
}

// The error box taking the focus used to make the edit hand over again and show a second box.
TEST_F(DBNavigatorTest, AFailingPostIsReportedAndTheRowStaysInEdit)
{
    open();
    TDBEdit price(&form);
    price.SetDataField(QStringLiteral("price"));
    price.SetDataSource(&dataSets->dsStock);
    price.show();
    price.setFocus();
    price.selectAll();
    // "1e" passes the price field's character check, where 'e' is allowed, but does not parse as a
    // number.
    QTest::keyClicks(&price, QStringLiteral("1e"));   // valid characters, not a number
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    // A single scripted answer means exactly one error box is expected. The message must quote the
    // typed text, the row stays in dsEdit and the stored price stays 12.5.
    click(TDBNavigator::nbPost);
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_TRUE(answers.seen().back().text.contains(QStringLiteral("\"1e\""))) << answers.seen().back().text.toStdString();
    EXPECT_EQ(stock().State(), TDataSetState::dsEdit);
    EXPECT_DOUBLE_EQ(stock().FieldByName("price")->AsFloat(), 12.5);
}

} // namespace
