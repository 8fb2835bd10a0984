// The one table the suite prints: per case and size the medians of the three subjects, their ratios
// and whether the target of the case is met.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "suite.h"

namespace bench {

// Passes every run on to the console and keeps the values for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter();
    void ReportRuns(const std::vector<Run>& runs) override;
    // Markdown, so the same text serves the terminal and docs/performance.md.
    std::string table() const;

private:
    using Key = std::tuple<std::string, int, Subject>;
    std::map<Key, std::vector<double>> m_values;
    std::map<Key, std::string> m_errors;
    std::map<Key, double> m_allocations;
    std::map<int, double> m_wallBySize;  // seconds of the run spent on each size, set-up included
    double m_start = 0;
    double m_lastReport = 0;  // heap allocations per iteration, where a case counts them
};

}  // namespace bench
