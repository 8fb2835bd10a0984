// Plain SQL on a ledger file, apart from the data sets: what the file holds, and another program's doings.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A value as SQLite gives it as text; nullopt for NULL.
using Value = std::optional<std::string>;
using Row = std::vector<Value>;
using Rows = std::vector<Row>;

// A connection of the test's own to an existing file, held until destroyed: another program on the file.
// A failing statement fails the test with the SQL and SQLite's message.
class Sql {
public:
    explicit Sql(const std::string& path);
    ~Sql();
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    // Runs `sql`, which may hold several statements; with `values`, one statement with those values bound.
    void exec(const std::string& sql, const Row& values = {});
    Rows rows(const std::string& sql);
    // The first value of the first row; nullopt for none or NULL.
    Value scalar(const std::string& sql);
    // count(*) of `table`, which may go on with a WHERE clause.
    long long count(const std::string& table);
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// A statement stepped to its first row and left open: a reader holding a shared lock.
class OpenRead {
public:
    OpenRead(Sql& db, const std::string& sql);
    ~OpenRead();
    OpenRead(const OpenRead&) = delete;
    OpenRead& operator=(const OpenRead&) = delete;
    void finish();

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Every row of the three tables with each value's storage class, in rowid order: what a file holds.
std::string dumpLedger(const std::string& path);
// PRAGMA integrity_check joined into one text; "ok" for a sound file.
std::string integrityCheck(const std::string& path);
// The file's bytes, for checks that a failed write left it exactly as it was.
std::string fileBytes(const std::string& path);
