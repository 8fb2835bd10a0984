// States, cursor, notifications and locate of a data set, shown on the stock table.
#include <functional>

#include "db_fixture.h"

namespace {

// Logs each notification as a short text in the order it arrives, so a test can compare the whole
// sequence at once. The onUpdateData hook lets a test act at the moment the data set asks its
// links to hand over their data.
struct Recorder : TDataLink {
    std::vector<std::string> events;
    std::function<void()> onUpdateData;
    void ActiveChanged() override { events.push_back("active"); }
    void DataSetChanged() override { events.push_back("changed"); }
    void DataSetScrolled(int distance) override { events.push_back("scrolled " + std::to_string(distance)); }
    void RecordChanged(const TField* field) override
    {
        // Edit notifies with no field and logs plain "record". A field write names its field, so
        // the Post and FieldWrite cases expect "record item".
        events.push_back(field ? "record " + field->FieldName() : "record");
    }
    void EditingChanged() override { events.push_back("editing"); }
    void UpdateData() override
    {
        events.push_back("update");
        if (onUpdateData)
            onUpdateData();
    }
    void CheckBrowseMode() override { events.push_back("check"); }
};

// The three stock rows are inserted through the test's own connection before the table is set up.
// Members are built in declaration order, so stock exists before the fields that register with it.
class DataSetTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("INSERT INTO stock VALUES (1, 'Bolt', 1.5, 'B-1'), (2, 'Nut', 0.25, 'N-2'), (3, 'Washer', 0.1, 'W-3');");
        LedgerDataSets::SetUpTable(stock, "stock");
        stock.SetFileName(path);
        stock.SetSaveOnClose(false);  // each case starts from the same file
        source.SetDataSet(&stock);
        // The recorder hears stock only through source. Unlinking it from the source cuts it off,
        // as the Editing test shows.
        recorder.SetDataSource(&source);
    }
    std::vector<std::string> items()
    {
        std::vector<std::string> out;
        // Walks the view rows rather than RecordCount, so a new row that is shown but not yet
        // posted is listed too. NULL is shown as "<null>".
        for (int r = 0; r < stock.ViewRowCount(); ++r)
            out.push_back(std::string(item.RawAt(r).value_or("<null>")));
        return out;
    }

    TSqliteTable stock{"TStock"};
    TDataSource source;
    Recorder recorder;
    TAutoIncField id{&stock, "TStockID", "ID"};
    TStringField item{&stock, "TStockitem", "item"};
    TFloatField price{&stock, "TStockprice", "price"};
    TStringField itemNum{&stock, "TStockitemNum", "itemNum"};
};

// before runs while the recorder is still logging, and its events are cleared afterwards. Only
// what action causes is compared with expected.
struct NotifyCase {
    const char* name;
    std::function<void(DataSetTest&, TSqliteTable&, TField&)> before;
    std::function<void(DataSetTest&, TSqliteTable&, TField&)> action;
    std::vector<std::string> expected;
};

void nothing(DataSetTest&, TSqliteTable&, TField&) {}

