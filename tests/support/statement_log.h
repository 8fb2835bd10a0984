// The statements one connection runs, for checking what reached the file and how.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

// Logs what SQLite hands over as each statement starts, unexpanded; a trigger's own statements are not
// counted. A log may outlive its connection: it stops when the connection closes.
class StatementLog {
public:
    StatementLog() = default;
    explicit StatementLog(sqlite3* db) { attach(db); }
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    void attach(sqlite3* db);
    void clear() { m_statements.clear(); }
    const std::vector<std::string>& statements() const { return m_statements; }
    // Each statement's first word in capitals: "BEGIN", "COMMIT", "ROLLBACK", "INSERT", "UPDATE", "DELETE", ...
    std::vector<std::string> kinds() const;
    // The kinds of the statements that change or group rows: all but "SELECT".
    std::vector<std::string> verbs() const;
    int count(const std::string& kind) const;

private:
    static int onTrace(unsigned event, void* self, void* stmt, void* sql);
    void detach();

    sqlite3* m_db = nullptr;
    std::vector<std::string> m_statements;
};
