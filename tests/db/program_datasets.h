// The program's three data sets with their settings, data sources and persistent fields, for the tests
// that need them without the main window.
#pragma once

#include <string>

#include "datasource.h"
#include "field.h"
#include "sqlitetable.h"

// Sets up a table data set the way the program does, without persistent fields.
void configure(TSqliteTable& table, const std::string& path, const std::string& tableName);

struct ProgramDataSets {
    explicit ProgramDataSets(const std::string& path);
    ~ProgramDataSets();   // closes, so SaveOnClose applies as at exit
    ProgramDataSets(const ProgramDataSets&) = delete;
    ProgramDataSets& operator=(const ProgramDataSets&) = delete;

    void open();    // TCust, TSales, TStock, in component order
    void close();   // the same order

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
