// The data grid over the sales data set: columns, cells, in-place editing, row moves, keys, focus, ellipsis.
#include "dbgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "dataset.h"
#include "modalform.h"
#include "dbgridcolumn.h"
#include "dbgridmodel.h"
#include "formerror.h"
#include "uitest_fixture.h"

namespace {

// Each entry is split on '|' into field name, title, width and option, as the GridColumn test at
// the end parses it. An empty width lets the grid choose one. Only the item-number entry asks for
// the ellipsis button, which clickEllipsis and the button tests depend on.
const QStringList kSalesColumns{
    QStringLiteral("itemNum|item Number|100|ellipsis"),
    QStringLiteral("item|item|150|"),
    QStringLiteral("price|price||"),
    QStringLiteral("saleDate|sale Date||"),
    QStringLiteral("shipDate|ship Date||"),
};

// UiTest supplies exec, open, scalar, ProcessEvents and dataSets, and its SetUp must run first.
// Each test gets a shown form holding the grid bound to dsSales, plus a line edit used to pull the
// focus away from the grid.
class DBGridTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The values fill, in order, itemNum, ID, custID, saleDate, shipDate, item and price. Grid
        // rows 0, 1 and 2 therefore hold W-1, G-2 and Z-3. The NULL dates in the last two rows
        // give the tests empty cells to check.
        exec("INSERT INTO sales VALUES ('W-1', 1, 7, 40066, 40070, 'Widget', 12.5);"
             "INSERT INTO sales VALUES ('G-2', 2, 7, 40067, NULL, 'Gadget', 3);"
             "INSERT INTO sales VALUES ('Z-3', 3, 7, NULL, NULL, 'Gizmo', 8);");
        auto* layout = new QVBoxLayout(&form);
        grid = new TDBGrid(&form);
        // Columns are set before the data source is opened.
        // WithoutColumnsEveryFieldIsShownUnderItsLabel replaces them with an empty list before
        // calling open.
        grid->SetColumns(kSalesColumns);
        grid->SetDataSource(&dataSets->dsSales);
        other = new QLineEdit(&form);
        layout->addWidget(grid);
        layout->addWidget(other);
        form.resize(600, 300);
        form.show();
        // visualRect and the mouse clicks on the viewport need a mapped, laid-out window. If the
        // window is never exposed, the test stops here.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Indexes come from the grid's own model, so a row here is a model row. The tests compare it
    // with the data set's CurrentRow.
    QModelIndex cell(int row, int column) const { return grid->model()->index(row, column); }
    // Reads the default display role, which holds the formatted text; a stored 12.5 reads
    // "$12.50".
    QString shown(int row, int column) const { return cell(row, column).data().toString(); }

    // Focus the grid on a cell, as a click on it would.
    void focusCell(int row, int column)
    {
        // The focus is set first so later key clicks sent to the grid reach it. The tests then
        // expect setting the current index to move the data set's cursor to that row as well.
        grid->setFocus();
        grid->setCurrentIndex(cell(row, column));
    }

    // Types into the current cell (the first key opens its editor) and presses Enter.
    void typeIntoCell(const QString& text)
    {
        // The first character goes to the editor if one is already open, otherwise to the grid,
        // whose key handling opens the editor. The rest must go to the editor, hence the check in
        // between. An empty text sends nothing, so the check passes only if an editor was already
        // open.
        QTest::keyClicks(grid->CellEditor() ? static_cast<QWidget*>(grid->CellEditor()) : grid, text.left(1));
        ASSERT_NE(grid->CellEditor(), nullptr);
        QTest::keyClicks(grid->CellEditor(), text.mid(1));
        // Return commits the editor's text into the field. ProcessEvents lets deferred handling
        // finish before the test reads any state.
        QTest::keyClick(grid->CellEditor(), Qt::Key_Return);
        ProcessEvents();
    }

    TDataSet& sales() { return dataSets->TSales; }

