// A data set over one table of an SQLite 3 file: rows held in memory, changes written in transactions.
#pragma once

#include "dataset.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

class TSqliteTable : public TDataSet {
public:
    explicit TSqliteTable(std::string name);
    ~TSqliteTable() override; // closes (writing pending changes when SaveOnClose) and disconnects; never throws

    // --- settings ---
    const std::string& FileName() const;
    void SetFileName(std::string utf8Path); // only while closed
    const std::string& TableName() const;
    void SetTableName(std::string name);
    void SetSQL(std::string sql); // empty: "Select * from <TableName>;"
    void SetPrimaryKey(std::string column);
    void SetAutoIncrementKey(bool on);
    void SetSaveOnClose(bool on);
    void SetSaveOnRefetch(bool on);
    // Master-detail: this data set holds the rows whose IndexFieldNames column equals the master's
    // MasterFields value of the master source's current row.
    void SetMasterSource(TDataSource* source);
    void SetMasterFields(std::string fields);
    void SetIndexFieldNames(std::string fields);

    // Ends a pending edit, writes every pending change; true when nothing failed. Never raises for a
    // failed write: the failed transaction and everything after it stay pending, LastError() tells why.
    // Every update and insertion must change exactly one row and every deletion at most one, else the
    // transaction fails. A write that finds the file at FileName replaced or deleted fails; the next one opens the
    // file then at FileName (never creating one) and writes there.
    bool ApplyUpdates();
    // "TSales : SQLITE_BUSY - database is locked"; empty after a write that succeeded.
    const std::string& LastError() const;
    // SQLite's primary result code of that failure (SQLITE_BUSY for a lock held past the busy timeout);
    // 0 after success. The data set's own refusals give:
    //   SQLITE_CONSTRAINT  a statement would reach more than one row (its key is in the file more than
    //                      once), or an insertion added no row (a trigger dropped it)
    //   SQLITE_NOTFOUND    an update found no row with its key (another program deleted it), or the
    //                      row has no key to be found by
    //   SQLITE_READONLY    the file was replaced or deleted underneath (as SQLite's SQLITE_READONLY_DBMOVED)
    //   SQLITE_CANTOPEN    reopening the file for the write: there is none at FileName
    //   SQLITE_MISUSE      the data set has never been opened
    int LastErrorCode() const;
    // The code (a LastErrorCode() or an EDatabaseError's) says another program held a lock past the
    // busy timeout.
    static bool IsLock(int resultCode);

    std::size_t PendingDeletions() const;
    std::size_t PendingUpdates() const;
    std::size_t PendingInsertions() const;
    bool HasPendingChanges() const;
    std::int64_t NextKey() const; // the number the next new row receives

    // How long a write waits for another program's lock before it fails (default 5000 ms).
    void SetBusyTimeout(int ms);
    int BusyTimeout() const;

    // The data set's own connection (nullptr before the first opening), for diagnostics and tests.
    sqlite3* Handle() const;
    // The file could be opened for reading only (another program made it read-only); writes will fail
    // with SQLite's read-only message and stay pending.
    bool ReadOnly() const;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void BeforeClose() override;
    void InitNewRow() override;
    void CheckChangeable(orvane::db::RowRef row) const override;
    void BeforePost(bool inserting) override;
    void RowPosted(orvane::db::OwnedRow& row, bool inserted, orvane::db::RowRef previous) override;
    void RowDeleting(orvane::db::RowRef row) override;
    void CheckInvariants() const override;

private:
    struct Impl;
    friend struct Impl;
    std::unique_ptr<Impl> m_impl;
};
