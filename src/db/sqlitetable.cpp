// The SQLite table data set: opening, key numbering, the master-detail link and writing pending changes.
//
// Invariants (checked in debug builds after every state change, see CheckInvariants):
// - Pending lists: `deletions` holds the file keys of rows removed from memory, in the order they
//   were removed; `insertions` holds new rows posted and not yet committed; `updates` holds rows that
//   are in the file and were changed and posted since their last commit. A row is in at most one list
//   (OwnedRow::list says which, OwnedRow::listPos where); removing a row leaves a null in its slot,
//   and the live counters leave the nulls out. Entries leave a list only after their COMMIT returned OK.
// - A pending row may outlive the rows in memory (a reload whose write failed); it is freed once it is
//   neither shown nor pending.
// - Key numbering: `nextKey` is what the next new row receives. Each load sets it to one more than the
//   largest of MAX(key) in the file and every key still pending insertion (so a retried insertion never
//   collides with a new row); posting a new row counts it up; deleting the row holding nextKey - 1
//   counts it down; cancelling a new row leaves it.
// - No new row is numbered past 2147483647: a key beyond 32 bits would keep the file from opening.
// - A row in the file is found by its key, bound in the form it was loaded in (`deletionForms` holds
//   it for `deletions`, index for index, OwnedRow::fileKeyForm for the others): a row whose key is NULL
//   is neither edited nor deleted, and an update that changes other than one row, a deletion more than
//   one, or an insertion no row, rolls its transaction back.
// - No statement stays stepped between operations: every statement is reset after use, so the data set
//   holds no read lock on the file.
#include "sqlitetable.h"

#include "busy_wait.h"
#include "datasource.h"
#include "sqlite_handle.h"
#include "value_text.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <unordered_map>

using namespace orvane::db;

namespace {

constexpr int kStatementsPerTransaction = 400;
constexpr int kDefaultStringSize = 8192;
constexpr const char* kAutoIncError = "TSqliteTable: Error trying to get last autoinc value";

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return out;
}

bool sameName(std::string_view a, std::string_view b)
{
    return equalsNoCase(a, b);
}

