// For the search dialog tests: the main window's data sets on a ledger of their own, registered under the
// main window's names, the rows a case adds, and the showing of a dialog with the test's actions inside.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QPalette>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "ledgerdatasets.h"
#include "modal_answers.h"
#include "temp_ledger.h"

// Rows a case adds to a ledger before its data sets open.
void addCustomers(const TempLedger& ledger, const std::vector<Value>& names);  // IDs 1, 2, … in this order
struct StockItem {
    Value itemNum;
    Value item;
    Value price;
};
void addStock(const TempLedger& ledger, const std::vector<StockItem>& items);  // IDs 1, 2, …
void addSale(const TempLedger& ledger, int id, int custID, const Value& itemNum, const Value& item,
             const Value& price, const Value& saleDate = std::nullopt, const Value& shipDate = std::nullopt);

// Stands in for the main window when a dialog is tested alone: the program's data sets on a fresh ledger,
// their sources registered under the main window's names. Nothing is open until open().
struct MainWindowStandIn : TempLedger, LedgerDataSets {
    MainWindowStandIn();
    ~MainWindowStandIn();

    void open();   // registers dsCust, dsSales and dsStock as the main window's, then opens the data sets
};

// Counts what a data set tells its followers.
struct CountingLink : TDataLink {
    explicit CountingLink(TDataSource* source) { SetDataSource(source); }
    ~CountingLink() override { SetDataSource(nullptr); }
    void DataSetChanged() override { ++changed; }
    void DataSetScrolled(int) override { ++scrolled; }
    void ActiveChanged() override { ++activeChanged; }
    int total() const { return changed + scrolled + activeChanged; }
    int changed = 0;
    int scrolled = 0;
    int activeChanged = 0;
};

// Modal result the helpers below give a dialog that the test's actions left open.
inline constexpr int kLeftOpen = 99;

// Runs `act` inside the modal showing that `show` starts, then returns what `show` returned.
// A dialog that `act` leaves open is closed with kLeftOpen, so a failing case cannot hang the run.
template <class Dialog, class Show>
int whileShown(Dialog& dialog, Show show, std::function<void()> act)
{
    QTimer::singleShot(0, &dialog, [&dialog, act = std::move(act)] {
        act();
        if (dialog.isVisible() && dialog.ModalResult() == 0)
            dialog.SetModalResult(kLeftOpen);
    });
    return show();
}

// The search field's background once a search ran: red, from then on.
inline const QColor kSearchedRed(255, 0, 0);

// What the two search dialog suites share: the dialog over the stand-in's data sets, its search, and its
// showing with the test's actions inside. `ShowModal` is the dialog's own way of showing.
template <class Dialog, int (Dialog::*ShowModal)()>
class SearchDialogTest : public ::testing::Test {
protected:
    // Opens the data sets on the rows the case added, then makes the dialog.
    void openDialog()
    {
        standIn.open();
        dlg = std::make_unique<Dialog>();
    }
    void search(const QString& text)
    {
        controls(*dlg).edSearch->setText(text);
        controls(*dlg).sbSearch->click();
    }
    bool isRed() const { return controls(*dlg).edSearch->palette().color(QPalette::Base) == kSearchedRed; }
    int show(std::function<void()> act)
    {
        return whileShown(*dlg, [this] { return ((*dlg).*ShowModal)(); }, std::move(act));
    }

    // An unexpected box is answered too, so a failing case fails instead of waiting for a person.
    ModalAnswers anyBox{ModalAnswers::Beyond::PressDefault};
    MainWindowStandIn standIn;
    std::unique_ptr<Dialog> dlg;
};

// Row and column of a grid cell's centre, for clicks.
class QTableView;
QPoint cellCentre(QTableView* grid, int row, int column = 0);
