// Joins a data set to what follows it (controls, detail data sets) through one small observer interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class TDataSet;
class TDataSource;
class TField;

// A follower of a data set. Every hook has an empty default; a link overrides what it needs.
// Hooks run synchronously inside the data set operation that caused them.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return m_source; }
    TDataSet* DataSet() const; // nullptr without a source
    bool Active() const;       // the data set exists and is open
    bool Editing() const;      // the data set exists and is in edit or insert state

    // Called by the data set through its data sources.
    virtual void ActiveChanged() {}  // opened or closed
    virtual void DataSetChanged() {} // rows or their order changed: load, post, cancel, delete
    // Refresh: the rows held in memory are to be shown again; nothing in them changed. Shown as a change
    // unless a follower needs to tell the two apart.
    virtual void DataSetRefreshed() { DataSetChanged(); }
    virtual void DataSetScrolled(int /*distance*/) {}      // the cursor moved to another row
    virtual void RecordChanged(const TField* /*field*/) {} // a value of the current row; nullptr: the whole row
    virtual void EditingChanged() {}                       // state went between browse and edit/insert
    virtual void UpdateData() {}                           // hand over text still being typed, before a post
    virtual void CheckBrowseMode() {} // the data set is about to move or change state: settle first
    // A detail's link: the largest value of the data set's `keyField` that the detail's rows refer to, in
    // the file and pending, so the data set never numbers a new row with a key that rows already use.
    // Raises EDatabaseError when the file cannot be read.
    virtual std::optional<std::int64_t> LargestReferencedKey(std::string_view /*keyField*/) { return std::nullopt; }

private:
    friend class TDataSource;
    TDataSource* m_source = nullptr;
};

class TDataSource {
public:
    TDataSource() = default;
    explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    void SetDataSet(TDataSet* dataSet);
    TDataSet* DataSet() const { return m_dataSet; }
    // Typing into a data-aware control puts the data set into edit state.
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool on) { m_autoEdit = on; }

    const std::vector<TDataLink*>& Links() const { return m_links; }

private:
    friend class TDataLink;
    friend class TDataSet;
    void addLink(TDataLink* link);
    void removeLink(TDataLink* link);

    TDataSet* m_dataSet = nullptr;
    std::vector<TDataLink*> m_links;
    bool m_autoEdit = true;
};
