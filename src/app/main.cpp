// The program Orvane: names the application, creates the main window and the two search dialogs, runs.
#include "application.h"
#include "iconfile.h"
#include "uCust.h"
#include "uMain.h"
#include "uSales.h"

#include <QString>

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    // Differs from the main window's caption "Orvane - SQLLite3"; the error box shows this one.
    application.SetTitle(QStringLiteral("Orvane - SQLlite3"));
    application.SetIcon(LoadIconFile(QStringLiteral(":/res/orvane.ico")));

    // The main window first: the dialogs' grids resolve "fMain.dsCust" and "fMain.dsStock" against it.
    fMain = new TfMain;
    custDlg = new TcustDlg;
    searchDlg = new TsearchDlg;

    fMain->show();
    application.exec();

    // The last created first, so the main window closes its data sets after both dialogs are gone.
    delete searchDlg;
    searchDlg = nullptr;
    delete custDlg;
    custDlg = nullptr;
    delete fMain;
    fMain = nullptr;
    return 0;
}
