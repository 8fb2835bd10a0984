// Row blocks and the arena that holds loaded rows.
#include "row_store.h"

#include <cstring>

namespace orvane::db {

namespace {
constexpr std::size_t kChunkBytes = std::size_t(1) << 20;
}

void releaseIfUnused(OwnedRow* row) noexcept
{
    if (row && !row->inView && row->list == PendingList::None)
        delete row;
}

std::unique_ptr<std::uint32_t[]> packRow(const std::vector<std::string>& values,
                                         const std::vector<unsigned char>& isNull)
{
    const std::size_t columns = values.size();
    std::size_t bytes = 0;
    for (std::size_t c = 0; c < columns; ++c)
        if (!isNull[c])
            bytes += values[c].size();
    auto block = std::make_unique_for_overwrite<std::uint32_t[]>(columns + (bytes + 3) / 4);
    char* out = reinterpret_cast<char*>(block.get() + columns);
    std::uint32_t end = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        if (isNull[c]) {
            block[c] = end | kNullMark;
            continue;
        }
        std::memcpy(out + end, values[c].data(), values[c].size());
        end += static_cast<std::uint32_t>(values[c].size());
        block[c] = end;
    }
    return block;
}

RowStore::~RowStore() { reset(0); }

void RowStore::reset(int columns)
{
    for (RowRef ref : m_rows) {
        if (OwnedRow* row = ref.ownedRow()) {
            row->inView = false;
            releaseIfUnused(row);
        }
    }
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_chunks.clear();
    m_free = nullptr;
    m_left = 0;
    m_columns = columns;
}

char* RowStore::allocate(std::size_t bytes)
{
    bytes = (bytes + 3) & ~std::size_t(3);
    if (bytes > m_left) {
        // A row bigger than a chunk gets a chunk of its own; the current chunk keeps its free room.
        if (bytes > kChunkBytes / 4) {
            m_chunks.push_back(std::make_unique_for_overwrite<char[]>(bytes));
            return m_chunks.back().get();
        }
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(kChunkBytes));
        m_free = m_chunks.back().get();
        m_left = kChunkBytes;
    }
    char* p = m_free;
    m_free += bytes;
    m_left -= bytes;
    return p;
}

std::uint32_t* RowStore::appendLoaded(std::size_t textBytes)
{
    auto* ends = reinterpret_cast<std::uint32_t*>(allocate(std::size_t(m_columns) * 4 + textBytes));
    m_rows.push_back(RowRef::loaded(ends));
    return ends;
}

void RowStore::finishLoad()
{
    if (m_rows.capacity() > m_rows.size() + m_rows.size() / 8)
        m_rows.shrink_to_fit();
}

void RowStore::append(OwnedRow* row)
{
    row->inView = true;
    m_rows.push_back(RowRef::owned(row));
}

void RowStore::replace(int row, OwnedRow* by)
{
    by->inView = true;
    m_rows[std::size_t(row)] = RowRef::owned(by);
}

void RowStore::erase(int row)
{
    const RowRef ref = m_rows[std::size_t(row)];
    m_rows.erase(m_rows.begin() + row);
    if (OwnedRow* owned = ref.ownedRow()) {
        owned->inView = false;
        releaseIfUnused(owned);
    }
}

} // namespace orvane::db
