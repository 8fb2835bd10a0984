// Waiting for another program's lock on the file: the wait itself, and telling the program that it waits.
#pragma once

struct sqlite3;

namespace orvane::db {

// Told when a data set operation begins to wait for another program's lock, and when that operation
// ends. Called on the thread that waits, from inside SQLite for the beginning; must not throw.
class BusyWaitObserver {
public:
    virtual ~BusyWaitObserver() = default;
    virtual void waitBegins() noexcept = 0;
    virtual void waitEnds() noexcept = 0;
};

// The process's one observer (nullptr: nobody is told); returns the one it replaces.
BusyWaitObserver* setBusyWaitObserver(BusyWaitObserver* observer) noexcept;

// Lets `db` wait up to *timeoutMs for a lock before a statement fails with SQLITE_BUSY; 0 or less fails at
// once. The value is read at every wait, so it may change later; it must outlive the connection.
void installBusyWait(sqlite3* db, const int* timeoutMs) noexcept;

// One data set operation that may wait (opening, loading, writing); nested scopes are one operation.
// The observer hears of the first wait in it and of the operation's end. Once a wait in it ran out, later
// statements of the same operation fail at once instead of waiting again: the file is still locked.
class BusyWaitScope {
public:
    BusyWaitScope() noexcept;
    ~BusyWaitScope();
    BusyWaitScope(const BusyWaitScope&) = delete;
    BusyWaitScope& operator=(const BusyWaitScope&) = delete;
};

} // namespace orvane::db
