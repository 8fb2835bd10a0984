// Shared by the control tests: a ledger file in a fresh folder with the program's data sets on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ledgerdatasets.h"
#include "modal_answers.h"
#include "temp_ledger.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const std::string& sql) { ledger.exec(sql); }
    // The one value a query gives, nullopt for NULL.
    Value scalar(const std::string& sql) { return ledger.scalar(sql); }
    // Opens the sales and the stock on the rows added so far.
    void open();

    TempLedger ledger;
    std::string path = ledger.dbPath();
    // The program's data sets; the sales stand alone here, not following the customers.
    std::unique_ptr<LedgerDataSets> dataSets;
};

// Pumps posted events (queued commits of cell editors) until none is left.
void ProcessEvents();
