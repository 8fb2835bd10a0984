// libFuzzer entry: the input bytes are the ledger file.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "ledger_harness.h"

// Each run opens three connections; without SQLite's per-connection lookaside block (120 KB, which the
// sanitizer maps and unmaps every time) the runs are several times faster. Behaviour is the same.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("orvane-fuzz-" + std::to_string(getpid()) + ".db3")).string();
    runLedgerOnBytes(path, data, size);
    return 0;
}
