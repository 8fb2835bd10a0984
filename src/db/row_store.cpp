// Row blocks and the arena that holds loaded rows.
#include "row_store.h"

#include "database_error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orvane::db {

namespace {
// Chunks grow from small (a table of ten customers costs little) to big (few page faults for a million
// rows); the big ones ask the kernel for huge pages.
constexpr std::size_t kFirstChunkBytes = std::size_t(64) << 10;
// Doubling stops here: chunks go 64 KiB, 128 KiB, and so on up to 8 MiB, which is reached after
// seven doublings.
constexpr std::size_t kLargestChunkBytes = std::size_t(8) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
} // namespace

// Chunks come from malloc or posix_memalign, and free releases either kind.
void RowStore::FreeChunk::operator()(char* p) const noexcept
{
    std::free(p);
}

char* RowStore::newChunk(std::size_t bytes)
{
    void* p = nullptr;
#if defined(__linux__)
    // Requests of 2 MiB or more are rounded up to a whole number of huge pages (3 MiB becomes 4
    // MiB) and aligned to them; if the aligned allocation fails, plain malloc is tried.
    if (bytes >= kHugePage) {
        bytes = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        if (posix_memalign(&p, kHugePage, bytes) != 0)
            p = nullptr;
        else
            madvise(p, bytes, MADV_HUGEPAGE);
    }
#endif
    if (!p)
        p = std::malloc(bytes);
    if (!p)
        throw std::bad_alloc();
    // Every chunk, a large row's own block included, stays owned by m_chunks until reset frees
    // them all.
    m_chunks.emplace_back(static_cast<char*>(p));
    return static_cast<char*>(p);
}

void releaseIfUnused(OwnedRow* row) noexcept
{
    if (row && !row->inView && row->list == PendingList::None)
        delete row;
}

// The first pass sums the bytes of non-null values plus 8 for each RealBits value; the limit keeps
// every end offset within the 28 end bits.
std::unique_ptr<std::uint32_t[]> packRow(const std::vector<std::string>& values,
                                         const std::vector<unsigned char>& isNull, const std::vector<StoredForm>& forms)
{
    const std::size_t columns = values.size();
    std::size_t bytes = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        if (isNull[c])
            continue;
        bytes += values[c].size();
        if (forms[c].as == StoredAs::RealBits)
            bytes += 8;
    }
    if (bytes > kMaxRowBytes)
        throw EDatabaseError("A row of more than " + std::to_string(kMaxRowBytes) + " bytes cannot be held");
    // The block is left uninitialized; its size is the column ends plus the value bytes rounded up
    // to whole 4-byte words. For example, "ab", NULL, "xyz" make 5 bytes, so the block is 3 + 2
    // words.
    auto block = std::make_unique_for_overwrite<std::uint32_t[]>(columns + (bytes + 3) / 4);
    char* out = reinterpret_cast<char*>(block.get() + columns);
    std::uint32_t end = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        if (isNull[c]) {
            // A NULL column records the running end, so the next column's start is still right: in
            // the example above, the ends are 2, 2|NULL, 5.
            block[c] = end | kNullMark;
            continue;
        }
        copyValueBytes(out + end, values[c].data(), values[c].size());
        end += static_cast<std::uint32_t>(values[c].size());
        block[c] = end | formMark(forms[c].as);
    }
    // The 8-byte extras follow all texts, in column order, which is the layout rowForms and
    // rowForm read back.
    for (std::size_t c = 0; c < columns; ++c) {
        if (!isNull[c] && forms[c].as == StoredAs::RealBits) {
            std::memcpy(out + end, &forms[c].realBits, 8);
            end += 8;
        }
    }
    return block;
}

void rowForms(const std::uint32_t* ends, int columns, StoredForm* out)
{
    if (columns <= 0)
        return;
    // The last column's end bits give the end of all texts even when that column is NULL, because
    // NULL entries carry the running end.
    const char* extra = reinterpret_cast<const char*>(ends + columns) + (ends[columns - 1] & kEndBits);
    for (int c = 0; c < columns; ++c) {
        // A NULL value reports Typed, since its form bits are never set.
        out[c].as = (ends[c] & kNullMark) ? StoredAs::Typed : storedAs(ends[c]);
        out[c].realBits = 0;
        if (out[c].as == StoredAs::RealBits) {
            std::memcpy(&out[c].realBits, extra, 8);
            extra += 8;
        }
    }
}

