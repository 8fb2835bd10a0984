// The project: the data set layer (TSqliteTable and its fields) doing each case the way the program does.
#include <map>
#include <memory>
#include <stdexcept>

#include "alloc_count.h"
#include "datasource.h"
#include "field.h"
#include "ledger.h"
#include "memory.h"
#include "sqlitetable.h"
#include "suite.h"
#include "workload.h"

namespace bench {
namespace {

// A table data set with the program's settings and persistent fields.
struct Table {
    TSqliteTable set;
    std::vector<std::unique_ptr<TField>> fields;

    Table(const std::string& name, const std::string& table, const std::filesystem::path& file) : set(name)
    {
        set.SetFileName(file.string());
        set.SetTableName(table);
        set.SetSQL("Select * from " + table + ";");
        set.SetPrimaryKey("ID");
        set.SetAutoIncrementKey(true);
        set.SetSaveOnClose(true);
        set.SetSaveOnRefetch(true);
        if (table == "cust") {
            fields.push_back(std::make_unique<TAutoIncField>(&set, name + "ID", "ID"));
            for (const char* c : {"CustName", "Addr", "Suburb", "postCode", "custState"})
                fields.push_back(std::make_unique<TStringField>(&set, name + c, c));
        } else if (table == "sales") {
            fields.push_back(std::make_unique<TStringField>(&set, name + "itemNum", "itemNum"));
            fields.push_back(std::make_unique<TAutoIncField>(&set, name + "ID", "ID"));
            fields.push_back(std::make_unique<TLongintField>(&set, name + "custID", "custID"));
            fields.push_back(std::make_unique<TDateField>(&set, name + "saleDate", "saleDate"));
            fields.push_back(std::make_unique<TDateField>(&set, name + "shipDate", "shipDate"));
            fields.push_back(std::make_unique<TStringField>(&set, name + "item", "item"));
            auto price = std::make_unique<TFloatField>(&set, name + "price", "price");
            price->SetCurrency(true);
            fields.push_back(std::move(price));
        } else if (table == "stock") {
            fields.push_back(std::make_unique<TAutoIncField>(&set, name + "ID", "ID"));
            fields.push_back(std::make_unique<TStringField>(&set, name + "item", "item"));
            auto price = std::make_unique<TFloatField>(&set, name + "price", "price");
            price->SetCurrency(true);
            fields.push_back(std::move(price));
            fields.push_back(std::make_unique<TStringField>(&set, name + "itemNum", "itemNum"));
        }
    }
    // The data set must go before its fields.
    ~Table() { set.Close(); }
};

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
        auto file = ledgerFile(shapeForSize(rows, layout));
        for (auto _ : state) {
            Table t("TSales", "sales", file);
            Stopwatch watch;
            t.set.Open();
            state.SetIterationTime(watch.seconds());
            if (t.set.RecordCount() != rows)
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
            Table t("TSales", "sales", copy.path());
            t.set.SetSaveOnClose(false);
            t.set.Open();
            SalesFields f(t.set);
            for (const SaleValues& v : w.updates) {
                t.set.MoveTo(static_cast<int>(v.id - 1));
                t.set.Edit();
                f.set(v);
                t.set.Post();
            }
            for (std::size_t k = 0; k < w.deletions.size(); ++k) {
                t.set.Last();
                t.set.Delete();
            }
            for (const SaleValues& v : w.insertions) {
                t.set.Append();
                if (t.set.FieldByName("ID")->AsInteger() != v.id) {
                    state.SkipWithError("the new row got another key than the other subjects write");
                    break;
                }
                f.set(v);
                t.set.Post();
            }
            Stopwatch watch;
            bool ok = t.set.ApplyUpdates();
            state.SetIterationTime(watch.seconds());
            if (!ok)
                state.SkipWithError(("ApplyUpdates: " + t.set.LastError()).c_str());
        }
    });
}

