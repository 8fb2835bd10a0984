// The limit: what SQLite itself allows, as plain loops over its C API doing the same reads and writes
// as the data set layer, with statements prepared once and rebound.
#include <sqlite3.h>

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledger.h"
#include "memory.h"
#include "sqlite_util.h"
#include "suite.h"
#include "workload.h"

namespace bench {
namespace {

// The statements per transaction in writeWorkload: after every 400th statement the transaction is
// committed and a new one begun.
constexpr int kBatch = 400;

// Opening a table as the layer must: connect, check the schema, read the largest key, then step
// every row asking for each column's text.
long long loadTable(const std::filesystem::path& file, const std::string& table)
{
    // Returns the total byte length of every column of every row, so the steps cannot be dropped
    // as unused. Asking for text makes SQLite convert each integer and float to text.
    Db db(file);
    // Stepping a query on sqlite_master makes SQLite read the schema, which opening a connection
    // alone does not do.
    Stmt schema(db, "SELECT count(*) FROM sqlite_master");
    schema.step();
    // The table name is pasted into the SQL, quoted here and bare in the SELECT * below, so it
    // must be a plain name that the ledger has.
    Stmt maxKey(db, "SELECT max(\"ID\") FROM \"" + table + "\"");
    maxKey.step();
    benchmark::DoNotOptimize(sqlite3_column_int64(maxKey.get(), 0));
    Stmt all(db, "Select * from " + table + ";");
    int columns = sqlite3_column_count(all.get());
    long long bytes = 0;
    while (all.step())
        for (int c = 0; c < columns; ++c) {
            const unsigned char* text = sqlite3_column_text(all.get(), c);
            benchmark::DoNotOptimize(text);
            // Asked after sqlite3_column_text, so the length is that of the text form.
            bytes += sqlite3_column_bytes(all.get(), c);
        }
    return bytes;
}

void registerLoad(const std::string& name, int rows, Layout layout)
{
    // Manual timing counts only loadTable, including its connection; ledgerFile, which may
    // generate the file on first use, runs before the loop.
    addCase({name, rows, Subject::Limit}, Timing::Manual, [rows, layout](benchmark::State& state) {
        auto file = ledgerFile(shapeForSize(rows, layout));
        for (auto _ : state) {
            Stopwatch watch;
            benchmark::DoNotOptimize(loadTable(file, "sales"));
            state.SetIterationTime(watch.seconds());
        }
    });
}

// Binds parameters 1..7 in the sales column order; the UPDATE takes its WHERE key as parameter 8.
void bindSale(Stmt& s, const SaleValues& v)
{
    s.bind(1, v.itemNum).bind(2, v.id).bind(3, v.custId).bind(4, v.saleDate).bind(5, v.shipDate).bind(6, v.item)
        .bind(7, v.price);
}

// Deletions, then updates, then insertions, in transactions of at most 400 statements.
void writeWorkload(const Db& db, const WriteWorkload& w)
{
    // Every statement is prepared once and rebound for each row, and BEGIN and COMMIT are prepared
    // too, so a batch boundary costs two steps.
    Stmt begin(db, "BEGIN"), commit(db, "COMMIT");
    Stmt del(db, "DELETE FROM sales WHERE \"ID\" = ?");
    Stmt upd(db, "UPDATE sales SET \"itemNum\"=?, \"ID\"=?, \"custID\"=?, \"saleDate\"=?, \"shipDate\"=?, "
                 "\"item\"=?, \"price\"=? WHERE \"ID\" = ?");
    Stmt ins(db, "INSERT INTO sales (\"itemNum\", \"ID\", \"custID\", \"saleDate\", \"shipDate\", \"item\", "
                 "\"price\") VALUES (?,?,?,?,?,?,?)");
    int inBatch = 0;
    // With 1000 statements the batches hold 400, 400 and 200, and the final COMMIT closes the last
    // one. When the total is an exact multiple of 400, the last transaction is empty.
    auto statementDone = [&] {
        if (++inBatch == kBatch) {
            commit.stepDone();
            begin.stepDone();
            inBatch = 0;
        }
    };
    begin.stepDone();
    for (std::int64_t id : w.deletions) {
        del.bind(1, id).stepDone();
        statementDone();
    }
    for (const SaleValues& v : w.updates) {
        bindSale(upd, v);
        // Parameter 8 selects the row by the sale's own ID, so the SET writes ID back to the value
        // it already has.
        upd.bind(8, v.id).stepDone();
        statementDone();
    }
    for (const SaleValues& v : w.insertions) {
        bindSale(ins, v);
        ins.stepDone();
        statementDone();
    }
    commit.stepDone();
}

void registerWrite(const std::string& name, WriteKind kind, int rows, Layout layout)
{
    // Seconds per repetition: without an ID index every statement scans the table, and at 1 000 000
    // rows every insertion lands on a random page of the custID index.
    int repetitions = name == names::kWriteUpdatesNoKey ? 3 : rows >= 1000000 ? 1 : 0;
    addCase({name, rows, Subject::Limit, Metric::Seconds, repetitions}, Timing::Manual, [=](benchmark::State& state) {
        LedgerShape shape = shapeForSize(rows, layout);
        auto file = ledgerFile(shape);
        // The workload is built once per case and outside the timing, so every repetition runs the
        // same statements.
        WriteWorkload w = makeWorkload(kind, rows, shape);
        for (auto _ : state) {
            // Each iteration gets a fresh copy, so it starts from the unchanged cached file;
            // copying and opening stay outside the stopwatch.
            ScratchCopy copy(file);
            Db db(copy.path());
            Stopwatch watch;
            writeWorkload(db, w);
            state.SetIterationTime(watch.seconds());
        }
    });
}

// The loaded stock table as a plain copy: one value per column, row after row.
struct LoadedTable {
    // Row-major: row r, column c sits at r * columns + c, and nullopt marks an SQL NULL.
    int columns = 0;
    std::vector<std::optional<std::string>> values;
};

// Each size is loaded once and kept for the process, so the locate cases time only the search.
// std::map keeps the returned references valid when another size is added.
const LoadedTable& loadedStock(int rows)
{
    static std::map<int, LoadedTable> cache;
    auto it = cache.find(rows);
    if (it != cache.end())
        return it->second;
    LoadedTable& t = cache[rows];
    Db db(ledgerFile(shapeForSize(rows, Layout::Plain)));
    Stmt all(db, "Select * from stock;");
    t.columns = sqlite3_column_count(all.get());
    while (all.step())
        for (int c = 0; c < t.columns; ++c) {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(all.get(), c));
            if (text)
                t.values.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(all.get(), c))));
            else
                t.values.emplace_back(std::nullopt);
        }
    return t;
}

