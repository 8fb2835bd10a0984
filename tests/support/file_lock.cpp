// An exclusive transaction on a connection of its own, rolled back at release.
#include "file_lock.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

FileLock::FileLock(const std::string& dbPath)
{
    EXPECT_EQ(sqlite3_open(dbPath.c_str(), &m_db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
}

FileLock::~FileLock() { release(); }

void FileLock::release()
{
    if (!m_db)
        return;
    sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
    m_db = nullptr;
}
