// The data set core: states, cursor, edit buffer and the notifications its followers rely on.
//
// Invariants (checked in debug builds after every state change):
// - dsInactive: no columns bound, no rows, cursor -1.
// - dsBrowse: cursor is -1 exactly when there is no row, else a row in memory; Modified() is false.
// - dsEdit: the cursor is on a row in memory; the buffer holds that row's values as being edited.
// - dsInsert: the cursor is on the new row, one past the last row in memory; the buffer holds it.
// - The buffer always has one value and one stored form per column.
// Every operation that moves the cursor or changes state tells the links CheckBrowseMode first, so a
// detail data set settles while this one is still on its old row; the effect's notifications follow.
#include "dataset.h"

#include "datasource.h"
#include "value_text.h"

#include <cassert>
#include <exception>

using orvane::db::OwnedRow;
using orvane::db::RowRef;
using orvane::db::RowStore;

// The row store lives as long as the data set; Open and Close only reset it, so Rows()
// dereferences it without a check.
TDataSet::TDataSet(std::string name) : m_name(std::move(name)), m_rows(std::make_unique<RowStore>()) {}

// Detaches instead of closing: each data source and each field that refers back is left with no
// data set, and fields with no column.
TDataSet::~TDataSet()
{
    for (TDataSource* source : m_sources)
        source->m_dataSet = nullptr;
    m_defaultFields.clear();
    for (TField* field : m_fields) {
        field->m_dataSet = nullptr;
        field->m_column = -1;
    }
}

// --- notifications ---

