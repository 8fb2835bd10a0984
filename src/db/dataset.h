// A data set: rows in memory in load order, a cursor, the browse/edit/insert states and the fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database_error.h"
#include "field.h"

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
    TDataSetState State() const { return m_state; }

    // --- cursor; each move first settles a pending edit (CheckBrowseMode) ---
    void First();
    void Prior();
    void Next();
    void Last();
    void MoveTo(int viewRow);          // a click on a grid row
    bool Bof() const;                  // on the first row, or no row
    bool Eof() const;                  // on the last row, or no row
    bool IsEmpty() const;              // no row in memory and not inserting
    int RecordCount() const;           // rows in memory, the new row not counted
    int ViewRowCount() const;          // RecordCount() plus the new row while inserting
    int CurrentRow() const;            // view row of the cursor, -1 when there is none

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
    TField* FindField(std::string_view fieldName) const;    // by column name, case ignored
    TField* FieldByName(std::string_view fieldName) const;  // raises "Field not found : "name""

    // --- columns of the rows (bound at open; may be more than the fields) ---
    int ColumnCount() const;
    const std::string& ColumnName(int column) const;
    std::optional<std::string_view> ValueAt(int viewRow, int column) const;  // no copy

    // The data sources that show this data set (managed by TDataSource).
    const std::vector<TDataSource*>& DataSources() const { return m_sources; }

protected:
    // What a concrete data set supplies. Hooks raise EDatabaseError on failure.
    struct Column {
        std::string name;
        TFieldType kind = TFieldType::ftString;
        int size = 0;
    };
    virtual void InternalOpen() = 0;   // fill columns and rows via SetColumns / AppendLoadedRow
    virtual void InternalClose() {}
    virtual std::optional<std::int64_t> NewRowKey() { return std::nullopt; }
    // ... the implementation adds what it needs here (post/delete hooks, row storage).

    // Tell every follower (all data sources' links).
    void notifyActiveChanged();
    void notifyDataSetChanged();
    void notifyScrolled(int distance);
    void notifyRecordChanged(const TField* field);
    void notifyEditingChanged();
    void notifyUpdateData();
    void notifyCheckBrowseMode();

private:
    friend class TField;
    friend class TDataSource;

    std::string m_name;
    TDataSetState m_state = TDataSetState::dsInactive;
    bool m_modified = false;
    std::vector<TField*> m_fields;
    std::vector<TDataSource*> m_sources;
    // Row storage and cursor: the implementation's choice (see the brief on memory).
};
