// The search dialog tests' ledger and modal helpers.
#include "dialog_fixture.h"

#include "componentregistry.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QEvent>
#include <QTableView>

#include <sqlite3.h>

#include <memory>
#include <utility>
#include <stdexcept>

namespace {

constexpr const char* kSchema =
    "CREATE TABLE cust (ID INTEGER, CustName VARCHAR(8192), Addr VARCHAR(8192), Suburb VARCHAR(8192),"
    " postCode VARCHAR(8192), custState VARCHAR(8192));"
    "CREATE TABLE sales (itemNum VARCHAR(8192), ID INTEGER, custID INTEGER, saleDate DATE, shipDate DATE,"
    " item VARCHAR(8192), price FLOAT);"
    "CREATE TABLE stock (ID INTEGER, item VARCHAR(8192), price FLOAT, itemNum VARCHAR(8192));";

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, Closer>;
using Stmt = std::unique_ptr<sqlite3_stmt, Finalizer>;

Db connect(const std::string& path)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(path.c_str(), &raw);
    Db db(raw);
    if (rc != SQLITE_OK)
        throw std::runtime_error("open " + path + ": " + sqlite3_errmsg(raw));
    return db;
}

Stmt prepared(sqlite3* db, const std::string& sql, const Row& values)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
    Stmt stmt(raw);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        if (values[i])
            sqlite3_bind_text(raw, n, values[i]->c_str(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(raw, n);
    }
    return stmt;
}

}  // namespace

LedgerFile::LedgerFile(std::string path) : m_path(std::move(path)) {}

void LedgerFile::createTables() const
{
    const Db db = connect(m_path);
    char* message = nullptr;
    if (sqlite3_exec(db.get(), kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "?";
        sqlite3_free(message);
        throw std::runtime_error("schema: " + text);
    }
}

void LedgerFile::exec(const std::string& sql, const Row& values) const
{
    const Db db = connect(m_path);
    const Stmt stmt = prepared(db.get(), sql, values);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db.get()));
}

std::vector<Row> LedgerFile::rows(const std::string& sql) const
{
    const Db db = connect(m_path);
    const Stmt stmt = prepared(db.get(), sql, {});
    std::vector<Row> result;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c));
            row.push_back(text ? Value(text) : std::nullopt);
        }
        result.push_back(std::move(row));
    }
    return result;
}

void LedgerFile::addCustomers(const std::vector<Value>& names) const
{
    for (std::size_t i = 0; i < names.size(); ++i)
        exec("INSERT INTO cust (ID, CustName, Addr) VALUES (?, ?, ?)",
             {std::to_string(i + 1), names[i], "addr " + std::to_string(i + 1)});
}

void LedgerFile::addStock(const std::vector<StockItem>& items) const
{
    for (std::size_t i = 0; i < items.size(); ++i)
        exec("INSERT INTO stock (ID, item, price, itemNum) VALUES (?, ?, CAST(? AS REAL), ?)",
             {std::to_string(i + 1), items[i].item, items[i].price, items[i].itemNum});
}

void LedgerFile::addSale(int id, int custID, const Value& itemNum, const Value& item, const Value& price,
                         const Value& saleDate, const Value& shipDate) const
{
    exec("INSERT INTO sales (itemNum, ID, custID, saleDate, shipDate, item, price)"
         " VALUES (?, ?, ?, CAST(? AS INTEGER), CAST(? AS INTEGER), ?, CAST(? AS REAL))",
         {itemNum, std::to_string(id), std::to_string(custID), saleDate, shipDate, item, price});
}

LedgerFolder::LedgerFolder() : file(dir.filePath(QStringLiteral("ov.db3")).toStdString())
{
    file.createTables();
}

MainWindowStandIn::MainWindowStandIn() : LedgerDataSets(file.path()) {}

MainWindowStandIn::~MainWindowStandIn()
{
    CloseDataSets();
    for (const auto& [name, source] : {std::pair{"fMain.dsCust", &dsCust}, std::pair{"fMain.dsSales", &dsSales},
                                       std::pair{"fMain.dsStock", &dsStock}})
        if (FindDataSource(QString::fromLatin1(name)) == source)
            UnregisterDataSource(QString::fromLatin1(name));
}

void MainWindowStandIn::open()
{
    RegisterDataSource(QStringLiteral("fMain.dsCust"), &dsCust);
    RegisterDataSource(QStringLiteral("fMain.dsSales"), &dsSales);
    RegisterDataSource(QStringLiteral("fMain.dsStock"), &dsStock);
    OpenDataSets();
}

MessageBoxAnswerer::MessageBoxAnswerer() { qApp->installEventFilter(this); }

MessageBoxAnswerer::~MessageBoxAnswerer() { qApp->removeEventFilter(this); }

std::vector<MessageBoxAnswerer::Seen> MessageBoxAnswerer::messages() const
{
    std::vector<Seen> result;
    for (const Seen& seen : m_seen)
        if (seen.objectName == QLatin1String("MessageDlg"))
            result.push_back(seen);
    return result;
}

bool MessageBoxAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
    if (!box)
        return false;
    Seen seen{box->objectName(), box->text(), box->icon(), {}};
    for (QAbstractButton* button : box->buttons())
        seen.buttons << button->text().remove(QLatin1Char('&'));
    m_seen.push_back(seen);
    // Several answerers may watch one box; it is answered once.
    if (box->property("answerScheduled").toBool())
        return false;
    box->setProperty("answerScheduled", true);
    QMetaObject::invokeMethod(
        box,
        [box] {
            QAbstractButton* answer = box->defaultButton();
            if (!answer)
                answer = box->buttons().value(0);
            if (answer)
                answer->click();
            else
                box->reject();
        },
        Qt::QueuedConnection);
    return false;
}

QPoint cellCentre(QTableView* grid, int row, int column)
{
    return grid->visualRect(grid->model()->index(row, column)).center();
}
