// The customer search dialog's handlers and the methods the main window calls.
#include "uCust.h"
// The generated form names its root after the window, as the global instance is named.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_uCust.h"
#pragma GCC diagnostic pop

#include "application.h"
#include "databinding.h"
#include "dataset.h"
#include "datasource.h"
#include "dbgrid.h"
#include "field.h"
#include "messagedlg.h"
#include "value_text.h"

#include <QFont>
#include <QPalette>

#include <string>

TcustDlg* custDlg = nullptr;

namespace {

constexpr const char* kNameField = "CustName";

} // namespace

TcustDlg::TcustDlg(QWidget* parent) : TForm(parent, kFixedDialogFlags), ui(new Ui::TcustDlg)
{
    ui->setupUi(this);
    // The form format keeps font sizes in points only; the grid titles are 13 pixels high.
    QFont titleFont(QStringLiteral("Serif"));
    titleFont.setPixelSize(13);
    ui->dgCust->SetTitleFont(titleFont);
    BindModalButtons();
    BindDataControls(this);
}

TcustDlg::~TcustDlg()
{
    delete ui;
}

int TcustDlg::ShowModalCust()
{
    setWindowTitle(QStringLiteral("Select Customer Name"));
    CentreOnScreen();
    ui->pnlCust->setFocus(); // every opening starts on the panel, not on the button that closed the last one
    return ShowModal();
}

QString TcustDlg::GetCust()
{
    return QString::fromStdString(customers().FieldByName(kNameField)->AsString());
}

// Opening the dialog must not change the customer the user is working on: the current row is kept when
// its name already begins with the key (always so for its own name), or when the key is empty. Only
// otherwise does it locate, which could pick an earlier, longer name.
void TcustDlg::SetCust(const QString& name)
{
    TDataSet& ds = customers();
    const std::string key = name.toStdString();
    ds.CheckBrowseMode(); // settle pending edits as the locate does, also when it does not run
    const TField* field = ds.FieldByName(kNameField);
    const bool currentMatches =
        !ds.IsEmpty() && !field->IsNull() && orvane::db::startsWithNoCase(field->AsString(), key);
    if (key.empty() || currentMatches)
        return;
    ds.Locate(kNameField, key, loCaseInsensitive | loPartialKey);
}

void TcustDlg::dgCustDblClick()
{
    SetModalResult(mrOk);
}

void TcustDlg::edSearchChange()
{
    ui->sbSearch->setEnabled(!ui->edSearch->text().isEmpty());
}

// A click reaches this through Qt's own frames, which an exception must not unwind: an error of the
// locate goes from here to the application's error box, as every uncaught error does, and the search
// stops there, without the message or the colour.
void TcustDlg::sbSearchClick()
{
    Guarded([this] {
        const bool found =
            customers().Locate(kNameField, ui->edSearch->text().toStdString(), loCaseInsensitive | loPartialKey);
        if (!found)
            MessageDlg(QStringLiteral("No matching record found."), mtInformation, mbOK);
        // Marks that a search has run; nothing sets it back.
        QPalette pal = ui->edSearch->palette();
        pal.setColor(QPalette::Base, QColor(255, 0, 0));
        ui->edSearch->setPalette(pal);
    });
}

TDataSet& TcustDlg::customers() const
{
    // The grid is bound to the main window's data source when the dialog is built.
    const TDataSource* source = ui->dgCust->DataSource();
    if (!source || !source->DataSet())
        throw EDatabaseError(kInactiveDataSet);
    return *source->DataSet();
}
