// The busy handler of every data set connection, and the scope that tells when a wait is over.
#include "busy_wait.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <utility>

namespace orvane::db {

namespace {

using Clock = std::chrono::steady_clock;

// Per thread: SQLite calls the handler on the thread whose statement waits.
struct WaitState {
    int depth = 0;                    // open BusyWaitScopes
    BusyWaitObserver* told = nullptr; // who heard of a wait in the current operation
    bool ranOut = false;              // a wait in the current operation gave up
    Clock::time_point since;          // when the current wait began
};

thread_local WaitState t_wait;
std::atomic<BusyWaitObserver*> g_observer{nullptr};

// Called each time a statement finds the file locked; `count` is 0 on the first call of one wait.
// Nonzero retries the statement, 0 lets it fail with SQLITE_BUSY.
int onBusy(void* context, int count) noexcept
{
    const int timeoutMs = *static_cast<const int*>(context);
    WaitState& wait = t_wait;
    if (timeoutMs <= 0 || (wait.depth > 0 && wait.ranOut))
        return 0;
    const Clock::time_point now = Clock::now();
    if (count == 0) {
        wait.since = now;
        if (wait.depth > 0 && !wait.told) {
            if (BusyWaitObserver* observer = g_observer.load()) {
                wait.told = observer;
                observer->waitBegins();
            }
        }
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - wait.since).count();
    if (waited >= timeoutMs) {
        if (wait.depth > 0)
            wait.ranOut = true;
        return 0;
    }
    // Short naps first: most locks are held for a moment only.
    static constexpr int kNapsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int nap = count < int(std::size(kNapsMs)) ? kNapsMs[count] : 100;
    sqlite3_sleep(int(std::min<long long>(nap, timeoutMs - waited)));
    return 1;
}

} // namespace

BusyWaitObserver* setBusyWaitObserver(BusyWaitObserver* observer) noexcept
{
    return g_observer.exchange(observer);
}

void installBusyWait(sqlite3* db, const int* timeoutMs) noexcept
{
    // SQLite hands the pointer back untouched; onBusy only reads through it.
    sqlite3_busy_handler(db, onBusy, const_cast<int*>(timeoutMs));
}

BusyWaitScope::BusyWaitScope() noexcept
{
    ++t_wait.depth;
}

BusyWaitScope::~BusyWaitScope()
{
    WaitState& wait = t_wait;
    if (--wait.depth > 0)
        return;
    wait.ranOut = false;
    if (BusyWaitObserver* told = std::exchange(wait.told, nullptr))
        told->waitEnds();
}

} // namespace orvane::db
