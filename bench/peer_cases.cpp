// The peer: what a user of Qt might pick instead, QSqlTableModel over Qt's own SQLite driver (QSQLITE),
// doing each case the way its documentation suggests.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>

#include <memory>
#include <stdexcept>

#include "ledger.h"
#include "memory.h"
#include "suite.h"
#include "workload.h"

namespace bench {
namespace {

// One connection of its own per use, closed and removed again afterwards.
class PeerConnection {
public:
    // Each instance takes the next counter value as its connection name (bench1, bench2, …), so
    // connections held at the same time never share a name.
    explicit PeerConnection(const std::filesystem::path& file)
        : m_name(QStringLiteral("bench%1").arg(++s_counter))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QString::fromStdString(file.string()));
        if (!db.open())
            throw std::runtime_error("QSQLITE open: " + db.lastError().text().toStdString());
    }
    // The handle lives in an inner block so that it is gone before removeDatabase runs; Qt warns
    // when a connection is removed while a handle to it still exists.
    ~PeerConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;
    // Passing false returns the existing connection without opening it again.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    // Only ever incremented, so a name is not reused within one process.
    static inline int s_counter = 0;
    QString m_name;
};

// The model has no parent, so the returned pointer owns it, and callers reset it before the
// PeerConnection ends. With manual submit, edits stay in the model's cache until submitAll.
// QSqlTableModel fetches rows lazily, so with fetchAll the loop pulls every row; otherwise only
// the first batch is read.
std::unique_ptr<QSqlTableModel> openModel(const PeerConnection& c, const char* table, bool fetchAll)
{
    auto model = std::make_unique<QSqlTableModel>(nullptr, c.db());
    model->setTable(QString::fromLatin1(table));
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    if (!model->select())
        throw std::runtime_error("select: " + model->lastError().text().toStdString());
    if (fetchAll)
        while (model->canFetchMore())
            model->fetchMore();
    return model;
}

// The ledger file is prepared outside the timed loop. The stopwatch covers opening the connection,
// select and the full fetch, and stops before the row-count check.
void registerLoad(const std::string& name, int rows, Layout layout)
{
    addCase({name, rows, Subject::Peer}, Timing::Manual, [=](benchmark::State& state) {
        auto file = ledgerFile(shapeForSize(rows, layout));
        for (auto _ : state) {
            Stopwatch watch;
            std::unique_ptr<QSqlTableModel> model;
            {
                PeerConnection c(file);
                model = openModel(c, "sales", true);
                state.SetIterationTime(watch.seconds());
                if (model->rowCount() != rows)
                    state.SkipWithError("the model holds another row count");
                // Destroys the model inside the block, before the connection's destructor closes
                // and removes the database.
                model.reset();
            }
        }
    });
}

// Column positions are looked up by name once per model, not once per cell.
struct SalesColumns {
    int itemNum, id, custId, saleDate, shipDate, item, price;
    explicit SalesColumns(const QSqlTableModel& m)
        : itemNum(m.fieldIndex("itemNum")), id(m.fieldIndex("ID")), custId(m.fieldIndex("custID")),
          saleDate(m.fieldIndex("saleDate")), shipDate(m.fieldIndex("shipDate")), item(m.fieldIndex("item")),
          price(m.fieldIndex("price"))
    {
    }
};

// Updates pass withKey false, so the ID column keeps its value. Insertions pass true, so the new
// row carries the workload's id.
void setRow(QSqlTableModel& m, const SalesColumns& col, int row, const SaleValues& v, bool withKey)
{
    m.setData(m.index(row, col.itemNum), QString::fromStdString(v.itemNum));
    if (withKey)
        m.setData(m.index(row, col.id), QVariant::fromValue<qlonglong>(v.id));
    m.setData(m.index(row, col.custId), QVariant::fromValue<qlonglong>(v.custId));
    m.setData(m.index(row, col.saleDate), QVariant::fromValue<qlonglong>(v.saleDate));
    m.setData(m.index(row, col.shipDate), QVariant::fromValue<qlonglong>(v.shipDate));
    m.setData(m.index(row, col.item), QString::fromStdString(v.item));
    m.setData(m.index(row, col.price), v.price);
}

