// The program's data sets: their settings, the sales' link to the customers, the currency fields.
#include "ledgerdatasets.h"

LedgerDataSets::LedgerDataSets(const std::string& fileName)
{
    // Each table gets the same settings, keyed on ID.
    SetUpTable(TCust, "cust");
    SetUpTable(TSales, "sales");
    SetUpTable(TStock, "stock");
    // Sales follow the customer current in dsCust, matching its ID against the sales' CustID
    // index.
    TSales.SetMasterSource(&dsCust);
    TSales.SetMasterFields("ID");
    TSales.SetIndexFieldNames("CustID");
    TSalesprice.SetCurrency(true);
    TStockprice.SetCurrency(true);
    // With no name, FileName stays unset and must be given through SetFileName before
    // OpenDataSets.
    if (!fileName.empty())
        SetFileName(fileName);
}

LedgerDataSets::~LedgerDataSets()
{
    CloseDataSets();
}

void LedgerDataSets::SetUpTable(TSqliteTable& table, const std::string& tableName)
{
    table.SetTableName(tableName);
    // The SELECT is built from the table name as given.
    table.SetSQL("Select * from " + tableName + ";");
    table.SetPrimaryKey("ID");
    table.SetAutoIncrementKey(true);
    table.SetSaveOnClose(true);
    table.SetSaveOnRefetch(true);
}

void LedgerDataSets::SetFileName(const std::string& utf8Path)
{
    // Applies to all three, in their component order.
    for (TSqliteTable* table : TableDataSets())
        table->SetFileName(utf8Path);
}

void LedgerDataSets::OpenDataSets()
{
    for (TSqliteTable* table : TableDataSets())
        table->Open();
}

void LedgerDataSets::CloseDataSets()
{
    for (TSqliteTable* table : TableDataSets())
        table->Close();
}
