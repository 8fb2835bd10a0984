// The customer search dialog's handlers and the methods the main window calls.
#include "uCust.h"
// The generated form names its root after the window, as the global instance is named.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_uCust.h"
#pragma GCC diagnostic pop

#include "componentregistry.h"
#include "databinding.h"
#include "dataset.h"
#include "datasource.h"
#include "field.h"
#include "messagedlg.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

TcustDlg* custDlg = nullptr;

namespace {

constexpr const char* kNameField = "CustName";

}  // namespace

TcustDlg::TcustDlg(QWidget* parent) : TForm(parent), ui(new Ui::TcustDlg) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The form format keeps font sizes in points only; the grid titles are 13 pixels high.
    QFont titleFont(QStringLiteral("Serif"));
    titleFont.setPixelSize(13);
    ui->dgCust->setProperty("titleFont", titleFont);
    BindModalButtons();
    BindDataControls(this);
    ui->pnlCust->setFocus();
}

TcustDlg::~TcustDlg() { delete ui; }

int TcustDlg::ShowModalCust() {
    setWindowTitle(QStringLiteral("Select Customer Name"));
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    return ShowModal();
}

QString TcustDlg::GetCust() {
    return QString::fromStdString(customers().FieldByName(kNameField)->AsString());
}

// Opening the dialog must not change the customer the user is working on: the current row is kept when
// its name already begins with the key (always so for its own name), or when the key is empty. Only
// otherwise does it locate, which could pick an earlier, longer name.
void TcustDlg::SetCust(const QString& name) {
    TDataSet& ds = customers();
    ds.CheckBrowseMode();  // settle pending edits as the locate would, whether or not it runs
    const TField* field = ds.FieldByName(kNameField);
    if (name.isEmpty())
        return;
    if (!ds.IsEmpty() && !field->IsNull()
        && QString::fromStdString(field->AsString()).startsWith(name, Qt::CaseInsensitive))
        return;
    ds.Locate(kNameField, name.toStdString(), loCaseInsensitive | loPartialKey);
}

void TcustDlg::dgCustDblClick() { SetModalResult(1); }

void TcustDlg::edSearchChange() { ui->sbSearch->setEnabled(!ui->edSearch->text().isEmpty()); }

void TcustDlg::sbSearchClick() {
    const bool found = customers().Locate(kNameField, ui->edSearch->text().toStdString(),
                                          loCaseInsensitive | loPartialKey);
    if (!found)
        MessageDlg(QStringLiteral("No matching record found."), mtInformation, mbOK);
    // Marks that a search has run; nothing sets it back.
    QPalette pal = ui->edSearch->palette();
    pal.setColor(QPalette::Base, QColor(255, 0, 0));
    ui->edSearch->setPalette(pal);
}

TDataSet& TcustDlg::customers() const {
    const TDataSource* source = FindDataSource(ui->dgCust->property("dataSource").toString());
    if (!source || !source->DataSet())
        throw EDatabaseError(kInactiveDataSet);
    return *source->DataSet();
}
