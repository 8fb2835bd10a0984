// The program's three data sets with their settings, data sources and persistent fields.
#include "program_datasets.h"

// Every table loads all its rows with a full select, keys on ID, and numbers new rows itself. Its
// changes are written when it is closed and when it reloads.
void configure(TSqliteTable& table, const std::string& path, const std::string& tableName)
{
    table.SetFileName(path);
    table.SetTableName(tableName);
    table.SetSQL("Select * from " + tableName + ";");
    table.SetPrimaryKey("ID");
    table.SetAutoIncrementKey(true);
    table.SetSaveOnClose(true);
    table.SetSaveOnRefetch(true);
}

ProgramDataSets::ProgramDataSets(const std::string& path)
{
    configure(TCust, path, "cust");
    configure(TSales, path, "sales");
    configure(TStock, path, "stock");
    // The sales show only the rows whose CustID matches the current customer's ID.
    TSales.SetMasterSource(&dsCust);
    TSales.SetMasterFields("ID");
    TSales.SetIndexFieldNames("CustID");
    TSalesprice.SetCurrency(true);
    TStockprice.SetCurrency(true);
}

// Closing here lets the tables write their pending changes as the program does at exit.
ProgramDataSets::~ProgramDataSets() { close(); }

void ProgramDataSets::open()
{
    TCust.Open();
    TSales.Open();
    TStock.Open();
}

void ProgramDataSets::close()
{
    TCust.Close();
    TSales.Close();
    TStock.Close();
}