// With three rows and the cursor on row 0, Next logs "scrolled 1" and Last logs "scrolled 2".
// Prior on the first row only checks, and MoveTo to the current row sends nothing at all. Post
// logs in this order: check, update (controls hand over their text), editing ends, data set
// changed. Close with saving switched on checks first, so pending edits are posted before the data
// set goes inactive.
const NotifyCase kNotifications[] = {
    {"Open", [](DataSetTest&, TSqliteTable& s, TField&) { s.Close(); },
     [](DataSetTest&, TSqliteTable& s, TField&) { s.Open(); }, {"active"}},
    {"Next", nothing, [](DataSetTest&, TSqliteTable& s, TField&) { s.Next(); }, {"check", "scrolled 1"}},
    {"Last", nothing, [](DataSetTest&, TSqliteTable& s, TField&) { s.Last(); }, {"check", "scrolled 2"}},
    {"PriorOnTheFirstRow", nothing, [](DataSetTest&, TSqliteTable& s, TField&) { s.Prior(); }, {"check"}},
    {"MoveToTheCurrentRow", nothing, [](DataSetTest&, TSqliteTable& s, TField&) { s.MoveTo(0); }, {}},
    {"MoveToAnotherRow", nothing, [](DataSetTest&, TSqliteTable& s, TField&) { s.MoveTo(2); },
     {"check", "scrolled 2"}},
    {"Edit", nothing, [](DataSetTest&, TSqliteTable& s, TField&) { s.Edit(); }, {"check", "editing", "record"}},
    {"EditWhileEditing", [](DataSetTest&, TSqliteTable& s, TField&) { s.Edit(); },
     [](DataSetTest&, TSqliteTable& s, TField&) { s.Edit(); }, {}},
    {"FieldWrite", [](DataSetTest&, TSqliteTable& s, TField&) { s.Edit(); },
     [](DataSetTest&, TSqliteTable&, TField& f) { f.SetAsString("Screw"); }, {"record item"}},
    {"Post", [](DataSetTest&, TSqliteTable& s, TField& f) { s.Edit(); f.SetAsString("Screw"); },
     [](DataSetTest&, TSqliteTable& s, TField&) { s.Post(); }, {"check", "update", "editing", "changed"}},
    {"Cancel", [](DataSetTest&, TSqliteTable& s, TField&) { s.Edit(); },
     [](DataSetTest&, TSqliteTable& s, TField&) { s.Cancel(); }, {"check", "editing", "changed"}},
    {"Append", nothing, [](DataSetTest&, TSqliteTable& s, TField&) { s.Append(); },
     {"check", "editing", "changed"}},
    {"Delete", nothing, [](DataSetTest&, TSqliteTable& s, TField&) { s.Delete(); }, {"check", "changed"}},
    {"Refresh", nothing, [](DataSetTest&, TSqliteTable& s, TField&) { s.Refresh(); }, {"check", "changed"}},
    {"LocateTheCurrentRow", nothing,
     [](DataSetTest&, TSqliteTable& s, TField&) { s.Locate("item", "bo", loCaseInsensitive | loPartialKey); },
     {"check"}},
    {"LocateAnotherRow", nothing,
     [](DataSetTest&, TSqliteTable& s, TField&) { s.Locate("item", "wa", loCaseInsensitive | loPartialKey); },
     {"check", "scrolled 2"}},
    {"CheckBrowseModePostsAChangedRow",
     [](DataSetTest&, TSqliteTable& s, TField& f) { s.Edit(); f.SetAsString("Screw"); },
     [](DataSetTest&, TSqliteTable& s, TField&) { s.CheckBrowseMode(); },
     {"check", "update", "editing", "changed"}},
    {"Close", nothing, [](DataSetTest&, TSqliteTable& s, TField&) { s.Close(); }, {"active"}},
    {"CloseSavingFirst", [](DataSetTest&, TSqliteTable& s, TField&) { s.SetSaveOnClose(true); },
     [](DataSetTest&, TSqliteTable& s, TField&) { s.Close(); s.SetSaveOnClose(false); }, {"check", "active"}},
};