// Every iteration works on a fresh ScratchCopy, so edits never reach the ledger file itself.
// Putting the updates, deletions and insertions into the model's cache is not timed; only
// submitAll inside one transaction is.
void registerWrite(const std::string& name, WriteKind kind, int rows, Layout layout)
{
    addCase({name, rows, Subject::Peer, Metric::Seconds, 3}, Timing::Manual, [=](benchmark::State& state) {
        LedgerShape shape = shapeForSize(rows, layout);
        auto file = ledgerFile(shape);
        WriteWorkload w = makeWorkload(kind, rows, shape);
        for (auto _ : state) {
            ScratchCopy copy(file);
            PeerConnection c(copy.path());
            auto model = openModel(c, "sales", true);
            SalesColumns col(*model);
            for (const SaleValues& v : w.updates)
                setRow(*model, col, static_cast<int>(v.id - 1), v, false);
            for (std::int64_t id : w.deletions)
                model->removeRows(static_cast<int>(id - 1), 1);
            // Taken after the deletions, so the inserted rows are placed after the model's last
            // row index.
            int first = model->rowCount();
            model->insertRows(first, static_cast<int>(w.insertions.size()));
            for (std::size_t k = 0; k < w.insertions.size(); ++k)
                setRow(*model, col, first + static_cast<int>(k), w.insertions[k], true);

            Stopwatch watch;
            QSqlDatabase db = c.db();
            db.transaction();
            // commit runs even when submitAll fails; the failure is reported after the time is
            // recorded.
            bool ok = model->submitAll();
            db.commit();
            state.SetIterationTime(watch.seconds());
            if (!ok)
                state.SkipWithError(("submitAll: " + model->lastError().text().toStdString()).c_str());
            model.reset();
        }
    });
}

void registerTakeRows(int rows)
{
    addCase({names::kTakeRows, rows, Subject::Peer, Metric::SecondsPerRow, 3}, Timing::Manual, [rows](benchmark::State& state) {
        // The values are built once, outside the timed loop, with ids 1..rows.
        auto file = ledgerFile(LedgerShape{10, 0, 10, Layout::Plain});
        std::vector<SaleValues> values;
        for (int k = 0; k < rows; ++k)
            values.push_back(makeSale(0xB2000u + static_cast<std::uint64_t>(k), k + 1, 10, 10));
        for (auto _ : state) {
            PeerConnection c(file);
            auto model = openModel(c, "sales", true);
            Stopwatch watch;
            for (const SaleValues& v : values) {
                // A fresh record with the table's fields for each row, filled by name and appended
                // with insertRecord(-1).
                QSqlRecord rec = model->record();
                rec.setValue(QStringLiteral("itemNum"), QString::fromStdString(v.itemNum));
                rec.setValue(QStringLiteral("ID"), QVariant::fromValue<qlonglong>(v.id));
                rec.setValue(QStringLiteral("custID"), QVariant::fromValue<qlonglong>(v.custId));
                rec.setValue(QStringLiteral("saleDate"), QVariant::fromValue<qlonglong>(v.saleDate));
                rec.setValue(QStringLiteral("shipDate"), QVariant::fromValue<qlonglong>(v.shipDate));
                rec.setValue(QStringLiteral("item"), QString::fromStdString(v.item));
                rec.setValue(QStringLiteral("price"), v.price);
                model->insertRecord(-1, rec);
            }
            state.SetIterationTime(watch.seconds());
            if (model->rowCount() != rows)
                state.SkipWithError("the model holds another row count");
            // Nothing was submitted, so revertAll drops the cached insertions and the file keeps
            // its rows for the next iteration.
            model->revertAll();
        }
    });
}

// The fully fetched stock model of the last size asked for; loading it again per call would cost
// seconds at the largest size.
QSqlTableModel& loadedStock(int rows)
{
    // Cache for the model of the last requested size. The cleanup hook is registered whenever
    // loadedRows is −1, which is true on the first call and again after each cleanup. Within the
    // hook, the model is reset before its connection. A size change also resets the model before
    // the connection is replaced. Calls for 1 000, 1 000 and then 10 000 rows load twice.
    static int loadedRows = -1;
    static std::unique_ptr<PeerConnection> connection;
    static std::unique_ptr<QSqlTableModel> model;
    if (loadedRows < 0)
        atSuiteEnd([] {
            model.reset();
            connection.reset();
            loadedRows = -1;
        });
    if (loadedRows != rows) {
        model.reset();
        connection = std::make_unique<PeerConnection>(ledgerFile(shapeForSize(rows, Layout::Plain)));
        model = openModel(*connection, "stock", true);
        loadedRows = rows;
    }
    return *model;
}

