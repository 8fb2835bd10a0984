// Builds the write workloads of case B.
#include "workload.h"

namespace bench {

WriteWorkload makeWorkload(WriteKind kind, int rows, const LedgerShape& shape)
{
    int inserts = 0, updates = 0, deletes = 0;
    switch (kind) {
    case WriteKind::Inserts: inserts = rows; break;
    case WriteKind::Updates: updates = rows; break;
    case WriteKind::Mix:
        // For example, 10 rows give 6 inserts, 3 updates and 1 delete. The deletes take the
        // rounding remainder, so the three always add up to rows.
        inserts = rows * 6 / 10;
        updates = rows * 3 / 10;
        deletes = rows - inserts - updates;
        break;
    }
    WriteWorkload w;
    w.updates.reserve(static_cast<std::size_t>(updates));
    for (int p = 0; p < updates; ++p)
        w.updates.push_back(makeSale(0xB0B0000u + static_cast<std::uint64_t>(p), p + 1, shape.customers, shape.stock));
    w.deletions.reserve(static_cast<std::size_t>(deletes));
    for (int k = 0; k < deletes; ++k)
        w.deletions.push_back(static_cast<std::int64_t>(shape.sales) - k);
    // In that example nextId is 99, so the insertions take 99, 100, 101 and on.
    std::int64_t nextId = static_cast<std::int64_t>(shape.sales) - deletes + 1;
    w.insertions.reserve(static_cast<std::size_t>(inserts));
    for (int k = 0; k < inserts; ++k)
        w.insertions.push_back(makeSale(0x1A5E000u + static_cast<std::uint64_t>(k), nextId + k, shape.customers, shape.stock));
    return w;
}

}  // namespace bench
