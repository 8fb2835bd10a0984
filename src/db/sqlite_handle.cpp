// SQLite handle owners and error texts.
#include "sqlite_handle.h"

#include "database_error.h"

#include <sqlite3.h>

namespace orvane::db {

void StatementFinalizer::operator()(sqlite3_stmt* stmt) const noexcept
{
    sqlite3_finalize(stmt);
}
void ConnectionCloser::operator()(sqlite3* db) const noexcept
{
    // The v2 close defers the actual close until all of the connection's statements are finalized.
    sqlite3_close_v2(db);
}

StatementReset::~StatementReset()
{
    // Resetting and clearing bindings lets the statement be run again with fresh parameters; a
    // null statement is left alone.
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

const char* resultCodeName(int rc) noexcept
{
    // Masking to the low byte maps an extended code to its primary code, so SQLITE_BUSY_SNAPSHOT
    // names itself as SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_OK:
        return "SQLITE_OK";
    case SQLITE_ERROR:
        return "SQLITE_ERROR";
    case SQLITE_INTERNAL:
        return "SQLITE_INTERNAL";
    case SQLITE_PERM:
        return "SQLITE_PERM";
    case SQLITE_ABORT:
        return "SQLITE_ABORT";
    case SQLITE_BUSY:
        return "SQLITE_BUSY";
    case SQLITE_LOCKED:
        return "SQLITE_LOCKED";
    case SQLITE_NOMEM:
        return "SQLITE_NOMEM";
    case SQLITE_READONLY:
        return "SQLITE_READONLY";
    case SQLITE_INTERRUPT:
        return "SQLITE_INTERRUPT";
    case SQLITE_IOERR:
        return "SQLITE_IOERR";
    case SQLITE_CORRUPT:
        return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND:
        return "SQLITE_NOTFOUND";
    case SQLITE_FULL:
        return "SQLITE_FULL";
    case SQLITE_CANTOPEN:
        return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL:
        return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY:
        return "SQLITE_EMPTY";
    case SQLITE_SCHEMA:
        return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG:
        return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT:
        return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH:
        return "SQLITE_MISMATCH";
    case SQLITE_MISUSE:
        return "SQLITE_MISUSE";
    case SQLITE_NOLFS:
        return "SQLITE_NOLFS";
    case SQLITE_AUTH:
        return "SQLITE_AUTH";
    case SQLITE_FORMAT:
        return "SQLITE_FORMAT";
    case SQLITE_RANGE:
        return "SQLITE_RANGE";
    case SQLITE_NOTADB:
        return "SQLITE_NOTADB";
    case SQLITE_NOTICE:
        return "SQLITE_NOTICE";
    case SQLITE_WARNING:
        return "SQLITE_WARNING";
    case SQLITE_ROW:
        return "SQLITE_ROW";
    case SQLITE_DONE:
        return "SQLITE_DONE";
    default:
        return "Unknown Return Value";
    }
}

std::string sqliteErrorText(std::string_view prefix, sqlite3* db, int rc)
{
    std::string text(prefix);
    // With an empty prefix, the text starts at the code name, with no separator.
    if (!text.empty())
        text += " : ";
    text += resultCodeName(rc);
    text += " - ";
    // A connection that failed to open still carries its message; without one, SQLite's text for the code.
    text += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text;
}

int prepareInto(sqlite3* db, std::string_view sql, Statement& out) noexcept
{
    sqlite3_stmt* raw = nullptr;
    // The explicit length means `sql` need not be NUL-terminated; only its first statement is
    // compiled.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    // `out` always takes what SQLite returned, finalizing any statement it held before; on failure
    // that is null, so `out` ends empty.
    out.reset(raw);
    return rc;
}

Statement prepare(sqlite3* db, std::string_view sql, std::string_view prefix)
{
    Statement stmt;
    const int rc = prepareInto(db, sql, stmt);
    // The result code travels with the error, so callers can tell apart kinds such as SQLITE_BUSY.
    if (rc != SQLITE_OK)
        throw EDatabaseError(sqliteErrorText(prefix, db, rc), rc);
    return stmt;
}

ConnectionLock::ConnectionLock(sqlite3* db) noexcept : m_mutex(sqlite3_db_mutex(db))
{
    sqlite3_mutex_enter(m_mutex);
}

ConnectionLock::~ConnectionLock()
{
    sqlite3_mutex_leave(m_mutex);
}

// The transaction counts as open only when BEGIN succeeded, so after a failed BEGIN neither commit
// nor the destructor touches the connection.
Transaction::Transaction(sqlite3* db) noexcept
    : m_db(db), m_beginResult(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr)), m_open(m_beginResult == SQLITE_OK)
{}

Transaction::~Transaction()
{
    // A statement that failed may have rolled back already.
    if (m_open && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
}

int Transaction::commit() noexcept
{
    // Committing twice, or after a failed BEGIN, returns SQLITE_MISUSE without running anything.
    if (!m_open)
        return SQLITE_MISUSE;
    const int rc = sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr);
    // A failed COMMIT leaves the transaction open, so the destructor still rolls it back.
    if (rc == SQLITE_OK)
        m_open = false;
    return rc;
}

std::string quoteIdentifier(std::string_view name)
{
    std::string quoted = "\"";
    // Each double quote inside the name is doubled, and the whole name is wrapped in double
    // quotes: x becomes "x".
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace orvane::db
