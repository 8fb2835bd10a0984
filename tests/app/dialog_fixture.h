// For the search dialog tests: a ledger file in a fresh folder with the main window's three data sets,
// sources and fields, registered under the main window's names; and helpers that answer modal windows.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ledgerdatasets.h"

using Value = std::optional<std::string>;
using Row = std::vector<Value>;

// Plain SQL on a ledger file, with bound values: what the file holds, independent of the data sets.
class LedgerFile {
public:
    explicit LedgerFile(std::string path);
    const std::string& path() const { return m_path; }
    void createTables() const;                                   // the program's schema
    void exec(const std::string& sql, const Row& values = {}) const;
    std::vector<Row> rows(const std::string& sql) const;

    void addCustomers(const std::vector<Value>& names) const;    // IDs 1, 2, … in this order
    struct StockItem { Value itemNum; Value item; Value price; };
    void addStock(const std::vector<StockItem>& items) const;    // IDs 1, 2, …
    void addSale(int id, int custID, const Value& itemNum, const Value& item, const Value& price,
                 const Value& saleDate = std::nullopt, const Value& shipDate = std::nullopt) const;

private:
    std::string m_path;
};

// The fresh folder and file a ledger lives in; made before the data sets that open it.
struct LedgerFolder {
    LedgerFolder();
    QTemporaryDir dir;
    LedgerFile file;
};

// Stands in for the main window when a dialog is tested alone: the program's data sets on a fresh file,
// their sources registered under the main window's names. Nothing is open until open().
struct MainWindowStandIn : LedgerFolder, LedgerDataSets {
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

// While alive, answers every message box as soon as it is shown, with its default button or else its
// first one, and keeps what each showed: the program's boxes ("MessageDlg") and the error box ("ErrorBox").
// Several may be alive at once; each sees every box, which is answered once.
class MessageBoxAnswerer : public QObject {
public:
    struct Seen {
        QString objectName;
        QString text;
        QMessageBox::Icon icon;
        QStringList buttons;
    };
    MessageBoxAnswerer();
    ~MessageBoxAnswerer() override;
    const std::vector<Seen>& seen() const { return m_seen; }
    // Only the program's own message boxes.
    std::vector<Seen> messages() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<Seen> m_seen;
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

// Row and column of a grid cell's centre, for clicks.
class QTableView;
QPoint cellCentre(QTableView* grid, int row, int column = 0);