template <class Hook>
void TDataSet::notifyLinks(Hook hook)
{
    // Indexes, not copies: this runs for every field write. A follower that leaves during the call may
    // make the next one miss this notification, never see a freed link.
    std::exception_ptr first;
    for (std::size_t s = 0; s < m_sources.size(); ++s) {
        TDataSource* source = m_sources[s];
        for (std::size_t l = 0; l < source->m_links.size(); ++l) {
            try {
                // A link that raises does not stop the loop; only the first error is kept, later
                // ones are dropped.
                hook(*source->m_links[l]);
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        }
    }
    // Raised only after every link of every source was told.
    if (first)
        std::rethrow_exception(first);
}

void TDataSet::notifyActiveChanged()
{
    notifyLinks([](TDataLink& l) { l.ActiveChanged(); });
}
void TDataSet::notifyDataSetChanged()
{
    notifyLinks([](TDataLink& l) { l.DataSetChanged(); });
}
void TDataSet::notifyDataSetRefreshed()
{
    notifyLinks([](TDataLink& l) { l.DataSetRefreshed(); });
}
void TDataSet::notifyScrolled(int distance)
{
    notifyLinks([distance](TDataLink& l) { l.DataSetScrolled(distance); });
}
void TDataSet::notifyRecordChanged(const TField* field)
{
    notifyLinks([field](TDataLink& l) { l.RecordChanged(field); });
}
void TDataSet::notifyEditingChanged()
{
    notifyLinks([](TDataLink& l) { l.EditingChanged(); });
}
void TDataSet::notifyUpdateData()
{
    notifyLinks([](TDataLink& l) { l.UpdateData(); });
}
void TDataSet::notifyCheckBrowseMode()
{
    notifyLinks([](TDataLink& l) { l.CheckBrowseMode(); });
}

// --- lifecycle ---

void TDataSet::Open()
{
    // Opening an open data set does nothing and tells no one.
    if (Active())
        return;
    try {
        InternalOpen();
    } catch (...) {
        // InternalOpen failed: columns, rows and field bindings are undone, and the state never
        // left dsInactive, so the data set stays closed.
        m_rows->reset(0);
        m_columns.clear();
        m_defaultFields.clear();
        for (TField* field : m_fields)
            field->m_column = -1;
        throw;
    }
    // Only after InternalOpen succeeded; the cursor goes to row 0, or -1 when nothing was loaded.
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    CursorToFirst();
    debugCheck();
    // The serial is raised before the notification, so every follower sees the new effect number.
    BeginEffect();
    notifyActiveChanged();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    try {
        BeforeClose();
    } catch (...) {
        // Closing goes on whatever happened while writing.
    }
    // When BeforeClose led to a nested Close, that call already cleared everything and told the
    // followers; stopping here keeps them from being told twice.
    if (!Active())
        return;
    try {
        InternalClose();
    } catch (...) {
        // The data set is closed whatever the hook raised: destructors close, and must not throw.
    }
    m_rows->reset(0);
    m_columns.clear();
    m_buffer.clear();
    m_bufferNull.clear();
    m_bufferForm.clear();
    m_cursor = -1;
    m_state = TDataSetState::dsInactive;
    m_modified = false;
    m_defaultFields.clear();
    // Unbound fields read as NULL: currentValue returns nothing for column -1.
    for (TField* field : m_fields)
        field->m_column = -1;
    debugCheck();
    BeginEffect();
    try {
        notifyActiveChanged();
    } catch (...) {
        // Closed already; a follower that failed to show it must not make Close raise, for the same reason.
    }
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(kInactiveDataSet);
}

// --- cursor ---

bool TDataSet::Bof() const
{
    // True on row 0 and also when there is no row (-1).
    return m_cursor <= 0;
}
bool TDataSet::Eof() const
{
    // Counts the new row: with 3 rows while inserting, ViewRowCount is 4 and the cursor 3 gives 3
    // >= 3, so the new row is the last.
    return m_cursor < 0 || m_cursor >= ViewRowCount() - 1;
}
bool TDataSet::IsEmpty() const
{
    // A new row in an empty data set makes it not empty, so Delete can drop that row.
    return RecordCount() == 0 && m_state != TDataSetState::dsInsert;
}
int TDataSet::RecordCount() const
{
    return Active() ? m_rows->size() : 0;
}
int TDataSet::ViewRowCount() const
{
    return RecordCount() + (m_state == TDataSetState::dsInsert ? 1 : 0);
}
int TDataSet::CurrentRow() const
{
    return m_cursor;
}

void TDataSet::moveCursor(int viewRow)
{
    // Staying on the same row sends no scroll notification.
    if (viewRow == m_cursor)
        return;
    // Signed: moving from row 5 to row 2 sends -3.
    const int distance = viewRow - m_cursor;
    m_cursor = viewRow;
    debugCheck();
    BeginEffect();
    notifyScrolled(distance);
}

void TDataSet::First()
{
    CheckActive();
    settle();
    // -1 when the data set holds no row.
    moveCursor(RecordCount() > 0 ? 0 : -1);
}

void TDataSet::Prior()
{
    CheckActive();
    settle();
    if (m_cursor > 0)
        moveCursor(m_cursor - 1);
}

void TDataSet::Next()
{
    CheckActive();
    settle();
    // No move on the last row or with no row, so a loop that steps with Next until Eof ends.
    if (m_cursor >= 0 && m_cursor < RecordCount() - 1)
        moveCursor(m_cursor + 1);
}

void TDataSet::Last()
{
    CheckActive();
    settle();
    // On an empty data set this is -1, the no-row cursor.
    moveCursor(RecordCount() - 1);
}

void TDataSet::MoveTo(int viewRow)
{
    CheckActive();
    // Returns before settling, so clicking the current row, even the new one, leaves its edit
    // pending.
    if (viewRow == m_cursor)
        return;
    settle();
    // Settling may have posted or dropped the new row; a row past the end means the last one.
    if (viewRow >= RecordCount())
        viewRow = RecordCount() - 1;
    if (viewRow < 0)
        viewRow = RecordCount() > 0 ? 0 : -1;
    moveCursor(viewRow);
}

// --- editing ---

void TDataSet::loadBuffer(int row)
{
    // Copies each value into the buffer, so edits never touch the row store until posted.
    const int columns = static_cast<int>(m_columns.size());
    for (int c = 0; c < columns; ++c) {
        const auto value = m_rows->value(row, c);
        m_bufferNull[std::size_t(c)] = !value;
        m_buffer[std::size_t(c)].assign(value ? *value : std::string_view());
    }
    // The forms are read from the row itself, so each buffered value keeps the form it was loaded
    // in.
    orvane::db::rowForms(m_rows->at(row).ends(), columns, m_bufferForm.data());
}

void TDataSet::SetBufferValue(int column, std::optional<std::string_view> value)
{
    m_bufferNull[std::size_t(column)] = !value;
    m_buffer[std::size_t(column)].assign(value ? *value : std::string_view());
    // Does not set Modified or notify: a new row filled only by InitNewRow still counts as
    // untouched, and settling cancels it instead of posting it.
    m_bufferForm[std::size_t(column)] = orvane::db::StoredForm();
}

// No range check; `column` must be a bound column.
std::optional<std::string_view> TDataSet::BufferValue(int column) const
{
    if (m_bufferNull[std::size_t(column)])
        return std::nullopt;
    return std::string_view(m_buffer[std::size_t(column)]);
}

void TDataSet::settle()
{
    notifyCheckBrowseMode();
    if (Editing()) {
        // UpdateData makes editors write their typed text through field writes, which set
        // m_modified; it must run before m_modified is checked.
        notifyUpdateData();
        if (m_modified)
            postBuffer();
        else
            cancelBuffer();
    }
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    settle();
}

void TDataSet::Append()
{
    CheckActive();
    settle();
    // The last row, or -1 when empty: cancelling goes back there, not to the row the cursor was
    // on.
    m_insertReturn = RecordCount() - 1;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        m_buffer[c].clear();
        m_bufferNull[c] = 1;
        m_bufferForm[c] = orvane::db::StoredForm();
    }
    // Called while the state is still browse: if it raises, the cursor and state are unchanged and
    // no new row appears.
    InitNewRow();
    m_state = TDataSetState::dsInsert;
    m_modified = false;
    // One past the last row; there is no scroll notification, DataSetChanged tells followers
    // instead.
    m_cursor = RecordCount();
    debugCheck();
    BeginEffect();
    notifyEditingChanged();
    notifyDataSetChanged();
}

