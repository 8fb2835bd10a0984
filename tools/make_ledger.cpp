// Writes a new SQLite database from .sql scripts, for the sample ledger beside the program.
// Usage: make_ledger DATABASE SCRIPT.sql...
//
// A file already at DATABASE is a user's ledger and is never touched. The scripts run in one
// transaction on a temporary file that is renamed into place only when all of them succeeded, so a
// broken script leaves no half-written ledger behind that would then be "already there".

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <sqlite3.h>

namespace fs = std::filesystem;

namespace {

bool readScript(const char* path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_ledger: cannot read %s\n", path);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool exec(sqlite3* db, const std::string& sql, const char* what)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "make_ledger: %s: %s\n", what, message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool build(const fs::path& file, int scriptCount, char** scripts)
{
    sqlite3* db = nullptr;
    const std::u8string utf8 = file.u8string();   // SQLite takes file names as UTF-8 on every platform
    const std::string name(utf8.begin(), utf8.end());
    int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "make_ledger: cannot create %s: %s\n", name.c_str(), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return false;
    }
    bool ok = exec(db, "BEGIN", "begin");
    for (int i = 0; ok && i < scriptCount; ++i) {
        std::string sql;
        ok = readScript(scripts[i], sql) && exec(db, sql, scripts[i]);
    }
    ok = ok && exec(db, "COMMIT", "commit");
    rc = sqlite3_close(db);
    if (ok && rc != SQLITE_OK) {
        std::fprintf(stderr, "make_ledger: closing %s: %s\n", name.c_str(), sqlite3_errstr(rc));
        ok = false;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_ledger DATABASE SCRIPT.sql...\n");
        return 2;
    }
    const fs::path target(argv[1]);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec && status.type() != fs::file_type::not_found) {
        std::fprintf(stderr, "make_ledger: cannot look at %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    if (fs::exists(status)) {
        std::printf("make_ledger: %s is there already, left as it is\n", argv[1]);
        return 0;
    }

    fs::path partial = target;
    partial += ".part";
    fs::remove(partial, ec);    // left over from an interrupted run of ours
    fs::path journal = partial;
    journal += "-journal";
    fs::remove(journal, ec);

    if (!build(partial, argc - 2, argv + 2)) {
        fs::remove(partial, ec);
        fs::remove(journal, ec);
        return 1;
    }
    fs::rename(partial, target, ec);
    if (ec) {
        std::fprintf(stderr, "make_ledger: cannot move the new ledger to %s: %s\n", argv[1], ec.message().c_str());
        fs::remove(partial, ec);
        return 1;
    }
    std::printf("make_ledger: wrote %s\n", argv[1]);
    return 0;
}
