// Case E, and loads in a fresh process: one subject loads and holds a whole table in a new child process
// of this executable, so nothing another case left in the heap counts, neither memory nor warm pages.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace bench {

struct MemoryResult {
    long long rows = 0;
    long long growthBytes = 0;  // resident set after loading minus before
    long long textBytes = 0;    // the bytes of SQLite's text form of every non-NULL value
    double seconds = 0;         // CPU time of the load, page faults of a fresh process included
};

// Loads `table` of `file`, calls `loaded` while it holds the rows, returns the row count.
using MemoryLoader = std::function<long long(const std::string& file, const std::string& table,
                                              const std::function<void()>& loaded)>;
void registerMemoryLoader(const std::string& mode, MemoryLoader loader);

// In the parent: runs this executable with --memory-child=<mode> and reads what it prints.
MemoryResult measureInChild(const std::string& mode, const std::filesystem::path& file, const std::string& table);

// In the child: measures, prints one line, returns the exit code.
int memoryChildMain(const std::string& mode, const std::string& file, const std::string& table);

long long residentBytes();

}  // namespace bench
