// The parts search dialog: picks the main window's current stock item by the start of its part number.
#pragma once

#include "modalform.h"

#include <QString>

class TDataSet;
namespace Ui {
class TsearchDlg;
}

// Owns only its controls; its editable grid and its search work on the main window's stock data set,
// reached through the grid's data source "fMain.dsStock".
class TsearchDlg : public TForm {
    Q_OBJECT

public:
    explicit TsearchDlg(QWidget* parent = nullptr);
    ~TsearchDlg() override;

    int ShowModalParts();
    QString GetPartNum();
    void SetPartNum(const QString& partNum);

    Ui::TsearchDlg* ui;

public slots:
    void dgPartsDblClick();
    void edSearchChange();
    void sbSearchClick();

private:
    TDataSet& stock() const;
};

extern TsearchDlg* searchDlg;
