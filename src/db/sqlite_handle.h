// RAII owners of SQLite handles, and the one place that turns a failed SQLite call into our error text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_mutex;
struct sqlite3_stmt;

namespace orvane::db {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const noexcept;
};
struct ConnectionCloser {
    void operator()(sqlite3* db) const noexcept;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// "SQLITE_BUSY" for any extended code of SQLITE_BUSY; "Unknown Return Value" outside SQLite's list.
const char* resultCodeName(int rc) noexcept;

// "<prefix> : <SQLITE_CODE> - <SQLite's message>"; the message is the connection's when it has one.
std::string sqliteErrorText(std::string_view prefix, sqlite3* db, int rc);

// Prepares `sql` on `db`; raises EDatabaseError("<prefix> : CODE - message") on failure.
Statement prepare(sqlite3* db, std::string_view sql, std::string_view prefix);
// The same without raising: SQLite's result code; `out` holds the statement on SQLITE_OK.
int prepareInto(sqlite3* db, std::string_view sql, Statement& out) noexcept;

// Resets a statement when it leaves scope, so no read lock outlives its use.
class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt* stmt) noexcept : m_stmt(stmt) {}
    ~StatementReset();
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    sqlite3_stmt* m_stmt;
};

// Holds a connection's mutex across many calls on it, so that the locking each call does on its own
// (the mutex is recursive) costs next to nothing. Without a mutex (SQLite not serialized) it does nothing.
class ConnectionLock {
public:
    explicit ConnectionLock(sqlite3* db) noexcept;
    ~ConnectionLock();
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

private:
    sqlite3_mutex* m_mutex;
};

// A transaction, begun by the constructor and rolled back when it leaves scope uncommitted. A failed
// statement may have ended it already (SQLite rolls back on a full disk, for one); then nothing is
// rolled back twice. Nothing here raises: the results are SQLite's codes.
class Transaction {
public:
    explicit Transaction(sqlite3* db) noexcept;
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    int beginResult() const noexcept { return m_beginResult; } // SQLITE_OK when it was begun
    // SQLITE_OK once committed; otherwise the transaction is still rolled back when it leaves scope.
    int commit() noexcept;

private:
    sqlite3* m_db;
    int m_beginResult;
    bool m_open;
};

// A name as an SQL identifier: "a""b".
std::string quoteIdentifier(std::string_view name);

} // namespace orvane::db
