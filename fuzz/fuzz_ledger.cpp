// libFuzzer entry: the input bytes are the ledger file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "ledger_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("orvane-fuzz-" + std::to_string(getpid()) + ".db3")).string();
    runLedgerOnBytes(path, data, size);
    return 0;
}
