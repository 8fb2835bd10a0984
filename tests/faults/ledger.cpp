// The fault tests' helpers around the program's data sets, and the plain-SQL side that checks a file.
#include "ledger.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

// Builds the exception thrown by exec, rows and OpenRead: the failing SQL comes first, then
// SQLite's latest message on that connection, e.g. "SELECT x: no such column: x".
std::runtime_error sqlError(sqlite3* db, const std::string& what)
{
    return std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

} // namespace

void setBusyTimeout(LedgerDataSets& dataSets, int ms)
{
    // Applies the same wait to each data set that TableDataSets returns, so a data set listed
    // there is covered without changing this helper.
    for (TSqliteTable* t : dataSets.TableDataSets())
        t->SetBusyTimeout(ms);
}

void appendSale(TSqliteTable& sales, const std::string& itemNum, double price)
{
    sales.Append();
    sales.FieldByName("itemNum")->SetAsString(itemNum);
    sales.FieldByName("item")->SetAsString("item " + itemNum);
    sales.FieldByName("price")->SetAsFloat(price);
    // saleDate is set as the day number 40066, the value the first sale in the sample rows holds.
    sales.FieldByName("saleDate")->SetAsFloat(40066);
    sales.Post();
}

void appendStock(TSqliteTable& stock, const std::string& item, double price, const std::string& itemNum)
{
    stock.Append();
    stock.FieldByName("item")->SetAsString(item);
    stock.FieldByName("price")->SetAsFloat(price);
    stock.FieldByName("itemNum")->SetAsString(itemNum);
    stock.Post();
}

Sql::Sql(const std::string& path)
{
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // m_db stays null only when SQLite could not allocate a handle; otherwise the handle
        // carries the message and must still be closed before the throw.
        std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("open " + path + ": " + msg);
    }
}

Sql::~Sql()
{
    // close_v2 defers the close while statements, such as an OpenRead's, are still unfinalized,
    // instead of failing.
    sqlite3_close_v2(m_db);
}

void Sql::exec(const std::string& sql)
{
    if (execRc(sql) != SQLITE_OK)
        throw sqlError(m_db, sql);
}

int Sql::execRc(const std::string& sql)
{
    return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
}

std::vector<Row> Sql::rows(const std::string& sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw sqlError(m_db, sql);
    std::vector<Row> result;
    int rc;
    // The loop ends on the first result other than SQLITE_ROW; rc is checked only after finalize,
    // so the statement is freed on success and on error.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // NULL becomes nullopt; every other storage class is read back as text, so 12.5 and
            // '12.5' give the same Value.
            if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                row.emplace_back(std::nullopt);
            } else {
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                // The length comes from column_bytes, so text holding zero bytes is kept whole.
                row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
            }
        }
        result.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw sqlError(m_db, sql);
    return result;
}

std::string Sql::one(const std::string& sql)
{
    auto r = rows(sql);
    // No row, no column and NULL all give "", the same as an empty text.
    if (r.empty() || r[0].empty() || !r[0][0])
        return {};
    return *r[0][0];
}

long long Sql::count(const std::string& table)
{
    // The table name goes inside double quotes as given; stoll throws if the count comes back as
    // "".
    return std::stoll(one("SELECT count(*) FROM \"" + table + "\""));
}

OpenRead::OpenRead(Sql& db, const std::string& sql)
{
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
        throw sqlError(db.handle(), sql);
    // Stepped once and left unfinalized, so the read stays open until finish or the destructor; a
    // query with no row throws instead.
    if (sqlite3_step(m_stmt) != SQLITE_ROW)
        throw sqlError(db.handle(), sql + " (no row to hold)");
}

OpenRead::~OpenRead()
{
    finish();
}

void OpenRead::finish()
{
    // Finalizing a null statement does nothing, so finish may run before the destructor calls it
    // again.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

std::string dumpLedger(const std::string& path)
{
    Sql db(path);
    std::ostringstream out;
    for (const char* table : {"cust", "sales", "stock"}) {
        out << table << ":\n";
        // A missing table is written as "(no table)" rather than throwing, so a file without the
        // schema still dumps and compares.
        if (db.one(std::string("SELECT count(*) FROM sqlite_schema WHERE type='table' AND name='") + table + "'")
            == "0") {
            out << "  (no table)\n";
            continue;
        }
        sqlite3_stmt* stmt = nullptr;
        std::string sql = std::string("SELECT * FROM \"") + table + "\" ORDER BY rowid";
        if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw sqlError(db.handle(), sql);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            out << " ";
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL: out << " NULL"; break;
                // Each value is tagged with its storage class, e.g. " r:[12.5]" for a float and "
                // t:[AB-10]" for text, so a changed type with the same text shows up.
                case SQLITE_INTEGER: out << " i:"; break;
                case SQLITE_FLOAT: out << " r:"; break;
                case SQLITE_TEXT: out << " t:"; break;
                default: out << " b:"; break;
                }
                if (sqlite3_column_type(stmt, c) != SQLITE_NULL) {
                    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    out << '[' << std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)))
                        << ']';
                }
            }
            out << '\n';
        }
        sqlite3_finalize(stmt);
    }
    return out.str();
}

std::string integrityCheck(const std::string& path)
{
    Sql db(path);
    std::string all;
    for (const Row& r : db.rows("PRAGMA integrity_check")) {
        if (!all.empty())
            all += '\n';
        // integrity_check gives one row per finding, and a sound file gives the single row "ok";
        // several findings are joined with newlines.
        all += r.empty() || !r[0] ? std::string("?") : *r[0];
    }
    return all;
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the file in binary mode; a missing file gives an empty string, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvane-faults-XXXXXX").string();
    // mkdtemp replaces the six X's in tmpl's buffer in place, so tmpl names the created folder
    // afterwards.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

void makeLedger(const std::string& path, const std::string& rows)
{
    Sql db(path);
    // The multi-statement schema runs through one exec; an empty rows string is skipped.
    db.exec(kLedgerSchema);
    if (!rows.empty())
        db.exec(rows);
}
