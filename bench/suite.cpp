// Registration of the cases with Google Benchmark, keeping what the report needs to line them up.
#include "suite.h"

#include "ledger.h"
#include "memory.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <tuple>

namespace bench {
namespace {

// A case is held here until registerAll, together with the body that Google Benchmark will later
// run.
struct PendingCase {
    CaseInfo info;
    Timing timing;
    std::function<void(benchmark::State&)> body;
};

// A function-local static is built on its first use, so addCase works whenever it is first called.
std::vector<PendingCase>& pending()
{
    static std::vector<PendingCase> list;
    return list;
}

std::vector<CaseInfo>& cases()
{
    static std::vector<CaseInfo> list;
    return list;
}

// Maps a full benchmark name to its index in cases(), which lets findCase trace a reported run
// back to its CaseInfo.
std::map<std::string, std::size_t>& byName()
{
    static std::map<std::string, std::size_t> map;
    return map;
}

std::size_t orderOf(const std::string& caseName)
{
    const auto& order = caseOrder();
    // A name missing from caseOrder gets order.size(), so unknown cases sort after every listed
    // one.
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), caseName) - order.begin());
}

void registerOne(const CaseInfo& info, Timing timing, std::function<void(benchmark::State&)> body)
{
    std::string name = info.caseName + "/" + subjectName(info.subject) + "/" + std::to_string(info.rows);
    // Each repetition registers the same name again, e.g. "C locate: no hit/peer/10000". Only the
    // first registration adds a CaseInfo, so cases() holds one entry per name.
    if (!byName().count(name)) {
        byName()[name] = cases().size();
        cases().push_back(info);
        cases().back().timing = timing;
    }
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); });
    b->Unit(benchmark::kMillisecond);
    // A manual case runs exactly one iteration per registration and reports the time given to
    // SetIterationTime. Otherwise Google Benchmark runs for at least 0.1 s.
    if (timing == Timing::Manual)
        b->Iterations(1)->UseManualTime();
    else
        b->MinTime(0.1);
}

}  // namespace

const char* subjectName(Subject subject)
{
    switch (subject) {
    case Subject::Project: return "project";
    case Subject::Limit: return "limit";
    case Subject::Peer: return "peer";
    }
    // This is reached only for a value outside the three enumerators.
    return "?";
}

bool Plan::has(int rows) const { return std::find(sizes.begin(), sizes.end(), rows) != sizes.end(); }

int repetitionsFor(int rows)
{
    // For example, 1 000 000 rows give 3 repetitions, 250 000 give 5, and 10 000 give 9.
    if (rows >= 1000000)
        return 3;
    if (rows >= 100000)
        return 5;
    return 9;
}

double Stopwatch::now()
{
    timespec t{};
    // Seconds plus nanoseconds become one double, e.g. 2 s and 500 000 000 ns give 2.5.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const std::vector<std::string>& caseOrder()
{
    using namespace names;
    static const std::vector<std::string> order = {
        kLoadSales, kLoadSalesKeyed, kLoadSalesFresh, kWriteInserts, kWriteUpdates, kWriteMix, kWriteUpdatesNoKey, kTakeRows,
        kLocateStart, kLocateMiddle, kLocateNone, kMovePlain, kMoveIndex, kMoveIdIndex, kMoveKeyed, kMemory, kMemoryCopy, kScrollGrid};
    return order;
}

void addCase(const CaseInfo& info, Timing timing, std::function<void(benchmark::State&)> body)
{
    pending().push_back({info, timing, std::move(body)});
}

void registerAll()
{
    // The sort is stable, so cases with equal keys keep the order in which they were added.
    std::stable_sort(pending().begin(), pending().end(), [](const PendingCase& a, const PendingCase& b) {
        auto key = [](const PendingCase& p) {
            return std::make_tuple(orderOf(p.info.caseName), p.info.rows, static_cast<int>(p.info.subject));
        };
        return key(a) < key(b);
    });
    // The repetitions of one row of the table take turns between the subjects, so a change in the
    // machine's load during the row falls on all of them alike.
    auto& list = pending();
    for (std::size_t first = 0; first < list.size();) {
        std::size_t last = first;
        // The range [first, last) is one table row, the same case at the same size, with its
        // subjects in enum order.
        while (last < list.size() && list[last].info.caseName == list[first].info.caseName &&
               list[last].info.rows == list[first].info.rows)
            ++last;
        auto repetitions = [](const CaseInfo& info) {
            return info.repetitions > 0 ? info.repetitions : repetitionsFor(info.rows);
        };
        int most = 0;
        for (std::size_t k = first; k < last; ++k)
            most = std::max(most, repetitions(list[k].info));
        // For example, with the project at 9 repetitions and the peer at 3, rounds 0 to 2 register
        // both in turn and rounds 3 to 8 register the project alone. Each registration is one
        // repetition.
        for (int r = 0; r < most; ++r)
            for (std::size_t k = first; k < last; ++k)
                if (r < repetitions(list[k].info))
                    registerOne(list[k].info, list[k].timing, list[k].body);
        first = last;
    }
    // Clearing the list means a second call registers nothing twice.
    list.clear();
}

void registerFreshLoad(Subject subject, const std::string& mode, int rows)
{
    // The 3 repetitions are fixed at every size. The ledger file is fetched in the body before the
    // timing loop, so only the child's own time is reported.
    addCase({names::kLoadSalesFresh, rows, subject, Metric::Seconds, 3}, Timing::Manual, [=](benchmark::State& state) {
        auto file = ledgerFile(shapeForSize(rows, Layout::Plain));
        for (auto _ : state) {
            MemoryResult r = measureInChild(mode, file, "sales");
            state.SetIterationTime(r.seconds);
            if (r.rows != rows)
                state.SkipWithError("the child loaded another row count");
        }
    });
}

namespace {
std::vector<std::function<void()>>& releasers()
{
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

void atSuiteEnd(std::function<void()> release) { releasers().push_back(std::move(release)); }

void runSuiteEnd()
{
    for (auto& release : releasers())
        release();
    // Clearing the list means a second call releases nothing twice.
    releasers().clear();
}

const CaseInfo* findCase(const std::string& benchmarkName)
{
    auto it = byName().find(benchmarkName);
    // The pointer is into cases(), so it stays valid only while no further case is added.
    return it == byName().end() ? nullptr : &cases()[it->second];
}

const std::vector<CaseInfo>& allCases() { return cases(); }

}  // namespace bench