void registerTakeRows(int rows)
{
    addCase({names::kTakeRows, rows, Subject::Project, Metric::SecondsPerRow}, Timing::Manual, [rows](benchmark::State& state) {
        auto file = ledgerFile(LedgerShape{10, 0, 10, Layout::Plain});
        std::vector<SaleValues> values;
        values.reserve(static_cast<std::size_t>(rows));
        for (int k = 0; k < rows; ++k)
            values.push_back(makeSale(0xB2000u + static_cast<std::uint64_t>(k), k + 1, 10, 10));
        for (auto _ : state) {
            Table t("TSales", "sales", file);
            t.set.SetSaveOnClose(false);
            t.set.Open();
            SalesFields f(t.set);
            Stopwatch watch;
            for (const SaleValues& v : values) {
                t.set.Append();
                f.set(v);
                t.set.Post();
            }
            state.SetIterationTime(watch.seconds());
            if (t.set.RecordCount() != rows)
                state.SkipWithError("the data set holds another row count");
        }
    });
}

// The open stock table of the last size asked for.
TSqliteTable& loadedStock(int rows)
{
    static int loadedRows = -1;
    static std::unique_ptr<Table> table;
    if (loadedRows < 0)
        atSuiteEnd([] {
            table.reset();
            loadedRows = -1;
        });
    if (loadedRows != rows) {
        table.reset();
        table = std::make_unique<Table>("TStock", "stock", ledgerFile(shapeForSize(rows, Layout::Plain)));
        table->set.Open();
        loadedRows = rows;
    }
    return table->set;
}

void registerLocate(const std::string& name, int rows, int targetRow)
{
    addCase({name, rows, Subject::Project}, Timing::Auto, [=](benchmark::State& state) {
        TSqliteTable& t = loadedStock(rows);
        std::string key = targetRow >= 0 ? partNumber(targetRow + 1) : "zz-none";
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        t.First();
        bool found = t.Locate("itemNum", key, loCaseInsensitive | loPartialKey);
        if (found != (targetRow >= 0) || (found && t.CurrentRow() != targetRow))
            state.SkipWithError("Locate found another row");
        std::uint64_t allocations = 0;
        for (auto _ : state) {
            std::uint64_t before = allocationCount();
            benchmark::DoNotOptimize(t.Locate("itemNum", key, loCaseInsensitive | loPartialKey));
            allocations += allocationCount() - before;
        }
        state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    });
}

// The program's pair: the customers and, following them, the current customer's sales.
struct Ledger {
    Table cust;
    TDataSource dsCust;
    Table sales;
    Ledger(const std::filesystem::path& file) : cust("TCust", "cust", file), sales("TSales", "sales", file)
    {
        dsCust.SetDataSet(&cust.set);
        sales.set.SetMasterSource(&dsCust);
        sales.set.SetMasterFields("ID");
        sales.set.SetIndexFieldNames("CustID");
        cust.set.Open();
        sales.set.Open();
    }
    ~Ledger()
    {
        sales.set.Close();
        cust.set.Close();
    }
};

void registerMove(const std::string& name, int rows, Layout layout)
{
    addCase({name, rows, Subject::Project}, Timing::Auto, [=](benchmark::State& state) {
        LedgerShape shape = shapeForSize(rows, layout);
        Ledger ledger(ledgerFile(shape));
        long long step = 0;
        long long salesSeen = 0;
        for (auto _ : state) {
            int row = static_cast<int>((++step * 7919) % shape.customers);
            ledger.cust.set.MoveTo(row);
            salesSeen += ledger.sales.set.RecordCount();
        }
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
            MemoryResult r = measureInChild("project", file, "stock");
            state.SetIterationTime(watch.seconds());
            state.counters["bytes_per_row"] = static_cast<double>(r.growthBytes) / static_cast<double>(r.rows);
        }
    });
}

}  // namespace

void registerProjectCases(const Plan& plan)
{
    registerMemoryLoader("project", [](const std::string& file, const std::string& table, const std::function<void()>& loaded) {
        Table t("TStock", table, file);
        t.set.Open();
        loaded();
        return static_cast<long long>(t.set.RecordCount());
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
