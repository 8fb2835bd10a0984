// The write workloads of case B, the same for every subject: which sales rows change and to what.
#pragma once

#include <cstdint>
#include <vector>

#include "ledger.h"

namespace bench {

enum class WriteKind { Inserts, Updates, Mix };

// N pending changes on a sales table of N rows whose row at load position p has ID p + 1.
// Updates rewrite every column but the key of the first rows; deletions take the last rows, so the
// freed numbers go to the insertions, which the writes order after the deletions.
struct WriteWorkload {
    std::vector<SaleValues> updates;      // their id says which row
    std::vector<std::int64_t> deletions;  // IDs, in the order the rows are deleted (from the end)
    std::vector<SaleValues> insertions;   // with their new IDs
};

WriteWorkload makeWorkload(WriteKind kind, int rows, const LedgerShape& shape);

}  // namespace bench