// A value as it was loaded is bound in the same storage class and bits. A value set since (Typed) is
// bound by its column's kind: string columns as text, every other kind as the number its text names,
// or, when it names none, as the text, so nothing is lost.
void bindValue(sqlite3_stmt* stmt, int index, std::optional<std::string_view> value, const StoredForm& form,
               TFieldType kind)
{
    if (!value) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (form.as) {
    case StoredAs::Integer:
        if (auto i = parseInteger(*value, false)) {
            sqlite3_bind_int64(stmt, index, *i);
            return;
        }
        break;
    case StoredAs::Real:
        if (auto d = parseStoredReal(*value)) {
            sqlite3_bind_double(stmt, index, *d);
            return;
        }
        break;
    case StoredAs::RealBits:
        sqlite3_bind_double(stmt, index, std::bit_cast<double>(form.realBits));
        return;
    case StoredAs::Text:
        sqlite3_bind_text(stmt, index, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
        return;
    case StoredAs::Blob:
        if (value->empty())
            sqlite3_bind_zeroblob(stmt, index, 0);
        else
            sqlite3_bind_blob(stmt, index, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
        return;
    case StoredAs::Typed:
        break;
    }
    if (kind != TFieldType::ftString) {
        if (auto i = parseInteger(*value, false)) {
            sqlite3_bind_int64(stmt, index, *i);
            return;
        }
        if (auto d = parseDecimal(*value, false)) {
            sqlite3_bind_double(stmt, index, *d);
            return;
        }
    }
    sqlite3_bind_text(stmt, index, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
}

std::optional<std::string_view> viewOf(const std::optional<std::string>& text)
{
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

} // namespace

struct TSqliteTable::Impl {
    struct MasterLink : TDataLink {
        explicit MasterLink(TSqliteTable& d) : detail(d) {}
        TSqliteTable& detail;
        std::uint64_t lastSerial = std::numeric_limits<std::uint64_t>::max();

        void follow()
        {
            TDataSet* master = DataSet();
            if (!master || !master->Active() || !detail.Active())
                return;
            // One master effect sends several notifications; the sales follow it once.
            if (master->ChangeSerial() == lastSerial)
                return;
            lastSerial = master->ChangeSerial();
            detail.m_impl->reloadForMaster();
        }
        void ActiveChanged() override
        {
            // The master closing does not reload: only its opening does.
            if (Active())
                follow();
        }
        void DataSetChanged() override { follow(); }
        // A refresh shows the master's rows again as they are: the detail is neither written nor loaded again.
        void DataSetRefreshed() override {}
        void DataSetScrolled(int) override { follow(); }
        void EditingChanged() override { follow(); }
        void RecordChanged(const TField* field) override
        {
            if (!field || sameName(field->FieldName(), detail.m_impl->masterFields))
                follow();
        }
        void CheckBrowseMode() override
        {
            if (detail.Active())
                detail.CheckBrowseMode();
        }
        std::optional<std::int64_t> LargestReferencedKey(std::string_view keyField) override
        {
            if (!detail.Active() || !sameName(keyField, detail.m_impl->masterFields))
                return std::nullopt;
            return detail.m_impl->largestIndexValue();
        }
    };

    explicit Impl(TSqliteTable& s) : self(s), masterLink(s) { everyTable().push_back(this); }

    // Every data set of the program, so that its connections to a file that was replaced go together.
    static std::vector<Impl*>& everyTable()
    {
        static std::vector<Impl*> tables;
        return tables;
    }

    TSqliteTable& self;
    std::string fileName;
    std::string tableName;
    std::string sql;
    std::string primaryKey;
    bool autoIncrementKey = false;
    bool saveOnClose = false;
    bool saveOnRefetch = false;
    std::string masterFields;
    std::string indexFieldNames;
    int busyTimeout = 5000;
    std::string lastError;
    int lastErrorCode = 0;

    Connection db;
    // Statements kept across loads (a master move reuses them); each is reset after use.
    Statement detailByKey;
    Statement detailNullKey;
    Statement maxKey;
    Statement maxIndex;

    int keyColumn = -1;     // PrimaryKey
    int autoIncColumn = -1; // the key column when it receives numbers
    int indexColumn = -1;   // the detail column matched against the master
    std::int64_t nextKey = 1;

    std::vector<std::optional<std::string>> deletions;
    std::vector<StoredForm> deletionForms; // the form of each deletion's key, in step with `deletions`
    std::vector<OwnedRow*> updates;
    std::vector<OwnedRow*> insertions;
    std::size_t liveUpdates = 0;
    std::size_t liveInsertions = 0;

    MasterLink masterLink;

    // Whether the file the connection has open is still the one at FileName, as far as writes go.
    enum class FileState {
        Same,
        Replaced,       // a write found it replaced or deleted and said so; the next write reopens it
        ReopenedUntold, // reopened with another data set's connection; the next write says so first
    };
    FileState fileState = FileState::Same;
    std::vector<StoredForm> rowFormScratch; // the forms of the row being bound

    ~Impl()
    {
        auto& tables = everyTable();
        tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
        dropPending();
    }

    int columnCount() const { return static_cast<int>(self.Columns().size()); }
    const std::string& name() const { return self.Name(); }
    bool isDetail() const { return masterLink.DataSource() != nullptr && !indexFieldNames.empty(); }

    // The statements kept for the connection; they read the columns of the last opening.
    void dropStatements()
    {
        detailByKey.reset();
        detailNullKey.reset();
        maxKey.reset();
        maxIndex.reset();
    }

    void disconnect()
    {
        dropStatements();
        db.reset();
    }

    // Opens FileName without reading it yet; a file is created only with `create`. Raises with SQLite's
    // result code.
    Connection openFile(bool create) const
    {
        sqlite3* raw = nullptr;
        const int rc =
            sqlite3_open_v2(fileName.c_str(), &raw, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
        Connection connection(raw);
        if (rc != SQLITE_OK)
            throw EDatabaseError(sqliteErrorText(name(), raw, rc), rc);
        return connection;
    }

    // The settings of every connection, then its first read, which tells whether the file is a database.
    void setUp(sqlite3* raw) const
    {
        // A double-quoted name that is no column must fail, not become a string.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        installBusyWait(raw, &busyTimeout);
        // Opening succeeds on any file; reading the schema tells whether it is a database.
        Statement check = prepare(raw, "SELECT count(*) FROM sqlite_master;", name());
        const int step = sqlite3_step(check.get());
        if (step != SQLITE_ROW)
            throw EDatabaseError(sqliteErrorText(name(), raw, step), step);
    }

    void connect()
    {
        Connection connection = openFile(true);
        setUp(connection.get());
        db = std::move(connection);
    }

    Column columnFor(const char* columnName, const char* declType) const
    {
        Column column;
        column.name = columnName ? columnName : "";
        const std::string type = upper(declType ? declType : "");
        if (type == "INTEGER" || type == "INT") {
            column.kind =
                autoIncrementKey && sameName(column.name, primaryKey) ? TFieldType::ftAutoInc : TFieldType::ftInteger;
        } else if (type.starts_with("VARCHAR")) {
            column.kind = TFieldType::ftString;
            column.size = kDefaultStringSize;
            const auto open = type.find('(');
            const auto close = type.find(')');
            if (open != std::string::npos && close != std::string::npos && close > open) {
                if (auto size = parseInteger(type.substr(open + 1, close - open - 1));
                    size && *size > 0 && *size < (1 << 30))
                    column.size = static_cast<int>(*size);
            }
        } else if (type == "DATE") {
            column.kind = TFieldType::ftDate;
        } else if (type.starts_with("FLOAT") || type.starts_with("NUMERIC")) {
            column.kind = TFieldType::ftFloat;
        } else {
            // Any other declared type is held and written as text.
            column.kind = TFieldType::ftString;
            column.size = kDefaultStringSize;
        }
        return column;
    }

    std::optional<std::string_view> keyOf(RowRef row, int column) const
    {
        if (column < 0)
            return std::nullopt;
        return rowValue(row.ends(), columnCount(), column);
    }

    StoredForm keyFormOf(RowRef row) const
    {
        return keyColumn >= 0 ? rowForm(row.ends(), columnCount(), keyColumn) : StoredForm();
    }

    std::optional<std::string> fileKeyOf(RowRef row) const
    {
        const auto key = keyOf(row, keyColumn);
        return key ? std::optional<std::string>(std::string(*key)) : std::nullopt;
    }

    // From now on `row` is found in the file by the key `from` holds, in the form it holds it.
    void rememberFileKey(OwnedRow& row, RowRef from) const
    {
        row.fileKey = fileKeyOf(from);
        row.fileKeyForm = keyFormOf(from);
    }

    void pushDeletion(std::optional<std::string> key, StoredForm form)
    {
        deletions.push_back(std::move(key));
        deletionForms.push_back(form);
    }

    // The largest key seen while loading the whole table; `exact` is false once a key was not a plain
    // integer, where only SQLite's own MAX() says what the largest value is.
    struct KeyScan {
        int column = -1;
        bool exact = true;
        std::int64_t largest = 0;
        bool any = false;
    };

    // Reads every row of `stmt` straight into the arena: one pass, no object per value. Each value keeps
    // SQLite's text form and its storage class; a REAL whose text does not read back to the same double
    // keeps its 8 bytes as well.
    void loadRows(sqlite3_stmt* stmt, KeyScan* scan = nullptr)
    {
        StatementReset resetAfter(stmt);
        // Each value is read through one call on the statement; its type, text and number then come from
        // the value itself, which takes no lock of its own and is protected by the one held here.
        ConnectionLock locked(sqlite3_db_handle(stmt));
        RowStore& rows = self.Rows();
        const int columns = columnCount();
        struct Cell {
            const unsigned char* text;
            std::uint32_t bytes;
            std::uint32_t form; // kNullMark, or the StoredAs mark
            double real;
        };
        std::vector<Cell> cells(std::size_t(columns) + 1);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::size_t total = 0;
            bool realBits = false;
            for (int c = 0; c < columns; ++c) {
                Cell& cell = cells[std::size_t(c)];
                sqlite3_value* value = sqlite3_column_value(stmt, c);
                // Before the text is read: reading it may change what the value's type reports.
                const int type = sqlite3_value_type(value);
                if (scan && c == scan->column && scan->exact) {
                    if (type == SQLITE_INTEGER) {
                        const std::int64_t key = sqlite3_value_int64(value);
                        scan->largest = scan->any ? std::max(scan->largest, key) : key;
                        scan->any = true;
                    } else if (type != SQLITE_NULL) {
                        scan->exact = false;
                    }
                }
                if (type == SQLITE_NULL) {
                    cell.text = nullptr;
                    cell.bytes = 0;
                    cell.form = kNullMark;
                    continue;
                }
                StoredAs as = type == SQLITE_INTEGER ? StoredAs::Integer
                              : type == SQLITE_TEXT  ? StoredAs::Text
                              : type == SQLITE_BLOB  ? StoredAs::Blob
                                                     : StoredAs::Real;
                if (as == StoredAs::Real)
                    cell.real = sqlite3_value_double(value);
                const unsigned char* p = sqlite3_value_text(value);
                const int n = p ? sqlite3_value_bytes(value) : 0;
                if (!p)
                    p = reinterpret_cast<const unsigned char*>(""); // an empty blob reads as ""
                if (as == StoredAs::Real
                    && !readsBackExactly(std::string_view(reinterpret_cast<const char*>(p), std::size_t(n)),
                                         cell.real)) {
                    as = StoredAs::RealBits;
                    realBits = true;
                    total += 8;
                }
                cell.text = p;
                cell.bytes = std::uint32_t(n);
                cell.form = formMark(as);
                total += std::size_t(n);
            }
            if (total > kMaxRowBytes)
                throw EDatabaseError(name() + " : a row of more than " + std::to_string(kMaxRowBytes)
                                     + " bytes cannot be loaded");
            std::uint32_t* ends = rows.appendLoaded(total);
            char* out = reinterpret_cast<char*>(ends + columns);
            std::uint32_t end = 0;
            for (int c = 0; c < columns; ++c) {
                const Cell& cell = cells[std::size_t(c)];
                if (cell.form == kNullMark) {
                    ends[c] = end | kNullMark;
                    continue;
                }
                copyValueBytes(out + end, cell.text, cell.bytes);
                end += cell.bytes;
                ends[c] = end | cell.form;
            }
            if (realBits) {
                for (int c = 0; c < columns; ++c) {
                    if (cells[std::size_t(c)].form == formMark(StoredAs::RealBits)) {
                        std::memcpy(out + end, &cells[std::size_t(c)].real, 8);
                        end += 8;
                    }
                }
            }
        }
        if (rc != SQLITE_DONE)
            throw EDatabaseError(sqliteErrorText(name(), db.get(), rc), rc);
        rows.finishLoad();
    }

    // Sets the next key from the largest key in the file (`known` when the load already saw it).
    void readNextKey(std::optional<std::int64_t> known = std::nullopt)
    {
        if (autoIncColumn < 0) {
            nextKey = 1;
            return;
        }
        if (known) {
            if (*known < std::numeric_limits<std::int32_t>::min() || *known > std::numeric_limits<std::int32_t>::max())
                throw EDatabaseError(kAutoIncError);
            setNextKeyAbove(*known);
            return;
        }
        if (!maxKey)
            maxKey = prepare(db.get(),
                             "SELECT MAX(" + quoteIdentifier(self.Columns()[std::size_t(autoIncColumn)].name)
                                 + ") FROM " + quoteIdentifier(tableName) + ";",
                             name());
        std::int64_t largest = 0;
        {
            StatementReset resetAfter(maxKey.get());
            const int rc = sqlite3_step(maxKey.get());
            if (rc != SQLITE_ROW)
                throw EDatabaseError(sqliteErrorText(name(), db.get(), rc), rc);
            if (sqlite3_column_type(maxKey.get(), 0) != SQLITE_NULL) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(maxKey.get(), 0));
                const auto value =
                    p ? parseInteger(std::string_view(p, std::size_t(sqlite3_column_bytes(maxKey.get(), 0))), false)
                      : std::nullopt;
                if (!value || *value < std::numeric_limits<std::int32_t>::min()
                    || *value > std::numeric_limits<std::int32_t>::max())
                    throw EDatabaseError(kAutoIncError);
                largest = *value;
            }
        }
        setNextKeyAbove(largest);
    }

    // One more than `largest` and every key still waiting to be inserted.
    void setNextKeyAbove(std::int64_t largest)
    {
        for (OwnedRow* row : insertions) {
            if (!row)
                continue;
            if (auto key = rowValue(row->data.get(), columnCount(), autoIncColumn))
                if (auto value = parseInteger(*key))
                    largest = std::max(largest, *value);
        }
        nextKey = largest + 1;
    }

    // The largest master key this detail's rows refer to: one MAX() over the (indexed) column in the file,
    // and the pending rows. Values that cannot be a key (beyond 32 bits, texts) are passed over.
    std::optional<std::int64_t> largestIndexValue()
    {
        if (indexColumn < 0 || !db)
            return std::nullopt;
        if (!maxIndex) {
            const std::string column = quoteIdentifier(self.Columns()[std::size_t(indexColumn)].name);
            maxIndex = prepare(db.get(),
                               "SELECT MAX(" + column + ") FROM " + quoteIdentifier(tableName) + " WHERE " + column
                                   + " <= 2147483647;",
                               name());
        }
        std::optional<std::int64_t> largest;
        {
            BusyWaitScope waiting;
            StatementReset resetAfter(maxIndex.get());
            const int rc = sqlite3_step(maxIndex.get());
            if (rc != SQLITE_ROW)
                throw EDatabaseError(sqliteErrorText(name(), db.get(), rc), rc);
            // A fraction never equals a key; its whole part is a safe bound.
            if (sqlite3_column_type(maxIndex.get(), 0) != SQLITE_NULL)
                largest = static_cast<std::int64_t>(std::floor(sqlite3_column_double(maxIndex.get(), 0)));
        }
        for (const auto* list : {&insertions, &updates}) {
            for (const OwnedRow* row : *list) {
                if (!row)
                    continue;
                const auto value = rowValue(row->data.get(), columnCount(), indexColumn);
                const auto number = value ? parseInteger(*value) : std::nullopt;
                if (number && *number <= std::numeric_limits<std::int32_t>::max())
                    largest = std::max(largest.value_or(*number), *number);
            }
        }
        return largest;
    }

    // Raises the next key above every key that a linked detail's rows refer to: a master whose rows were
    // deleted while their details stay must not hand their key to a new row, which would inherit them.
    void numberAboveDetailReferences()
    {
        const std::string& keyName = self.Columns()[std::size_t(autoIncColumn)].name;
        for (TDataSource* source : self.DataSources())
            for (TDataLink* link : source->Links())
                if (const auto referenced = link->LargestReferencedKey(keyName); referenced && *referenced >= nextKey)
                    nextKey = *referenced + 1;
    }

    // The master's current key, or nothing when there is no master row or its key is empty.
    std::optional<std::int64_t> masterKey() const
    {
        TDataSet* master = masterLink.DataSet();
        if (!master || !master->Active())
            return std::nullopt;
        TField* field = master->FindField(masterFields);
        if (!field || field->IsNull())
            return std::nullopt;
        return parseInteger(field->AsString());
    }

    // Whether a pending row belongs to the detail rows of `masterKey`: its index column holds that key, or
    // is NULL when there is none, as the detail statement selects the file's rows.
    bool belongsTo(const OwnedRow& row, std::optional<std::int64_t> masterKey) const
    {
        const auto value = rowValue(row.data.get(), columnCount(), indexColumn);
        if (!masterKey || !value)
            return !masterKey && !value;
        const auto number = parseInteger(*value);
        return number && *number == *masterKey;
    }

    // The detail rows just loaded become what the file will hold once the pending changes are written: a
    // pending deletion is not shown, a pending update is shown in its row's place (it is the very row, so
    // editing it changes that update), and pending insertions that belong here follow in the order they
    // were made. Only a detail loads with changes pending: closing drops them.
    void showPendingChanges(std::optional<std::int64_t> masterKey)
    {
        if (!self.HasPendingChanges())
            return;
        RowStore& rows = self.Rows();
        if (keyColumn >= 0 && (!deletions.empty() || liveUpdates > 0)) {
            std::unordered_map<std::string_view, int> deleted;
            for (const auto& key : deletions)
                if (key)
                    ++deleted[*key];
            std::unordered_map<std::string_view, OwnedRow*> updated;
            for (OwnedRow* row : updates)
                if (row && row->fileKey)
                    updated.emplace(*row->fileKey, row);
            std::vector<unsigned char> hide(std::size_t(rows.size()), 0);
            bool anyHidden = false;
            for (int r = 0; r < rows.size(); ++r) {
                const auto key = rowValue(rows.at(r).ends(), columnCount(), keyColumn);
                if (!key)
                    continue;
                // Each pending change stands for one row of the file: a second row with the same key shows
                // as the file holds it.
                if (auto d = deleted.find(*key); d != deleted.end() && d->second > 0) {
                    --d->second;
                    hide[std::size_t(r)] = anyHidden = true;
                } else if (auto u = updated.find(*key); u != updated.end()) {
                    OwnedRow* row = u->second;
                    updated.erase(u);
                    if (belongsTo(*row, masterKey))
                        rows.replace(r, row);
                    else
                        hide[std::size_t(r)] = anyHidden = true;
                }
            }
            if (anyHidden)
                rows.eraseMarked(hide);
            // An update whose row the file no longer shows here (another program moved or deleted it).
            for (OwnedRow* row : updates)
                if (row && !row->inView && belongsTo(*row, masterKey))
                    rows.append(row);
        }
        for (OwnedRow* row : insertions)
            if (row && belongsTo(*row, masterKey))
                rows.append(row);
    }

    void loadDetail()
    {
        // With no master row or an empty key the sales shown are those without a customer.
        const auto key = masterKey();
        Statement& stmt = key ? detailByKey : detailNullKey;
        if (!stmt) {
            std::string text = "SELECT ";
            const auto& columns = self.Columns();
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (c)
                    text += ", ";
                text += quoteIdentifier(columns[c].name);
            }
            text += " FROM " + quoteIdentifier(tableName) + " WHERE "
                    + quoteIdentifier(columns[std::size_t(indexColumn)].name) + (key ? " = ?;" : " IS NULL;");
            stmt = prepare(db.get(), text, name());
        }
        if (key)
            sqlite3_bind_int64(stmt.get(), 1, *key);
        loadRows(stmt.get());
        showPendingChanges(key);
    }

    // "Select * from <table>;" in any letter case: the statement returns every row of the table.
    bool selectsWholeTable(std::string_view statement) const
    {
        while (!statement.empty() && (statement.back() == ';' || statement.back() == ' '))
            statement.remove_suffix(1);
        return equalsNoCase(statement, "Select * from " + tableName);
    }

    void open()
    {
        const std::string statement = sql.empty() ? "Select * from " + tableName + ";" : sql;
        if (!db)
            connect();
        Statement columnsStmt = prepare(db.get(), statement, name());
        const int count = sqlite3_column_count(columnsStmt.get());
        std::vector<Column> columns;
        columns.reserve(std::size_t(count));
        for (int c = 0; c < count; ++c)
            columns.push_back(
                columnFor(sqlite3_column_name(columnsStmt.get(), c), sqlite3_column_decltype(columnsStmt.get(), c)));
        keyColumn = -1;
        autoIncColumn = -1;
        indexColumn = -1;
        for (int c = 0; c < count; ++c) {
            if (keyColumn < 0 && !primaryKey.empty() && sameName(columns[std::size_t(c)].name, primaryKey))
                keyColumn = c;
            if (autoIncColumn < 0 && columns[std::size_t(c)].kind == TFieldType::ftAutoInc)
                autoIncColumn = c;
        }
        // Statements cached for an earlier column list would read the wrong columns.
        dropStatements();
        self.SetColumns(std::move(columns));
        self.BindFields();
        if (isDetail())
            indexColumn = self.FieldByName(indexFieldNames)->ColumnIndex();
        if (isDetail()) {
            readNextKey();
            columnsStmt.reset();
            loadDetail();
        } else if (autoIncColumn >= 0 && selectsWholeTable(statement)) {
            // The load reads every key of the table, so it finds the largest without a second scan.
            KeyScan scan;
            scan.column = autoIncColumn;
            loadRows(columnsStmt.get(), &scan);
            readNextKey(scan.exact ? std::optional<std::int64_t>(scan.any ? scan.largest : 0) : std::nullopt);
        } else {
            readNextKey();
            loadRows(columnsStmt.get());
        }
    }

    void reloadForMaster()
    {
        BusyWaitScope waiting;
        // The master told its links to settle before it moved; this catches a change made since.
        self.CheckBrowseMode();
        const bool written = saveOnRefetch ? writePending() : true;
        std::string loadError;
        int loadCode = 0;
        self.Rows().reset(columnCount());
        try {
            readNextKey();
            loadDetail();
        } catch (const EDatabaseError& e) {
            // Nothing half read stays: the controls are told the data set holds no row, and the next
            // move of the master loads again.
            self.Rows().reset(columnCount());
            loadError = e.what();
            loadCode = e.ResultCode();
        }
        self.CursorToFirst();
        self.CheckInvariants();
        self.BeginEffect();
        self.notifyDataSetChanged();
        // One message: the same lock often refuses the write and the load alike.
        std::string text = written ? std::string() : lastError;
        if (!loadError.empty() && loadError != text)
            text += (text.empty() ? "" : "\n") + loadError;
        if (text.empty())
            return;
        // A lock that refused either is what the caller must know about.
        const int writeCode = written ? 0 : lastErrorCode;
        int code = writeCode != 0 ? writeCode : loadCode;
        if (IsLock(writeCode) || IsLock(loadCode))
            code = SQLITE_BUSY;
        throw EDatabaseError(text, code);
    }

    // --- pending lists ---

    void join(OwnedRow& row, PendingList list)
    {
        auto& entries = list == PendingList::Insertions ? insertions : updates;
        row.list = list;
        row.listPos = entries.size();
        entries.push_back(&row);
        (list == PendingList::Insertions ? liveInsertions : liveUpdates)++;
    }

    void leave(OwnedRow& row)
    {
        if (row.list == PendingList::None)
            return;
        auto& entries = row.list == PendingList::Insertions ? insertions : updates;
        entries[row.listPos] = nullptr;
        (row.list == PendingList::Insertions ? liveInsertions : liveUpdates)--;
        row.list = PendingList::None;
    }

    void dropPending()
    {
        deletions.clear();
        deletionForms.clear();
        for (auto* list : {&updates, &insertions}) {
            for (OwnedRow* row : *list) {
                if (!row)
                    continue;
                row->list = PendingList::None;
                releaseIfUnused(row);
            }
            list->clear();
        }
        liveUpdates = liveInsertions = 0;
    }

    // Removes the first `committed` entries of a list and renumbers the rest.
    static void compact(std::vector<OwnedRow*>& entries, std::size_t committed)
    {
        entries.erase(entries.begin(), entries.begin() + std::ptrdiff_t(committed));
        entries.erase(std::remove(entries.begin(), entries.end(), nullptr), entries.end());
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i]->listPos = i;
    }

    // A committed row is in the file under its current key from now on.
    void markWritten(OwnedRow* row)
    {
        if (!row)
            return;
        (row->list == PendingList::Insertions ? liveInsertions : liveUpdates)--;
        row->list = PendingList::None;
        row->inFile = true;
        rememberFileKey(*row, RowRef::owned(row));
        releaseIfUnused(row);
    }

    // --- writing pending changes ---
    //
    // A write runs transactions of at most 400 statements: the pending deletions, then the updates, then
    // the insertions, each list in the order its rows joined it. Every statement must reach exactly its
    // row: an update one row, an insertion one, a deletion at most one (none: the row is gone already, as
    // the user asked). Anything else rolls the transaction back, and it and all after it stay pending.

    // The next entry of each pending list to write.
    struct WritePosition {
        std::size_t deletion = 0;
        std::size_t update = 0;
        std::size_t insertion = 0;
    };

    // The statements of one write, each prepared when first needed and rebound for every row.
    struct WriteStatements {
        Statement deletion;
        Statement update;
        Statement insertion;
    };

    const std::string& keyName() const { return self.Columns()[std::size_t(keyColumn)].name; }
    TFieldType keyKind() const { return self.Columns()[std::size_t(keyColumn)].kind; }
    std::string noKeyText() const { return "this row has no " + keyName() + ", so it cannot be changed or deleted"; }

    bool succeeded()
    {
        lastError.clear();
        lastErrorCode = SQLITE_OK;
        return true;
    }

    bool fail(std::string text, int rc)
    {
        lastError = std::move(text);
        lastErrorCode = rc & 0xff;
        return false;
    }

    // A write the data set itself refuses; `rc` is the code LastErrorCode() gives for it (see the header).
    bool refuse(const std::string& reason, int rc) { return fail(name() + " : " + reason, rc); }

    bool fileGone(FileState next)
    {
        fileState = next;
        return refuse("the ledger file was replaced or deleted while the program was running", SQLITE_READONLY);
    }

    // The one funnel from a failed SQLite call to the data set's message. It reads SQLite's message, so
    // it runs before anything else on the connection (a rollback would replace it).
    bool failed(int rc)
    {
        if (rc == SQLITE_READONLY_DBMOVED || sqlite3_extended_errcode(db.get()) == SQLITE_READONLY_DBMOVED)
            return fileGone(FileState::Replaced);
        return fail(sqliteErrorText(name(), db.get(), rc), rc);
    }

    // The path no longer leads to the file the connection has open: another program renamed a file over
    // it or deleted it.
    bool fileMoved() const
    {
        int moved = 0;
        return sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
    }

    bool fileExists() const
    {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        int exists = 0;
        return vfs && vfs->xAccess(vfs, fileName.c_str(), SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK && exists;
    }

    // Writing to a file that is no longer at the path would lose the changes with it (in WAL mode SQLite
    // does not even notice). The write that finds it so says it; the next one opens the file that is at
    // the path then, never creating one, and writes there.
    bool reachFile()
    {
        switch (fileState) {
        case FileState::Same:
            return !fileMoved() || fileGone(FileState::Replaced);
        case FileState::ReopenedUntold:
            return fileGone(FileState::Same);
        case FileState::Replaced:
            break;
        }
        if (!fileExists())
            return refuse("the ledger file " + fileName + " is missing; nothing was written", SQLITE_CANTOPEN);
        return reopenFile();
    }

    // Every connection of the program to the file that was at the path goes before a new one reads:
    // old and new share the -wal and -shm files there, and closing an old one later would drop the new
    // ones' locks. The others say so at their own next write.
    bool reopenFile()
    {
        const auto openedPath = [](sqlite3* connection) {
            const char* path = sqlite3_db_filename(connection, "main");
            return std::string(path ? path : "");
        };
        std::vector<Impl*> group{this};
        for (Impl* other : everyTable())
            if (other != this && other->db && openedPath(other->db.get()) == openedPath(db.get()) && other->fileMoved())
                group.push_back(other);
        std::vector<Connection> reopened;
        try {
            for (Impl* table : group)
                reopened.push_back(table->openFile(false));
        } catch (const EDatabaseError& e) {
            return fail(e.what(), e.ResultCode());
        }
        // In WAL mode the -wal file stays at the path too: emptied, the old file's frames are never
        // replayed onto the new one.
        sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        for (Impl* table : group)
            table->disconnect();
        bool ready = true;
        for (std::size_t i = 0; i < group.size(); ++i) {
            Impl* table = group[i];
            table->db = std::move(reopened[i]);
            // A data set that was told already, or shows nothing of the old file, has nothing to be told.
            const bool told = table == this || table->fileState == FileState::Replaced || !table->self.Active();
            table->fileState = told ? FileState::Same : FileState::ReopenedUntold;
            try {
                table->setUp(table->db.get());
            } catch (const EDatabaseError& e) {
                table->fileState = FileState::Replaced; // opened again at its next write
                if (table == this)
                    ready = fail(e.what(), e.ResultCode());
            }
        }
        return ready;
    }

    std::string deleteSql() const
    {
        return "DELETE FROM " + quoteIdentifier(tableName) + " WHERE " + quoteIdentifier(keyName()) + " = ?;";
    }

    std::string updateSql() const
    {
        std::string text = "UPDATE " + quoteIdentifier(tableName) + " SET ";
        const auto& columns = self.Columns();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                text += ", ";
            text += quoteIdentifier(columns[c].name) + " = ?";
        }
        return text + " WHERE " + quoteIdentifier(keyName()) + " = ?;";
    }

    std::string insertSql() const
    {
        std::string text = "INSERT INTO " + quoteIdentifier(tableName) + " (";
        std::string values;
        const auto& columns = self.Columns();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c) {
                text += ", ";
                values += ", ";
            }
            text += quoteIdentifier(columns[c].name);
            values += "?";
        }
        return text + ") VALUES (" + values + ");";
    }

    sqlite3_stmt* statement(Statement& slot, std::string (Impl::*sqlFor)() const)
    {
        if (!slot) {
            const int rc = prepareInto(db.get(), (this->*sqlFor)(), slot);
            if (rc != SQLITE_OK) {
                failed(rc);
                return nullptr;
            }
        }
        return slot.get();
    }

    // Binds every column of a row block in column order, each value as it was loaded or set.
    void bindRow(sqlite3_stmt* stmt, const std::uint32_t* ends)
    {
        const auto& columns = self.Columns();
        const int count = columnCount();
        rowFormScratch.resize(std::size_t(count));
        rowForms(ends, count, rowFormScratch.data());
        for (int c = 0; c < count; ++c)
            bindValue(stmt, c + 1, rowValue(ends, count, c), rowFormScratch[std::size_t(c)],
                      columns[std::size_t(c)].kind);
    }

    // The bindings stay until the next row's replace them; the statements go at the end of the write.
    bool execute(sqlite3_stmt* stmt)
    {
        const int rc = sqlite3_step(stmt);
        const bool done = rc == SQLITE_DONE || failed(rc); // SQLite's message is read before the reset
        sqlite3_reset(stmt);
        return done;
    }

    std::string rowWith(const std::string& key) const { return "the row with " + keyName() + " " + key; }

    bool writeDeletion(Statement& slot, std::size_t index)
    {
        const auto& key = deletions[index];
        // Matching NULL by " = ?" finds no row, and the deletion would pass for done.
        if (!key)
            return refuse(noKeyText(), SQLITE_NOTFOUND);
        sqlite3_stmt* stmt = statement(slot, &Impl::deleteSql);
        if (!stmt)
            return false;
        bindValue(stmt, 1, viewOf(key), deletionForms[index], keyKind());
        if (!execute(stmt))
            return false;
        const int changes = sqlite3_changes(db.get());
        return changes <= 1
               || refuse(rowWith(*key) + " is in the file " + std::to_string(changes) + " times; nothing was written",
                         SQLITE_CONSTRAINT);
    }

    bool writeUpdate(Statement& slot, const OwnedRow& row)
    {
        if (!row.fileKey)
            return refuse(noKeyText(), SQLITE_NOTFOUND);
        sqlite3_stmt* stmt = statement(slot, &Impl::updateSql);
        if (!stmt)
            return false;
        bindRow(stmt, row.data.get());
        bindValue(stmt, columnCount() + 1, viewOf(row.fileKey), row.fileKeyForm, keyKind());
        if (!execute(stmt))
            return false;
        const int changes = sqlite3_changes(db.get());
        if (changes == 1)
            return true;
        if (changes == 0)
            return refuse(rowWith(*row.fileKey) + " is no longer in the file; nothing was written", SQLITE_NOTFOUND);
        return refuse(rowWith(*row.fileKey) + " is in the file " + std::to_string(changes)
                          + " times; nothing was written",
                      SQLITE_CONSTRAINT);
    }

    bool writeInsertion(Statement& slot, const OwnedRow& row)
    {
        sqlite3_stmt* stmt = statement(slot, &Impl::insertSql);
        if (!stmt)
            return false;
        bindRow(stmt, row.data.get());
        if (!execute(stmt))
            return false;
        // A trigger may drop the row (RAISE(IGNORE)); it must not pass for written.
        if (sqlite3_changes(db.get()) == 1)
            return true;
        const auto key = keyColumn >= 0 ? rowValue(row.data.get(), columnCount(), keyColumn) : std::nullopt;
        return refuse((key ? "the new row with " + keyName() + " " + std::string(*key) : std::string("a new row"))
                          + " was not added to the file; nothing was written",
                      SQLITE_CONSTRAINT);
    }

    // Moves `at` past removed slots; true when that list has an entry left to write.
    static bool nextLive(const std::vector<OwnedRow*>& entries, std::size_t& at)
    {
        while (at < entries.size() && !entries[at])
            ++at;
        return at < entries.size();
    }

    // One transaction of at most 400 statements from `at` on; once it is committed, `at` moves past it.
    bool writeTransaction(WriteStatements& statements, WritePosition& at)
    {
        Transaction transaction(db.get());
        if (transaction.beginResult() != SQLITE_OK)
            return failed(transaction.beginResult());
        WritePosition next = at;
        for (int count = 0; count < kStatementsPerTransaction; ++count) {
            bool written;
            if (next.deletion < deletions.size())
                written = writeDeletion(statements.deletion, next.deletion++);
            else if (nextLive(updates, next.update))
                written = writeUpdate(statements.update, *updates[next.update++]);
            else if (nextLive(insertions, next.insertion))
                written = writeInsertion(statements.insertion, *insertions[next.insertion++]);
            else
                break;
            if (!written)
                return false;
        }
        const int rc = transaction.commit();
        if (rc != SQLITE_OK)
            return failed(rc);
        for (std::size_t k = at.update; k < next.update; ++k)
            markWritten(updates[k]);
        for (std::size_t k = at.insertion; k < next.insertion; ++k)
            markWritten(insertions[k]);
        at = next;
        return true;
    }

    // Committed entries leave the lists; the rest stay pending in their order.
    void dropWritten(const WritePosition& at)
    {
        deletions.erase(deletions.begin(), deletions.begin() + std::ptrdiff_t(at.deletion));
        deletionForms.erase(deletionForms.begin(), deletionForms.begin() + std::ptrdiff_t(at.deletion));
        compact(updates, at.update);
        compact(insertions, at.insertion);
    }

    // Writes the pending lists. A failed transaction is rolled back and stays pending with everything
    // after it; committed ones leave the lists. LastError() and LastErrorCode() tell the outcome.
    bool writePending()
    {
        if (!self.HasPendingChanges())
            return succeeded();
        if (keyColumn < 0 && (!deletions.empty() || liveUpdates > 0))
            return refuse("SQLITE_ERROR - no key column \"" + primaryKey + "\" to find rows by", SQLITE_ERROR);
        if (!db)
            return refuse(kInactiveDataSet, SQLITE_MISUSE);
        if (!reachFile())
            return false;
        WriteStatements statements;
        WritePosition at;
        bool written = true;
        try {
            for (;;) {
                // Slots of rows deleted meanwhile are no statements: they must not open a transaction.
                nextLive(updates, at.update);
                nextLive(insertions, at.insertion);
                if (at.deletion == deletions.size() && at.update == updates.size() && at.insertion == insertions.size())
                    break;
                if (!writeTransaction(statements, at)) {
                    written = false;
                    break;
                }
            }
        } catch (...) {
            dropWritten(at);
            throw;
        }
        dropWritten(at);
        return written ? succeeded() : false;
    }
};

