// Shared by the control tests: a ledger file in a fresh folder, its data sets, and scripted modal answers.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>

#include "ledgerdatasets.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const std::string& sql);
    // The one value a query gives, nullopt for NULL.
    std::optional<std::string> scalar(const std::string& sql);
    // Opens the sales and the stock on the rows added so far.
    void open();

    QTemporaryDir dir;
    std::string path;
    // The program's data sets; the sales stand alone here, not following the customers.
    std::unique_ptr<LedgerDataSets> dataSets;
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
