// The main window's handlers: opening the ledger, the Sales page commands, choosing through the dialogs, closing.
#include "uMain.h"
// The generated form names its root after the window, as the global instance is named.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_uMain.h"
#pragma GCC diagnostic pop

#include "application.h"
#include "autohint.h"
#include "busy_wait.h"
#include "componentregistry.h"
#include "databinding.h"
#include "messagedlg.h"
#include "screencentre.h"
#include "uCust.h"
#include "uSales.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QPointer>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <utility>

TfMain* fMain = nullptr;

namespace {

std::optional<QString> g_executablePath;

std::array<std::pair<QString, TDataSource*>, 3> registeredSources(TfMain& form)
{
    return {{{QStringLiteral("fMain.dsCust"), &form.dsCust},
             {QStringLiteral("fMain.dsSales"), &form.dsSales},
             {QStringLiteral("fMain.dsStock"), &form.dsStock}}};
}

// Refuses every close request to a window while it lives. Qt accepts a close request for a window whose
// close is already under way without asking the widget again, and then destroys the window: the program
// would end while its question is still open.
class CloseRefusal : public QObject {
public:
    explicit CloseRefusal(QWindow* window) : m_window(window)
    {
        if (m_window)
            m_window->installEventFilter(this);
    }
    ~CloseRefusal() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    CloseRefusal(const CloseRefusal&) = delete;
    CloseRefusal& operator=(const CloseRefusal&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }

private:
    QPointer<QWindow> m_window;
};

} // namespace

TfMain::TfMain(QWidget* parent) : QMainWindow(parent), ui(new Ui::TfMain)
{
    // Reachable through the global while it is being built, as the dialogs expect.
    fMain = this;

    // Registered before any dialog exists: their grids find these by name.
    for (const auto& [name, source] : registeredSources(*this))
        RegisterDataSource(name, source);

    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(534, 332);
    // The form format keeps font sizes in points only; the window's characters are 13 pixels high.
    QFont windowFont(QStringLiteral("Sans"));
    windowFont.setPixelSize(13);
    setFont(windowFont);
    ui->dgSales->setProperty("titleFont", windowFont);
    BindDataControls(this);
    InstallAutoHint(ui->sbMain);
    CentreOnScreen(this);

    // An opening that fails is reported before any window shows; the window then works with what opened.
    try {
        FormCreate();
    } catch (...) {
        ReportException(std::current_exception());
    }
}

TfMain::~TfMain()
{
    // An error while closing is shown and the destruction goes on; the data sets left open close
    // with their base.
    try {
        FormDestroy();
    } catch (...) {
        // Without the application there is no box to show it in, and a destructor must not throw.
        if (TApplication* app = TApplication::Instance())
            app->HandleException(std::current_exception());
    }
    // The controls follow the data sources and data sets, which a base holds: free the controls first.
    delete takeCentralWidget();
    delete ui;
    for (const auto& [name, source] : registeredSources(*this))
        if (FindDataSource(name, objectName()) == source)
            UnregisterDataSource(name);
    if (fMain == this)
        fMain = nullptr;
}

void TfMain::SetExecutablePath(const QString& path)
{
    g_executablePath = path;
}

void TfMain::UseRunningExecutable()
{
    g_executablePath.reset();
}

QString TfMain::ExecutablePath()
{
    return g_executablePath.value_or(QCoreApplication::applicationFilePath());
}

QString TfMain::DatabasePath(const QString& exePath)
{
    qsizetype cut = exePath.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    cut = std::max(cut, exePath.lastIndexOf(QLatin1Char('\\')));
#endif
    return QDir::toNativeSeparators(exePath.left(cut + 1)) + QStringLiteral("data/ov.db3");
}

void TfMain::FormCreate()
{
    SetFileName(DatabasePath(ExecutablePath()).toStdString());
    OpenDataSets();
}

void TfMain::FormShow()
{
    ui->nbMain->setCurrentIndex(0);
}

void TfMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    FormShow();
    if (!m_shownOnce) {
        m_shownOnce = true;
        ui->nbMain->setFocus();
    }
}

void TfMain::closeEvent(QCloseEvent* event)
{
    // Only the answer to the question that is open may close the window.
    if (m_closeQueryOpen) {
        event->ignore();
        return;
    }
    const QScopedValueRollback<bool> asking(m_closeQueryOpen, true);
    const CloseRefusal refusal(windowHandle());
    bool CanClose = true;
    FormCloseQuery(CanClose);
    event->setAccepted(CanClose);
}