TSqliteTable::TSqliteTable(std::string name) : TDataSet(std::move(name)), m_impl(std::make_unique<Impl>(*this)) {}

TSqliteTable::~TSqliteTable()
{
    Close();
    m_impl->masterLink.SetDataSource(nullptr);
    m_impl->disconnect();
}

const std::string& TSqliteTable::FileName() const
{
    return m_impl->fileName;
}
void TSqliteTable::SetFileName(std::string utf8Path)
{
    if (Active())
        throw EDatabaseError(Name() + " : Cannot change the file name of an open dataset");
    if (utf8Path != m_impl->fileName)
        m_impl->disconnect();
    m_impl->fileName = std::move(utf8Path);
}
const std::string& TSqliteTable::TableName() const
{
    return m_impl->tableName;
}
void TSqliteTable::SetTableName(std::string name)
{
    m_impl->tableName = std::move(name);
}
void TSqliteTable::SetSQL(std::string sql)
{
    m_impl->sql = std::move(sql);
}
void TSqliteTable::SetPrimaryKey(std::string column)
{
    m_impl->primaryKey = std::move(column);
}
void TSqliteTable::SetAutoIncrementKey(bool on)
{
    m_impl->autoIncrementKey = on;
}
void TSqliteTable::SetSaveOnClose(bool on)
{
    m_impl->saveOnClose = on;
}
void TSqliteTable::SetSaveOnRefetch(bool on)
{
    m_impl->saveOnRefetch = on;
}
void TSqliteTable::SetMasterSource(TDataSource* source)
{
    m_impl->masterLink.SetDataSource(source);
}
void TSqliteTable::SetMasterFields(std::string fields)
{
    m_impl->masterFields = std::move(fields);
}
void TSqliteTable::SetIndexFieldNames(std::string fields)
{
    m_impl->indexFieldNames = std::move(fields);
}

