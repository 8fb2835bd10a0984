// Shared fixture of the data set tests: a fresh folder with the ledger's three tables, plain-SQL access
// to the file, the program's data sets and fields, and a log of the statements a connection runs.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ledgerdatasets.h"

using Cell = std::optional<std::string>;
using Rows = std::vector<std::vector<Cell>>;

// The statements one connection executes, as SQLite hands them over (unexpanded).
class StatementLog {
public:
    void attach(sqlite3* db);
    void clear() { statements.clear(); }
    // Statements of a kind: "BEGIN", "COMMIT", "ROLLBACK", "INSERT", "UPDATE", "DELETE", "SELECT".
    std::vector<std::string> kinds() const;
    int count(const std::string& kind) const;
    std::vector<std::string> statements;
};

class DbTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Plain SQL on a connection of the test's own.
    void exec(const std::string& sql);
    Rows query(const std::string& sql);
    Cell scalar(const std::string& sql);
    long long count(const std::string& table);

    std::string dir;
    std::string path;
    sqlite3* db = nullptr;
};

// Runs `action` and returns the EDatabaseError text it raised ("" when it raised none).
template <class Action>
std::string errorOf(Action&& action)
{
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.what();
    }
    return {};
}
