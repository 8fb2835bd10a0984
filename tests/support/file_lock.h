// Another program holding a ledger file locked.
#pragma once

#include <string>

struct sqlite3;

// Holds an exclusive lock on a database file until released, so every other connection gets SQLITE_BUSY.
class FileLock {
public:
    explicit FileLock(const std::string& dbPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    void release();

private:
    sqlite3* m_db = nullptr;
};
