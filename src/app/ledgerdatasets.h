// The program's three table data sets over the ledger file, with their data sources, the master-detail
// link and the persistent fields: declared once, for the main window and for the tests and benchmarks.
#pragma once

#include "datasource.h"
#include "field.h"
#include "sqlitetable.h"

#include <array>
#include <string>

// Plain C++, no widgets: the main window derives from it, so it owns these as its members by name.
class LedgerDataSets {
public:
    explicit LedgerDataSets(const std::string& fileName = {});
    ~LedgerDataSets(); // closes in component order, so SaveOnClose writes as at exit
    LedgerDataSets(const LedgerDataSets&) = delete;
    LedgerDataSets& operator=(const LedgerDataSets&) = delete;

    // The settings the program gives each table data set: TableName, SQL, key, saving.
    static void SetUpTable(TSqliteTable& table, const std::string& tableName);

    // The table data sets in component order, the order they open and close in.
    std::array<TSqliteTable*, 3> TableDataSets() { return {&TCust, &TSales, &TStock}; }
    // Every table data set's FileName; only while they are closed.
    void SetFileName(const std::string& utf8Path);
    // Opens them in component order, so TCust is open before TSales, which follows it; the first that
    // fails raises, and the ones after it stay closed.
    void OpenDataSets();
    void CloseDataSets();

    // Components in their order: data sets, data sources, persistent fields.
    TSqliteTable TCust{"TCust"};
    TSqliteTable TSales{"TSales"};
    TSqliteTable TStock{"TStock"};

    TDataSource dsCust{&TCust};
    TDataSource dsSales{&TSales};
    TDataSource dsStock{&TStock};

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