class NotifyTest : public DataSetTest, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(NotifyTest, EachOperationTellsItsFollowersInOrder)
{
    const NotifyCase& c = GetParam();
    stock.Open();
    c.before(*this, stock, item);
    // Clearing here keeps the events caused by before out of the comparison.
    recorder.events.clear();
    c.action(*this, stock, item);
    EXPECT_EQ(recorder.events, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Notifications, NotifyTest, ::testing::ValuesIn(kNotifications),
                         [](const auto& tc) { return std::string(tc.param.name); });

// CheckBrowseMode asks the links for their data. The text written in UpdateData marks the row as
// changed, so it is posted: the state is back to browse and there is one pending update.
TEST_F(DataSetTest, CheckBrowseModeTakesTextHandedOverByControls)
{
    stock.Open();
    stock.Edit();
    recorder.onUpdateData = [&] { item.SetAsString("typed"); };
    stock.CheckBrowseMode();  // the row was unchanged until the control handed its text over
    EXPECT_EQ(stock.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(item.AsString(), "typed");
    EXPECT_EQ(stock.PendingUpdates(), 1u);
}

TEST_F(DataSetTest, CursorMovesAndEnds)
{
    stock.Open();
    EXPECT_EQ(stock.CurrentRow(), 0);
    EXPECT_TRUE(stock.Bof());
    // Three Next calls from row 0 stop on the last row, index 2, and set Eof instead of moving
    // past it.
    stock.Next();
    stock.Next();
    stock.Next();
    EXPECT_EQ(stock.CurrentRow(), 2);
    EXPECT_TRUE(stock.Eof());
    stock.Prior();
    EXPECT_EQ(item.AsString(), "Nut");
    stock.First();
    EXPECT_EQ(item.AsString(), "Bolt");
    // A row index beyond the end lands on the last row, 2, not on row 99.
    stock.MoveTo(99);
    EXPECT_EQ(stock.CurrentRow(), 2);
}

// Editing() is what controls and the window ask instead of testing the states themselves.
TEST_F(DataSetTest, EditingMeansEditOrInsertState)
{
    // The cases run in sequence on the same table, each acting on the state the previous one left:
    // open, edit, cancel, insert, then fill and post the new row. The recorder's Editing must
    // match the data set's at every step.
    const struct {
        const char* name;
        std::function<void(TSqliteTable&)> action;
        bool editing;
    } cases[] = {
        {"closed", [](TSqliteTable&) {}, false},
        {"browsing", [](TSqliteTable& s) { s.Open(); }, false},
        {"edit", [](TSqliteTable& s) { s.Edit(); }, true},
        {"cancelled", [](TSqliteTable& s) { s.Cancel(); }, false},
        {"insert", [](TSqliteTable& s) { s.Insert(); }, true},
        {"posted", [this](TSqliteTable& s) { item.SetAsString("Rivet"); s.Post(); }, false},
    };
    for (const auto& c : cases) {
        c.action(stock);
        EXPECT_EQ(stock.Editing(), c.editing) << c.name;
        EXPECT_EQ(recorder.Editing(), c.editing) << c.name;
    }
    // Once unlinked, the recorder reports false even though stock is editing.
    recorder.SetDataSource(nullptr);
    stock.Edit();
    EXPECT_FALSE(recorder.Editing()) << "a link without a data source";
}

// An empty table opens with CurrentRow -1, and NextKey starts at 1. Fields read as null, as "" and
// as 0. Edit then falls back to appending, with id 1.
TEST_F(DataSetTest, EmptyTableOpensWithNoCurrentRow)
{
    exec("DELETE FROM stock;");
    stock.Open();
    EXPECT_TRUE(stock.IsEmpty());
    EXPECT_EQ(stock.CurrentRow(), -1);
    EXPECT_EQ(stock.NextKey(), 1);
    EXPECT_TRUE(item.IsNull());
    EXPECT_EQ(item.AsString(), "");
    EXPECT_EQ(price.AsFloat(), 0.0);
    stock.Edit();  // on an empty data set Edit appends
    EXPECT_EQ(stock.State(), TDataSetState::dsInsert);
    EXPECT_EQ(id.AsInteger(), 1);
}

// Inserting from row 1 still places the new row at view index 3, after the last row. ViewRowCount
// counts it (4) but RecordCount does not (3) until the post. The new id is 4, and after the post
// NextKey becomes 5.
TEST_F(DataSetTest, NewRowIsShownAfterTheLastAndPostedThere)
{
    stock.Open();
    stock.MoveTo(1);
    stock.Insert();
    EXPECT_EQ(stock.CurrentRow(), 3);
    EXPECT_EQ(stock.ViewRowCount(), 4);
    EXPECT_EQ(stock.RecordCount(), 3);
    EXPECT_EQ(id.AsString(), "4");
    EXPECT_TRUE(item.IsNull());
    item.SetAsString("Rivet");
    stock.Post();
    EXPECT_EQ(items(), (std::vector<std::string>{"Bolt", "Nut", "Washer", "Rivet"}));
    EXPECT_EQ(stock.CurrentRow(), 3);
    EXPECT_EQ(stock.NextKey(), 5);
}

// The dropped row gave its number back, so the second new row shows id 4 too. Cancel returns to
// the last real row, 2, with NextKey still 4 and nothing pending. A third Append again gets id 4.
TEST_F(DataSetTest, UntouchedNewRowIsDroppedAndKeepsItsNumber)
{
    stock.Open();
    stock.Append();
    stock.Append();  // the first, never filled, is dropped
    EXPECT_EQ(stock.ViewRowCount(), 4);
    EXPECT_EQ(id.AsString(), "4");
    stock.Cancel();
    EXPECT_EQ(stock.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(stock.CurrentRow(), 2);
    EXPECT_EQ(stock.NextKey(), 4);
    EXPECT_FALSE(stock.HasPendingChanges());
    stock.Append();
    EXPECT_EQ(id.AsString(), "4");
}

// The filled row is posted by the second Append, so RecordCount is 4 and the next new row gets id
// 5. The post stays pending as one insertion until it is written.
TEST_F(DataSetTest, FilledNewRowIsPostedByTheNextAppend)
{
    stock.Open();
    stock.Append();
    item.SetAsString("Rivet");
    stock.Append();
    EXPECT_EQ(stock.RecordCount(), 4);
    EXPECT_EQ(id.AsString(), "5");
    EXPECT_EQ(stock.PendingInsertions(), 1u);
}

// rows is how many stock rows are kept, current is the row deleted, and expectedCurrent is where
// the cursor should end, with -1 for none.
struct DeleteCase {
    const char* name;
    int rows;
    int current;
    int expectedCurrent;
};

// Deleting row 1 of 3 lands on 0. Deleting row 0 stays on 0, which now holds the former row 1.
// Deleting the last row, 2, lands on 1. Deleting the only row leaves no current row.
const DeleteCase kDeletes[] = {
    {"MiddleRowTheRowBefore", 3, 1, 0},
    {"FirstRowTheRowAfter", 3, 0, 0},
    {"LastRowTheRowBefore", 3, 2, 1},
    {"OnlyRowNone", 1, 0, -1},
};

class DeleteTest : public DataSetTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, DeleteSelectsTheNeighbourRow)
{
    const DeleteCase& c = GetParam();
    // IDs run from 1 to 3, so deleting IDs above rows keeps the first rows rows.
    exec("DELETE FROM stock WHERE ID > " + std::to_string(c.rows));
    stock.Open();
    stock.MoveTo(c.current);
    const std::string removed = item.AsString();
    stock.Delete();
    EXPECT_EQ(stock.CurrentRow(), c.expectedCurrent) << c.name;
    EXPECT_EQ(stock.RecordCount(), c.rows - 1) << c.name;
    // Checks by value that the removed row is gone, which works because the three items are all
    // different.
    for (const auto& value : items())
        EXPECT_NE(value, removed) << c.name;
    EXPECT_EQ(stock.State(), TDataSetState::dsBrowse);
}

INSTANTIATE_TEST_SUITE_P(Deleting, DeleteTest, ::testing::ValuesIn(kDeletes),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A typed new row that is deleted is dropped rather than queued. The table is empty again, NextKey
// returns to 1, and nothing is pending.
TEST_F(DataSetTest, DeleteOfNewRowDropsItEvenOnAnEmptyTable)
{
    exec("DELETE FROM stock;");
    stock.Open();
    stock.Append();
    item.SetAsString("typed");
    stock.Delete();
    EXPECT_TRUE(stock.IsEmpty());
    EXPECT_EQ(stock.NextKey(), 1);
    EXPECT_FALSE(stock.HasPendingChanges());
}

// Deleting the edited first row throws away its change. One deletion is pending and no update, and
// the cursor's row is now Nut.
TEST_F(DataSetTest, DeleteOfEditedRowDiscardsTheChange)
{
    stock.Open();
    stock.Edit();
    item.SetAsString("changed");
    stock.Delete();
    EXPECT_EQ(stock.PendingDeletions(), 1u);
    EXPECT_EQ(stock.PendingUpdates(), 0u);
    EXPECT_EQ(item.AsString(), "Nut");
}

// On a closed data set each operation reports kInactiveDataSet, except Delete, which reports the
// empty message. Close on a closed data set does not throw.
TEST_F(DataSetTest, ErrorsOfClosedAndEmptyDataSets)
{
    EXPECT_EQ(errorOf([&] { stock.Append(); }), kInactiveDataSet);
    EXPECT_EQ(errorOf([&] { stock.Edit(); }), kInactiveDataSet);
    EXPECT_EQ(errorOf([&] { stock.Next(); }), kInactiveDataSet);
    EXPECT_EQ(errorOf([&] { stock.Post(); }), kInactiveDataSet);
    EXPECT_EQ(errorOf([&] { stock.ApplyUpdates(); }), kInactiveDataSet);
    EXPECT_EQ(errorOf([&] { stock.CheckBrowseMode(); }), kInactiveDataSet);
    EXPECT_EQ(errorOf([&] { stock.Locate("item", "a", loPartialKey); }), kInactiveDataSet);
    EXPECT_EQ(errorOf([&] { stock.Delete(); }), "TStock : The dataset is empty");
    EXPECT_NO_THROW(stock.Close());

    exec("DELETE FROM stock;");
    stock.Open();
    EXPECT_EQ(errorOf([&] { stock.Delete(); }), "TStock : The dataset is empty");
    EXPECT_EQ(errorOf([&] { stock.Post(); }), "TStock : Dataset not in edit or insert mode");
    EXPECT_EQ(errorOf([&] { item.SetAsString("x"); }), "TStock : Dataset not in edit or insert mode");
    EXPECT_EQ(errorOf([&] { stock.FieldByName("nope"); }), "TStock : Field not found : \"nope\"");
    // FieldByName ignores case: "ITEMNUM" finds the itemNum field.
    EXPECT_EQ(stock.FieldByName("ITEMNUM"), &itemNum);
}

struct LocateCase {
    const char* name;
    const char* key;
    TLocateOptions options;
    int expectedRow;  // -1: no match, the cursor stays
};

// Rows load in ID order: 0 has NULL, then Alpha, Bravo, bravissimo, AB-10, ab-2, "Trail " with one
// blank, and "" at 7. A case-insensitive "br" finds Bravo at 2 before bravissimo, while a
// case-sensitive "br" skips to 3. "AB-1" is a prefix of AB-10 at 4 and not of ab-2. An empty
// prefix matches the first non-NULL value, 1. A whole-value empty key matches only row 7.
TEST_F(DataSetTest, LocateTakesTheFirstMatchInLoadOrder)
{
    exec("DELETE FROM stock;"
         "INSERT INTO stock (ID, item, itemNum) VALUES (1, 'none', NULL), (2, 'a', 'Alpha'), (3, 'b', 'Bravo'),"
         " (4, 'c', 'bravissimo'), (5, 'd', 'AB-10'), (6, 'e', 'ab-2'), (7, 'f', 'Trail '), (8, 'g', '');");
    const TLocateOptions prefix = loCaseInsensitive | loPartialKey;
    const LocateCase cases[] = {
        {"prefix, other case", "br", prefix, 2},
        {"whole value in capitals", "BRAVO", prefix, 2},
        {"key longer than every value", "Bravo Two", prefix, -1},
        {"digits after a dash", "ab-2", prefix, 5},
        {"prefix of AB-10, not ab-2", "AB-1", prefix, 4},
        {"empty key: first value not NULL", "", prefix, 1},
        {"trailing blank kept in the key", "trail ", prefix, 6},
        {"two trailing blanks", "Trail  ", prefix, -1},
        {"case-sensitive prefix skips Bravo", "br", loPartialKey, 3},
        {"whole value, case ignored", "BRAVISSIMO", loCaseInsensitive, 3},
        {"whole value: a prefix is not enough", "brav", loCaseInsensitive, -1},
        {"empty text is a value, NULL is not", "", loCaseInsensitive, 7},
        {"no match", "zzz", prefix, -1},
    };
    stock.Open();
    for (const auto& c : cases) {
        // Each case starts from row 0, so a miss must leave the cursor there.
        stock.MoveTo(0);
        const bool found = stock.Locate("itemNum", c.key, c.options);
        EXPECT_EQ(found, c.expectedRow >= 0) << c.name;
        EXPECT_EQ(stock.CurrentRow(), c.expectedRow >= 0 ? c.expectedRow : 0) << c.name;
    }
}

// Locate first posts the new row: the state returns to browse and one insertion is pending. It
// then finds that row at index 3. An unknown field name raises the field-not-found error.
TEST_F(DataSetTest, LocatePostsAChangedRowFirst)
{
    stock.Open();
    stock.Append();
    itemNum.SetAsString("Z-9");
    EXPECT_TRUE(stock.Locate("itemNum", "z-", loCaseInsensitive | loPartialKey));
    EXPECT_EQ(stock.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(stock.CurrentRow(), 3);
    EXPECT_EQ(stock.PendingInsertions(), 1u);
    EXPECT_EQ(errorOf([&] { stock.Locate("nope", "x", loPartialKey); }), "TStock : Field not found : \"nope\"");
}

} // namespace
