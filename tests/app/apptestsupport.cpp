// Ledger files, file locks and scripted answers to modal windows for the window tests.
#include "apptestsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMainWindow>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

int g_killRequests = 0;

QString withoutAccelerator(QString text) { return text.remove(QLatin1Char('&')); }

// A connection of the test's own, closed on every path.
struct Connection {
    explicit Connection(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << sqlite3_errmsg(db);
    }
    ~Connection() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

}  // namespace

int KillRequests() { return g_killRequests; }
void ResetKillRequests() { g_killRequests = 0; }
void CountKillRequest() { ++g_killRequests; }

const char* const TempLedger::kCreateCust =
    "CREATE TABLE cust (ID INTEGER, CustName VARCHAR(8192), Addr VARCHAR(8192), Suburb VARCHAR(8192), "
    "postCode VARCHAR(8192), custState VARCHAR(8192));";
const char* const TempLedger::kCreateSales =
    "CREATE TABLE sales (itemNum VARCHAR(8192), ID INTEGER, custID INTEGER, saleDate DATE, shipDate DATE, "
    "item VARCHAR(8192), price FLOAT);";
const char* const TempLedger::kCreateStock =
    "CREATE TABLE stock (ID INTEGER, item VARCHAR(8192), price FLOAT, itemNum VARCHAR(8192));";

TempLedger::TempLedger(Layout layout) {
    EXPECT_TRUE(m_dir.isValid());
    QDir().mkpath(exeDir());
    if (layout == Layout::NoDataFolder)
        return;
    QDir().mkpath(dataDir());
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(dbPath().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_close(db);
    exec(std::string(kCreateCust) + kCreateSales + kCreateStock);
}

void TempLedger::exec(const std::string& sql) const {
    Connection c(dbPath());
    char* error = nullptr;
    if (sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << (error ? error : "?");
    sqlite3_free(error);
}

std::vector<std::vector<std::string>> TempLedger::rows(const std::string& sql) const {
    Connection c(dbPath());
    std::vector<std::vector<std::string>> result;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(c.db);
        return result;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = sqlite3_column_text(stmt, i);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        result.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return result;
}

std::string TempLedger::scalar(const std::string& sql) const {
    const auto all = rows(sql);
    return all.empty() || all.front().empty() ? std::string() : all.front().front();
}

FileLock::FileLock(const QString& dbPath) {
    EXPECT_EQ(sqlite3_open(dbPath.toUtf8().constData(), &m_db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
    if (!m_db)
        return;
    sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
    m_db = nullptr;
}

ModalAnswers::ModalAnswers() {
    // Polling keeps the outcome independent of when the box appears; only the wait varies.
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

ModalAnswers::~ModalAnswers() = default;

ModalAnswers& ModalAnswers::then(Action action) {
    m_script.push_back(std::move(action));
    return *this;
}

ModalAnswers& ModalAnswers::thenClick(const QString& text) {
    return then([text](QWidget* w) { clickButton(w, text); });
}

ModalAnswers& ModalAnswers::thenDismiss() {
    return then([](QWidget* w) { w->close(); });
}

void ModalAnswers::clickButton(QWidget* window, const QString& text) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && withoutAccelerator(b->text()).compare(text, Qt::CaseInsensitive) == 0) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString() << " in " << window->objectName().toStdString();
    window->close();
}

void ModalAnswers::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        m_handling = nullptr;
        return;
    }
    // Answered already and still closing; the dialogs are reused, so a later showing counts anew.
    if (modal == m_handling)
        return;
    m_handling = modal;

    SeenModal seen;
    seen.objectName = modal->objectName();
    seen.title = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen.text = box->text();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << withoutAccelerator(b->text());
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            seen.mainWindowVisible = true;
    m_seen.push_back(seen);

    if (m_script.empty()) {
        ++m_unexpected;
        modal->close();
        return;
    }
    Action action = std::move(m_script.front());
    m_script.pop_front();
    const QPointer<QWidget> answered = modal;
    action(modal);
    if (!answered || !answered->isVisible())
        m_handling = nullptr;
}