    // Clicks the item-number cell of the first row, then the button its editor shows, which runs `handler`.
    void clickEllipsis(std::function<void()> handler)
    {
        // The connection lives only for this call and is dropped at the end, so a handler from an
        // earlier loop case never runs a second time.
        const QMetaObject::Connection connection = QObject::connect(grid, &TDBGrid::editButtonClick, grid, handler);
        // A real click opens the item-number editor together with its button, as a user would see
        // it. A failed ASSERT inside this void helper returns only from the helper, not from the
        // test.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(0, 0)).center());
        ASSERT_NE(grid->CellEditor(), nullptr);
        // The button is found as a QToolButton child of the editor. OtherColumnsHaveNoButton uses
        // the same lookup and expects null.
        QToolButton* button = grid->CellEditor()->findChild<QToolButton*>();
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QObject::disconnect(connection);
    }

    QWidget form;
    TDBGrid* grid = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(DBGridTest, ColumnsTitlesAndWidths)
{
    open();
    ASSERT_EQ(grid->ColumnCount(), 5);
    const char* const titles[] = {"item Number", "item", "price", "sale Date", "ship Date"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), QString::fromLatin1(titles[c]));
    // 100 and 150 come straight from the width parts of the first two column entries.
    EXPECT_EQ(grid->columnWidth(0), 100);
    EXPECT_EQ(grid->columnWidth(1), 150);
    const int average = QFontMetrics(grid->font()).averageCharWidth();
    // The price entry has no width, so the grid must use the larger of ten average characters and
    // its own default. For example, with an average width of 7 pixels the column is at least 70.
    EXPECT_EQ(grid->columnWidth(2), std::max(10 * average, grid->DefaultColumnWidth(2)));
    EXPECT_GE(grid->columnWidth(2), 10 * average);
    // Columns() hands back exactly the strings SetColumns took, not a re-serialised form.
    EXPECT_EQ(grid->Columns(), kSalesColumns);
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    EXPECT_TRUE(grid->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_TRUE(grid->tabKeyNavigation());
}

TEST_F(DBGridTest, DefaultWidthIsNeverNarrowerThanTheTitle)
{
    open();
    const QString title = QStringLiteral("A title far wider than ten characters of the font");
    grid->SetColumns({QStringLiteral("price|%1||").arg(title)});
    // A title wider than ten characters widens its column. The measurement uses the title font,
    // not the cell font.
    EXPECT_GE(grid->columnWidth(0), QFontMetrics(grid->TitleFont()).horizontalAdvance(title));
}

TEST_F(DBGridTest, WithoutColumnsEveryFieldIsShownUnderItsLabel)
{
    // An empty column list, set before open, means one column per field in field order, each
    // titled with the field's label: 7 columns here.
    grid->SetColumns({});
    open();
    ASSERT_EQ(grid->ColumnCount(), 7);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("itemNum"));
    EXPECT_EQ(grid->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("price"));
    const int average = QFontMetrics(grid->font()).averageCharWidth();
    // This width is an exact multiple of the average character width, unlike the ten-character
    // rule used for listed columns above.
    EXPECT_EQ(grid->columnWidth(0), 8192 * average);
}

TEST_F(DBGridTest, CellsShowFormattedValuesToEveryReader)
{
    open();
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(shown(0, 0), QStringLiteral("W-1"));
    // The display role formats money, while the edit role at the end drops the symbol but keeps
    // two decimals, so an editor starts from "12.50".
    EXPECT_EQ(shown(0, 2), QStringLiteral("$12.50"));
    // The stored day count 40066 shows as a short date, the same mapping the field-format tests
    // check.
    EXPECT_EQ(shown(0, 3), QStringLiteral("9/10/09"));
    EXPECT_EQ(shown(1, 4), QString());
    // Screen readers get the same text as the screen, not the raw value.
    EXPECT_EQ(cell(0, 2).data(Qt::AccessibleTextRole).toString(), QStringLiteral("$12.50"));
    EXPECT_EQ(cell(0, 2).data(Qt::EditRole).toString(), QStringLiteral("12.50"));
}

