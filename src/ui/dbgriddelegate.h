// The cell editor of a data grid: a line edit, with a "…" button for columns that ask for one.
#pragma once

#include <QStyledItemDelegate>

class TDBGrid;

class TDBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDBGridDelegate(TDBGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Text the user has typed is kept when the row changes under the editor.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // The grid writes the text itself (TDBGrid::commitData), so errors reach the error box.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TDBGrid* m_grid;
};
