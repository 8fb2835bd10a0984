// The data grid: a QTableView that keeps its current row and the data set's cursor together.
#include "dbgrid.h"

#include "application.h"
#include "dataset.h"
#include "datasource.h"
#include "dbgridcolumn.h"
#include "dbgriddelegate.h"
#include "dbgridmodel.h"
#include "field.h"
#include "fieldformat.h"
#include "messagedlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>

namespace {

constexpr QAbstractItemView::EditTriggers kEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
    | QAbstractItemView::AnyKeyPressed;

// A new row nobody has typed into yet.
bool untouchedNewRow(const TDataSet* ds)
{
    return ds && ds->State() == TDataSetState::dsInsert && !ds->Modified();
}

} // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), m_model(new TDBGridModel(this))
{
    setModel(m_model);
    setItemDelegate(new TDBGridDelegate(this));
    m_model->onLayoutChanged = [this] { applyColumnLayout(); };
    m_model->onCursorMoved = [this] { followCursor(); };
    m_model->onUpdateData = [this] { commitEditor(); };

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setEditTriggers(kEditTriggers);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // Fixed row heights: the view never measures rows, whatever their number.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(true);
    verticalHeader()->setHighlightSections(false);
    // The view's own handler selects whole rows, which a grid of single cells does not do.
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, &TDBGrid::onIndicatorPressed);
    m_titleFont = font();
    applyColumnLayout();

    connect(qApp, &QApplication::focusChanged, this, &TDBGrid::onFocusChanged);
}

TDBGrid::~TDBGrid()
{
    // The base destructors move the focus off the cell editor; the slot must not run on a half-gone grid.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    m_model->SetDataSource(nullptr);
}

void TDBGrid::SetDataSource(TDataSource* source)
{
    m_model->SetDataSource(source);
    m_model->Reset();
}

TDataSource* TDBGrid::DataSource() const
{
    return m_model->DataSource();
}

QStringList TDBGrid::Columns() const
{
    QStringList entries;
    for (const TGridColumn& column : m_model->ConfiguredColumns())
        entries << column.ToString();
    return entries;
}

void TDBGrid::SetColumns(const QStringList& entries)
{
    m_model->SetColumns(ParseGridColumns(entries));
}

void TDBGrid::SetReadOnly(bool on)
{
    m_readOnly = on;
    m_model->SetReadOnly(on);
    if (on && m_editor)
        QTableView::closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers : kEditTriggers);
}

void TDBGrid::SetTitleFont(const QFont& font)
{
    m_titleFont = font;
    horizontalHeader()->setFont(font);
    applyColumnLayout();
}

int TDBGrid::ColumnCount() const
{
    return m_model->columnCount();
}

int TDBGrid::DefaultColumnWidth(int column) const
{
    const TField* field = m_model->ColumnField(column);
    const int chars = field ? field->DisplayWidth() : 10;
    const int byCharacters = chars * QFontMetrics(font()).averageCharWidth();
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 4;
    const int byTitle = QFontMetrics(m_titleFont).horizontalAdvance(m_model->ColumnTitle(column)) + margin;
    return std::max(byCharacters, byTitle);
}

void TDBGrid::applyColumnLayout()
{
    const QFontMetrics metrics(font());
    verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    verticalHeader()->setMinimumSectionSize(metrics.height() + 2);
    verticalHeader()->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("\u25B6")) + 12);
    horizontalHeader()->setFont(m_titleFont);
    const auto& columns = m_model->Columns();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        horizontalHeader()->resizeSection(c, columns[c].width >= 0 ? columns[c].width : DefaultColumnWidth(c));
}

// The cell of `row` in the current column (the first when there is none).
QModelIndex TDBGrid::cellInRow(int row) const
{
    const int column = std::max(0, currentIndex().column());
    return m_model->index(row, std::min(column, m_model->columnCount() - 1));
}

bool TDBGrid::editable() const
{
    return !m_readOnly && m_model->Active();
}

bool TDBGrid::ownsWidget(const QWidget* widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

// The view's current row follows the data set's cursor, whoever moved it.
void TDBGrid::followCursor()
{
    if (m_following)
        return;
    const int row = m_model->CursorRow();
    m_following = true;
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        if (selectionModel()->currentIndex().isValid())
            selectionModel()->clearCurrentIndex();
    } else if (currentIndex().row() != row) {
        const QModelIndex target = cellInRow(row);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        scrollTo(target);
    }
    m_following = false;
}

bool TDBGrid::moveDataSetTo(int row)
{
    TDataSet* ds = m_model->DataSet();
    if (!ds || !ds->Active())
        return false;
    if (row == m_model->CursorRow())
        return true;
    return Guarded([ds, row] { ds->MoveTo(row); }) && m_model->CursorRow() == row;
}

QModelIndex TDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    const TDataSet* ds = m_model->DataSet();
    if (!target.isValid() || !ds || target.row() == m_model->CursorRow())
        return target;
    // Leaving the row posts it first; a refused post keeps the view where it was.
    if (!moveDataSetTo(target.row()))
        return currentIndex();
    return m_model->index(m_model->CursorRow(), target.column());
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    const TDataSet* ds = m_model->DataSet();
    bool followBack = false;
    if (!m_following && current.isValid() && ds && current.row() != m_model->CursorRow())
        followBack = !moveDataSetTo(current.row());
    QTableView::currentChanged(current, previous);
    if (followBack) {
        followCursor();
        return;
    }
    showEllipsis(current);
}

