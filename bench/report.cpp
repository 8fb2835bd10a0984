// Collects the runs and prints the side-by-side table.
#include "report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <unistd.h>

namespace bench {
namespace {

// Sorts a copy, so the stored run order is left alone. An even count averages the middle two: {3,
// 1, 4, 2} sorts to 1, 2, 3, 4, giving 2.5. A missing or empty list gives nullopt, which prints as
// a dash.
std::optional<double> median(const std::vector<double>* values)
{
    if (!values || values->empty())
        return std::nullopt;
    std::vector<double> v = *values;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Bytes are rounded to whole numbers. Seconds are scaled to the largest unit that keeps the value
// at 1 or more, with three significant digits: 0.00042 becomes "420 µs" and 2.5e-7 becomes "250
// ns".
std::string formatValue(std::optional<double> value, Metric metric)
{
    if (!value)
        return "—";
    char buf[64];
    double v = *value;
    if (metric == Metric::BytesPerRow) {
        std::snprintf(buf, sizeof buf, "%.0f B", v);
        return buf;
    }
    if (v < 1e-6)
        std::snprintf(buf, sizeof buf, "%.3g ns", v * 1e9);
    else if (v < 1e-3)
        std::snprintf(buf, sizeof buf, "%.3g µs", v * 1e6);
    else if (v < 1)
        std::snprintf(buf, sizeof buf, "%.3g ms", v * 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.3g s", v);
    return buf;
}

std::string formatRatio(std::optional<double> a, std::optional<double> b)
{
    // A missing value or a denominator of 0 or less prints a dash instead of dividing.
    if (!a || !b || *b <= 0)
        return "—";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", *a / *b);
    return buf;
}

// rfind starting at position 0 can only match at the very start.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

double wallNow()
{
    // Uses the steady clock, whose epoch is arbitrary; only differences between two readings are
    // used.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Colours only on a terminal; the lines go to stderr.
TableReporter::TableReporter() : ConsoleReporter(::isatty(2) ? OO_ColorTabular : OO_Tabular), m_start(wallNow()) {}

void TableReporter::ReportRuns(const std::vector<Run>& runs)
{
    // Everything since the last report was spent on this case, file generation included.
    double now = wallNow();
    // 0 means no report has happened yet, so the first case is charged from construction time.
    if (m_lastReport == 0)
        m_lastReport = m_start;
    // The elapsed time goes to the size of the first run's case, so set-up done before this case
    // is charged to that size.
    if (!runs.empty())
        if (const CaseInfo* info = findCase(runs.front().run_name.function_name))
            m_wallBySize[info->rows] += now - m_lastReport;
    m_lastReport = now;

    for (const Run& run : runs) {
        // Aggregate runs such as mean or median are skipped; the median is computed here from the
        // single runs.
        if (run.run_type != Run::RT_Iteration)
            continue;
        const CaseInfo* info = findCase(run.run_name.function_name);
        if (!info)
            continue;
        Key key{info->caseName, info->rows, info->subject};
        if (run.error_occurred) {
            // An error keeps only the latest message per key, and the run contributes no value.
            m_errors[key] = run.error_message;
            continue;
        }
        if (auto it = run.counters.find("allocs"); it != run.counters.end())
            m_allocations[key] = std::max(m_allocations[key], it->second.value);
        double value = 0;
        if (info->metric == Metric::BytesPerRow) {
            auto it = run.counters.find("bytes_per_row");
            if (it == run.counters.end())
                continue;
            value = it->second.value;
        } else {
            // Manual cases report their stopwatch as the real time; the others are read as CPU time.
            double total = info->timing == Timing::Manual ? run.real_accumulated_time : run.cpu_accumulated_time;
            // Per-iteration time: a real time of 3.0 s over 3 iterations gives 1.0 s. With
            // SecondsPerRow at 1 000 rows, that becomes 0.001 s.
            value = total / static_cast<double>(run.iterations);
            if (info->metric == Metric::SecondsPerRow)
                value /= info->rows;
        }
        m_values[key].push_back(value);
    }
    // Forwarded, so the usual per-run console lines still appear.
    ConsoleReporter::ReportRuns(runs);
}

std::string TableReporter::table() const
{
    // Rows of the table in case order, then by size.
    std::vector<std::pair<std::string, int>> rowsOfTable;
    std::map<std::string, Metric> metricOf;
    for (const CaseInfo& c : allCases()) {
        std::pair<std::string, int> row{c.caseName, c.rows};
        if (std::find(rowsOfTable.begin(), rowsOfTable.end(), row) == rowsOfTable.end())
            rowsOfTable.push_back(row);
        metricOf[c.caseName] = c.metric;
    }
    const auto& order = caseOrder();
    // Case names missing from caseOrder get an index of order.size() and sort after the listed
    // ones. Ties keep registration order, with sizes ascending.
    std::stable_sort(rowsOfTable.begin(), rowsOfTable.end(), [&](const auto& a, const auto& b) {
        auto ia = std::find(order.begin(), order.end(), a.first) - order.begin();
        auto ib = std::find(order.begin(), order.end(), b.first) - order.begin();
        return std::tie(ia, a.second) < std::tie(ib, b.second);
    });

    auto value = [&](const std::string& name, int rows, Subject s) {
        auto it = m_values.find(Key{name, rows, s});
        return median(it == m_values.end() ? nullptr : &it->second);
    };
    // Finds the largest take-rows size the project actually ran, which is the only size compared
    // with the 10 000-row cost.
    int largestProjectTakeRows = 0;
    for (const auto& [key, values] : m_values)
        if (std::get<0>(key) == names::kTakeRows && std::get<2>(key) == Subject::Project)
            largestProjectTakeRows = std::max(largestProjectTakeRows, std::get<1>(key));

    std::string out;
    out += "| case | rows | project | limit | peer | project/limit | peer/project | target |\n";
    out += "|---|---:|---:|---:|---:|---:|---:|---|\n";
    for (const auto& [name, rows] : rowsOfTable) {
        Metric metric = metricOf[name];
        auto project = value(name, rows, Subject::Project);
        auto limit = value(name, rows, Subject::Limit);
        auto peer = value(name, rows, Subject::Peer);
        bool failed = false;
        for (Subject s : {Subject::Project, Subject::Limit, Subject::Peer})
            failed = failed || m_errors.count(Key{name, rows, s});
        // A row with no values and no errors from any subject was not run this time.
        if (!project && !limit && !peer && !failed)
            continue;  // filtered out of this run
        std::string target;
        auto verdict = [](bool met, const std::string& what) { return std::string(met ? "met " : "MISSED ") + what; };
        if (project && limit) {
            double r = *project / *limit;
            if (name == names::kLoadSales || name == names::kLoadSalesKeyed)
                target = verdict(r <= 1.3, "≤ 1.3 × limit");
            else if (startsWith(name, "B write"))
                target = verdict(r <= 1.3, "≤ 1.3 × limit");
            else if (startsWith(name, "C ") || startsWith(name, "D "))
                target = verdict(r <= 1.5, "≤ 1.5 × limit");
            else if (name == names::kMemory)
                target = verdict(*project - *limit <= 48, "≤ text + 48 B");
        }
        // The peer check is appended to any limit verdict instead of replacing it.
        if (project && peer && (startsWith(name, "B write") || name == names::kMemory)) {
            if (!target.empty())
                target += "; ";
            target += verdict(*peer / *project >= 3, "peer ≥ 3 × project");
        }
        // For the scroll grid, this replaces any earlier verdict with a comparison against the
        // project's own 100-row cost.
        if (name == names::kScrollGrid && project && rows > 100) {
            auto small = value(name, 100, Subject::Project);
            if (small) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "%.2f × the 100-row cost", *project / *small);
                target = verdict(*project / *small <= 1.5, buf);
            }
        }
        if (auto it = m_allocations.find(Key{name, rows, Subject::Project}); it != m_allocations.end()) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.3g allocations per call (0: no row copied)", it->second);
            // Met when fewer than 0.5 allocations per call were counted on average in the worst
            // run.
            target += (target.empty() ? "" : "; ") + verdict(it->second < 0.5, buf);
        }
        if (name == names::kTakeRows) {
            auto base = value(name, 10000, Subject::Project);
            // Only the largest project size above 10 000 is compared with the 10 000-row cost per
            // row; this replaces the target.
            if (project && base && rows == largestProjectTakeRows && rows > 10000) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "%.2f × the 10 000-row cost per row", *project / *base);
                target = verdict(*project / *base <= 1.5, std::string(buf) + " (≤ 1.5)");
            }
            auto peerSmall = value(name, 1000, Subject::Peer);
            // At 10 000 rows, the peer's growth factor replaces the target as plain text, with no
            // met or missed verdict.
            if (peer && peerSmall && rows == 10000) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "peer per row %.1f × its 1 000-row cost", *peer / *peerSmall);
                target = buf;
            }
        }
        // Failures of every subject are appended last, so they show even after a replaced verdict.
        for (Subject s : {Subject::Project, Subject::Limit, Subject::Peer}) {
            auto it = m_errors.find(Key{name, rows, s});
            if (it != m_errors.end())
                target += (target.empty() ? "" : "; ") + std::string(subjectName(s)) + " failed: " + it->second;
        }
        char rowsText[32];
        std::snprintf(rowsText, sizeof rowsText, "%d", rows);
        out += "| " + name + " | " + rowsText + " | " + formatValue(project, metric) + " | " +
               formatValue(limit, metric) + " | " + formatValue(peer, metric) + " | " + formatRatio(project, limit) +
               " | " + formatRatio(peer, project) + " | " + target + " |\n";
    }
    out += "\nWall time of this run per size (set-up and file generation included):";
    // The map is ordered by size, so the summary lists sizes in ascending order.
    for (const auto& [rows, seconds] : m_wallBySize) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %d rows %.0f s;", rows, seconds);
        out += buf;
    }
    out += "\n";
    return out;
}

}  // namespace bench
