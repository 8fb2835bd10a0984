// The customer search dialog: picks the main window's current customer by the start of its name.
#pragma once

#include "modalform.h"

#include <QString>

class TDataSet;
namespace Ui {
class TcustDlg;
}

// Owns only its controls; its grid and its search work on the main window's customer data set,
// reached through the grid's data source "fMain.dsCust".
class TcustDlg : public TForm {
    Q_OBJECT

public:
    explicit TcustDlg(QWidget* parent = nullptr);
    ~TcustDlg() override;

    int ShowModalCust();
    QString GetCust();
    void SetCust(const QString& name);

    Ui::TcustDlg* ui;

public slots:
    void dgCustDblClick();
    void edSearchChange();
    void sbSearchClick();

private:
    TDataSet& customers() const;
};

extern TcustDlg* custDlg;
