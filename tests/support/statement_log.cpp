// The statement log: SQLite's trace hook on one connection.
#include "statement_log.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

// Detaches so SQLite stops calling onTrace with a pointer to this log once it is gone; if the
// connection closed first, m_db is already null and the closed handle is not touched.
StatementLog::~StatementLog() { detach(); }

void StatementLog::attach(sqlite3* db)
{
    // A log attached a second time first takes its hook off the earlier connection, so only one
    // connection feeds it.
    detach();
    m_db = db;
    // STMT hands over each statement's text as it starts; CLOSE tells the log its connection is
    // ending. `this` comes back to onTrace as `self`.
    sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT | SQLITE_TRACE_CLOSE, &StatementLog::onTrace, this);
}

void StatementLog::detach()
{
    if (m_db)
        sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    m_db = nullptr;
}

int StatementLog::onTrace(unsigned event, void* self, void* /*stmt*/, void* sql)
{
    auto* log = static_cast<StatementLog*>(self);
    if (event == SQLITE_TRACE_CLOSE) {
        // Forgets the closing connection, so a later detach does not call sqlite3_trace_v2 on a
        // closed handle.
        log->m_db = nullptr;
        return 0;
    }
    // Trigger programs are announced as "-- TRIGGER name"; only the statements themselves count here.
    const auto* text = static_cast<const char*>(sql);
    if (event == SQLITE_TRACE_STMT && !(text[0] == '-' && text[1] == '-'))
        log->m_statements.emplace_back(text);
    return 0;
}

std::vector<std::string> StatementLog::kinds() const
{
    std::vector<std::string> out;
    for (const std::string& s : m_statements) {
        std::string word;
        for (char c : s) {
            // The first word ends at a space, a semicolon or an opening bracket: "INSERT INTO
            // stock VALUES (...)" gives "INSERT", "begin;" gives "BEGIN".
            if (c == ' ' || c == ';' || c == '(')
                break;
            word += char(std::toupper(static_cast<unsigned char>(c)));
        }
        out.push_back(word);
    }
    return out;
}

std::vector<std::string> StatementLog::verbs() const
{
    std::vector<std::string> out = kinds();
    // The erase-remove idiom drops every "SELECT" and keeps the order of the rest.
    out.erase(std::remove(out.begin(), out.end(), "SELECT"), out.end());
    return out;
}

int StatementLog::count(const std::string& kind) const
{
    // Compares whole words against the capitalised kinds, so count("insert") is 0 and
    // count("INSERT") counts the inserts.
    const std::vector<std::string> all = kinds();
    return static_cast<int>(std::count(all.begin(), all.end(), kind));
}