void TDataSet::Insert()
{
    Append();
}

void TDataSet::Edit()
{
    CheckActive();
    if (Editing())
        return;
    // Checked before any follower is told, so a refusal changes nothing.
    if (RecordCount() > 0)
        CheckChangeable(m_rows->at(m_cursor));
    // Only CheckBrowseMode: this data set is not editing, so there is nothing to post or cancel.
    notifyCheckBrowseMode();
    if (RecordCount() == 0) {
        Append();
        return;
    }
    // In browse state with rows the cursor is a valid row, so the buffer can be loaded from it.
    loadBuffer(m_cursor);
    m_state = TDataSetState::dsEdit;
    m_modified = false;
    debugCheck();
    BeginEffect();
    notifyEditingChanged();
    // nullptr: every field of the row changed.
    notifyRecordChanged(nullptr);
}

void TDataSet::postBuffer()
{
    const bool inserting = m_state == TDataSetState::dsInsert;
    // Raising here leaves the state editing and the buffer unstored.
    BeforePost(inserting);
    auto block = orvane::db::packRow(m_buffer, m_bufferNull, m_bufferForm);
    if (inserting) {
        auto* row = new OwnedRow;
        row->data = std::move(block);
        m_rows->append(row);
        // Equals the cursor's old value, RecordCount() before the append, so the posted row stays
        // where the new row was shown.
        m_cursor = m_rows->size() - 1;
        RowPosted(*row, true, RowRef());
    } else {
        // Taken before replace, so RowPosted still sees the loaded row.
        const RowRef previous = m_rows->at(m_cursor);
        // A row already posted since loading is owned and overwritten in place; RowPosted then
        // gets that same row as `previous`.
        if (OwnedRow* owned = previous.ownedRow()) {
            owned->data = std::move(block);
            RowPosted(*owned, false, previous);
        } else {
            // The loaded row stays in the arena; the table still reads its key from it.
            auto* row = new OwnedRow;
            row->data = std::move(block);
            m_rows->replace(m_cursor, row);
            RowPosted(*row, false, previous);
        }
    }
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    debugCheck();
    BeginEffect();
    notifyEditingChanged();
    notifyDataSetChanged();
}

void TDataSet::Post()
{
    CheckActive();
    if (!Editing())
        throw EDatabaseError(m_name + " : " + kNotEditing);
    // Unlike settle, posts even when nothing was changed.
    notifyCheckBrowseMode();
    notifyUpdateData();
    postBuffer();
}

void TDataSet::cancelBuffer()
{
    // Only a new row moves the cursor; an edited row stays current.
    if (m_state == TDataSetState::dsInsert)
        m_cursor = m_insertReturn < RecordCount() ? m_insertReturn : RecordCount() - 1;
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    debugCheck();
    BeginEffect();
    notifyEditingChanged();
    notifyDataSetChanged();
}

