// Shared fixture of the data set tests: a fresh folder with the ledger's three tables, plain-SQL access
// to the file, the program's data sets and fields, and a log of the statements a connection runs.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datasource.h"
#include "sqlitetable.h"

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

// The three data sets with the program's settings and persistent fields.
struct Ledger {
    explicit Ledger(const std::string& path);
    ~Ledger();
    void open();

    TSqliteTable TCust{"TCust"};
    TSqliteTable TSales{"TSales"};
    TSqliteTable TStock{"TStock"};
    TDataSource dsCust;
    TDataSource dsSales;
    TDataSource dsStock;

    TAutoIncField TCustID{&TCust, "TCustID", "ID"};
    TStringField TCustCustName{&TCust, "TCustCustName", "CustName"};
    TStringField TCustAddr{&TCust, "TCustAddr", "Addr"};
    TStringField TCustSuburb{&TCust, "TCustSuburb", "Suburb"};
    TStringField TCustpostCode{&TCust, "TCustpostCode", "postCode"};
    TStringField TCustcustState{&TCust, "TCustcustState", "custState"};

    TStringField TSalesitemNum{&TSales, "TSalesitemNum", "itemNum"};
    TAutoIncField TSalesID{&TSales, "TSalesID", "ID"};
    TLongintField TSalescustID{&TSales, "TSalescustID", "custID"};
    TDateField TSalessaleDate{&TSales, "TSalessaleDate", "saleDate"};
    TDateField TSalesshipDate{&TSales, "TSalesshipDate", "shipDate"};
    TStringField TSalesitem{&TSales, "TSalesitem", "item"};
    TFloatField TSalesprice{&TSales, "TSalesprice", "price"};

    TAutoIncField TStockID{&TStock, "TStockID", "ID"};
    TStringField TStockitem{&TStock, "TStockitem", "item"};
    TFloatField TStockprice{&TStock, "TStockprice", "price"};
    TStringField TStockitemNum{&TStock, "TStockitemNum", "itemNum"};
};

// Sets up a table data set the way the program does, without persistent fields.
void configure(TSqliteTable& table, const std::string& path, const std::string& tableName);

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
