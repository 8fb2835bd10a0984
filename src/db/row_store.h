// Compact storage of a data set's rows: every value a text or NULL, no object per value.
//
// A row is one block: `columns` end offsets (uint32, top bit = NULL), then the bytes of all values.
// Loaded rows live in big arena chunks; rows that were edited or created are OwnedRows, each in its own
// block, because they may outlive a reload while they are still pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::db {

inline constexpr std::uint32_t kNullMark = 0x80000000u;

// Copies a value's bytes; most values are short, where a call to memcpy costs more than the copy.
inline void copyValueBytes(char* to, const void* fromBytes, std::size_t n)
{
    const auto* from = static_cast<const char*>(fromBytes);
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

inline std::optional<std::string_view> rowValue(const std::uint32_t* ends, int columns, int column)
{
    const std::uint32_t end = ends[column];
    if (end & kNullMark)
        return std::nullopt;
    const std::uint32_t start = column == 0 ? 0 : (ends[column - 1] & ~kNullMark);
    const char* bytes = reinterpret_cast<const char*>(ends + columns);
    return std::string_view(bytes + start, end - start);
}

enum class PendingList : unsigned char { None, Insertions, Updates };

// A row edited or created in memory. It stays alive while it is shown or pending.
struct OwnedRow {
    std::unique_ptr<std::uint32_t[]> data;
    PendingList list = PendingList::None;
    std::size_t listPos = 0;              // index in its pending list
    std::optional<std::string> fileKey;   // the key the file holds for this row (unset: never written)
    bool inFile = false;                  // the row exists in the file
    bool inView = true;                   // one of the rows in memory
};

// Frees the row once it is neither shown nor pending.
void releaseIfUnused(OwnedRow* row) noexcept;

// Packs values into one row block.
std::unique_ptr<std::uint32_t[]> packRow(const std::vector<std::string>& values,
                                         const std::vector<unsigned char>& isNull);

// A shown row: either a loaded row in the arena, or an OwnedRow (low bit set).
class RowRef {
public:
    RowRef() = default;
    static RowRef loaded(const std::uint32_t* ends) { return RowRef(reinterpret_cast<std::uintptr_t>(ends)); }
    static RowRef owned(OwnedRow* row) { return RowRef(reinterpret_cast<std::uintptr_t>(row) | 1u); }

    bool isOwned() const { return m_bits & 1u; }
    OwnedRow* ownedRow() const { return isOwned() ? reinterpret_cast<OwnedRow*>(m_bits & ~std::uintptr_t(1)) : nullptr; }
    const std::uint32_t* ends() const
    {
        return isOwned() ? ownedRow()->data.get() : reinterpret_cast<const std::uint32_t*>(m_bits);
    }
    explicit operator bool() const { return m_bits != 0; }
    bool operator==(const RowRef&) const = default;

private:
    explicit RowRef(std::uintptr_t bits) : m_bits(bits) {}
    std::uintptr_t m_bits = 0;
};

class RowStore {
public:
    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Drops every row; owned rows still pending survive with inView cleared.
    void reset(int columns);
    int columns() const { return m_columns; }
    int size() const { return static_cast<int>(m_rows.size()); }
    RowRef at(int row) const { return m_rows[std::size_t(row)]; }
    std::optional<std::string_view> value(int row, int column) const
    {
        return rowValue(m_rows[std::size_t(row)].ends(), m_columns, column);
    }

    // Loading: room for a row with `textBytes` bytes of text; the caller fills ends and bytes.
    std::uint32_t* appendLoaded(std::size_t textBytes);
    void finishLoad();   // trims the row index to its size

    void append(OwnedRow* row);          // takes a new row into the view
    void replace(int row, OwnedRow* by); // a loaded row edited for the first time
    void erase(int row);                 // frees an owned row unless it is pending
    void eraseMarked(const std::vector<unsigned char>& marked);  // every row whose flag is set, in one pass

private:
    char* allocate(std::size_t bytes);
    char* newChunk(std::size_t bytes);

    struct FreeChunk {
        void operator()(char* p) const noexcept;
    };

    int m_columns = 0;
    std::vector<RowRef> m_rows;
    std::vector<std::unique_ptr<char[], FreeChunk>> m_chunks;
    std::size_t m_nextChunkBytes = 0;
    char* m_free = nullptr;
    std::size_t m_left = 0;
};

} // namespace orvane::db