// The "…" button is part of the cell editor, so a cell that has one opens it at once while the user
// works in the grid, however the cell was reached.
void TDBGrid::showEllipsis(const QModelIndex& cell)
{
    const auto& columns = m_model->Columns();
    if (cell.isValid() && cell.column() < static_cast<int>(columns.size()) && columns[cell.column()].ellipsis
        && editable() && ownsWidget(QApplication::focusWidget()) && state() != EditingState)
        QAbstractItemView::edit(cell);
}

bool TDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!editable())
        return false;
    return QTableView::edit(index, trigger, event);
}

void TDBGrid::onEditorCreated(QLineEdit* editor, const QModelIndex& cell)
{
    m_editor = editor;
    m_editorCell = cell;
    connect(editor, &QLineEdit::textEdited, this, &TDBGrid::onEditorTextEdited);
}

// The first change in a cell puts the data set into edit state, as typing into an edit does.
void TDBGrid::onEditorTextEdited()
{
    TDataSet* ds = m_model->DataSet();
    if (!m_editor || !ds || ds->Editing())
        return;
    const bool started = m_model->DataSource()->AutoEdit() && Guarded([ds] { ds->Edit(); });
    if (!started || !ds->Editing()) {
        m_editor->setModified(false);
        const QModelIndex cell = currentIndex();
        m_editor->setText(cell.isValid() ? cell.data(Qt::EditRole).toString() : QString());
    }
}

void TDBGrid::commitEditor()
{
    if (!m_editor || !m_editor->isModified())
        return;
    TDataSet* ds = m_model->DataSet();
    const QModelIndex cell = currentIndex();
    TField* field = m_model->ColumnField(cell.column());
    if (!ds || !field || !cell.isValid() || cell.row() != m_model->CursorRow())
        return;
    if (!ds->Editing())
        ds->Edit();
    SetFieldFromText(*field, m_editor->text());
    if (m_editor)
        m_editor->setModified(false);
}

void TDBGrid::commitData(QWidget* editor)
{
    // The error box of a refused text takes the focus, and the editor's focus-out commits again.
    if (editor != m_editor || m_committing)
        return;
    m_committing = true;
    m_commitFailed = !Guarded([this] { commitEditor(); });
    m_committing = false;
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Text the field refused stays in its cell for the user to correct.
    if (editor == m_editor && (m_committing || m_commitFailed)) {
        if (!m_committing)
            m_commitFailed = false;
        if (m_editorCell.isValid() && currentIndex() != m_editorCell) {
            m_following = true;
            selectionModel()->setCurrentIndex(m_editorCell, QItemSelectionModel::ClearAndSelect);
            m_following = false;
        }
        editor->setFocus();
        return;
    }
    if (editor == m_editor)
        m_editor = nullptr;
    QTableView::closeEditor(editor, hint);
}

void TDBGrid::onEllipsisClicked()
{
    const QModelIndex cell = currentIndex();
    Guarded([this] { emit editButtonClick(); });
    // Show what the handler put into the field, not what was typed before.
    if (m_editor && cell.isValid() && cell == currentIndex()) {
        m_editor->setModified(false);
        m_editor->setText(cell.data(Qt::EditRole).toString());
    }
}

// The row indicator makes its row current as a click in one of the row's cells does.
void TDBGrid::onIndicatorPressed(int row)
{
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0)
        return;
    selectionModel()->setCurrentIndex(cellInRow(row), QItemSelectionModel::ClearAndSelect);
}

void TDBGrid::onFocusChanged(QWidget* old, QWidget* now)
{
    // Only a move to another control of the same window leaves the grid; a dialog opening over it does not.
    if (!ownsWidget(old) || ownsWidget(now) || !now || now->window() != window())
        return;
    TDataSet* ds = m_model->DataSet();
    Guarded([this, ds] {
        commitEditor();
        if (untouchedNewRow(ds))
            ds->Cancel();
    });
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    TDataSet* ds = m_model->DataSet();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (ds && ds->Active() && state() != EditingState) {
        if (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
            if (editable() && !ds->IsEmpty()
                && MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, mbOK | mbCancel) != mrCancel)
                Guarded([ds] { ds->Delete(); });
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            if (editable())
                Guarded([ds] { ds->Insert(); });
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Down && mods == Qt::NoModifier && editable()
            && (ds->IsEmpty() || ds->CurrentRow() == ds->ViewRowCount() - 1)) {
            if (!untouchedNewRow(ds))
                Guarded([ds] { ds->Append(); });
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && ds->Editing() && editable()) {
            Guarded([ds] { ds->Cancel(); });
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex cell = indexAt(event->position().toPoint());
    const TDataSet* ds = m_model->DataSet();
    if (cell.isValid() && ds && cell.row() != m_model->CursorRow() && !moveDataSetTo(cell.row())) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
    // A click on the current cell would open its editor only after the time of a double-click.
    if (event->button() == Qt::LeftButton && cell.isValid() && cell == currentIndex())
        showEllipsis(cell);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    Guarded([this] { emit dblClick(); });
}

void TDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyColumnLayout();
}