void registerLocate(const std::string& name, int rows, int targetRow)
{
    addCase({name, rows, Subject::Peer}, Timing::Auto, [=](benchmark::State& state) {
        QSqlTableModel& model = loadedStock(rows);
        // Row indexes are 0-based and part numbers 1-based, so targetRow 5 searches for
        // partNumber(6). "zz-none" stands for a key that must not match, with an expected row of
        // −1.
        QString key = targetRow >= 0 ? QString::fromStdString(partNumber(targetRow + 1)).toLower()
                                     : QStringLiteral("zz-none");
        QModelIndex start = model.index(0, model.fieldIndex("itemNum"));
        // Without MatchCaseSensitive, Qt matches case-insensitively. A hit limit of 1 stops at the
        // first hit. The result is checked once here, before the timed loop repeats the same call.
        auto hits = model.match(start, Qt::DisplayRole, key, 1, Qt::MatchStartsWith);
        if ((hits.isEmpty() ? -1 : hits.first().row()) != targetRow)
            state.SkipWithError("match found another row");
        for (auto _ : state)
            benchmark::DoNotOptimize(model.match(start, Qt::DisplayRole, key, 1, Qt::MatchStartsWith));
    });
}

void registerMove(const std::string& name, int rows, Layout layout)
{
    addCase({name, rows, Subject::Peer}, Timing::Auto, [=](benchmark::State& state) {
        LedgerShape shape = shapeForSize(rows, layout);
        PeerConnection c(ledgerFile(shape));
        auto model = openModel(c, "sales", false);
        long long step = 0;
        for (auto _ : state) {
            // Visits customers in a spread-out order: with 100 customers, step 0 gives 1, step 1
            // gives 1 + 7919 % 100 = 20.
            std::int64_t cust = 1 + (step++ * 7919) % shape.customers;
            // Each iteration re-runs the query with the new filter. The model was opened without a
            // full fetch, so rowCount sees only what select fetched.
            model->setFilter(QStringLiteral("custID = %1").arg(cust));
            model->select();
            benchmark::DoNotOptimize(model->rowCount());
        }
        model.reset();
    });
}

void registerMemory(int rows)
{
    addCase({names::kMemory, rows, Subject::Peer, Metric::BytesPerRow}, Timing::Manual, [rows](benchmark::State& state) {
        auto file = ledgerFile(shapeForSize(rows, Layout::Plain));
        for (auto _ : state) {
            Stopwatch watch;
            // The stopwatch spans the whole child run, spawn included. The bytes-per-row counter
            // divides the child's resident growth by the row count it reports.
            MemoryResult r = measureInChild("peer", file, "stock");
            state.SetIterationTime(watch.seconds());
            state.counters["bytes_per_row"] = static_cast<double>(r.growthBytes) / static_cast<double>(r.rows);
        }
    });
}

}  // namespace

// The "peer" loader is the one memoryChildMain runs when the child is started with
// --memory-child=peer. It calls loaded while the fully fetched model still holds every row.
void registerPeerCases(const Plan& plan)
{
    registerMemoryLoader("peer", [](const std::string& file, const std::string& table, const std::function<void()>& loaded) {
        PeerConnection c(file);
        auto model = openModel(c, table.c_str(), true);
        loaded();
        long long rows = model->rowCount();
        model.reset();
        return rows;
    });

    for (int rows : plan.sizes) {
        registerLoad(names::kLoadSales, rows, Layout::Plain);
        registerLoad(names::kLoadSalesKeyed, rows, Layout::KeyIndexes);
        registerFreshLoad(Subject::Peer, "peer", rows);
    }
    // At 10 000 rows only: taking the edits into the model's cache (setData, insertRows) already costs
    // 20 s of CPU there for 10 000 updates and grows faster than the count, so 100 000 would take hours.
    if (plan.has(10000)) {
        registerWrite(names::kWriteInserts, WriteKind::Inserts, 10000, Layout::KeyIndexes);
        registerWrite(names::kWriteUpdates, WriteKind::Updates, 10000, Layout::KeyIndexes);
        registerWrite(names::kWriteMix, WriteKind::Mix, 10000, Layout::KeyIndexes);
    }
    if (plan.has(10000))
        registerWrite(names::kWriteUpdatesNoKey, WriteKind::Updates, 10000, Layout::CustIndex);
    // insertRecord grows with the square of the count: only the two small sizes.
    registerTakeRows(1000);
    if (plan.has(10000))
        registerTakeRows(10000);
    for (int rows : plan.sizes) {
        registerLocate(names::kLocateStart, rows, 5);
        // The middle target is rows / 2, so 10 000 rows searches row 5 000.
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
