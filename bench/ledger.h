// Generated ledger files for the benchmarks: the program's schema laid out in four ways, realistic
// texts, about ten sales per customer; made once per shape and kept in a cache folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

// How the file is laid out on disk; the tables are those of data/schema.sql but for KeyedIndex's key.
enum class Layout {
    Plain,       // the schema's tables without its indexes: every lookup by custID or ID scans its table
    CustIndex,   // the schema's tables with its index on sales(custID) only
    KeyIndexes,  // the schema as it is: the index on sales(custID), and one on ID in every table
    KeyedIndex,  // ID declared INTEGER PRIMARY KEY in every table, plus the schema's index on sales(custID)
};
const char* layoutName(Layout layout);

struct LedgerShape {
    int customers = 0;
    int sales = 0;
    int stock = 0;
    Layout layout = Layout::Plain;
};

// The shape used for a benchmark size: `rows` sales and stock items, a tenth as many customers.
LedgerShape shapeForSize(int rows, Layout layout);

// Where generated files live: $ORVANE_BENCH_CACHE, else /dev/shm/orvane-bench-cache, else <temp>/....
std::filesystem::path cacheDir();

// The cached file of that shape, generated first when it is missing.
std::filesystem::path ledgerFile(const LedgerShape& shape);

// A scratch copy of a cached file that a write case may change; removed by the destructor.
class ScratchCopy {
public:
    explicit ScratchCopy(const std::filesystem::path& source);
    ~ScratchCopy();
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The part number of the stock item with that ID: one fixed-width form, so a whole part number is a
// prefix of no other.
std::string partNumber(int stockId);

// A new sales row as the write cases enter it; the same values go to every subject.
struct SaleValues {
    std::string itemNum;
    std::int64_t id = 0;
    std::int64_t custId = 0;
    std::int64_t saleDate = 0;
    std::int64_t shipDate = 0;
    std::string item;
    double price = 0;
};
// Deterministic: the same `seed` gives the same values.
SaleValues makeSale(std::uint64_t seed, std::int64_t id, int customers, int stock);

}  // namespace bench