TEST_F(DBGridTest, RowIndicatorShowsTheCurrentRowAndItsState)
{
    open();
    // The vertical header of each row carries a text that marks the current row and its edit
    // state.
    auto indicator = [this](int row) { return grid->model()->headerData(row, Qt::Vertical).toString(); };
    EXPECT_EQ(indicator(0), QStringLiteral("\u25B6"));
    EXPECT_EQ(indicator(1), QString());
    // Moving the data set's cursor must move both the row marker and the grid's current index.
    sales().Next();
    EXPECT_EQ(indicator(0), QString());
    EXPECT_EQ(indicator(1), QStringLiteral("\u25B6"));
    EXPECT_EQ(grid->currentIndex().row(), 1);
    sales().Edit();
    // The marker text follows the state: "I" while the row is in edit and "*" on an appended row.
    EXPECT_EQ(indicator(1), QStringLiteral("I"));
    sales().Cancel();
    sales().Append();
    // Append adds a model row at the end (index 3). Cancel removes it again, back to 3 rows.
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(indicator(3), QStringLiteral("*"));
    sales().Cancel();
    EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST_F(DBGridTest, EditingACellWritesTheCurrentRow)
{
    open();
    focusCell(0, 1);
    typeIntoCell(QStringLiteral("Sprocket"));
    // Return puts the value into the field without posting: the row stays in dsEdit until it is
    // left.
    EXPECT_EQ(sales().State(), TDataSetState::dsEdit);
    EXPECT_EQ(sales().FieldByName("item")->AsString(), "Sprocket");
    EXPECT_EQ(shown(0, 1), QStringLiteral("Sprocket"));
}

TEST_F(DBGridTest, MovingToAnotherRowPostsTheChangedRow)
{
    open();
    focusCell(0, 2);
    typeIntoCell(QStringLiteral("4.5"));
    // Leaving the row posts it into cached updates only, giving one pending update. The database
    // sees the new price only after ApplyUpdates.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(sales().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(sales().CurrentRow(), 1);
    EXPECT_EQ(dataSets->TSales.PendingUpdates(), 1u);
    EXPECT_EQ(shown(0, 2), QStringLiteral("$4.50"));
    ASSERT_TRUE(dataSets->TSales.ApplyUpdates());
    // scalar returns the stored value as text, so 4.5 comes back unformatted.
    EXPECT_EQ(scalar("SELECT price FROM sales WHERE ID = 1"), "4.5");
}

TEST_F(DBGridTest, TextLeftInAnOpenEditorGoesInWhenTheRowIsPosted)
{
    open();
    focusCell(1, 1);
    // The editor is still open holding "Cog" when Post is called on the data set directly. The
    // grid must push that text into the field before the post completes.
    QTest::keyClicks(grid, QStringLiteral("C"));
    ASSERT_NE(grid->CellEditor(), nullptr);
    QTest::keyClicks(grid->CellEditor(), QStringLiteral("og"));
    sales().Post();
    EXPECT_EQ(sales().FieldByName("item")->AsString(), "Cog");
}

TEST_F(DBGridTest, TextTheFieldRefusesIsReportedAndStaysInTheCell)
{
    open();
    focusCell(0, 3);
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    // The typed date is refused. The script answers the message box, which must quote the typed
    // text.
    typeIntoCell(QStringLiteral("32/13/2009"));
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_TRUE(answers.seen().back().text.contains(QStringLiteral("32/13/2009"))) << answers.seen().back().text.toStdString();
    ASSERT_NE(grid->CellEditor(), nullptr);
    // The editor stays open with the refused text, and the field keeps its old day count 40066.
    EXPECT_EQ(grid->CellEditor()->text(), QStringLiteral("32/13/2009"));
    EXPECT_EQ(sales().FieldByName("saleDate")->AsString(), "40066");
    // Nor can the row be left with it: the move is refused and reported.
    answers.thenPress(QMessageBox::Ok);
    // Clicking another row must also be refused and reported, keeping both the cursor and the grid
    // on row 0.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(2, 1)).center());
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_EQ(sales().CurrentRow(), 0);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(DBGridTest, TabHandsOverTheCellAndMovesToTheNextColumn)
{
    open();
    focusCell(0, 1);
    QTest::keyClicks(grid, QStringLiteral("C"));
    ASSERT_NE(grid->CellEditor(), nullptr);
    // Tab commits "C" into the field and moves to the next column of the same row. The row itself
    // is not posted and stays in dsEdit.
    QTest::keyClick(grid->CellEditor(), Qt::Key_Tab);
    ProcessEvents();
    EXPECT_EQ(grid->currentIndex(), cell(0, 2));
    EXPECT_EQ(sales().FieldByName("item")->AsString(), "C");
    EXPECT_EQ(sales().State(), TDataSetState::dsEdit);
}

TEST_F(DBGridTest, EscapeRevertsTheCellThenCancelsTheRow)
{
    open();
    focusCell(0, 1);
    typeIntoCell(QStringLiteral("Cog"));
    // Typing opens a fresh editor over a row that already holds "Cog".
    QTest::keyClicks(grid, QStringLiteral("X"));
    ASSERT_NE(grid->CellEditor(), nullptr);
    // The first Escape drops only the editor's text.
    QTest::keyClick(grid->CellEditor(), Qt::Key_Escape);
    ProcessEvents();
    EXPECT_EQ(sales().FieldByName("item")->AsString(), "Cog") << "the first Escape drops only the cell's text";
    // The second Escape, sent to the grid, cancels the whole row, so the stored "Widget" shows
    // again.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(sales().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(shown(0, 1), QStringLiteral("Widget"));
}

// A click on a row's indicator used to leave the cursor, and the highlight, on the old row.
TEST_F(DBGridTest, ClickingARowMovesTheCursor)
{
    // One case table drives the same body for a click inside a cell and a click on the row's
    // header section.
    struct Case {
        const char* name;
        QWidget* (*target)(TDBGrid*);
        QPoint (*point)(TDBGrid*, int row);
    };
    const Case cases[] = {
        {"in a cell", [](TDBGrid* g) { return g->viewport(); },
         [](TDBGrid* g, int row) { return g->visualRect(g->model()->index(row, 1)).center(); }},
        {"on its indicator", [](TDBGrid* g) { return g->verticalHeader()->viewport(); },
         [](TDBGrid* g, int row) {
             QHeaderView* h = g->verticalHeader();
             // The point is the header's horizontal middle and the vertical middle of the row's
             // section. A section at y 60 that is 30 high gives y 75.
             return QPoint(h->width() / 2, h->sectionViewportPosition(row) + h->sectionSize(row) / 2);
         }},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass restarts from the first row, because the previous pass left the cursor on row
        // 2.
        sales().First();
        focusCell(0, 1);
        typeIntoCell(QStringLiteral("Cog"));   // posted into the row it was typed in before the move
        // The click must post the changed row 0, move the cursor and the current index to row 2,
        // and leave the focus in the grid.
        QTest::mouseClick(c.target(grid), Qt::LeftButton, {}, c.point(grid, 2));
        EXPECT_EQ(sales().CurrentRow(), 2);
        EXPECT_EQ(grid->currentIndex(), cell(2, 1));
        EXPECT_EQ(sales().State(), TDataSetState::dsBrowse);
        EXPECT_EQ(shown(0, 1), QStringLiteral("Cog"));
        EXPECT_TRUE(grid->hasFocus());
    }
}

TEST_F(DBGridTest, CtrlDeleteAsksAndCancelKeepsTheRow)
{
    open();
    focusCell(1, 1);
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Cancel);
    // Ctrl+Delete asks before deleting. Answered with Cancel, all 3 records stay.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_EQ(answers.seen().back().text, QStringLiteral("Delete record?"));
    EXPECT_EQ(sales().RecordCount(), 3);

    answers.thenPress(QMessageBox::Ok);
    // Answered with Ok, row 1 (Gadget) is deleted, and Gizmo moves up into row 1.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_EQ(sales().RecordCount(), 2);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(shown(1, 1), QStringLiteral("Gizmo"));
}

TEST_F(DBGridTest, InsertKeyAndDownOnTheLastRowAddARow)
{
    open();
    focusCell(0, 1);
    // Insert adds a row and the grid's current index goes to it: row 3 of 4.
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(sales().State(), TDataSetState::dsInsert);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    QTest::keyClick(grid, Qt::Key_Down);   // an untouched new row gets no second one
    EXPECT_EQ(grid->model()->rowCount(), 4);
    // After Cancel, Down on the last row (2) appends a row instead of stopping there.
    sales().Cancel();
    focusCell(2, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(sales().State(), TDataSetState::dsInsert);
    EXPECT_EQ(grid->currentIndex().row(), 3);
}

TEST_F(DBGridTest, UntouchedAppendedRowIsDroppedWhenTheGridLosesFocus)
{
    open();
    focusCell(0, 1);
    // The row is appended through the data set, not through the grid. Moving the focus to another
    // control then drops it because nothing was typed into it.
    sales().Append();
    ASSERT_EQ(grid->model()->rowCount(), 4);
    other->setFocus();
    EXPECT_EQ(sales().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(sales().RecordCount(), 3);
    EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST_F(DBGridTest, AppendedRowWithTypedTextStays)
{
    open();
    focusCell(2, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(sales().State(), TDataSetState::dsInsert);
    QTest::keyClicks(grid, QStringLiteral("N"));
    ASSERT_NE(grid->CellEditor(), nullptr);
    QTest::keyClicks(grid->CellEditor(), QStringLiteral("ew"));
    // The editor's "New" is written in first, so the row counts as touched and stays in dsInsert.
    other->setFocus();   // the editor's text goes in before the grid decides
    EXPECT_EQ(sales().State(), TDataSetState::dsInsert);
    EXPECT_EQ(sales().FieldByName("item")->AsString(), "New");
}

TEST_F(DBGridTest, EllipsisButtonRaisesTheEditButtonEventAndShowsTheNewValue)
{
    open();
    sales().Next();
    // The spy counts signals. The handler records the row it ran on and changes the field while
    // the editor is still open.
    QSignalSpy clicks(grid, &TDBGrid::editButtonClick);
    int rowSeen = -1;
    QObject::connect(grid, &TDBGrid::editButtonClick, grid, [&] {
        rowSeen = sales().CurrentRow();
        sales().Edit();
        sales().FieldByName("itemNum")->SetAsString("P-9");
    });
    focusCell(1, 1);
    // Moving onto the item-number column opens its editor and button without any typing.
    QTest::keyClick(grid, Qt::Key_Left);   // onto the item-number cell: its editor opens with the button
    ASSERT_NE(grid->CellEditor(), nullptr);
    QToolButton* button = grid->CellEditor()->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(rowSeen, 1);
    // After the handler returns, the open editor and the cell both show the new value, so the grid
    // reloads the editor from the field.
    EXPECT_EQ(grid->CellEditor()->text(), QStringLiteral("P-9"));
    EXPECT_EQ(shown(1, 0), QStringLiteral("P-9"));
}

// The road of choosing an item: a new row, its button, a modal dialog over the grid, the row filled.
TEST_F(DBGridTest, ADialogOpenedByTheButtonKeepsTheNewRow)
{
    open();
    TForm dialog(&form);
    auto* search = new QLineEdit(&dialog);
    bool dialogHadFocus = false;
    QObject::connect(grid, &TDBGrid::editButtonClick, grid, [&] {
        // singleShot(0) runs this block inside the event loop that ShowModal starts. It moves the
        // focus into the dialog and then closes the dialog with mrOk, so ShowModal returns.
        QTimer::singleShot(0, &dialog, [&] {
            QApplication::setActiveWindow(&dialog);   // offscreen windows do not activate by themselves
            search->setFocus();
            dialogHadFocus = QApplication::focusWidget() == search;
            dialog.SetModalResult(mrOk);
        });
        // The field is set only after the dialog closes. The new row must survive the grid losing
        // the focus to the dialog, unlike the untouched row dropped in
        // UntouchedAppendedRowIsDroppedWhenTheGridLosesFocus.
        if (dialog.ShowModal() == mrOk) {
            sales().Edit();
            sales().FieldByName("itemNum")->SetAsString("P-9");
        }
    });
    focusCell(2, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(sales().State(), TDataSetState::dsInsert);
    QTest::keyClick(grid, Qt::Key_Left);
    ASSERT_NE(grid->CellEditor(), nullptr);
    QTest::mouseClick(grid->CellEditor()->findChild<QToolButton*>(), Qt::LeftButton);
    ProcessEvents();
    EXPECT_TRUE(dialogHadFocus);
    EXPECT_EQ(sales().State(), TDataSetState::dsInsert);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(shown(3, 0), QStringLiteral("P-9"));
}

TEST_F(DBGridTest, ArrowKeysLeaveACellWhoseButtonIsShowing)
{
    open();
    focusCell(0, 1);
    QTest::keyClick(grid, Qt::Key_Left);
    ASSERT_NE(grid->CellEditor(), nullptr);
    // Down is sent to the editor itself. It must still move to row 1, same column, and reopen the
    // editor there.
    QTest::keyClick(grid->CellEditor(), Qt::Key_Down);
    ProcessEvents();
    EXPECT_EQ(sales().CurrentRow(), 1);
    EXPECT_EQ(grid->currentIndex(), cell(1, 0));
    ASSERT_NE(grid->CellEditor(), nullptr) << "the button comes along to the new row";
    EXPECT_EQ(grid->CellEditor()->text(), QStringLiteral("G-2"));
}

TEST_F(DBGridTest, OtherColumnsHaveNoButton)
{
    open();
    focusCell(0, 1);
    // F2 opens the item column's editor, which must have no button child.
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(grid->CellEditor(), nullptr);
    EXPECT_EQ(grid->CellEditor()->findChild<QToolButton*>(), nullptr);
}

TEST_F(DBGridTest, ReadOnlyMovesTheCursorButChangesNothing)
{
    // Read-only is set before open. The grid still moves the cursor but opens no editor and adds
    // or deletes nothing.
    grid->SetReadOnly(true);
    open();
    focusCell(0, 1);
    QTest::keyClicks(grid, QStringLiteral("x"));
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(grid->CellEditor(), nullptr);
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);   // no question asked
    EXPECT_EQ(sales().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(sales().RecordCount(), 3);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    // Three Downs from row 0 reach rows 1 and 2, and the third stays on row 2 without appending a
    // row.
    QTest::keyClick(grid, Qt::Key_Down);   // the last row: nothing appended
    EXPECT_EQ(sales().CurrentRow(), 2);
    EXPECT_EQ(sales().State(), TDataSetState::dsBrowse);
    // The read-only grid also clears the editable flag on every cell, as the first cell shows.
    EXPECT_FALSE(cell(0, 1).flags() & Qt::ItemIsEditable);
}

TEST_F(DBGridTest, DoubleClickRaisesTheDoubleClickEvent)
{
    grid->SetReadOnly(true);
    open();
    QSignalSpy doubleClicks(grid, &TDBGrid::dblClick);
    const QRect target = grid->visualRect(cell(1, 1));
    // A click followed by a double-click raises dblClick exactly once and leaves the cursor on row
    // 1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, target.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, target.center());
    EXPECT_EQ(doubleClicks.count(), 1);
    EXPECT_EQ(sales().CurrentRow(), 1);
}

// Over an empty data set the grid used to show no cell at all: nothing to click, no item-number
// button, no way to type a first row.
TEST_F(DBGridTest, EmptyDataSetShowsOneRowWhereEditingAppends)
{
    // Each case acts, then the focus moves to another control. The case then gives the expected
    // state and the texts of row 0.
    struct Case {
        const char* name;
        std::function<void()> act;
        TDataSetState state;   // afterwards, with the focus gone to another control
        const char* itemNum;
        const char* item;
    };
    const Case cases[] = {
        {"typing into a cell",
         [this] {
             focusCell(0, 1);
             typeIntoCell(QStringLiteral("Nut"));
         },
         TDataSetState::dsInsert, "", "Nut"},
        {"the item number's button",
         [this] {
             clickEllipsis([this] {
                 sales().Edit();
                 sales().FieldByName("itemNum")->SetAsString("P-9");
             });
         },
         TDataSetState::dsInsert, "P-9", ""},
        {"the button, answered by nothing", [this] { clickEllipsis([] {}); }, TDataSetState::dsBrowse, "", ""},
        {"a row added and left untouched",
         [this] {
             // Down on the only shown row adds nothing lasting: the untouched row is dropped
             // again.
             focusCell(0, 1);
             QTest::keyClick(grid, Qt::Key_Down);
         },
         TDataSetState::dsBrowse, "", ""},
    };
    // The rows are deleted before open, so the data set opens empty.
    exec("DELETE FROM sales;");
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sales().IsEmpty());
        // An empty data set still shows one blank row, marked as the current row.
        ASSERT_EQ(grid->model()->rowCount(), 1);
        EXPECT_EQ(shown(0, 1), QString());
        EXPECT_EQ(grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
        c.act();
        other->setFocus();
        EXPECT_EQ(sales().State(), c.state);
        EXPECT_EQ(grid->model()->rowCount(), 1);
        EXPECT_EQ(shown(0, 0).toStdString(), c.itemNum);
        EXPECT_EQ(shown(0, 1).toStdString(), c.item);
        // Cancel discards any row still inserted, so the next case again starts from an empty data
        // set, as checked at its top.
        sales().Cancel();
    }
}

TEST_F(DBGridTest, ClosingTheDataSetEmptiesTheGrid)
{
    open();
    sales().Close();
    // A closed data set shows zero rows, not the single blank row an open but empty one shows.
    EXPECT_EQ(grid->model()->rowCount(), 0);
    sales().Open();
    EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST(GridColumn, ParsesTheFormsEntries)
{
    // The full form fills all four parts. A bare field name, or an explicit -1, leaves the width
    // at -1 and turns the ellipsis off.
    const TGridColumn full = TGridColumn::Parse(QStringLiteral("itemNum|item Number|100|ellipsis"));
    EXPECT_EQ(full.fieldName, QStringLiteral("itemNum"));
    EXPECT_EQ(full.title, QStringLiteral("item Number"));
    EXPECT_EQ(full.width, 100);
    EXPECT_TRUE(full.ellipsis);
    const TGridColumn bare = TGridColumn::Parse(QStringLiteral("price"));
    EXPECT_EQ(bare.width, -1);
    EXPECT_FALSE(bare.ellipsis);
    EXPECT_EQ(TGridColumn::Parse(QStringLiteral("price|p|-1|")).width, -1);
    // An empty entry, an empty field name, a non-numeric width, an unknown option and a fifth part
    // each throw EFormError.
    for (const char* bad : {"", "|title", "price|p|wide|", "price|p|10|dropdown", "a|b|1|ellipsis|x"})
        EXPECT_THROW(TGridColumn::Parse(QString::fromLatin1(bad)), EFormError) << bad;
}

} // namespace