void TDataSet::Cancel()
{
    // Also covers a closed data set, which is never editing.
    if (!Editing())
        return;
    notifyCheckBrowseMode();
    cancelBuffer();
}

void TDataSet::Delete()
{
    if (!Active() || IsEmpty())
        throw EDatabaseError(m_name + " : " + kDataSetEmpty);
    // Only rows in memory are checked; a new row can always be dropped.
    if (m_state != TDataSetState::dsInsert)
        CheckChangeable(m_rows->at(m_cursor));
    notifyCheckBrowseMode();
    // Deleting the new row is cancelling it.
    if (m_state == TDataSetState::dsInsert) {
        cancelBuffer();
        return;
    }
    // Deleting an edited row drops its pending changes without posting them.
    const bool wasEditing = m_state == TDataSetState::dsEdit;
    const int row = m_cursor;
    // Called while the row is still in the store; raising leaves every row and the state
    // unchanged.
    RowDeleting(m_rows->at(row));
    m_rows->erase(row);
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    // Moves to the row before: deleting row 2 of 3 gives 1, row 0 of 3 gives 0, the only row gives
    // -1.
    m_cursor = row > 0 ? row - 1 : (m_rows->size() > 0 ? 0 : -1);
    debugCheck();
    BeginEffect();
    if (wasEditing)
        notifyEditingChanged();
    notifyDataSetChanged();
}

void TDataSet::Refresh()
{
    CheckActive();
    settle();
    BeginEffect();
    // The rows in memory are not reloaded; followers only show them again.
    notifyDataSetRefreshed();
}

bool TDataSet::Locate(std::string_view fieldName, std::string_view key, TLocateOptions options)
{
    CheckActive();
    // An unknown name raises before settling, so a pending edit stays pending.
    TField* field = FieldByName(fieldName);
    settle();
    const int column = field->m_column;
    const bool partial = options & loPartialKey;
    const bool noCase = options & loCaseInsensitive;
    const bool isString = field->DataType() == TFieldType::ftString;
    // A string value longer than the field's Size is cut by cutUtf8 before comparing; Size 0 or
    // less compares it whole.
    const std::size_t size = field->Size() > 0 ? std::size_t(field->Size()) : std::string_view::npos;
    const int rows = m_rows->size();
    // Reused across rows, so converting each non-string value does not allocate anew.
    std::string converted;
    // Most rows differ from the key in their first byte: when that byte of the key is ASCII, a row whose
    // first byte folds to something else is passed over without a call.
    const bool quickReject = partial && isString && !key.empty() && static_cast<unsigned char>(key[0]) < 0x80;
    // Folds ASCII capitals only; any other byte stays as it is.
    const auto foldByte = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : int(c); };
    const int keyFirst = quickReject ? foldByte(static_cast<unsigned char>(key[0])) : 0;
    for (int row = 0; row < rows; ++row) {
        auto raw = m_rows->value(row, column);
        if (!raw)
            continue;
        std::string_view value = *raw;
        // Key "ab1" and value "Bxx": 'a' differs from 'b', so the row is skipped without
        // comparing.
        if (quickReject && (value.empty() || foldByte(static_cast<unsigned char>(value[0])) != keyFirst))
            continue;
        if (isString) {
            if (value.size() > size)
                value = orvane::db::cutUtf8(value, size);
        } else {
            // Non-string fields are compared by their text; a value with no text form never
            // matches.
            auto text = field->toText(value);
            if (!text)
                continue;
            converted = std::move(*text);
            value = converted;
        }
        bool match;
        // Searches from row 0 whatever the cursor is; only rows in memory, never the new row.
        if (partial)
            match = noCase ? orvane::db::startsWithNoCase(value, key) : value.starts_with(key);
        else
            match = noCase ? orvane::db::equalsNoCase(value, key) : value == key;
        if (match) {
            // Does nothing when the match is already current.
            moveCursor(row);
            return true;
        }
    }
    return false;
}

// --- fields and columns ---

TField* TDataSet::FindField(std::string_view fieldName) const
{
    // Case is ignored; with two fields of the same name the first one wins.
    for (TField* field : m_fields)
        if (orvane::db::equalsNoCase(field->FieldName(), fieldName))
            return field;
    return nullptr;
}

