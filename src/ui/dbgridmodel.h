// The table model a data grid shows: a live view of its data set's rows, read cell by cell.
#pragma once

#include "datasource.h"
#include "dbgridcolumn.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class TField;

// Nothing is cached per row: data() reads only the asked cell, so a grid over a million rows
// costs what one over a hundred does. The row count is cached only to tell views how it moved.
class TDBGridModel : public QAbstractTableModel, public TDataLink {
    Q_OBJECT
public:
    explicit TDBGridModel(QObject* parent = nullptr);
    ~TDBGridModel() override;

    // Empty: one column per field of the data set.
    void SetColumns(std::vector<TGridColumn> columns);
    const std::vector<TGridColumn>& ConfiguredColumns() const { return m_configured; }
    // The columns shown (configured, or one per field).
    const std::vector<TGridColumn>& Columns() const { return m_columns; }
    TField* ColumnField(int column) const;
    QString ColumnTitle(int column) const;
    void SetReadOnly(bool on) { m_readOnly = on; }
    // Reads columns and rows again (after a new data source).
    void Reset() { ActiveChanged(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The row indicator: "▶" on the current row, "I" while editing it, "*" while inserting.
    QString IndicatorText(int row) const;

    // The grid row of the data set's cursor, -1 for none. An open data set without rows shows one empty
    // row, so that its cells can be clicked and typed into (editing there appends the row the data set
    // lacks); the cursor is on it.
    int CursorRow() const;

    // Hooks the grid sets; they run inside the data set's notifications.
    std::function<void()> onLayoutChanged; // columns rebuilt (open, close, new columns)
    std::function<void()> onCursorMoved;   // current row or state changed
    std::function<void()> onUpdateData;    // hand over the cell editor's text

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(const TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void rebuildColumns();
    int shownRowCount() const;
    void syncRowCount();
    void refreshAll();
    void moveIndicator();

    std::vector<TGridColumn> m_configured;
    std::vector<TGridColumn> m_columns;
    std::vector<TField*> m_fields;
    int m_rows = 0;
    int m_indicatorRow = -1;
    bool m_readOnly = false;
};
