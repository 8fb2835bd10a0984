// Every file the fuzz target was seeded with or crashed on, run again through the same steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ledger_harness.h"
#include "temp_ledger.h"

namespace {

// Collects the regular files in the seed folder and the crash folder, skipping a folder that does
// not exist and names that start with a dot, then sorts the paths so each run replays them in the
// same order.
std::vector<std::filesystem::path> inputs()
{
    std::vector<std::filesystem::path> files;
    for (const char* dir : {ORVANE_FUZZ_CORPUS, ORVANE_FAULT_CRASHES}) {
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzReplay, SeedsAndCrashInputsRunClean)
{
    const auto files = inputs();
    // The crash folder may be empty or absent, but an empty list means the seeds were not found,
    // which the test must not pass silently.
    ASSERT_FALSE(files.empty()) << "no seed in " << ORVANE_FUZZ_CORPUS;
    TempDir dir;
    for (const auto& file : files) {
        // The trace names the input being replayed, so a failure inside the harness points to the
        // file that caused it.
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        // Binary mode and the stream-buffer iterators keep every byte as stored, including zeros
        // and line ends.
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        runLedgerOnBytes(dir.file("replay.db3"), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

} // namespace
