// The project: the program's own data sets (TSqliteTable and its fields) doing each case the way the program does.
#include <map>
#include <memory>
#include <stdexcept>

#include "alloc_count.h"
#include "ledger.h"
#include "ledgerdatasets.h"
#include "memory.h"
#include "suite.h"
#include "workload.h"

namespace bench {
namespace {

// The cases that load the sales by themselves take them off the customers, so that they hold the whole table.
LedgerDataSets& withoutMaster(LedgerDataSets& d)
{
    // Returns the same object, so the call can sit inside an expression, as in
    // withoutMaster(d).TSales.
    d.TSales.SetMasterSource(nullptr);
    return d;
}

// Holds no ID field: Append supplies the key, and the write case checks it against the workload.
// custID is narrowed to 32 bits, and the two dates are written as floats.
struct SalesFields {
    TField *itemNum, *custId, *saleDate, *shipDate, *item, *price;
    explicit SalesFields(const TDataSet& s)
        : itemNum(s.FieldByName("itemNum")), custId(s.FieldByName("custID")), saleDate(s.FieldByName("saleDate")),
          shipDate(s.FieldByName("shipDate")), item(s.FieldByName("item")), price(s.FieldByName("price"))
    {
    }
    void set(const SaleValues& v) const
    {
        itemNum->SetAsString(v.itemNum);
        custId->SetAsInteger(static_cast<std::int32_t>(v.custId));
        saleDate->SetAsFloat(static_cast<double>(v.saleDate));
        shipDate->SetAsFloat(static_cast<double>(v.shipDate));
        item->SetAsString(v.item);
        price->SetAsFloat(v.price);
    }
};

void registerLoad(const std::string& name, int rows, Layout layout)
{
    addCase({name, rows, Subject::Project}, Timing::Manual, [=](benchmark::State& state) {
        // Building the data sets is outside the stopwatch; only Open is timed.
        auto file = ledgerFile(shapeForSize(rows, layout));
        for (auto _ : state) {
            LedgerDataSets d(file.string());
            TSqliteTable& sales = withoutMaster(d).TSales;
            Stopwatch watch;
            sales.Open();
            state.SetIterationTime(watch.seconds());
            if (sales.RecordCount() != rows)
                state.SkipWithError("the data set holds another row count");
        }
    });
}

void registerWrite(const std::string& name, WriteKind kind, int rows, Layout layout)
{
    // Seconds per repetition: without an ID index every statement scans the table, and at 1 000 000
    // rows every insertion lands on a random page of the custID index.
    int repetitions = name == names::kWriteUpdatesNoKey ? 3 : rows >= 1000000 ? 1 : 0;
    addCase({name, rows, Subject::Project, Metric::Seconds, repetitions}, Timing::Manual, [=](benchmark::State& state) {
        LedgerShape shape = shapeForSize(rows, layout);
        auto file = ledgerFile(shape);
        WriteWorkload w = makeWorkload(kind, rows, shape);
        for (auto _ : state) {
            ScratchCopy copy(file);
            LedgerDataSets d(copy.path().string());
            TSqliteTable& sales = withoutMaster(d).TSales;
            sales.SetSaveOnClose(false);
            // Opened on the copy, so posted edits stay in the data set until ApplyUpdates writes
            // them.
            sales.Open();
            SalesFields f(sales);
            for (const SaleValues& v : w.updates) {
                sales.MoveTo(static_cast<int>(v.id - 1));
                sales.Edit();
                f.set(v);
                sales.Post();
            }
            // Only the number of deletions is used: each pass deletes the current last row, not
            // the row with the workload's id.
            for (std::size_t k = 0; k < w.deletions.size(); ++k) {
                sales.Last();
                sales.Delete();
            }
            for (const SaleValues& v : w.insertions) {
                sales.Append();
                // On a mismatch the loop stops, but ApplyUpdates still runs and is timed, with the
                // skip already recorded.
                if (d.TSalesID.AsInteger() != v.id) {
                    state.SkipWithError("the new row got another key than the other subjects write");
                    break;
                }
                f.set(v);
                sales.Post();
            }
            Stopwatch watch;
            // Only the write-back is timed. The moves, edits and posts before it are not.
            bool ok = sales.ApplyUpdates();
            state.SetIterationTime(watch.seconds());
            if (!ok)
                state.SkipWithError(("ApplyUpdates: " + sales.LastError()).c_str());
        }
    });
}

void registerTakeRows(int rows)
{
    addCase({names::kTakeRows, rows, Subject::Project, Metric::SecondsPerRow}, Timing::Manual, [rows](benchmark::State& state) {
        // The values are built once, outside the timed loop, with ids 1..rows and storage reserved
        // for all of them.
        auto file = ledgerFile(LedgerShape{10, 0, 10, Layout::Plain});
        std::vector<SaleValues> values;
        values.reserve(static_cast<std::size_t>(rows));
        for (int k = 0; k < rows; ++k)
            values.push_back(makeSale(0xB2000u + static_cast<std::uint64_t>(k), k + 1, 10, 10));
        for (auto _ : state) {
            LedgerDataSets d(file.string());
            TSqliteTable& sales = withoutMaster(d).TSales;
            sales.SetSaveOnClose(false);
            sales.Open();
            SalesFields f(sales);
            Stopwatch watch;
            // The timed part is Append, set and Post per row. Nothing is applied afterwards, so
            // the scratch-free file keeps its rows.
            for (const SaleValues& v : values) {
                sales.Append();
                f.set(v);
                sales.Post();
            }
            state.SetIterationTime(watch.seconds());
            if (sales.RecordCount() != rows)
                state.SkipWithError("the data set holds another row count");
        }
    });
}

// The open stock table of the last size asked for.
TSqliteTable& loadedStock(int rows)
{
    // Cache for the open stock table of the last requested size. The old data sets are released
    // before the new ones are built, so two sizes are never held at once. The cleanup hook is
    // registered again each time loadedRows is −1.
    static int loadedRows = -1;
    static std::unique_ptr<LedgerDataSets> dataSets;
    if (loadedRows < 0)
        atSuiteEnd([] {
            dataSets.reset();
            loadedRows = -1;
        });
    if (loadedRows != rows) {
        dataSets.reset();
        dataSets = std::make_unique<LedgerDataSets>(ledgerFile(shapeForSize(rows, Layout::Plain)).string());
        dataSets->TStock.Open();
        loadedRows = rows;
    }
    return dataSets->TStock;
}

void registerLocate(const std::string& name, int rows, int targetRow)
{
    addCase({name, rows, Subject::Project}, Timing::Auto, [=](benchmark::State& state) {
        TSqliteTable& t = loadedStock(rows);
        // Lower-cased like the peer's key; targetRow 5 searches for partNumber(6).
        std::string key = targetRow >= 0 ? partNumber(targetRow + 1) : "zz-none";
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Starts from the first row for the check. It then requires that a hit happens exactly
        // when targetRow ≥ 0, and that a hit lands on targetRow.
        t.First();
        bool found = t.Locate("itemNum", key, loCaseInsensitive | loPartialKey);
        if (found != (targetRow >= 0) || (found && t.CurrentRow() != targetRow))
            state.SkipWithError("Locate found another row");
        std::uint64_t allocations = 0;
        for (auto _ : state) {
            // The allocation count is sampled around each timed call. The counter is the average
            // per iteration, which the report judges against 0.5.
            std::uint64_t before = allocationCount();
            benchmark::DoNotOptimize(t.Locate("itemNum", key, loCaseInsensitive | loPartialKey));
            allocations += allocationCount() - before;
        }
        state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    });
}

void registerMove(const std::string& name, int rows, Layout layout)
{
    addCase({name, rows, Subject::Project}, Timing::Auto, [=](benchmark::State& state) {
        LedgerShape shape = shapeForSize(rows, layout);
        // The program's pair: the customers and, following them, the current customer's sales.
        LedgerDataSets d(ledgerFile(shape).string());
        d.TCust.Open();
        d.TSales.Open();
        long long step = 0;
        long long salesSeen = 0;
        for (auto _ : state) {
            // Pre-increment, so the first row is 7919 % customers: with 100 customers, rows 19,
            // 38, 57, …
            int row = static_cast<int>((++step * 7919) % shape.customers);
            d.TCust.MoveTo(row);
            salesSeen += d.TSales.RecordCount();
        }
        // A total of 0 sales over every move marks the case as failed, since the sales never
        // followed the customer.
        if (salesSeen == 0)
            state.SkipWithError("no sales followed the customer moves");
    });
}

void registerMemory(int rows)
{
    addCase({names::kMemory, rows, Subject::Project, Metric::BytesPerRow}, Timing::Manual, [rows](benchmark::State& state) {
        auto file = ledgerFile(shapeForSize(rows, Layout::Plain));
        for (auto _ : state) {
            Stopwatch watch;
            // The stopwatch spans the whole child run. The counter divides resident growth by the
            // rows the child loaded.
            MemoryResult r = measureInChild("project", file, "stock");
            state.SetIterationTime(watch.seconds());
            state.counters["bytes_per_row"] = static_cast<double>(r.growthBytes) / static_cast<double>(r.rows);
        }
    });
}

}  // namespace

void registerProjectCases(const Plan& plan)
{
    // Loads the program's data set of `table` on its own: the sales hold the whole table.
    registerMemoryLoader("project", [](const std::string& file, const std::string& table, const std::function<void()>& loaded) {
        // Picks the data set whose TableName equals `table`; if several match, the last one wins.
        // With no match, the child throws instead of printing its line. loaded is called while the
        // table is open, and the record count is read afterwards.
        LedgerDataSets d(file);
        TSqliteTable* loading = nullptr;
        for (TSqliteTable* t : withoutMaster(d).TableDataSets())
            if (t->TableName() == table)
                loading = t;
        if (!loading)
            throw std::runtime_error("the program has no data set of the table " + table);
        loading->Open();
        loaded();
        return static_cast<long long>(loading->RecordCount());
    });

    for (int rows : plan.sizes) {
        registerLoad(names::kLoadSales, rows, Layout::Plain);
        registerLoad(names::kLoadSalesKeyed, rows, Layout::KeyIndexes);
        registerFreshLoad(Subject::Project, "project", rows);
    }
    for (int rows : plan.sizes) {
        registerWrite(names::kWriteInserts, WriteKind::Inserts, rows, Layout::KeyIndexes);
        registerWrite(names::kWriteUpdates, WriteKind::Updates, rows, Layout::KeyIndexes);
        registerWrite(names::kWriteMix, WriteKind::Mix, rows, Layout::KeyIndexes);
    }
    if (plan.has(10000))
        registerWrite(names::kWriteUpdatesNoKey, WriteKind::Updates, 10000, Layout::CustIndex);
    // Registered at 1 000 rows even when the plan does not list that size.
    registerTakeRows(1000);
    for (int rows : plan.sizes)
        registerTakeRows(rows);
    for (int rows : plan.sizes) {
        registerLocate(names::kLocateStart, rows, 5);
        registerLocate(names::kLocateMiddle, rows, rows / 2);
        registerLocate(names::kLocateNone, rows, -1);
    }
    for (int rows : plan.sizes) {
        registerMove(names::kMovePlain, rows, Layout::Plain);
        registerMove(names::kMoveIndex, rows, Layout::CustIndex);
        registerMove(names::kMoveIdIndex, rows, Layout::KeyIndexes);
        registerMove(names::kMoveKeyed, rows, Layout::KeyedIndex);
    }
    for (int rows : plan.sizes)
        registerMemory(rows);
}

}  // namespace bench
