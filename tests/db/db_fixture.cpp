// The shared fixture of the data set tests.
#include "db_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace {

int traceStatement(unsigned type, void* context, void* /*stmt*/, void* sql)
{
    // Trigger programs are announced as "-- TRIGGER name"; only the statements themselves count here.
    const auto* text = static_cast<const char*>(sql);
    if (type == SQLITE_TRACE_STMT && !(text[0] == '-' && text[1] == '-'))
        static_cast<StatementLog*>(context)->statements.emplace_back(text);
    return 0;
}

} // namespace

void StatementLog::attach(sqlite3* db) { sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, this); }

std::vector<std::string> StatementLog::kinds() const
{
    std::vector<std::string> out;
    for (const std::string& s : statements) {
        std::string word;
        for (char c : s) {
            if (c == ' ' || c == ';' || c == '(')
                break;
            word += char(std::toupper(static_cast<unsigned char>(c)));
        }
        out.push_back(word);
    }
    return out;
}

int StatementLog::count(const std::string& kind) const
{
    int n = 0;
    for (const std::string& k : kinds())
        n += k == kind;
    return n;
}

void DbTest::SetUp()
{
    std::string templ = (std::filesystem::temp_directory_path() / "orvane-db-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    path = dir + "/ov.db3";
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    exec("CREATE TABLE cust (ID INTEGER, CustName VARCHAR(8192), Addr VARCHAR(8192), Suburb VARCHAR(8192),"
         " postCode VARCHAR(8192), custState VARCHAR(8192));"
         "CREATE TABLE sales (itemNum VARCHAR(8192), ID INTEGER, custID INTEGER, saleDate DATE, shipDate DATE,"
         " item VARCHAR(8192), price FLOAT);"
         "CREATE TABLE stock (ID INTEGER, item VARCHAR(8192), price FLOAT, itemNum VARCHAR(8192));");
}

void DbTest::TearDown()
{
    sqlite3_close(db);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void DbTest::exec(const std::string& sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string text = message ? message : "";
    sqlite3_free(message);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << text;
}

Rows DbTest::query(const std::string& sql)
{
    Rows rows;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<Cell> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row.push_back(text ? Cell(std::string(text, std::size_t(sqlite3_column_bytes(stmt, c)))) : std::nullopt);
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

Cell DbTest::scalar(const std::string& sql)
{
    const Rows rows = query(sql);
    return rows.empty() || rows[0].empty() ? std::nullopt : rows[0][0];
}

long long DbTest::count(const std::string& table)
{
    return std::stoll(scalar("SELECT count(*) FROM " + table).value_or("0"));
}
