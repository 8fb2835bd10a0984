// Start-up measurement of the real program: it runs offscreen from a scratch folder that holds a copy
// of the executable and, beside it, data/ov.db3 of the large ledger; a preloaded probe reports when
// the main window was first shown and painted, then ends the program.
#include "startup.h"

#include <sqlite3.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "ledger.h"
#include "sqlite_util.h"

extern char** environ;

namespace bench {
namespace {

// These are the measured launches per ledger, after one unmeasured warm-up run, matching the
// "median of 7" in the table header.
constexpr int kRuns = 7;

// CLOCK_MONOTONIC is the clock the probe reads too, so this stamp and the probe's reading can be
// subtracted across the two processes.
double monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // An odd count takes the middle value, and an even count averages the two middle values, e.g.
    // {4, 1, 3, 2} sorts to 1 2 3 4 and gives 2.5. An empty list gives 0. The copy is sorted, so
    // the caller's order is untouched.
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct StartupTimes {
    double app = 0, shown = 0, painted = 0;  // ms since the spawn
};

StartupTimes runOnce(const std::filesystem::path& exe, const std::filesystem::path& probe,
                     const std::filesystem::path& out)
{
    // Removing the old file means a stale result from the previous launch is never read when the
    // probe writes nothing.
    std::filesystem::remove(out);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        // rfind(prefix, 0) returns 0 only when s starts with the prefix, so inherited settings of
        // these three names are dropped, and the values added below are the only ones the child
        // sees.
        if (s.rfind("QT_QPA_PLATFORM=", 0) && s.rfind("LD_PRELOAD=", 0) && s.rfind("ORVANE_STARTUP_PROBE", 0))
            env.push_back(s);
    }
    char stamp[64];
    // The stamp is whole nanoseconds taken just before the spawn; the probe subtracts it to report
    // milliseconds since the spawn.
    std::snprintf(stamp, sizeof stamp, "%.0f", monotonicNs());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    if (!std::getenv("XDG_RUNTIME_DIR"))
        env.push_back("XDG_RUNTIME_DIR=" + out.parent_path().string());
    env.push_back("LD_PRELOAD=" + probe.string());
    env.push_back("ORVANE_STARTUP_PROBE_OUT=" + out.string());
    env.push_back(std::string("ORVANE_STARTUP_PROBE_T0=") + stamp);
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exeText = exe.string();
    char* argv[] = {exeText.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exeText.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        throw std::runtime_error("could not start " + exeText);
    int status = 0;
    ::waitpid(pid, &status, 0);
    StartupTimes t;
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    // The probe writes painted=-1 when its timeout ends a program that never painted. That case, a
    // missing file and a line that does not parse all throw.
    if (std::sscanf(line.c_str(), "app=%lf shown=%lf painted=%lf", &t.app, &t.shown, &t.painted) != 3 || t.painted < 0)
        throw std::runtime_error("the program ended without showing its main window (" + line + ")");
    return t;
}

// The plain loads of what the start-up reads: every customer, the first customer's sales with the
// largest sales key, every stock item; and, for scale, all three whole tables.
double plainLoads(const std::filesystem::path& file, bool wholeSales)
{
    auto start = std::chrono::steady_clock::now();
    // sqlite3_column_text converts every value to text, as a loader would. The byte sum keeps the
    // reads from being pointless and shows when the file holds no rows.
    auto readAll = [](Stmt& s) {
        long long bytes = 0;
        int columns = sqlite3_column_count(s.get());
        while (s.step())
            for (int c = 0; c < columns; ++c) {
                sqlite3_column_text(s.get(), c);
                bytes += sqlite3_column_bytes(s.get(), c);
            }
        return bytes;
    };
    long long bytes = 0;
    for (const char* table : {"cust", "sales", "stock"}) {
        // Each table gets its own connection, opened and closed within its loop turn, so the
        // connection cost is part of the timing.
        Db db(file);
        // The largest key is read once before the rows, as the start-up reads it.
        Stmt maxKey(db, std::string("SELECT max(\"ID\") FROM ") + table);
        maxKey.step();
        // With wholeSales false, only customer 1's sales are read, the part the start-up loads;
        // with true, the whole sales table is read.
        if (std::string(table) == "sales" && !wholeSales) {
            Stmt first(db, "SELECT * FROM sales WHERE \"custID\" = 1");
            bytes += readAll(first);
        } else {
            Stmt all(db, std::string("Select * from ") + table + ";");
            bytes += readAll(all);
        }
    }
    if (bytes == 0)
        throw std::runtime_error("the start-up ledger is empty");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string format(double ms)
{
    char buf[32];
    // %.3g keeps three significant digits: 1234.5 ms prints "1.23 s", and 12.345 ms prints "12.3
    // ms".
    std::snprintf(buf, sizeof buf, ms >= 1000 ? "%.3g s" : "%.3g ms", ms >= 1000 ? ms / 1000 : ms);
    return buf;
}

}  // namespace

int startupMain(const std::string& exe, const std::string& tableOut)
{
    // The probe library is looked up beside this benchmark's own executable, found through
    // /proc/self/exe.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::path probe = self.parent_path() / "liborvane_startup_probe.so";
    if (!std::filesystem::exists(probe) || !std::filesystem::exists(exe)) {
        std::fprintf(stderr, "start-up: %s or %s is missing\n", probe.c_str(), exe.c_str());
        return 1;
    }
    struct Measured {
        double painted = 0, app = 0, work = 0, plain = 0, whole = 0;  // work: from the application object on
    };
    auto measure = [&](const std::filesystem::path& ledger) {
        // The pid in the folder name keeps concurrent runs apart. A folder left by an earlier run
        // is removed before it is rebuilt.
        std::filesystem::path dir = cacheDir() / ("startup-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        std::filesystem::copy_file(exe, dir / "Orvane");
        std::filesystem::copy_file(ledger, dir / "data" / "ov.db3");
        std::vector<double> painted, app, work, plain, whole;
        // The warm-up launch's times are discarded.
        runOnce(dir / "Orvane", probe, dir / "probe.txt");  // warms the file cache and the loader
        for (int i = 0; i < kRuns; ++i) {
            StartupTimes t = runOnce(dir / "Orvane", probe, dir / "probe.txt");
            painted.push_back(t.painted);
            app.push_back(t.app);
            // work leaves out process loading and everything before the application object exists.
            work.push_back(t.painted - t.app);
            // The plain loads run inside the same loop turn as the launch, so a change in machine
            // load falls on both alike.
            plain.push_back(plainLoads(dir / "data" / "ov.db3", false));
            whole.push_back(plainLoads(dir / "data" / "ov.db3", true));
        }
        std::filesystem::remove_all(dir);
        // Each column's median is taken on its own, so the work median need not equal the painted
        // median minus the app median.
        return Measured{medianOf(painted), medianOf(app), medianOf(work), medianOf(plain), medianOf(whole)};
    };

    // The sample ledger beside the built program: a few rows, so its start-up is the program's fixed cost.
    std::filesystem::path sample = std::filesystem::path(exe).parent_path() / "data" / "ov.db3";
    // Without a sample ledger, base stays empty, the columns that need it print "—", and above is
    // 0.
    std::optional<Measured> base;
    if (std::filesystem::exists(sample))
        base = measure(sample);

    std::string text =
        "\n| start-up, offscreen (median of 7) | ledger form | main window shown and painted | from the "
        "application object on | that, above the sample ledger's | plain loads of what start-up reads | "
        "shown / plain | above / plain | whole three tables, plain |\n"
        "|---|---|---:|---:|---:|---:|---:|---:|---:|\n";
    auto ratio = [](double a, double b) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", a / b);
        return std::string(buf);
    };
    if (base)
        text += "| the sample ledger (a few rows) | custID index | " + format(base->painted) + " | " + format(base->work) +
                " | — | " + format(base->plain) + " | — | — | " + format(base->whole) + " |\n";
    for (Layout layout : {Layout::CustIndex, Layout::KeyIndexes}) {
        Measured m = measure(ledgerFile(LedgerShape{100000, 1000000, 10000, layout}));
        // above is the start-up work that the large ledger adds over the sample ledger's fixed
        // cost.
        double above = base ? m.work - base->work : 0;
        text += "| 100 000 customers, 1 000 000 sales, 10 000 stock | " +
                std::string(layout == Layout::CustIndex ? "custID index (the sample ledger's form)" : "custID + ID indexes") +
                " | " + format(m.painted) + " | " + format(m.work) + " | " + (base ? format(above) : "—") + " | " +
                format(m.plain) + " | " + ratio(m.painted, m.plain) + " | " + (base ? ratio(above, m.plain) : "—") +
                " | " + format(m.whole) + " |\n";
    }
    std::printf("%s", text.c_str());
    // An empty tableOut means the table goes to the console only.
    if (!tableOut.empty())
        std::ofstream(tableOut) << text;
    return 0;
}

}  // namespace bench
