// Shared fixture of the data set tests: a fresh ledger file made from the schema, plain SQL on it
// through a connection of the test's own, and helpers for the program's data sets.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "data_set_steps.h"
#include "ledgerdatasets.h"
#include "sql.h"
#include "statement_log.h"
#include "temp_ledger.h"

class DbTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Plain SQL on the test's own connection, which stays open for the whole test.
    void exec(const std::string& sql) { m_sql->exec(sql); }
    Rows query(const std::string& sql) { return m_sql->rows(sql); }
    Value scalar(const std::string& sql) { return m_sql->scalar(sql); }
    long long count(const std::string& table) { return m_sql->count(table); }

    std::string dir;   // the ledger's folder, for files of the test's own
    std::string path;  // the ledger file
    sqlite3* db = nullptr;

private:
    std::unique_ptr<TempLedger> m_ledger;
    std::unique_ptr<Sql> m_sql;
};
