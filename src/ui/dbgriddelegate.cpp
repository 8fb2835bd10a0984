// The data grid's cell editor.
#include "dbgriddelegate.h"

#include "dbgrid.h"
#include "dbgridmodel.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

namespace {

QIcon ellipsisIcon(const QColor& ink)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(2.5 + i * 4.0, 10, 2.5, 2.5));
    return QIcon(pixmap);
}

} // namespace

TDBGridDelegate::TDBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget* TDBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    // Without a frame the editor fits inside the cell.
    editor->setFrame(false);
    editor->setObjectName(QStringLiteral("CellEditor"));
    const auto& columns = m_grid->GridModel()->Columns();
    const int column = index.column();
    // The column is checked against the model's shown columns before its ellipsis flag is read, so
    // an out-of-range index gets a plain editor.
    if (column >= 0 && column < static_cast<int>(columns.size()) && columns[column].ellipsis) {
        QAction* button =
            editor->addAction(ellipsisIcon(editor->palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
        button->setObjectName(QStringLiteral("EllipsisButton"));
        button->setText(QStringLiteral("\u2026"));
        button->setToolTip(QStringLiteral("\u2026"));
        // A click on the "…" button goes to the grid, not to the delegate.
        QObject::connect(button, &QAction::triggered, m_grid, &TDBGrid::onEllipsisClicked);
    }
    // The grid learns of each editor before the view receives it, so it can follow the editor and
    // the cell it edits.
    m_grid->onEditorCreated(editor, index);
    return editor;
}

void TDBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Once the user has typed, the modified flag keeps model refreshes from overwriting the text;
    // editors that are not line edits are left alone.
    if (!line || line->isModified())
        return;
    line->setText(index.data(Qt::EditRole).toString());
}

void TDBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Unmodified text is not written back, so opening and closing a cell without typing never
    // reaches setData and never calls Edit on the data set.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->isModified())
        model->setData(index, line->text(), Qt::EditRole);
}
