// Compact storage of a data set's rows: every value a text or NULL, no object per value.
//
// A row is one block: `columns` end offsets (uint32: bit 31 = NULL, bits 28-30 = how the value was
// loaded, bits 0-27 = end of its bytes), then the bytes of all values, then 8 bytes for each value
// stored as RealBits, in column order. Loaded rows live in big arena chunks; rows that were edited or
// created are OwnedRows, each in its own block, because they may outlive a reload while pending.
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
inline constexpr unsigned kFormShift = 28;
inline constexpr std::uint32_t kFormBits = 0x70000000u;
inline constexpr std::uint32_t kEndBits = 0x0FFFFFFFu;
// The most bytes one row may hold (its values and their exact forms).
inline constexpr std::size_t kMaxRowBytes = kEndBits;

// How a value came from the file, so that a value nobody set is written back as it was stored. The
// text a row holds for it stays SQLite's text form either way, which is what the fields read.
enum class StoredAs : unsigned char {
    Typed,    // set by the user or the program: written by its column's kind
    Integer,  // its text is the exact decimal
    Real,     // SQLite's text of it reads back to the same double
    RealBits, // it does not: the double's 8 bytes are kept after the row's texts
    Text,
    Blob,
};

struct StoredForm {
    StoredAs as = StoredAs::Typed;
    std::uint64_t realBits = 0; // the double's bytes, for StoredAs::RealBits
};

inline std::uint32_t formMark(StoredAs as)
{
    return std::uint32_t(as) << kFormShift;
}
inline StoredAs storedAs(std::uint32_t end)
{
    return StoredAs((end & kFormBits) >> kFormShift);
}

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
    const std::uint32_t start = column == 0 ? 0 : (ends[column - 1] & kEndBits);
    const char* bytes = reinterpret_cast<const char*>(ends + columns);
    return std::string_view(bytes + start, (end & kEndBits) - start);
}

// The forms of all values of a row, in one pass.
void rowForms(const std::uint32_t* ends, int columns, StoredForm* out);
StoredForm rowForm(const std::uint32_t* ends, int columns, int column);

enum class PendingList : unsigned char { None, Insertions, Updates };

// A row edited or created in memory. It stays alive while it is shown or pending.
struct OwnedRow {
    std::unique_ptr<std::uint32_t[]> data;
    PendingList list = PendingList::None;
    std::size_t listPos = 0;            // index in its pending list
    std::optional<std::string> fileKey; // the key the file holds for this row (unset: never written)
    StoredForm fileKeyForm;             // and the form to bind it in, so it finds exactly that value
    bool inFile = false;                // the row exists in the file
    bool inView = true;                 // one of the rows in memory
};

// Frees the row once it is neither shown nor pending.
void releaseIfUnused(OwnedRow* row) noexcept;

// Packs values into one row block; raises EDatabaseError past kMaxRowBytes.
std::unique_ptr<std::uint32_t[]> packRow(const std::vector<std::string>& values,
                                         const std::vector<unsigned char>& isNull,
                                         const std::vector<StoredForm>& forms);

// A shown row: either a loaded row in the arena, or an OwnedRow (low bit set).
class RowRef {
public:
    RowRef() = default;
    static RowRef loaded(const std::uint32_t* ends) { return RowRef(reinterpret_cast<std::uintptr_t>(ends)); }
    static RowRef owned(OwnedRow* row) { return RowRef(reinterpret_cast<std::uintptr_t>(row) | 1u); }

    bool isOwned() const { return m_bits & 1u; }
    OwnedRow* ownedRow() const
    {
        return isOwned() ? reinterpret_cast<OwnedRow*>(m_bits & ~std::uintptr_t(1)) : nullptr;
    }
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

    // Loading: room for a row with `valueBytes` bytes after its ends; the caller fills ends and bytes.
    std::uint32_t* appendLoaded(std::size_t valueBytes);
    void finishLoad(); // trims the row index to its size

    void append(OwnedRow* row);                                 // takes a new row into the view
    void replace(int row, OwnedRow* by);                        // a loaded row edited for the first time
    void erase(int row);                                        // frees an owned row unless it is pending
    void eraseMarked(const std::vector<unsigned char>& marked); // every row whose flag is set, in one pass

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