void TSqliteTable::SetBusyTimeout(int ms)
{
    // The connection's busy handler reads it at every wait.
    m_impl->busyTimeout = ms;
}
int TSqliteTable::BusyTimeout() const
{
    return m_impl->busyTimeout;
}

bool TSqliteTable::ApplyUpdates()
{
    BusyWaitScope waiting;
    // A follower that fails while this data set settles (a detail whose reload could not write) must not
    // keep this data set's own changes from the file; its error is raised after writing.
    std::exception_ptr followerError;
    try {
        CheckBrowseMode();
    } catch (...) {
        if (!Active())
            throw;
        followerError = std::current_exception();
    }
    const bool written = m_impl->writePending();
    if (followerError)
        std::rethrow_exception(followerError);
    return written;
}

const std::string& TSqliteTable::LastError() const
{
    return m_impl->lastError;
}
int TSqliteTable::LastErrorCode() const
{
    return m_impl->lastErrorCode;
}
bool TSqliteTable::IsLock(int resultCode)
{
    return (resultCode & 0xff) == SQLITE_BUSY;
}
std::size_t TSqliteTable::PendingDeletions() const
{
    return m_impl->deletions.size();
}
std::size_t TSqliteTable::PendingUpdates() const
{
    return m_impl->liveUpdates;
}
std::size_t TSqliteTable::PendingInsertions() const
{
    return m_impl->liveInsertions;
}
bool TSqliteTable::HasPendingChanges() const
{
    return PendingDeletions() + PendingUpdates() + PendingInsertions() > 0;
}
std::int64_t TSqliteTable::NextKey() const
{
    return m_impl->nextKey;
}
sqlite3* TSqliteTable::Handle() const
{
    return m_impl->db.get();
}