StoredForm rowForm(const std::uint32_t* ends, int columns, int column)
{
    StoredForm form;
    if (ends[column] & kNullMark)
        return form;
    form.as = storedAs(ends[column]);
    if (form.as == StoredAs::RealBits) {
        const char* extra = reinterpret_cast<const char*>(ends + columns) + (ends[columns - 1] & kEndBits);
        // Finds this column's 8 bytes by skipping 8 for each earlier non-null RealBits column.
        for (int c = 0; c < column; ++c)
            if (!(ends[c] & kNullMark) && storedAs(ends[c]) == StoredAs::RealBits)
                extra += 8;
        std::memcpy(&form.realBits, extra, 8);
    }
    return form;
}

RowStore::~RowStore()
{
    reset(0);
}

void RowStore::reset(int columns)
{
    // Owned rows first leave the view, so only those still pending survive the reset.
    for (RowRef ref : m_rows) {
        if (OwnedRow* row = ref.ownedRow()) {
            row->inView = false;
            releaseIfUnused(row);
        }
    }
    m_rows.clear();
    m_rows.shrink_to_fit();
    // Freeing the chunks drops every loaded row at once; the references to them were cleared just
    // before.
    m_chunks.clear();
    m_free = nullptr;
    m_left = 0;
    m_nextChunkBytes = kFirstChunkBytes;
    m_columns = columns;
}

char* RowStore::allocate(std::size_t bytes)
{
    // Rounds up to 4 bytes so the next row's uint32 ends stay aligned: 13 bytes take 16.
    bytes = (bytes + 3) & ~std::size_t(3);
    if (bytes > m_left) {
        // A default-constructed store has no chunk size until its first reset.
        if (m_nextChunkBytes == 0)
            m_nextChunkBytes = kFirstChunkBytes;
        // A row bigger than a quarter chunk gets a block of its own; the current chunk keeps its room.
        if (bytes > m_nextChunkBytes / 4)
            return newChunk(bytes);
        m_free = newChunk(m_nextChunkBytes);
        m_left = m_nextChunkBytes;
        m_nextChunkBytes = std::min(m_nextChunkBytes * 2, kLargestChunkBytes);
    }
    // Bump allocation: the arena never reuses space; all of it is freed only through reset.
    char* p = m_free;
    m_free += bytes;
    m_left -= bytes;
    return p;
}

std::uint32_t* RowStore::appendLoaded(std::size_t valueBytes)
{
    auto* ends = reinterpret_cast<std::uint32_t*>(allocate(std::size_t(m_columns) * 4 + valueBytes));
    m_rows.push_back(RowRef::loaded(ends));
    return ends;
}

void RowStore::finishLoad()
{
    // The index is shrunk only when more than an eighth of it is unused: 1000 rows in a capacity
    // of 1024 are kept as they are, and a capacity of 2048 is trimmed.
    if (m_rows.capacity() > m_rows.size() + m_rows.size() / 8)
        m_rows.shrink_to_fit();
}

void RowStore::append(OwnedRow* row)
{
    // Marked as in view, so releaseIfUnused does not free it while it is shown.
    row->inView = true;
    m_rows.push_back(RowRef::owned(row));
}

void RowStore::replace(int row, OwnedRow* by)
{
    by->inView = true;
    // The replaced loaded row's bytes stay in the arena until the next reset.
    m_rows[std::size_t(row)] = RowRef::owned(by);
}

void RowStore::erase(int row)
{
    // The reference is copied before erasing, because the element itself is gone afterwards.
    const RowRef ref = m_rows[std::size_t(row)];
    m_rows.erase(m_rows.begin() + row);
    if (OwnedRow* owned = ref.ownedRow()) {
        owned->inView = false;
        releaseIfUnused(owned);
    }
}

void RowStore::eraseMarked(const std::vector<unsigned char>& marked)
{
    // Compacts the kept rows forward in order; `marked` needs an entry for every row.
    std::size_t kept = 0;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const RowRef ref = m_rows[r];
        if (!marked[r]) {
            m_rows[kept++] = ref;
        } else if (OwnedRow* owned = ref.ownedRow()) {
            owned->inView = false;
            releaseIfUnused(owned);
        }
    }
    m_rows.resize(kept);
}

} // namespace orvane::db
