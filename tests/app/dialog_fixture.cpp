// The search dialog tests' ledger and helpers.
#include "dialog_fixture.h"

#include "componentregistry.h"

#include <QTableView>

#include <utility>

// Customer n, counting from 1, gets the n-th name and the address "addr n". The choose tests read
// these exact addresses back from cust.
void addCustomers(const TempLedger& ledger, const std::vector<Value>& names)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        ledger.exec("INSERT INTO cust (ID, CustName, Addr) VALUES (?, ?, ?)",
                    {std::to_string(i + 1), names[i], "addr " + std::to_string(i + 1)});
}

// CAST(? AS REAL) stores the price as a number, so a price given as "20" reads back as 20.0 in the
// tests' sales dumps.
void addStock(const TempLedger& ledger, const std::vector<StockItem>& items)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        ledger.exec("INSERT INTO stock (ID, item, price, itemNum) VALUES (?, ?, CAST(? AS REAL), ?)",
                    {std::to_string(i + 1), items[i].item, items[i].price, items[i].itemNum});
}

// The dates are cast to INTEGER and the price to REAL, so they are stored as numbers. A null date
// casts to NULL, so defaulted dates stay NULL in the file.
void addSale(const TempLedger& ledger, int id, int custID, const Value& itemNum, const Value& item,
             const Value& price, const Value& saleDate, const Value& shipDate)
{
    ledger.exec("INSERT INTO sales (itemNum, ID, custID, saleDate, shipDate, item, price)"
                " VALUES (?, ?, ?, CAST(? AS INTEGER), CAST(? AS INTEGER), ?, CAST(? AS REAL))",
                {itemNum, std::to_string(id), std::to_string(custID), saleDate, shipDate, item, price});
}

// TempLedger is listed first among the bases, so it is built before LedgerDataSets and its
// dbPath() is ready to be passed in.
MainWindowStandIn::MainWindowStandIn() : LedgerDataSets(dbPath()) {}

MainWindowStandIn::~MainWindowStandIn()
{
    CloseDataSets();
    for (const auto& [name, source] : {std::pair{"fMain.dsCust", &dsCust}, std::pair{"fMain.dsSales", &dsSales},
                                       std::pair{"fMain.dsStock", &dsStock}})
        if (FindDataSource(QString::fromLatin1(name)) == source)
            UnregisterDataSource(QString::fromLatin1(name));
}

// All three sources are registered under the main window's names before any data set opens.
void MainWindowStandIn::open()
{
    RegisterDataSource(QStringLiteral("fMain.dsCust"), &dsCust);
    RegisterDataSource(QStringLiteral("fMain.dsSales"), &dsSales);
    RegisterDataSource(QStringLiteral("fMain.dsStock"), &dsStock);
    OpenDataSets();
}

// visualRect is in viewport coordinates, so the point must be clicked on the grid's viewport, not
// on the grid itself.
QPoint cellCentre(QTableView* grid, int row, int column)
{
    return grid->visualRect(grid->model()->index(row, column)).center();
}
