// The benchmark suite's cases: each is one subject (the project, the limit or the peer) doing one
// case at one size; the report puts the three side by side.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

enum class Subject { Project, Limit, Peer };
const char* subjectName(Subject subject);

enum class Metric {
    Seconds,        // wall time of one iteration
    SecondsPerRow,  // wall time of one iteration divided by the rows
    BytesPerRow,    // the "bytes_per_row" counter the case sets
};

enum class Timing {
    Auto,    // Google Benchmark picks the iteration count; setup happens before the loop
    Manual,  // one iteration per repetition, timed by the case itself (SetIterationTime)
};

struct CaseInfo {
    std::string caseName;  // the row label of the table: "A load sales"
    int rows = 0;
    Subject subject = Subject::Project;
    Metric metric = Metric::Seconds;
    int repetitions = 0;   // 0: repetitionsFor(rows)
    Timing timing = Timing::Manual;  // set by addCase
};

struct Plan {
    std::vector<int> sizes;  // rows: 10 000, 100 000, 1 000 000 by default
    bool has(int rows) const;
};

// Cases are collected first and handed to Google Benchmark by registerAll() in table order (case,
// then size, then subject), so the three subjects of one row run one after another.
void addCase(const CaseInfo& info, Timing timing, std::function<void(benchmark::State&)> body);
void registerAll();
const CaseInfo* findCase(const std::string& benchmarkName);
const std::vector<CaseInfo>& allCases();

// Fewer repetitions where one repetition already takes seconds.
int repetitionsFor(int rows);

// A load of the sales table in a fresh child process with the memory loader `mode`: first-touch page
// faults included, which the repeated in-process loads mostly reuse.
void registerFreshLoad(Subject subject, const std::string& mode, int rows);

// Tables a subject keeps loaded between cases are released here before main returns: Qt's SQL
// connections must not outlive the application object.
void atSuiteEnd(std::function<void()> release);
void runSuiteEnd();

// Each subject registers its cases for the plan's sizes.
void registerLimitCases(const Plan& plan);
void registerPeerCases(const Plan& plan);
void registerProjectCases(const Plan& plan);
void registerGridCases(const Plan& plan);     // needs the widgets layer

// A stopwatch for manually timed cases. It counts the CPU time of the calling thread: the machines
// are shared, and on files in memory the work is all CPU, so wall time adds only others' noise.
class Stopwatch {
public:
    Stopwatch() : m_start(now()) {}
    double seconds() const { return now() - m_start; }
    static double now();

private:
    double m_start;
};

// Case names shared by the subjects, so their rows line up in the table.
namespace names {
inline const std::string kLoadSales = "A load sales (no index)";
inline const std::string kLoadSalesKeyed = "A load sales (ID index)";
inline const std::string kLoadSalesFresh = "A load sales, fresh process (no index)";
inline const std::string kWriteInserts = "B write: all inserts";
inline const std::string kWriteUpdates = "B write: all updates";
inline const std::string kWriteMix = "B write: 60/30/10 mix";
inline const std::string kWriteUpdatesNoKey = "B write: all updates, no ID index";
inline const std::string kTakeRows = "B2 take new rows (per row)";
inline const std::string kLocateStart = "C locate: hit near start";
inline const std::string kLocateMiddle = "C locate: hit in middle";
inline const std::string kLocateNone = "C locate: no hit";
inline const std::string kMovePlain = "D customer move (no index)";
inline const std::string kMoveIndex = "D customer move (custID index)";
inline const std::string kMoveIdIndex = "D customer move (custID + ID indexes)";
inline const std::string kMoveKeyed = "D customer move (index + INTEGER PRIMARY KEY)";
inline const std::string kMemory = "E memory of stock table (B/row)";
inline const std::string kScrollGrid = "F scroll the stock grid a page and paint";
inline const std::string kMemoryCopy = "E memory, plain vector copy (B/row)";
}  // namespace names

// The order of the table's rows.
const std::vector<std::string>& caseOrder();

}  // namespace bench
