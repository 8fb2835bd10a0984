// Child-process memory measurement for case E.
#include "memory.h"

#include <map>
#include <sqlite3.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "sqlite_util.h"
#include "suite.h"

// Declared here so that posix_spawn can hand the child the parent's environment unchanged.
extern char** environ;

namespace bench {
namespace {

// Maps a mode name to its loader. The map is a function-local static, so it is built on the first
// call, and registrations made from other files work whatever order static initialisation runs in.
std::map<std::string, MemoryLoader>& loaders()
{
    static std::map<std::string, MemoryLoader> map;
    return map;
}

}  // namespace

// Reads the first two numbers of /proc/self/statm and scales the second, resident pages, by the
// page size: 2 500 pages × 4 096 gives 10 240 000 bytes. If the file cannot be read, both numbers
// stay 0 and the result is 0.
long long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Registering a mode a second time replaces the earlier loader.
void registerMemoryLoader(const std::string& mode, MemoryLoader loader) { loaders()[mode] = std::move(loader); }

// An unknown mode exits with 2 and prints nothing to stdout. SQLite is initialised before the
// first sample, so its one-time set-up does not count as growth.
int memoryChildMain(const std::string& mode, const std::string& file, const std::string& table)
{
    auto it = loaders().find(mode);
    if (it == loaders().end()) {
        std::fprintf(stderr, "no memory subject %s\n", mode.c_str());
        return 2;
    }
    sqlite3_initialize();
    long long before = residentBytes();
    // Starts equal to `before`, so a loader that never calls back reports a growth of 0 and a time
    // of 0.
    long long after = before;
    double loadedAt = 0;
    Stopwatch watch;
    // The callback takes its sample while the loader still holds the rows, which is why the
    // loader, not this function, decides when to call it.
    long long rows = it->second(file, table, [&] {
        loadedAt = watch.seconds();
        after = residentBytes();
    });

    // The text bytes are counted apart, after the measurement, with a plain read.
    long long text = 0;
    {
        Db db(file);
        Stmt all(db, "SELECT * FROM \"" + table + "\"");
        int columns = sqlite3_column_count(all.get());
        while (all.step())
            for (int c = 0; c < columns; ++c)
                if (sqlite3_column_type(all.get(), c) != SQLITE_NULL) {
                    // Asking for the text form first makes sqlite3_column_bytes return the length
                    // of that text, so an integer 12345 counts 5 bytes.
                    sqlite3_column_text(all.get(), c);
                    text += sqlite3_column_bytes(all.get(), c);
                }
    }
    // This line is the whole protocol with measureInChild, whose sscanf format must match it field
    // for field.
    std::printf("rows=%lld growth=%lld text=%lld seconds=%.9f\n", rows, after - before, text, loadedAt);
    return 0;
}

// The child's stdout is duplicated onto the pipe's write end, and the read end is closed in the
// child. The parent closes its own write end before reading, so read returns 0 once the child
// exits rather than blocking. A non-zero exit, a signal, or fewer than four parsed fields throws,
// with the child's output in the message.
MemoryResult measureInChild(const std::string& mode, const std::filesystem::path& file, const std::string& table)
{
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string a1 = "--memory-child=" + mode, a2 = "--file=" + file.string(), a3 = "--table=" + table;
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, a1.data(), a2.data(), a3.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn reports failure through its return value, and the file actions are destroyed on
    // both paths.
    int rc = posix_spawn(&pid, exe, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("could not start the memory child");
    }
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    MemoryResult r;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "rows=%lld growth=%lld text=%lld seconds=%lf", &r.rows, &r.growthBytes, &r.textBytes,
                    &r.seconds) != 4)
        throw std::runtime_error("memory child " + mode + " failed: " + text);
    return r;
}

}  // namespace bench
