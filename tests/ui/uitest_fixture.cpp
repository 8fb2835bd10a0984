// The control tests' ledger and modal helpers.
#include "uitest_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

namespace {

const char* const kSchema =
    "CREATE TABLE sales (itemNum VARCHAR(8192), ID INTEGER, custID INTEGER, saleDate DATE, shipDate DATE,"
    " item VARCHAR(8192), price FLOAT);"
    "CREATE TABLE stock (ID INTEGER, item VARCHAR(8192), price FLOAT, itemNum VARCHAR(8192));";

} // namespace

void UiTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("ov.db3")).toStdString();
    exec(kSchema);
    dataSets = std::make_unique<LedgerDataSets>(path);
    dataSets->TSales.SetMasterSource(nullptr);
}

void UiTest::TearDown()
{
    dataSets.reset();
}

void UiTest::exec(const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

std::optional<std::string> UiTest::scalar(const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    std::optional<std::string> value;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW
        && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

void UiTest::open()
{
    dataSets->TSales.Open();
    dataSets->TStock.Open();
}

std::shared_ptr<ModalAnswer> AnswerNextBox(QMessageBox::StandardButton button)
{
    auto answer = std::make_shared<ModalAnswer>();
    auto poll = std::make_shared<std::function<void()>>();
    auto tries = std::make_shared<int>(0);
    *poll = [answer, poll, tries, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (++*tries < 10000)
                QTimer::singleShot(0, *poll);
            else
                *poll = nullptr;
            return;
        }
        answer->shown = true;
        answer->title = box->windowTitle();
        answer->text = box->text();
        if (button == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(button)->click();
        *poll = nullptr;   // ends the cycle of the lambda holding itself
    };
    QTimer::singleShot(0, *poll);
    return answer;
}

void ProcessEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
