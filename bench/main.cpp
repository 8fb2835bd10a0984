// The benchmark suite: runs every case for every subject and size, then prints one table.
//   orvane_bench [--quick] [--sizes=10000,100000] [--table-out=FILE] [--benchmark_filter=...]
// ORVANE_BENCH_QUICK=1 does what --quick does: the 10 000-row size only.
#include <QCoreApplication>
#ifdef ORVANE_BENCH_HAVE_UI
#include <QApplication>
#endif

#include <cstdio>
#include <malloc.h>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "memory.h"
#include "report.h"
#include "startup.h"
#include "suite.h"

namespace {

std::string flagValue(const std::string& arg, const std::string& flag)
{
    return arg.rfind(flag + "=", 0) == 0 ? arg.substr(flag.size() + 1) : std::string();
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Plan plan;
    plan.sizes = {10000, 100000, 1000000};
    if (const char* quick = std::getenv("ORVANE_BENCH_QUICK"); quick && *quick && std::string(quick) != "0")
        plan.sizes = {10000};
    std::string tableOut, memoryChild, file, table, startupExe;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--quick")
            plan.sizes = {10000};
        else if (auto v = flagValue(arg, "--sizes"); !v.empty()) {
            plan.sizes.clear();
            std::stringstream list(v);
            for (std::string item; std::getline(list, item, ',');)
                plan.sizes.push_back(std::stoi(item));
        } else if (auto t = flagValue(arg, "--table-out"); !t.empty())
            tableOut = t;
        else if (auto m = flagValue(arg, "--memory-child"); !m.empty())
            memoryChild = m;
        else if (auto f = flagValue(arg, "--file"); !f.empty())
            file = f;
        else if (auto tb = flagValue(arg, "--table"); !tb.empty())
            table = tb;
        else if (auto s = flagValue(arg, "--startup"); !s.empty())
            startupExe = s;
        else
            rest.push_back(argv[i]);
    }

    // Freed memory stays with the process, so a repetition reuses the pages the one before touched; the
    // cost of touching fresh pages is measured apart, in fresh processes.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);

    int qtArgc = 1;
#ifdef ORVANE_BENCH_HAVE_UI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(qtArgc, argv);
#else
    QCoreApplication app(qtArgc, argv);
#endif

    bench::registerLimitCases(plan);
    bench::registerPeerCases(plan);
    bench::registerProjectCases(plan);
#ifdef ORVANE_BENCH_HAVE_UI
    bench::registerGridCases(plan);
#endif
    if (!memoryChild.empty())
        return bench::memoryChildMain(memoryChild, file, table);
    if (!startupExe.empty())
        return bench::startupMain(startupExe, tableOut);

    bench::registerAll();
    int benchArgc = static_cast<int>(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, rest.data()))
        return 1;
    // The running lines go to stderr, so stdout carries the table alone.
    bench::TableReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bench::runSuiteEnd();

    std::string text = reporter.table();
    std::printf("\n%s", text.c_str());
    std::fflush(stdout);
    if (!tableOut.empty())
        std::ofstream(tableOut) << text;
    return 0;
}
