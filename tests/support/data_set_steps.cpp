// Steps through the program's data sets.
#include "data_set_steps.h"

// Fills every field the tests need and posts, so the row is written before the function returns.
// saleDate is one fixed number shared by every sale.
void appendSale(TSqliteTable& sales, const std::string& itemNum, double price)
{
    sales.Append();
    sales.FieldByName("itemNum")->SetAsString(itemNum);
    sales.FieldByName("item")->SetAsString("item " + itemNum);
    sales.FieldByName("price")->SetAsFloat(price);
    sales.FieldByName("saleDate")->SetAsFloat(40066);
    sales.Post();
}

void appendStock(TSqliteTable& stock, const std::string& item, double price, const std::string& itemNum)
{
    stock.Append();
    stock.FieldByName("item")->SetAsString(item);
    stock.FieldByName("price")->SetAsFloat(price);
    stock.FieldByName("itemNum")->SetAsString(itemNum);
    stock.Post();
}

void setBusyTimeout(LedgerDataSets& dataSets, int ms)
{
    // Covers only the table data sets that TableDataSets returns at the moment of the call.
    for (TSqliteTable* table : dataSets.TableDataSets())
        table->SetBusyTimeout(ms);
}