void TfMain::miCloseClick()
{
    close();
}

void TfMain::FormCloseQuery(bool& CanClose)
{
    CanClose = MessageDlg(QStringLiteral("Are You Sure ?"), mtConfirmation, mbYes | mbNo) == mrYes;
    if (CanClose)
        CanClose = writePendingChangesBeforeClosing();
}

// Closing the data sets writes their changes and says nothing when that fails; writing them here first
// lets the user hear of a failure while the changes can still be kept.
bool TfMain::writePendingChangesBeforeClosing()
{
    const auto tables = TableDataSets();
    QStringList failures;
    {
        // One operation: once a wait for another program's lock ran out nothing in it waits again, and
        // the busy cursor is gone before the question shows.
        const orvane::db::BusyWaitScope waiting;
        for (TSqliteTable* table : tables) {
            if (!table->Active())
                continue;
            bool locked = false;
            try {
                if (!table->ApplyUpdates()) {
                    failures << QString::fromStdString(table->LastError());
                    locked = TSqliteTable::IsLock(table->LastErrorCode());
                }
            } catch (const EDatabaseError& error) {
                // Settling a customer edit reloaded the sales, whose write or load failed; the customer's
                // own changes were written after it, or are still pending when that failed too.
                failures << QString::fromUtf8(error.what());
                if (table->HasPendingChanges())
                    failures << QString::fromStdString(table->LastError());
                locked = TSqliteTable::IsLock(error.ResultCode()) || TSqliteTable::IsLock(table->LastErrorCode());
            }
            // The file is locked for the data sets after this one too: the user answers before they wait.
            if (locked)
                break;
        }
    }
    // The sales that a reload could not write fail again when the sales are written themselves.
    failures.removeDuplicates();
    if (failures.isEmpty())
        return true;
    // A row still being edited counts: only posting it tells whether what was typed changed it.
    QStringList unsaved;
    for (TSqliteTable* table : tables)
        if (table->Active() && (table->HasPendingChanges() || table->Editing()))
            unsaved << QString::fromStdString(table->Name());
    QString text = QStringLiteral("Some changes could not be saved:\n\n") + failures.join(QLatin1Char('\n'));
    if (!unsaved.isEmpty())
        text += QStringLiteral("\n\nNot saved: ") + unsaved.join(QStringLiteral(", "));
    text += QStringLiteral("\n\nClose anyway and lose the changes that were not saved?");
    if (MessageDlg(text, mtWarning, mbYes | mbNo) != mrYes)
        return false;
    // The data sets write what is left as they close, with no window shown: once each, without waiting.
    for (TSqliteTable* table : tables)
        table->SetBusyTimeout(0);
    return true;
}

void TfMain::FormDestroy()
{
    CloseDataSets();
}

// The handlers below run from Qt's signals, which must not carry an exception out (Qt unwinds without
// cleaning up, leaving the clicked button half released); so an error is shown in the application's
// error box right here, as the application's own handler would show it.

void TfMain::btnAddSaleClick()
{
    Guarded([this] { TSales.Append(); });
}

void TfMain::btnDelEntryClick()
{
    Guarded([this] { TSales.Delete(); });
}

// A failed write keeps its changes pending, so the user can press Save again once the cause is gone.
void TfMain::btnSaveEntryClick()
{
    Guarded([this] {
        if (!TSales.ApplyUpdates())
            MessageDlg(QString::fromStdString(TSales.LastError()), mtError, mbOK);
    });
}

void TfMain::dgSalesEditButtonClick()
{
    Guarded([this] {
        if (searchDlg->ShowModalParts() != 1)
            return;
        // With no stock data set there is no item to copy: the sale keeps its values.
        TStock.CheckActive();
        TSales.Edit();
        TSalesitemNum.SetAsString(searchDlg->GetPartNum().toStdString());
        TSalesitem.SetAsString(TStockitem.AsString());
        // As a double: the price is not rounded to what the currency display shows.
        TSalesprice.SetAsFloat(TStockprice.AsFloat());
    });
}

void TfMain::btnSelCustClick()
{
    Guarded([this] {
        const QString name = QString::fromStdString(TCustCustName.AsString());
        custDlg->SetCust(name);
        if (custDlg->ShowModalCust() != 1)
            return;
        TCust.Edit();
        TCustCustName.SetAsString(custDlg->GetCust().toStdString());
    });
}
