// The main window: the three notebook pages, the ledger's table data sets and the Sales page commands.
#pragma once

#include <QMainWindow>
#include <QString>

#include "datasource.h"
#include "field.h"
#include "sqlitetable.h"
// Before the global below: the generated setupUi names its parameter after the form, fMain.
#include "ui_uMain.h"

class QCloseEvent;
class QShowEvent;

class TfMain : public QMainWindow {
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

    // Components in their order: data sets, data sources, persistent fields.
    TSqliteTable TCust{"TCust"};
    TSqliteTable TSales{"TSales"};
    TSqliteTable TStock{"TStock"};

    TDataSource dsCust{&TCust};
    TDataSource dsSales{&TSales};
    TDataSource dsStock{&TStock};

    TAutoIncField TCustID{&TCust, "TCustID", "ID"};
    TStringField TCustCustName{&TCust, "TCustCustName", "CustName"};
    TStringField TCustAddr{&TCust, "TCustAddr", "Addr"};
    TStringField TCustSuburb{&TCust, "TCustSuburb", "Suburb"};
    TStringField TCustpostCode{&TCust, "TCustpostCode", "postCode"};
    TStringField TCustcustState{&TCust, "TCustcustState", "custState"};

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
    bool m_closeQueryOpen = false;  // the closing question or the failure question is showing
};

extern TfMain* fMain;
