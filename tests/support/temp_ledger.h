// Ledger files for the tests, made from the program's schema (data/schema.sql) in fresh folders.
#pragma once

#include <filesystem>
#include <string>

#include "sql.h"

// data/schema.sql: the three tables, as every ledger the tests make has them.
const std::string& ledgerSchema();
// The statements of the schema that make `table`: its CREATE TABLE, then its indexes.
std::string schemaOf(const std::string& table);

// Writes a new ledger file at `path`: the schema, then `rows` (SQL run after it).
void makeLedger(const std::string& path, const std::string& rows = {});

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

// A temporary ledger: <folder>/exe/data/ov.db3 made from the schema, beside a pretend executable
// <folder>/exe/Orvane for the program to find it by. Plain SQL on it opens a connection of its own per call.
class TempLedger {
public:
    enum class Layout { AllTables, NoDataFolder };
    explicit TempLedger(Layout layout = Layout::AllTables);

    std::string root() const { return m_dir.path().string(); }
    std::string exeDir() const { return root() + "/exe"; }
    std::string exePath() const { return exeDir() + "/Orvane"; }
    std::string dataDir() const { return exeDir() + "/data"; }
    std::string dbPath() const { return dataDir() + "/ov.db3"; }

    void exec(const std::string& sql, const Row& values = {}) const { Sql(dbPath()).exec(sql, values); }
    Rows rows(const std::string& sql) const { return Sql(dbPath()).rows(sql); }
    Value scalar(const std::string& sql) const { return Sql(dbPath()).scalar(sql); }

private:
    TempDir m_dir;
};
