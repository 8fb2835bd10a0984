// The application object: title, icon, busy cursor, and the default error box for exceptions from handlers.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class BusyCursor;

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The running application, or nullptr when the QApplication is not a TApplication.
    static TApplication* Instance();

    // The application's own title: the caption of its error box. Never appended to window captions.
    void SetTitle(const QString& title);
    QString Title() const { return m_title; }

    // The icon of every window that has none of its own.
    void SetIcon(const QIcon& icon);
    QIcon Icon() const { return windowIcon(); }

    // Qt lets no exception cross its event loop, so every one that escapes a handler ends here.
    bool notify(QObject* receiver, QEvent* event) override;

    // The default error box; Cancel ends the program through the kill handler.
    void ShowException(const QString& message);
    // Shows what `error` holds (std::exception's what(), or a fixed text for anything else).
    void HandleException(std::exception_ptr error);

    // The text of the error box for `message`.
    static QString ErrorBoxText(const QString& message);

    // What Cancel in the error box does; default std::_Exit(1). Tests replace it to observe it.
    static void SetKillHandler(std::function<void()> handler);

private:
    QString m_title;
    // The pointer shows when a data set waits for another program's lock.
    std::unique_ptr<BusyCursor> m_busyCursor;
};

// Reports an exception caught by a control itself: in the error box when a TApplication runs,
// otherwise it is thrown again to the caller.
void ReportException(std::exception_ptr error);

// Runs `action`; an exception from it goes to ReportException. True when it ran through.
template <class Action>
bool Guarded(Action&& action)
{
    try {
        action();
        return true;
    } catch (...) {
        ReportException(std::current_exception());
        return false;
    }
}
