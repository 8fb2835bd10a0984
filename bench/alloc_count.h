// Counts heap allocations of the whole process, so a case can show that a scan copies no row.
#pragma once

#include <cstdint>

namespace bench {
std::uint64_t allocationCount();
}
