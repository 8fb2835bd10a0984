// Temporary folders and ledger files built from data/schema.sql, whose path the build passes in.
#include "temp_ledger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string readSchema()
{
    // ORVANE_SCHEMA_SQL is the path the build defines; the file is read whole in binary so its
    // text reaches SQLite unchanged.
    std::ifstream in(ORVANE_SCHEMA_SQL, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An unreadable or empty file fails the test but still returns the empty text, so a ledger
    // made from it gets no tables.
    if (text.empty())
        ADD_FAILURE() << "cannot read the schema " << ORVANE_SCHEMA_SQL;
    return text;
}

} // namespace

const std::string& ledgerSchema()
{
    // A function-local static: the file is read once, on the first call, and every later call
    // shares that text.
    static const std::string schema = readSchema();
    return schema;
}

std::string schemaOf(const std::string& table)
{
    sqlite3* db = nullptr;
    // The whole schema runs on an in-memory database, so no file is made; SQLite then gives back
    // the stored text of just this table's statements.
    sqlite3_open(":memory:", &db);
    std::string statements;
    if (sqlite3_exec(db, ledgerSchema().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "the schema: " << sqlite3_errmsg(db);
    } else {
        sqlite3_stmt* stmt = nullptr;
        // tbl_name matches the table and its indexes; `sql IS NOT NULL` leaves out indexes SQLite
        // makes by itself, which store no text; rowid order puts the CREATE TABLE before indexes
        // made after it.
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE tbl_name = ? AND sql IS NOT NULL ORDER BY rowid",
                           -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            statements += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + ";\n";
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    if (statements.empty())
        ADD_FAILURE() << "the schema makes no table " << table;
    return statements;
}

void makeLedger(const std::string& path, const std::string& rows)
{
    sqlite3* db = nullptr;
    // The file is only created here and closed at once; the Sql connection that runs the schema
    // opens an existing file.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        ADD_FAILURE() << "cannot create " << path << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    Sql ledger(path);
    ledger.exec(ledgerSchema());
    if (!rows.empty())
        ledger.exec(rows);
}

TempDir::TempDir()
{
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a writable string
    // passed by data().
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when the folder cannot be
    // removed.
    std::filesystem::remove_all(m_path, ignored);
}

TempLedger::TempLedger(Layout layout)
{
    // The exe folder is made for either layout; NoDataFolder stops here, leaving a folder with no
    // data folder and no file.
    std::filesystem::create_directories(exeDir());
    if (layout == Layout::NoDataFolder)
        return;
    std::filesystem::create_directories(dataDir());
    makeLedger(dbPath());
}