bool TSqliteTable::ReadOnly() const
{
    return Handle() && sqlite3_db_readonly(Handle(), "main") == 1;
}

void TSqliteTable::InternalOpen()
{
    BusyWaitScope waiting;
    m_impl->open();
}

void TSqliteTable::InternalClose()
{
    // Closing drops whatever could not be written, with the rows: the program asks before it closes.
    m_impl->dropPending();
}

void TSqliteTable::BeforeClose()
{
    if (!m_impl->saveOnClose)
        return;
    try {
        ApplyUpdates();
    } catch (...) {
        // A failed write stays in LastError; what a follower raised while this one settled has nobody to go to.
    }
}

void TSqliteTable::InitNewRow()
{
    if (m_impl->autoIncColumn < 0)
        return;
    m_impl->numberAboveDetailReferences();
    // A key past 32 bits would make the file fail to open ever after.
    if (m_impl->nextKey > std::numeric_limits<std::int32_t>::max())
        throw EDatabaseError(Name() + " : no number is left for a new row: the largest "
                             + Columns()[std::size_t(m_impl->autoIncColumn)].name + " is "
                             + formatInteger(m_impl->nextKey - 1));
    SetBufferValue(m_impl->autoIncColumn, formatInteger(m_impl->nextKey));
}

void TSqliteTable::CheckChangeable(RowRef ref) const
{
    if (m_impl->keyColumn < 0)
        return;
    // Only a row in the file is found by its key; a new row not yet written is not.
    if (const OwnedRow* row = ref.ownedRow()) {
        if (!row->inFile || row->fileKey)
            return;
    } else if (m_impl->keyOf(ref, m_impl->keyColumn)) {
        return;
    }
    throw EDatabaseError(Name() + " : " + m_impl->noKeyText());
}

