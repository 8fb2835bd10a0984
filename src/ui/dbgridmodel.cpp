// The grid's table model over a data set, kept in step through its data link.
#include "dbgridmodel.h"

#include "dataset.h"
#include "field.h"
#include "fieldformat.h"

TDBGridModel::TDBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

TDBGridModel::~TDBGridModel()
{
    // Detaching the link means the data source no longer notifies this model once it is gone.
    SetDataSource(nullptr);
}

void TDBGridModel::SetColumns(std::vector<TGridColumn> columns)
{
    m_configured = std::move(columns);
    // New columns go through the full reset of ActiveChanged, since the column count, titles and
    // fields may all change.
    ActiveChanged();
}

TField* TDBGridModel::ColumnField(int column) const
{
    // nullptr for a column out of range and for a column whose field name the data set does not
    // have.
    return column >= 0 && column < static_cast<int>(m_fields.size()) ? m_fields[column] : nullptr;
}

QString TDBGridModel::ColumnTitle(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return QString();
    const TGridColumn& c = m_columns[column];
    // A title is chosen in this order: the configured title, then the field's display label, then
    // the bare field name when no field matched.
    if (!c.title.isEmpty())
        return c.title;
    if (const TField* field = ColumnField(column))
        return QString::fromStdString(field->DisplayLabel());
    return c.fieldName;
}

int TDBGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDBGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const
{
    const TDataSet* ds = DataSet();
    // A row at or past ViewRowCount is the placeholder row of an empty data set, and it shows
    // blank cells.
    if (!index.isValid() || !ds || !ds->Active() || index.row() >= ds->ViewRowCount())
        return QVariant();
    const TField* field = ColumnField(index.column());
    if (!field)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return DisplayText(*field, index.row());
    case Qt::EditRole:
        return EditText(*field, index.row());
    case Qt::TextAlignmentRole:
        return field->IsNumeric() ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                  : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TDataSet* ds = DataSet();
    TField* field = ColumnField(index.column());
    // Only the cursor row can be written, because SetFieldFromText takes no row and sets the field
    // of the current record; a write aimed at another row returns false.
    if (role != Qt::EditRole || !ds || !field || m_readOnly || index.row() != CursorRow())
        return false;
    // Edit() comes before the field is written, so the value is set while the data set is editing.
    ds->Edit();
    SetFieldFromText(*field, value.toString());
    return true;
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_readOnly && ColumnField(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QString TDBGridModel::IndicatorText(int row) const
{
    // Rows other than the cursor's get no indicator; a row number reaching the switch means
    // CursorRow found an active data set, so DataSet() is set.
    if (row < 0 || row != CursorRow())
        return QString();
    switch (DataSet()->State()) {
    case TDataSetState::dsEdit:
        return QStringLiteral("I");
    case TDataSetState::dsInsert:
        return QStringLiteral("*");
    default:
        return QStringLiteral("\u25B6");
    }
}

int TDBGridModel::CursorRow() const
{
    if (!Active())
        return -1;
    const TDataSet* ds = DataSet();
    // An open but empty data set reports row 0, the placeholder row that shownRowCount adds.
    return ds->ViewRowCount() == 0 ? 0 : ds->CurrentRow();
}

int TDBGridModel::shownRowCount() const
{
    // With max(1, …) an empty open data set still shows one row: 0 rows give 1, 5 rows give 5, and
    // a closed one gives 0.
    return Active() ? std::max(1, DataSet()->ViewRowCount()) : 0;
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return ColumnTitle(section);
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        return IndicatorText(section);
    case Qt::AccessibleTextRole:
        // Section 2 on the cursor is read out as "3, current"; other rows as just their number.
        return IndicatorText(section).isEmpty() ? QString::number(section + 1)
                                                : QStringLiteral("%1, current").arg(section + 1);
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

void TDBGridModel::rebuildColumns()
{
    m_columns.clear();
    m_fields.clear();
    const TDataSet* ds = DataSet();
    // Configured columns take precedence; fields are matched by name afterwards, so a configured
    // column whose field is missing keeps nullptr and shows no data and is not editable.
    if (!m_configured.empty()) {
        m_columns = m_configured;
    } else if (ds) {
        for (const TField* field : ds->Fields())
            m_columns.push_back(TGridColumn{QString::fromStdString(field->FieldName()), QString(), -1, false});
    }
    for (const TGridColumn& column : m_columns)
        m_fields.push_back(ds ? ds->FindField(column.fieldName.toStdString()) : nullptr);
}

// Views learn of a changed row count as rows added or taken at the end; the cells are redrawn
// anyway, and the current row is set again from the data set.
void TDBGridModel::syncRowCount()
{
    const int rows = shownRowCount();
    // With m_rows 3 and 5 rows shown, rows 3–4 are inserted; with m_rows 5 and 2 shown, rows 2–4
    // are removed; m_rows changes between begin and end so views read the new count at the end.
    if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
}

void TDBGridModel::refreshAll()
{
    syncRowCount();
    // The guard keeps index(-1, …) from being formed when there are no rows or no columns.
    if (m_rows > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(m_rows - 1, static_cast<int>(m_columns.size()) - 1));
    moveIndicator();
    if (onCursorMoved)
        onCursorMoved();
}

// Only the old and the new current row change their indicator.
void TDBGridModel::moveIndicator()
{
    // The old indicator row is announced before m_indicatorRow moves and the new one after, so
    // both headers are redrawn; out-of-range rows are skipped.
    if (m_indicatorRow >= 0 && m_indicatorRow < m_rows)
        emit headerDataChanged(Qt::Vertical, m_indicatorRow, m_indicatorRow);
    m_indicatorRow = CursorRow();
    if (m_indicatorRow >= 0 && m_indicatorRow < m_rows)
        emit headerDataChanged(Qt::Vertical, m_indicatorRow, m_indicatorRow);
}

void TDBGridModel::ActiveChanged()
{
    // Columns, row count and indicator row are all rebuilt between begin and end, so views never
    // see the old row count with new columns.
    beginResetModel();
    rebuildColumns();
    m_rows = shownRowCount();
    m_indicatorRow = CursorRow();
    endResetModel();
    // The layout hook runs after the reset so the grid can size the new columns; the cursor hook
    // follows.
    if (onLayoutChanged)
        onLayoutChanged();
    if (onCursorMoved)
        onCursorMoved();
}

void TDBGridModel::DataSetChanged()
{
    refreshAll();
}

void TDBGridModel::DataSetScrolled(int)
{
    // Scrolling moves only the cursor: the row count and indicator are updated, but no cells are
    // redrawn.
    syncRowCount();
    moveIndicator();
    if (onCursorMoved)
        onCursorMoved();
}

void TDBGridModel::RecordChanged(const TField*)
{
    const TDataSet* ds = DataSet();
    const int row = ds ? ds->CurrentRow() : -1;
    // Only the current row's cells are redrawn, all columns of it, whatever field changed.
    if (row >= 0 && row < m_rows && !m_columns.empty())
        emit dataChanged(index(row, 0), index(row, static_cast<int>(m_columns.size()) - 1));
}

void TDBGridModel::EditingChanged()
{
    refreshAll();
}

void TDBGridModel::UpdateData()
{
    // The model holds no editor text; it hands the request to the grid through the hook.
    if (onUpdateData)
        onUpdateData();
}