// ASCII folding inline: the cheapest case-insensitive test for the texts the ledgers hold.
char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Only value is folded, so lowerKey must already be lower case; only its first lowerKey.size()
// characters are compared, which makes this a prefix test.
bool startsWithNoCase(std::string_view value, std::string_view lowerKey)
{
    if (value.size() < lowerKey.size())
        return false;
    for (std::size_t i = 0; i < lowerKey.size(); ++i)
        if (foldAscii(value[i]) != lowerKey[i])
            return false;
    return true;
}

// Scans the rows in order and returns the index of the first whose column starts with the key, or
// -1 when none does. NULL values never match, and t.columns must be above zero.
int locate(const LoadedTable& t, int column, std::string_view lowerKey)
{
    int rows = static_cast<int>(t.values.size()) / t.columns;
    for (int r = 0; r < rows; ++r) {
        const auto& v = t.values[static_cast<std::size_t>(r * t.columns + column)];
        if (v && startsWithNoCase(*v, lowerKey))
            return r;
    }
    return -1;
}

std::string lower(std::string s)
{
    // The cast to unsigned char keeps negative chars out of std::tolower, where they would be
    // undefined.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void registerLocate(const std::string& name, int rows, int targetRow)
{
    addCase({name, rows, Subject::Limit}, Timing::Auto, [=](benchmark::State& state) {
        const LoadedTable& t = loadedStock(rows);
        // Stock IDs start at 1, so row r holds ID r + 1: row 5 gets the key "pb-0000006".
        // "zz-none" matches no row, because no kind's code is ZZ.
        std::string key = targetRow >= 0 ? lower(partNumber(targetRow + 1)) : "zz-none";
        // Column 3 holds the part number, the fourth value generate inserts into stock.
        int found = locate(t, 3, key);
        // Checked once before the timing, so a search that lands on the wrong row fails the case
        // instead of being timed.
        if (found != targetRow)
            state.SkipWithError("the plain loop found another row");
        for (auto _ : state)
            benchmark::DoNotOptimize(locate(t, 3, key));
    });
}

void registerMove(const std::string& name, int rows, Layout layout)
{
    addCase({name, rows, Subject::Limit}, Timing::Auto, [=](benchmark::State& state) {
        LedgerShape shape = shapeForSize(rows, layout);
        Db db(ledgerFile(shape));
        Stmt detail(db, "SELECT \"itemNum\", \"ID\", \"custID\", \"saleDate\", \"shipDate\", \"item\", \"price\" "
                        "FROM sales WHERE \"custID\" = ?");
        Stmt maxKey(db, "SELECT max(\"ID\") FROM sales");
        long long step = 0;
        for (auto _ : state) {
            // Customers in a scattered order, as a user picks them.
            std::int64_t cust = 1 + (step++ * 7919) % shape.customers;
            detail.bind(1, cust);
            long long bytes = 0;
            while (detail.step())
                for (int c = 0; c < 7; ++c) {
                    benchmark::DoNotOptimize(sqlite3_column_text(detail.get(), c));
                    bytes += sqlite3_column_bytes(detail.get(), c);
                }
            // Reset lets the prepared statements run again next iteration, with the new binding
            // for detail.
            detail.reset();
            maxKey.step();
            benchmark::DoNotOptimize(sqlite3_column_int64(maxKey.get(), 0));
            maxKey.reset();
            benchmark::DoNotOptimize(bytes);
        }
    });
}

void registerMemory(int rows)
{
    // Runs the "text" loader in a child through measureInChild and reports its textBytes divided
    // by its row count.
    addCase({names::kMemory, rows, Subject::Limit, Metric::BytesPerRow}, Timing::Manual, [rows](benchmark::State& state) {
        auto file = ledgerFile(shapeForSize(rows, Layout::Plain));
        for (auto _ : state) {
            Stopwatch watch;
            MemoryResult r = measureInChild("text", file, "stock");
            state.SetIterationTime(watch.seconds());
            state.counters["bytes_per_row"] = static_cast<double>(r.textBytes) / static_cast<double>(r.rows);
        }
    });
}

void registerMemoryCopy(int rows)
{
    // The same measurement with the "copy" loader, reporting growthBytes per row instead.
    addCase({names::kMemoryCopy, rows, Subject::Limit, Metric::BytesPerRow}, Timing::Manual,
            [rows](benchmark::State& state) {
                auto file = ledgerFile(shapeForSize(rows, Layout::Plain));
                for (auto _ : state) {
                    Stopwatch watch;
                    MemoryResult r = measureInChild("copy", file, "stock");
                    state.SetIterationTime(watch.seconds());
                    state.counters["bytes_per_row"] = static_cast<double>(r.growthBytes) / static_cast<double>(r.rows);
                }
            });
}

}  // namespace

