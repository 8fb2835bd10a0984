// The benchmarks' SQLite helpers: every failure is fatal to the case that hit it.
#include "sqlite_util.h"

#include <sqlite3.h>

#include <stdexcept>

namespace bench {

void check(sqlite3* db, int rc, const char* what)
{
    // SQLITE_ROW and SQLITE_DONE are the normal results of sqlite3_step, so step() can pass its
    // code straight in. Any other code, SQLITE_BUSY included, throws.
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    // With a null connection, the message ends after SQLite's generic text for the code.
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errstr(rc) + " - " +
                             (db ? sqlite3_errmsg(db) : ""));
}

Db::Db(const std::filesystem::path& path)
{
    int rc = sqlite3_open(path.c_str(), &m_db);
    if (rc != SQLITE_OK) {
        // sqlite3_open can hand back a handle even when it fails. Its message is read first, and
        // the handle is closed here, because the destructor does not run when the constructor
        // throws.
        std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        throw std::runtime_error("open " + path.string() + ": " + message);
    }
}

Db::~Db() { sqlite3_close(m_db); }

void Db::exec(const std::string& sql)
{
    char* error = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // SQLite allocates the message, so it is copied before sqlite3_free releases it.
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw std::runtime_error("exec " + sql + ": " + message);
    }
}

Stmt::Stmt(const Db& db, std::string_view sql) : m_db(db.get())
{
    check(m_db, sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr), "prepare");
}

Stmt::~Stmt() { sqlite3_finalize(m_stmt); }

Stmt& Stmt::bind(int index, std::int64_t value)
{
    check(m_db, sqlite3_bind_int64(m_stmt, index, value), "bind");
    return *this;
}

Stmt& Stmt::bind(int index, double value)
{
    check(m_db, sqlite3_bind_double(m_stmt, index, value), "bind");
    return *this;
}

Stmt& Stmt::bind(int index, std::string_view text)
{
    // SQLITE_STATIC: every caller keeps the text alive until the statement has stepped.
    check(m_db, sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC), "bind");
    return *this;
}

Stmt& Stmt::bindNull(int index)
{
    check(m_db, sqlite3_bind_null(m_stmt, index), "bind");
    return *this;
}

bool Stmt::step()
{
    int rc = sqlite3_step(m_stmt);
    check(m_db, rc, "step");
    // Any code other than a row, done or OK has already thrown, so false here means the statement
    // finished.
    return rc == SQLITE_ROW;
}

void Stmt::stepDone()
{
    step();
    // The reset lets the same prepared statement be bound and stepped again. Earlier bindings stay
    // in place until they are rebound.
    reset();
}

void Stmt::reset() { sqlite3_reset(m_stmt); }

}  // namespace bench
