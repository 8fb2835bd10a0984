// The parts search dialog's handlers and the methods the main window calls.
#include "uSales.h"
// The generated form names its root after the window, as the global instance is named.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_uSales.h"
#pragma GCC diagnostic pop

#include "application.h"
#include "databinding.h"
#include "dataset.h"
#include "datasource.h"
#include "dbgrid.h"
#include "field.h"
#include "messagedlg.h"

#include <QFont>
#include <QPalette>

TsearchDlg* searchDlg = nullptr;

namespace {

constexpr const char* kPartField = "itemNum";

} // namespace

TsearchDlg::TsearchDlg(QWidget* parent) : TForm(parent, kFixedDialogFlags), ui(new Ui::TsearchDlg)
{
    ui->setupUi(this);
    // The form format keeps font sizes in points only; the grid titles are 13 pixels high.
    QFont titleFont(QStringLiteral("Serif"));
    titleFont.setPixelSize(13);
    ui->dgParts->SetTitleFont(titleFont);
    BindModalButtons();
    BindDataControls(this);
}

TsearchDlg::~TsearchDlg()
{
    delete ui;
}

// Opens on whatever stock row is current; the cursor is not positioned first.
int TsearchDlg::ShowModalParts()
{
    setWindowTitle(QStringLiteral("Select Item Number"));
    CentreOnScreen();
    ui->pnlParts->setFocus(); // every opening starts on the panel, not on the button that closed the last one
    return ShowModal();
}

QString TsearchDlg::GetPartNum()
{
    return QString::fromStdString(stock().FieldByName(kPartField)->AsString());
}

void TsearchDlg::SetPartNum(const QString& partNum)
{
    stock().Locate(kPartField, partNum.toStdString(), loCaseInsensitive | loPartialKey);
}

void TsearchDlg::dgPartsDblClick()
{
    SetModalResult(mrOk);
}

void TsearchDlg::edSearchChange()
{
    ui->sbSearch->setEnabled(!ui->edSearch->text().isEmpty());
}

// A click reaches this through Qt's own frames, which an exception must not unwind: an error of the
// locate goes from here to the application's error box, as every uncaught error does, and the search
// stops there, without the message or the colour.
void TsearchDlg::sbSearchClick()
{
    Guarded([this] {
        const bool found =
            stock().Locate(kPartField, ui->edSearch->text().toStdString(), loCaseInsensitive | loPartialKey);
        if (!found)
            MessageDlg(QStringLiteral("No matching record found."), mtInformation, mbOK);
        // Marks that a search has run; nothing sets it back.
        QPalette pal = ui->edSearch->palette();
        pal.setColor(QPalette::Base, QColor(255, 0, 0));
        ui->edSearch->setPalette(pal);
    });
}

TDataSet& TsearchDlg::stock() const
{
    // The grid is bound to the main window's data source when the dialog is built.
    const TDataSource* source = ui->dgParts->DataSource();
    if (!source || !source->DataSet())
        throw EDatabaseError(kInactiveDataSet);
    return *source->DataSet();
}