void registerLimitCases(const Plan& plan)
{
    // The loaders are registered by name before the cases that name them in measureInChild or
    // registerFreshLoad.
    registerMemoryLoader("text", [](const std::string& file, const std::string& table, const std::function<void()>& loaded) {
        // Calls loaded before opening the file, so nothing from the table is held when it reports;
        // the row count comes from count(*).
        loaded();
        Db db(file);
        Stmt count(db, "SELECT count(*) FROM \"" + table + "\"");
        count.step();
        return static_cast<long long>(sqlite3_column_int64(count.get(), 0));
    });
    // Calls loaded only after loadTable has stepped the whole table; loadTable keeps no rows, only
    // the byte total.
    registerMemoryLoader("plainload", [](const std::string& file, const std::string& table, const std::function<void()>& loaded) {
        benchmark::DoNotOptimize(loadTable(file, table));
        loaded();
        Db db(file);
        Stmt count(db, "SELECT count(*) FROM \"" + table + "\"");
        count.step();
        return static_cast<long long>(sqlite3_column_int64(count.get(), 0));
    });
    registerMemoryLoader("copy", [](const std::string& file, const std::string& table, const std::function<void()>& loaded) {
        // Keeps every value as a std::string or nullopt, one vector per row, and holds them until
        // after loaded() returns, so the copy is still in memory at that point.
        std::vector<std::vector<std::optional<std::string>>> rows;
        Db db(file);
        Stmt all(db, "Select * from " + table + ";");
        int columns = sqlite3_column_count(all.get());
        while (all.step()) {
            auto& row = rows.emplace_back();
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(all.get(), c));
                if (text)
                    row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(all.get(), c))));
                else
                    row.emplace_back(std::nullopt);
            }
        }
        loaded();
        return static_cast<long long>(rows.size());
    });

    for (int rows : plan.sizes) {
        // Each size loads sales from a Plain file and a KeyIndexes file, and adds a fresh-process
        // load with the plainload loader.
        registerLoad(names::kLoadSales, rows, Layout::Plain);
        registerLoad(names::kLoadSalesKeyed, rows, Layout::KeyIndexes);
        registerFreshLoad(Subject::Limit, "plainload", rows);
    }
    for (int rows : plan.sizes) {
        registerWrite(names::kWriteInserts, WriteKind::Inserts, rows, Layout::KeyIndexes);
        registerWrite(names::kWriteUpdates, WriteKind::Updates, rows, Layout::KeyIndexes);
        registerWrite(names::kWriteMix, WriteKind::Mix, rows, Layout::KeyIndexes);
    }
    // Runs only when 10 000 is among the sizes, on a file with just the custID index, so every
    // update by ID scans sales.
    if (plan.has(10000))
        registerWrite(names::kWriteUpdatesNoKey, WriteKind::Updates, 10000, Layout::CustIndex);
    for (int rows : plan.sizes) {
        // The targets are the row with ID 6, the middle row, and no row.
        registerLocate(names::kLocateStart, rows, 5);
        registerLocate(names::kLocateMiddle, rows, rows / 2);
        registerLocate(names::kLocateNone, rows, -1);
    }
    for (int rows : plan.sizes) {
        // The same customer moves on each of the four layouts, from a full scan of sales to ID as
        // the rowid.
        registerMove(names::kMovePlain, rows, Layout::Plain);
        registerMove(names::kMoveIndex, rows, Layout::CustIndex);
        registerMove(names::kMoveIdIndex, rows, Layout::KeyIndexes);
        registerMove(names::kMoveKeyed, rows, Layout::KeyedIndex);
    }
    for (int rows : plan.sizes) {
        registerMemory(rows);
        registerMemoryCopy(rows);
    }
}

}  // namespace bench
