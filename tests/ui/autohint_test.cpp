// The status bar's automatic hint: pointer over controls, up through parents, and highlighted menu items.
#include "autohint.h"

#include <QAction>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include "dbnavigator.h"
#include "uitest_fixture.h"

namespace {

// A window like the main one: a panel with a hinted button, an edit that shows hints but has none,
// a label without hint, a hinted group whose child has none, and File > Close.
class AutoHintTest : public ::testing::Test {
protected:
    // The controls are placed apart, so a real pointer move to (5, 5) in one of them lands over
    // that control alone.
    void SetUp() override
    {
        window.resize(400, 300);
        auto* central = new QWidget(&window);
        window.setCentralWidget(central);
        button = new QPushButton(QStringLiteral("Select Customer"), central);
        button->setToolTip(QStringLiteral("Click to select a Customer"));
        button->setStatusTip(QStringLiteral("Click to select a Customer"));
        button->setGeometry(10, 10, 150, 25);
        emptyHint = new QLineEdit(central);
        // The "showHint" property set to true makes the edit a control that shows hints even
        // though it has no tip; false, as on the tool button, keeps its tool tip out of the status
        // bar.
        emptyHint->setProperty("showHint", true);
        emptyHint->setGeometry(10, 50, 150, 25);
        label = new QLabel(QStringLiteral("Part Number"), central);
        label->setGeometry(10, 90, 150, 20);
        group = new QWidget(central);
        group->setToolTip(QStringLiteral("Click Item Number Button to Select Item"));
        group->setGeometry(200, 10, 150, 100);
        inner = new QWidget(group);
        inner->setGeometry(10, 10, 50, 50);
        silenced = new QToolButton(central);
        silenced->setToolTip(QStringLiteral("never shown"));
        silenced->setProperty("showHint", false);
        silenced->setGeometry(10, 130, 30, 25);
        navigator = new TDBNavigator(central);
        navigator->setProperty("showHint", false);   // its buttons show theirs all the same
        navigator->setGeometry(10, 170, 241, 25);
        QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
        close = file->addAction(QStringLiteral("&Close"));
        // The status tip of File > Close is the text the menu test expects.
        close->setStatusTip(QStringLiteral("Close Application"));
        menu = file;
        InstallAutoHint(window.statusBar());
        window.show();
        // The window must be on screen for real pointer moves and menu popups to reach its
        // controls.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QString shown() const { return window.statusBar()->currentMessage(); }

    // The pointer arrives over `widget` from outside its window.
    static void enter(QWidget* widget)
    {
        // A point (1, 1) inside the widget, given relative to the widget, to its window and to the
        // screen; sent directly, it needs no real pointer.
        QEnterEvent event(QPointF(1, 1), widget->mapTo(widget->window(), QPointF(1, 1)), widget->mapToGlobal(QPointF(1, 1)));
        QCoreApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget* widget)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }

    QMainWindow window;
    QPushButton* button = nullptr;
    QLineEdit* emptyHint = nullptr;
    QLabel* label = nullptr;
    QWidget* group = nullptr;
    QWidget* inner = nullptr;
    QToolButton* silenced = nullptr;
    TDBNavigator* navigator = nullptr;
    QMenu* menu = nullptr;
    QAction* close = nullptr;
};

TEST_F(AutoHintTest, FollowsTheNearestControlThatShowsHints)
{
    struct Case {
        const char* name;
        QWidget* over;
        QString expected;
    };
    // Each case starts from "stale" in the status bar, so an expected empty QString shows the old
    // text was cleared, not merely left in place.
    const Case cases[] = {
        {"hinted_button", button, QStringLiteral("Click to select a Customer")},
        {"shows_hints_but_empty", emptyHint, QString()},
        {"child_takes_the_parents_hint", inner, QStringLiteral("Click Item Number Button to Select Item")},
        {"label_without_hint", label, QString()},
        {"hint_switched_off", silenced, QString()},
        {"navigator_button", navigator->Button(TDBNavigator::nbPost), QStringLiteral("Post")},
        {"navigator_between_buttons", navigator, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.statusBar()->showMessage(QStringLiteral("stale"));
        enter(c.over);
        EXPECT_EQ(shown(), c.expected);
    }
}

TEST_F(AutoHintTest, RealPointerMovesChangeTheText)
{
    // QTest::mouseMove moves the real pointer, so Qt sends the enter and leave events itself.
    QTest::mouseMove(button, QPoint(5, 5));
    EXPECT_EQ(shown(), QStringLiteral("Click to select a Customer"));
    QTest::mouseMove(label, QPoint(5, 5));
    EXPECT_EQ(shown(), QString());
    QTest::mouseMove(inner, QPoint(5, 5));
    EXPECT_EQ(shown(), QStringLiteral("Click Item Number Button to Select Item"));
    // Without a data source every navigator button is disabled; the hint shows all the same.
    QTest::mouseMove(navigator->Button(TDBNavigator::nbPost), QPoint(5, 5));
    EXPECT_EQ(shown(), QStringLiteral("Post"));
}

TEST_F(AutoHintTest, LeavingAChildShowsItsParentsHint)
{
    // Leaving `button` returns to the central widget, which has no hint, so the text is cleared;
    // leaving `inner` returns to `group`, whose tip comes back.
    enter(inner);
    enter(button);
    leave(button);
    EXPECT_EQ(shown(), QString());
    enter(group);
    enter(inner);
    leave(inner);
    EXPECT_EQ(shown(), QStringLiteral("Click Item Number Button to Select Item"));
}

TEST_F(AutoHintTest, HighlightedMenuItemShowsItsHint)
{
    // Activating the menu's own action in the menu bar opens the File popup; the wait lets it show
    // before an item is highlighted.
    window.menuBar()->setActiveAction(menu->menuAction());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // Highlighting Close as the user would by hovering; its status tip becomes the text.
    menu->setActiveAction(close);
    EXPECT_EQ(shown(), QStringLiteral("Close Application"));
    // Closing the popup so it is not left open after the test.
    menu->hide();
}

TEST(HintFor, StatusTipBeforeToolTip)
{
    QWidget widget;
    widget.setToolTip(QStringLiteral("tool"));
    // With only a tool tip that tip is the hint; once a status tip is set it wins; a null widget
    // gives an empty text.
    EXPECT_EQ(HintFor(&widget), QStringLiteral("tool"));
    widget.setStatusTip(QStringLiteral("status"));
    EXPECT_EQ(HintFor(&widget), QStringLiteral("status"));
    EXPECT_EQ(HintFor(nullptr), QString());
}

} // namespace
