// A fresh ledger file with two customers, their sales and three stock items, and the data sets open on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data_set_steps.h"
#include "sql.h"
#include "temp_ledger.h"

inline constexpr const char* kLedgerRows =
    "INSERT INTO cust VALUES (1,'Ann','1 Hill St','Ashby','3000','VIC'),(2,'Bob','2 Dale Rd','Burnie','7320','TAS');"
    "INSERT INTO sales VALUES ('AB-10',1,1,40066,40067,'Widget',12.5),('CD-20',2,1,40070,NULL,'Gadget',3.25),"
    " ('EF-30',3,2,40080,40081,'Gizmo',99);"
    "INSERT INTO stock VALUES (1,'Widget',12.5,'AB-10'),(2,'Gadget',3.25,'CD-20'),(3,'Gizmo',99,'EF-30');";

// Lock waits in tests are short so that a held lock fails at once; the default is tested on its own.
inline constexpr int kShortWaitMs = 50;

// A fresh folder and the path of a ledger file in it, for the cases that make their file themselves.
template <class Case>
class LedgerFileTest : public ::testing::TestWithParam<Case> {
protected:
    TempDir dir;
    std::string path = dir.file("ov.db3");
};

class LedgerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        makeLedger(path, kLedgerRows);
        dataSets = std::make_unique<LedgerDataSets>(path);
        dataSets->OpenDataSets();
        setBusyTimeout(*dataSets, kShortWaitMs);
    }

    TempDir dir;
    std::string path = dir.file("ov.db3");
    std::unique_ptr<LedgerDataSets> dataSets;
};
