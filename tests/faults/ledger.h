// Helpers of the fault tests around the program's data sets, and plain-SQL helpers to check a file.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ledgerdatasets.h"

struct sqlite3;
struct sqlite3_stmt;

// The three tables with the declared types the program's files use. `ID` has no key constraint, as in
// the sample ledger, so tests can add one (a UNIQUE index) when the case needs it.
inline constexpr const char* kLedgerSchema =
    "CREATE TABLE cust (ID INTEGER, CustName VARCHAR(8192), Addr VARCHAR(8192), Suburb VARCHAR(8192),"
    " postCode VARCHAR(8192), custState VARCHAR(8192));"
    "CREATE TABLE sales (itemNum VARCHAR(8192), ID INTEGER, custID INTEGER, saleDate DATE, shipDate DATE,"
    " item VARCHAR(8192), price FLOAT);"
    "CREATE TABLE stock (ID INTEGER, item VARCHAR(8192), price FLOAT, itemNum VARCHAR(8192));";

// Each of the program's data sets waits at most `ms` for a lock, so a test of a held lock fails fast.
void setBusyTimeout(LedgerDataSets& dataSets, int ms);

// Appends a sale for the current customer and posts it.
void appendSale(TSqliteTable& sales, const std::string& itemNum, double price);
// Appends a stock item and posts it.
void appendStock(TSqliteTable& stock, const std::string& item, double price, const std::string& itemNum);

using Value = std::optional<std::string>;
using Row = std::vector<Value>;

// A plain connection of the test's own: another program working on the same file.
class Sql {
public:
    explicit Sql(const std::string& path);
    ~Sql();
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    void exec(const std::string& sql);        // throws std::runtime_error on error
    int execRc(const std::string& sql);       // returns SQLite's result code
    std::vector<Row> rows(const std::string& sql);
    std::string one(const std::string& sql);  // first column of the first row, "" for none or NULL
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
    void finish();
    OpenRead(const OpenRead&) = delete;
    OpenRead& operator=(const OpenRead&) = delete;

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Every row of the three tables with each value's storage class, in rowid order: what a file holds.
std::string dumpLedger(const std::string& path);
// PRAGMA integrity_check joined into one text; "ok" for a sound file.
std::string integrityCheck(const std::string& path);
// The file's bytes, for checks that a failed write left it exactly as it was.
std::string fileBytes(const std::string& path);

// A fresh folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Writes a new ledger file at `path`: the schema, then `rows` (SQL run after it).
void makeLedger(const std::string& path, const std::string& rows = {});
