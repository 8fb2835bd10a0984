// Plain SQL on a ledger file: one connection, bound values, every value read back as text.
#include "sql.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// NULL becomes an empty optional, and every other type is read as text, so an integer 5 reads "5".
// column_bytes is called after column_text, so it gives the converted length and embedded zero
// bytes are kept.
Value columnValue(sqlite3_stmt* stmt, int column)
{
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

} // namespace

Sql::Sql(const std::string& path)
{
    // Opens read-write without creating, so a missing file fails instead of becoming an empty
    // database.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path << ": " << (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        // The handle is closed and m_db left null, so every later call returns at once.
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

// sqlite3_close_v2 does nothing on null. With statements still open, it defers the close until
// they are finalized.
Sql::~Sql() { sqlite3_close_v2(m_db); }

void Sql::exec(const std::string& sql, const Row& values)
{
    if (!m_db)
        return;
    // Without values, sqlite3_exec runs every statement in sql. With values, only the first
    // statement is prepared and stepped once.
    if (values.empty()) {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (message ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        return;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
        return;
    }
    // Parameters bind by 1-based index, so values[0] goes to ?1. Every value binds as text and
    // nullopt binds as NULL. SQLITE_TRANSIENT makes SQLite copy the string.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        if (values[i])
            sqlite3_bind_text(stmt, n, values[i]->c_str(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt, n);
    }
    // Takes a single step, so a statement that yields rows returns SQLITE_ROW and is reported as a
    // failure.
    if (sqlite3_step(stmt) != SQLITE_DONE)
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
    sqlite3_finalize(stmt);
}

Rows Sql::rows(const std::string& sql)
{
    Rows result;
    if (!m_db)
        return result;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
        return result;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            row.push_back(columnValue(stmt, c));
        result.push_back(std::move(row));
    }
    // The loop ends on DONE or on an error. Only an error is reported, and the rows read before it
    // are still returned.
    if (rc != SQLITE_DONE)
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
    sqlite3_finalize(stmt);
    return result;
}

Value Sql::scalar(const std::string& sql)
{
    const Rows all = rows(sql);
    // The first column of the first row; no rows or no columns give nullopt.
    return all.empty() || all[0].empty() ? std::nullopt : all[0][0];
}

long long Sql::count(const std::string& table)
{
    // The table name goes in unquoted, and an empty result counts as "0".
    return std::stoll(scalar("SELECT count(*) FROM " + table).value_or("0"));
}

// Leaves the statement stepped onto its first row, so its read stays open on the connection until
// finish or destruction.
OpenRead::OpenRead(Sql& db, const std::string& sql)
{
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db.handle());
    else if (sqlite3_step(m_stmt) != SQLITE_ROW)
        ADD_FAILURE() << sql << " (no row to hold): " << sqlite3_errmsg(db.handle());
}

OpenRead::~OpenRead() { finish(); }

void OpenRead::finish()
{
    // sqlite3_finalize does nothing on null, so finish may be called twice.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

std::string dumpLedger(const std::string& path)
{
    Sql db(path);
    std::ostringstream out;
    // Each row prints on its own line, each value as its storage-class tag followed by its text in
    // brackets, and NULL as is. A row (1, 'a', NULL) gives "  i:[1] t:[a] NULL".
    for (const char* table : {"cust", "sales", "stock"}) {
        out << table << ":\n";
        // A missing table prints "(no table)" instead of failing in prepare.
        if (db.scalar(std::string("SELECT count(*) FROM sqlite_schema WHERE type='table' AND name='") + table + "'")
            == "0") {
            out << "  (no table)\n";
            continue;
        }
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = std::string("SELECT * FROM \"") + table + "\" ORDER BY rowid";
        if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db.handle());
            continue;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            out << " ";
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL: out << " NULL"; break;
                case SQLITE_INTEGER: out << " i:"; break;
                case SQLITE_FLOAT: out << " r:"; break;
                case SQLITE_TEXT: out << " t:"; break;
                default: out << " b:"; break;
                }
                if (const Value value = columnValue(stmt, c))
                    out << '[' << *value << ']';
            }
            out << '\n';
        }
        sqlite3_finalize(stmt);
    }
    return out.str();
}

std::string integrityCheck(const std::string& path)
{
    Sql db(path);
    std::string all;
    // integrity_check returns one row per problem, or a single row "ok". The lines are joined with
    // newlines, and a NULL or empty row shows as "?".
    for (const Row& r : db.rows("PRAGMA integrity_check")) {
        if (!all.empty())
            all += '\n';
        all += r.empty() || !r[0] ? std::string("?") : *r[0];
    }
    return all;
}

std::string fileBytes(const std::string& path)
{
    // Returns the whole file as a byte string, or an empty string when it cannot be opened.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