void TSqliteTable::BeforePost(bool inserting)
{
    if (!inserting || !m_impl->isDetail() || m_impl->indexColumn < 0)
        return;
    const auto key = m_impl->masterKey();
    if (key)
        SetBufferValue(m_impl->indexColumn, formatInteger(*key));
    else
        SetBufferValue(m_impl->indexColumn, std::nullopt);
}

void TSqliteTable::RowPosted(OwnedRow& row, bool inserted, RowRef previous)
{
    if (inserted) {
        row.inFile = false;
        m_impl->join(row, PendingList::Insertions);
        ++m_impl->nextKey;
        return;
    }
    if (!previous.isOwned()) {
        row.inFile = true;
        m_impl->rememberFileKey(row, previous);
        m_impl->join(row, PendingList::Updates);
        return;
    }
    if (row.list == PendingList::None)
        m_impl->join(row, PendingList::Updates);
}

void TSqliteTable::RowDeleting(RowRef ref)
{
    if (m_impl->autoIncColumn >= 0) {
        if (auto key = m_impl->keyOf(ref, m_impl->autoIncColumn))
            if (auto value = parseInteger(*key); value && *value == m_impl->nextKey - 1)
                --m_impl->nextKey;
    }
    if (OwnedRow* row = ref.ownedRow()) {
        if (row->list == PendingList::Insertions) {
            m_impl->leave(*row);
            return;
        }
        m_impl->leave(*row);
        if (row->inFile)
            m_impl->pushDeletion(row->fileKey, row->fileKeyForm);
        return;
    }
    m_impl->pushDeletion(m_impl->fileKeyOf(ref), m_impl->keyFormOf(ref));
}

void TSqliteTable::CheckInvariants() const
{
#ifndef NDEBUG
    const Impl& impl = *m_impl;
    assert(impl.deletionForms.size() == impl.deletions.size());
    std::size_t live = 0;
    for (std::size_t i = 0; i < impl.updates.size(); ++i) {
        if (!impl.updates[i])
            continue;
        ++live;
        assert(impl.updates[i]->list == PendingList::Updates && impl.updates[i]->listPos == i);
        assert(impl.updates[i]->inFile);
    }
    assert(live == impl.liveUpdates);
    live = 0;
    for (std::size_t i = 0; i < impl.insertions.size(); ++i) {
        if (!impl.insertions[i])
            continue;
        ++live;
        assert(impl.insertions[i]->list == PendingList::Insertions && impl.insertions[i]->listPos == i);
        assert(!impl.insertions[i]->inFile);
    }
    assert(live == impl.liveInsertions);
#endif
}
