// Helpers for the program's window tests: a ledger file beside a pretend executable, and modal boxes
// answered from a timer so a test drives the real windows without a person.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// <tmp>/exe/Orvane with <tmp>/exe/data/ov.db3 holding the three tables, empty.
class TempLedger {
public:
    enum class Layout { AllTables, NoDataFolder };
    explicit TempLedger(Layout layout = Layout::AllTables);

    QString root() const { return m_dir.path(); }
    QString exeDir() const { return m_dir.path() + QStringLiteral("/exe"); }
    QString exePath() const { return exeDir() + QStringLiteral("/Orvane"); }
    QString dataDir() const { return exeDir() + QStringLiteral("/data"); }
    QString dbPath() const { return dataDir() + QStringLiteral("/ov.db3"); }

    // Plain SQL on the file through a connection of its own; a failure fails the test.
    void exec(const std::string& sql) const;
    // Every row of `sql`, each value as text, NULL as "NULL".
    std::vector<std::vector<std::string>> rows(const std::string& sql) const;
    std::string scalar(const std::string& sql) const;

    static const char* const kCreateCust;
    static const char* const kCreateSales;
    static const char* const kCreateStock;

private:
    QTemporaryDir m_dir;
};

// Holds an exclusive lock on a database file until released, so every other connection gets SQLITE_BUSY.
class FileLock {
public:
    explicit FileLock(const QString& dbPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    void release();

private:
    sqlite3* m_db = nullptr;
};

// What a modal window showed when it was answered.
struct SeenModal {
    QString objectName;
    QString title;
    QString text;          // a message box's text; empty for other windows
    QStringList buttons;   // a message box's button texts, '&' removed
    bool mainWindowVisible = false;  // was any main window shown at that moment
};

// Answers the modal windows that open while it lives, one scripted action each, in order. A modal window
// beyond the script is closed and counted as unexpected, so a wrong path fails instead of hanging.
class ModalAnswers {
public:
    using Action = std::function<void(QWidget*)>;
    ModalAnswers();
    ~ModalAnswers();

    ModalAnswers& then(Action action);
    // Clicks the button whose text, without '&', is `text` (e.g. "Yes", "OK", "Cancel").
    ModalAnswers& thenClick(const QString& text);
    // Closes the window without choosing a button, as its close box does.
    ModalAnswers& thenDismiss();

    const std::vector<SeenModal>& seen() const { return m_seen; }
    int unexpected() const { return m_unexpected; }
    bool scriptDone() const { return m_script.empty(); }

    static void clickButton(QWidget* window, const QString& text);

private:
    void poll();

    QTimer m_timer;
    std::deque<Action> m_script;
    std::vector<SeenModal> m_seen;
    QPointer<QWidget> m_handling;
    int m_unexpected = 0;
};

// The times the error box's Cancel would have ended the program (the tests' kill handler counts them).
int KillRequests();
void ResetKillRequests();
// Installed as the kill handler by the tests' main.
void CountKillRequest();
