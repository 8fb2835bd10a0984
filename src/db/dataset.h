// A data set: rows in memory in load order, a cursor, the browse/edit/insert states and the fields.
#pragma once

#include "database_error.h"
#include "field.h"
#include "row_store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDataSource;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption : unsigned { loCaseInsensitive = 1u, loPartialKey = 2u };
using TLocateOptions = unsigned;

// The texts the program shows for these errors.
inline constexpr const char* kInactiveDataSet = "Operation cannot be performed on an inactive dataset";
inline constexpr const char* kDataSetEmpty = "The dataset is empty";
inline constexpr const char* kNotEditing = "Dataset not in edit or insert mode";

// The view: the rows in memory in load order, plus, in insert state, the new row after the last one
// (a posted new row is linked there, so the view does not jump). View rows are numbered from 0.
class TDataSet {
public:
    explicit TDataSet(std::string name);
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    const std::string& Name() const { return m_name; }

    // --- lifecycle; Open raises EDatabaseError on failure and then stays closed ---
    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    void CheckActive() const; // raises "Operation cannot be performed on an inactive dataset" when closed
    TDataSetState State() const { return m_state; }
    // In edit or insert state: the current row is the edit buffer.
    bool Editing() const { return m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert; }

    // --- cursor; each move first settles a pending edit (CheckBrowseMode) ---
    void First();
    void Prior();
    void Next();
    void Last();
    void MoveTo(int viewRow); // a click on a grid row
    bool Bof() const;         // on the first row, or no row
    bool Eof() const;         // on the last row, or no row
    bool IsEmpty() const;     // no row in memory and not inserting
    int RecordCount() const;  // rows in memory, the new row not counted
    int ViewRowCount() const; // RecordCount() plus the new row while inserting
    int CurrentRow() const;   // view row of the cursor, -1 when there is none

    // --- editing ---
    void Append();          // settle, then a new row at the end in insert state, numbered
    void Insert();          // as Append: a posted row is linked after the last row anyway
    void Edit();            // nothing when already editing; appends on an empty data set
    void Post();            // hands over typed text, then posts; raises when not editing
    void Cancel();          // discards the edit; a new row disappears
    void Delete();          // removes the current row, or drops the new row; raises on an empty data set
    void CheckBrowseMode(); // raises when closed; hand over typed text; post when changed, else cancel
    void Refresh();         // settle, then tell every follower to show the rows again (no reload)
    bool Modified() const { return m_modified; }

    // First row in load order whose `fieldName` value matches `key`; moves there when it is not current.
    // loPartialKey: the value begins with the key; loCaseInsensitive: letter case ignored. NULL never matches.
    bool Locate(std::string_view fieldName, std::string_view key, TLocateOptions options);

    // --- fields ---
    const std::vector<TField*>& Fields() const { return m_fields; }
    TField* FindField(std::string_view fieldName) const;   // by column name, case ignored
    TField* FieldByName(std::string_view fieldName) const; // raises "Field not found : "name""

    // --- columns of the rows (bound at open; may be more than the fields) ---
    int ColumnCount() const;
    std::optional<std::string_view> ValueAt(int viewRow, int column) const; // no copy

    // The data sources that show this data set (managed by TDataSource).
    const std::vector<TDataSource*>& DataSources() const { return m_sources; }

    // Counts the effects announced to followers; every notification of one effect carries the same
    // number, so a follower that reacts to several of them (a detail data set) acts once per effect.
    std::uint64_t ChangeSerial() const { return m_changeSerial; }

protected:
    // What a concrete data set supplies. Hooks raise EDatabaseError on failure.
    struct Column {
        std::string name;
        TFieldType kind = TFieldType::ftString;
        int size = 0;
    };
    virtual void InternalOpen() = 0; // SetColumns, BindFields, then fill Rows()
    virtual void InternalClose() {}
    virtual void BeforeClose() {} // still open; must not raise
    // Fill the new row (SetBufferValue); raising refuses the new row, and nothing is appended.
    virtual void InitNewRow() {}
    // A row in memory is about to be edited or deleted; raising refuses it before anything changes.
    virtual void CheckChangeable(orvane::db::RowRef /*row*/) const {}
    virtual void BeforePost(bool /*inserting*/) {} // last changes to the buffer
    // The buffer was stored: `row` now holds it; `previous` is the loaded row it replaced (empty for a new
    // row, or the same owned row posted again).
    virtual void RowPosted(orvane::db::OwnedRow& /*row*/, bool /*inserted*/, orvane::db::RowRef /*previous*/) {}
    virtual void RowDeleting(orvane::db::RowRef /*row*/) {} // about to leave the rows in memory
    virtual void CheckInvariants() const {}                 // debug builds, after each state change

    void SetColumns(std::vector<Column> columns);
    const std::vector<Column>& Columns() const { return m_columns; }
    void BindFields(); // default fields when there are none; raises for a field without column
    orvane::db::RowStore& Rows() { return *m_rows; }
    const orvane::db::RowStore& Rows() const { return *m_rows; }
    void SetBufferValue(int column, std::optional<std::string_view> value);
    std::optional<std::string_view> BufferValue(int column) const;
    void CursorToFirst() { m_cursor = m_rows->size() > 0 ? 0 : -1; }
    void BeginEffect() { ++m_changeSerial; }

    // Tell every follower (all data sources' links). A follower that raises does not stop the others;
    // the first error is raised again once all were told.
    void notifyActiveChanged();
    void notifyDataSetChanged();
    void notifyDataSetRefreshed();
    void notifyScrolled(int distance);
    void notifyRecordChanged(const TField* field);
    void notifyEditingChanged();
    void notifyUpdateData();
    void notifyCheckBrowseMode();

private:
    friend class TField;
    friend class TDataSource;

    void settle(); // CheckBrowseMode without the active check
    void postBuffer();
    void cancelBuffer();
    void moveCursor(int viewRow);
    std::optional<std::string_view> currentValue(int column) const;
    void setFieldValue(const TField* field, std::optional<std::string_view> value);
    void loadBuffer(int row);
    void debugCheck() const;
    template <class Hook>
    void notifyLinks(Hook hook);

    std::string m_name;
    TDataSetState m_state = TDataSetState::dsInactive;
    bool m_modified = false;
    std::vector<TField*> m_fields;
    std::vector<TDataSource*> m_sources;

    std::vector<Column> m_columns;
    std::unique_ptr<orvane::db::RowStore> m_rows;
    std::vector<std::unique_ptr<TField>> m_defaultFields; // made at open when the program made none
    int m_cursor = -1;                                    // view row; the new row (== RecordCount()) while inserting
    int m_insertReturn = -1;                              // row to go back to when a new row is cancelled
    // The edit buffer: the current row's values while editing or inserting, and the form each was
    // loaded in (Typed once it is set).
    std::vector<std::string> m_buffer;
    std::vector<unsigned char> m_bufferNull;
    std::vector<orvane::db::StoredForm> m_bufferForm;
    std::uint64_t m_changeSerial = 0;
};
