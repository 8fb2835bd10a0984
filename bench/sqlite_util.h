// A thin RAII layer over the SQLite C API for the benchmarks' own loops and the file generator.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

// Raises std::runtime_error with SQLite's message when `rc` is not one of the expected codes.
void check(sqlite3* db, int rc, const char* what);

class Db {
public:
    explicit Db(const std::filesystem::path& path);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* get() const { return m_db; }
    void exec(const std::string& sql);

private:
    sqlite3* m_db = nullptr;
};

class Stmt {
public:
    Stmt(const Db& db, std::string_view sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }

    Stmt& bind(int index, std::int64_t value);
    Stmt& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Stmt& bind(int index, double value);
    Stmt& bind(int index, std::string_view text);  // copied by SQLite only when it must be
    Stmt& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Stmt& bindNull(int index);
    bool step();       // true on a row, false when done
    void stepDone();   // steps a statement that returns no row, then resets it
    void reset();

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace bench
