// Steps the tests take through the program's data sets, as a user or the program would.
#pragma once

#include <string>

#include "database_error.h"
#include "ledgerdatasets.h"

// Appends a sale for the current customer and posts it.
void appendSale(TSqliteTable& sales, const std::string& itemNum, double price);
// Appends a stock item and posts it.
void appendStock(TSqliteTable& stock, const std::string& item, double price, const std::string& itemNum);
// Each of the program's data sets waits at most `ms` for a lock, so a test of a held lock fails fast.
void setBusyTimeout(LedgerDataSets& dataSets, int ms);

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
