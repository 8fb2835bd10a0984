// The application object and its default error box.
#include "application.h"

#include "busycursor.h"

#include <QMessageBox>

#include <cstdlib>
#include <utility>

namespace {

// The handler is a function-local static, so it exists before any TApplication does and
// SetKillHandler works at any time. The default std::_Exit(1) ends the process at once, without
// static destructors or atexit handlers.
std::function<void()>& killHandler()
{
    static std::function<void()> handler = [] { std::_Exit(1); };
    return handler;
}

} // namespace

// The title starts as Qt's application name until SetTitle replaces it. The BusyCursor is the data
// sets' busy-wait observer for as long as the application lives.
TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), m_title(applicationName()), m_busyCursor(std::make_unique<BusyCursor>())
{}

TApplication::~TApplication() = default;

TApplication* TApplication::Instance()
{
    // This is nullptr both when no application exists and when it is a plain QApplication.
    // ReportException relies on that to choose between the box and a rethrow.
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

void TApplication::SetTitle(const QString& title)
{
    m_title = title;
}

void TApplication::SetIcon(const QIcon& icon)
{
    setWindowIcon(icon);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The error box is shown from inside the dispatch that failed. Returning false reports the
        // event as not handled, and the event loop goes on.
        HandleException(std::current_exception());
        return false;
    }
}

QString TApplication::ErrorBoxText(const QString& message)
{
    QString text = message;
    // "Disk full" becomes "Disk full." before the prompt is added; "Done." keeps its single point.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text + QStringLiteral("\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.");
}

void TApplication::ShowException(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, m_title, ErrorBoxText(message), QMessageBox::Ok | QMessageBox::Cancel,
                    activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setDefaultButton(QMessageBox::Ok);
    // Closing the box without a choice goes on: only an explicit Cancel kills.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Cancel))
        killHandler()();
}

void TApplication::HandleException(std::exception_ptr error)
{
    // A null exception_ptr shows no box at all.
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
}

void TApplication::SetKillHandler(std::function<void()> handler)
{
    // An empty function brings back the default, so Cancel always has something to call.
    killHandler() = handler ? std::move(handler) : [] { std::_Exit(1); };
}

void ReportException(std::exception_ptr error)
{
    // Without a TApplication there is no box, so the caller gets the exception back.
    if (TApplication* app = TApplication::Instance())
        app->HandleException(error);
    else
        std::rethrow_exception(error);
}
