// Shared by the control tests: a ledger file in a fresh folder, its data sets, and scripted modal answers.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>

#include "datasource.h"
#include "sqlitetable.h"

// The stock and sales tables with the program's settings and persistent fields; prices are currency.
struct UiLedger {
    explicit UiLedger(const std::string& path);
    ~UiLedger();

    TSqliteTable TSales{"TSales"};
    TSqliteTable TStock{"TStock"};
    TDataSource dsSales;
    TDataSource dsStock;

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

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const std::string& sql);
    // The one value a query gives, nullopt for NULL.
    std::optional<std::string> scalar(const std::string& sql);
    // Opens both data sets on the rows added so far.
    void open();

    QTemporaryDir dir;
    std::string path;
    std::unique_ptr<UiLedger> ledger;
};

// Answers the next modal message box once it shows, by pressing `button` (or Escape when NoButton),
// and remembers what it showed. Polls from zero-timers, so it waits for the box, not for a time.
struct ModalAnswer {
    QString title;
    QString text;
    bool shown = false;
};
std::shared_ptr<ModalAnswer> AnswerNextBox(QMessageBox::StandardButton button);

// Pumps posted events (queued commits of cell editors) until none is left.
void ProcessEvents();
