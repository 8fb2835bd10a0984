// The main window: the three notebook pages, the ledger's table data sets and the Sales page commands.
#pragma once

#include "ledgerdatasets.h"

#include <QMainWindow>
#include <QString>

class QCloseEvent;
class QShowEvent;
namespace Ui {
class TfMain;
}

// Takes its data sets, data sources and persistent fields from LedgerDataSets. QMainWindow must be the first
// base; ~TfMain frees the controls bound to the data sources before the bases go.
class TfMain : public QMainWindow, public LedgerDataSets {
    Q_OBJECT

public:
    explicit TfMain(QWidget* parent = nullptr);
    ~TfMain() override;

    // The executable whose folder holds data/ov.db3 (tests point it elsewhere); by default the running one.
    static void SetExecutablePath(const QString& path);
    static void UseRunningExecutable();
    static QString ExecutablePath();
    // The folder of `exePath` with its trailing separator, followed by "data/ov.db3".
    static QString DatabasePath(const QString& exePath);

    Ui::TfMain* ui;

public slots:
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void FormDestroy();
    void miCloseClick();
    void btnAddSaleClick();
    void btnDelEntryClick();
    void btnSaveEntryClick();
    void btnSelCustClick();
    void dgSalesEditButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool writePendingChangesBeforeClosing();

    bool m_shownOnce = false;
    bool m_closeQueryOpen = false; // the closing question or the failure question is showing
};

extern TfMain* fMain;
