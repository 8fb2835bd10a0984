// The windows' controls as the tests drive them, found by their names in the forms: no test includes a
// form header generated for the program's own targets.
#pragma once

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include "dbedit.h"
#include "dbgrid.h"
#include "dbnavigator.h"

class TcustDlg;
class TfMain;
class TsearchDlg;

struct MainWindowControls {
    QTabWidget* nbMain;
    QWidget* pSales;
    QWidget* pCustomer;
    QWidget* pStock;
    // Sales page: the current customer, read only, the customer navigator, the sales and their commands.
    TDBEdit *DBEdit1, *DBEdit3, *DBEdit4, *DBEdit5, *DBEdit6;
    QPushButton* btnSelCust;
    TDBNavigator* DBNavigator3;
    QPushButton* btnAddSale;
    TDBGrid* dgSales;
    QPushButton *btnSaveEntry, *btnDelEntry;
    QLabel* Label3;
    // Customer page.
    TDBEdit *DBEdit10, *DBEdit12, *DBEdit13, *DBEdit14, *DBEdit15;
    TDBNavigator* DBNavigator2;
    // Stock page.
    TDBEdit *DBEdit7, *DBEdit8, *DBEdit9;
    TDBNavigator* DBNavigator1;
    QMenuBar* mmMain;
    QMenu* miFile;
    QAction* miClose;
    QStatusBar* sbMain;
};

// What both search dialogs hold under the same names.
struct DialogControls {
    QLabel* Label1;
    QLineEdit* edSearch;
    QToolButton* sbSearch;
    QPushButton* okBtn;
    QPushButton* cancelBtn;
};

struct CustDlgControls : DialogControls {
    QFrame* pnlCust;
    TDBGrid* dgCust;
};

struct SearchDlgControls : DialogControls {
    QFrame* pnlParts;
    TDBGrid* dgParts;
};

// Each control is looked up anew; one that is missing, or of another class, fails the test.
MainWindowControls controls(TfMain& window);
CustDlgControls controls(TcustDlg& dialog);
SearchDlgControls controls(TsearchDlg& dialog);
