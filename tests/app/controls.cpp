// The windows' controls, found by object name.
#include "controls.h"

#include "uCust.h"
#include "uMain.h"
#include "uSales.h"

#include <gtest/gtest.h>

namespace {

// Searches every descendant of the window, not just its direct children, for an object of this
// class with this name. On a miss it records a non-fatal failure naming the class, the name and
// the window, then returns null. A fatal assertion cannot be used in a function that returns a
// pointer, and this way every other missing control is still reported.
template <class Control>
Control* find(QObject& window, const char* name)
{
    auto* control = window.findChild<Control*>(QString::fromLatin1(name));
    if (!control)
        ADD_FAILURE() << "no " << Control::staticMetaObject.className() << " " << name << " in "
                      << window.objectName().toStdString();
    return control;
}

// The braces fill DialogControls by position, so the lookups must keep the order of its fields:
// label, search edit, search button, OK, Cancel.
template <class Dialog>
DialogControls dialogControls(Dialog& dialog)
{
    return {find<QLabel>(dialog, "Label1"), find<QLineEdit>(dialog, "edSearch"),
            find<QToolButton>(dialog, "sbSearch"), find<QPushButton>(dialog, "okBtn"),
            find<QPushButton>(dialog, "cancelBtn")};
}

}  // namespace

// Designated initializers must follow the declaration order of MainWindowControls. A member left
// out here would be null without any failure, so each field needs its own lookup.
MainWindowControls controls(TfMain& w)
{
    return {.nbMain = find<QTabWidget>(w, "nbMain"),
            .pSales = find<QWidget>(w, "pSales"),
            .pCustomer = find<QWidget>(w, "pCustomer"),
            .pStock = find<QWidget>(w, "pStock"),
            .DBEdit1 = find<TDBEdit>(w, "DBEdit1"),
            .DBEdit3 = find<TDBEdit>(w, "DBEdit3"),
            .DBEdit4 = find<TDBEdit>(w, "DBEdit4"),
            .DBEdit5 = find<TDBEdit>(w, "DBEdit5"),
            .DBEdit6 = find<TDBEdit>(w, "DBEdit6"),
            .btnSelCust = find<QPushButton>(w, "btnSelCust"),
            .DBNavigator3 = find<TDBNavigator>(w, "DBNavigator3"),
            .btnAddSale = find<QPushButton>(w, "btnAddSale"),
            .dgSales = find<TDBGrid>(w, "dgSales"),
            .btnSaveEntry = find<QPushButton>(w, "btnSaveEntry"),
            .btnDelEntry = find<QPushButton>(w, "btnDelEntry"),
            .Label3 = find<QLabel>(w, "Label3"),
            .DBEdit10 = find<TDBEdit>(w, "DBEdit10"),
            .DBEdit12 = find<TDBEdit>(w, "DBEdit12"),
            .DBEdit13 = find<TDBEdit>(w, "DBEdit13"),
            .DBEdit14 = find<TDBEdit>(w, "DBEdit14"),
            .DBEdit15 = find<TDBEdit>(w, "DBEdit15"),
            .DBNavigator2 = find<TDBNavigator>(w, "DBNavigator2"),
            .DBEdit7 = find<TDBEdit>(w, "DBEdit7"),
            .DBEdit8 = find<TDBEdit>(w, "DBEdit8"),
            .DBEdit9 = find<TDBEdit>(w, "DBEdit9"),
            .DBNavigator1 = find<TDBNavigator>(w, "DBNavigator1"),
            .mmMain = find<QMenuBar>(w, "mmMain"),
            .miFile = find<QMenu>(w, "miFile"),
            .miClose = find<QAction>(w, "miClose"),
            .sbMain = find<QStatusBar>(w, "sbMain")};
}

// The first brace element initializes the DialogControls base. The dialog's panel and grid follow
// in the order they are declared.
CustDlgControls controls(TcustDlg& dialog)
{
    return {dialogControls(dialog), find<QFrame>(dialog, "pnlCust"), find<TDBGrid>(dialog, "dgCust")};
}

// This is the parts dialog's counterpart to the customer dialog's controls, with the panel and the
// grid under their own names.
SearchDlgControls controls(TsearchDlg& dialog)
{
    return {dialogControls(dialog), find<QFrame>(dialog, "pnlParts"), find<TDBGrid>(dialog, "dgParts")};
}
