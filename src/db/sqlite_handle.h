// RAII owners of SQLite handles, and the one place that turns a failed SQLite call into our error text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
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

// A name as an SQL identifier: "a""b".
std::string quoteIdentifier(std::string_view name);

} // namespace orvane::db