TField* TDataSet::FieldByName(std::string_view fieldName) const
{
    if (TField* field = FindField(fieldName))
        return field;
    throw EDatabaseError(m_name + " : Field not found : \"" + std::string(fieldName) + "\"");
}

int TDataSet::ColumnCount() const
{
    return static_cast<int>(m_columns.size());
}

std::optional<std::string_view> TDataSet::ValueAt(int viewRow, int column) const
{
    if (column < 0 || column >= ColumnCount() || viewRow < 0)
        return std::nullopt;
    // The current row shows the edit buffer, so followers see typed values before they are posted.
    if (Editing() && viewRow == m_cursor)
        return BufferValue(column);
    // Past the rows in memory there is no value, as for NULL.
    if (viewRow >= RecordCount())
        return std::nullopt;
    return m_rows->value(viewRow, column);
}

std::optional<std::string_view> TDataSet::currentValue(int column) const
{
    // An unbound field reads as NULL.
    if (column < 0)
        return std::nullopt;
    return ValueAt(m_cursor, column);
}

void TDataSet::setFieldValue(const TField* field, std::optional<std::string_view> value)
{
    SetBufferValue(field->m_column, value);
    // Marks the row changed, so settling posts it instead of cancelling.
    m_modified = true;
    BeginEffect();
    notifyRecordChanged(field);
}

void TDataSet::SetColumns(std::vector<Column> columns)
{
    m_columns = std::move(columns);
    // The old rows are dropped; the buffer starts as all NULL with one entry per column.
    m_rows->reset(static_cast<int>(m_columns.size()));
    m_buffer.assign(m_columns.size(), std::string());
    m_bufferNull.assign(m_columns.size(), 1);
    m_bufferForm.assign(m_columns.size(), orvane::db::StoredForm());
}

void TDataSet::BindFields()
{
    // Default fields are made only when the program made none; each is named by the data set name
    // followed by the column name.
    if (m_fields.empty()) {
        for (const Column& column : m_columns) {
            std::string name = m_name + column.name;
            std::unique_ptr<TField> field;
            switch (column.kind) {
            case TFieldType::ftString:
                field = std::make_unique<TStringField>(this, name, column.name, column.size);
                break;
            case TFieldType::ftAutoInc:
                field = std::make_unique<TAutoIncField>(this, name, column.name);
                break;
            case TFieldType::ftInteger:
                field = std::make_unique<TLongintField>(this, name, column.name);
                break;
            case TFieldType::ftDate:
                field = std::make_unique<TDateField>(this, name, column.name);
                break;
            case TFieldType::ftFloat:
                field = std::make_unique<TFloatField>(this, name, column.name);
                break;
            }
            m_defaultFields.push_back(std::move(field));
        }
    }
    for (TField* field : m_fields) {
        field->m_column = -1;
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            // Matched by name with case ignored; columns no field names stay unbound.
            if (orvane::db::equalsNoCase(m_columns[c].name, field->FieldName())) {
                field->m_column = static_cast<int>(c);
                break;
            }
        }
        // Open's rollback then unbinds every field and leaves the data set closed.
        if (field->m_column < 0)
            throw EDatabaseError(m_name + " : Field not found : \"" + field->FieldName() + "\"");
    }
}

void TDataSet::debugCheck() const
{
#ifndef NDEBUG
    // The whole check, CheckInvariants included, is compiled out under NDEBUG.
    const int rows = m_rows->size();
    switch (m_state) {
    case TDataSetState::dsInactive:
        assert(rows == 0 && m_cursor == -1);
        break;
    case TDataSetState::dsBrowse:
        assert(!m_modified);
        assert(rows == 0 ? m_cursor == -1 : (m_cursor >= 0 && m_cursor < rows));
        break;
    case TDataSetState::dsEdit:
        assert(m_cursor >= 0 && m_cursor < rows);
        break;
    case TDataSetState::dsInsert:
        assert(m_cursor == rows);
        break;
    }
    assert(m_state == TDataSetState::dsInactive
           || (m_buffer.size() == m_columns.size() && m_bufferForm.size() == m_columns.size()));
    CheckInvariants();
#endif
}
