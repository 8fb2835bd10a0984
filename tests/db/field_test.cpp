// Fields: how stored texts read by each kind, how typed values are written, and what reaches the file.
#include <functional>

#include "db_fixture.h"

namespace {

// One column without a declared type, so SQLite keeps each text exactly as stored, read by every kind.
class FieldTest : public DbTest {
protected:
    // Five fields share column v, so each row is read by every kind at once. The string field is
    // limited to 8 bytes, as the too-long error and the "string at its size" case show.
    void SetUp() override
    {
        DbTest::SetUp();
        exec("CREATE TABLE vals (ID INTEGER, v);");
        LedgerDataSets::SetUpTable(vals, "vals");
        vals.SetFileName(path);
    }
    TSqliteTable vals{"TVals"};
    TAutoIncField id{&vals, "TValsID", "ID"};
    TStringField asString{&vals, "TValsString", "v", 8};
    TLongintField asInteger{&vals, "TValsInteger", "v"};
    TFloatField asFloat{&vals, "TValsFloat", "v"};
    TDateField asDate{&vals, "TValsDate", "v"};
};

struct ReadCase {
    const char* name;
    const char* stored;  // SQL literal
    const char* string;
    const char* integer;  // AsString of the integer field; "" reads as empty
    const char* number;   // AsString of the float field
    double asFloat;
};

// Cut to 8 bytes, "2147483648" reads as "21474836" in the string field. The integer field reads it
// as empty because it is outside 32 bits, while the float field reads all of it. Leading blanks
// are accepted by the number kinds, but a trailing blank ('7 ') makes the text unreadable. The
// date field reads exactly as the float field does.
TEST_F(FieldTest, StoredTextsReadByEachKind)
{
    const ReadCase cases[] = {
        {"decimal", "'12.5'", "12.5", "", "12.5", 12.5},
        {"leading blanks", "'  12.5'", "  12.5", "", "12.5", 12.5},
        {"exponent", "'1e3'", "1e3", "", "1000", 1000},
        {"integer text", "'42'", "42", "42", "42", 42},
        {"integer with leading blanks", "' 42'", " 42", "42", "42", 42},
        {"outside 32 bits", "'2147483648'", "21474836", "", "2147483648", 2147483648.0},
        {"smallest 32-bit", "'-2147483648'", "-2147483", "-2147483648", "-2147483648", -2147483648.0},
        {"non-numeric text", "'abc'", "abc", "", "", 0},
        {"date as ISO text", "'2009-09-10'", "2009-09-", "", "", 0},
        {"day count", "40066", "40066", "40066", "40066", 40066},
        {"trailing blank", "'7 '", "7 ", "", "", 0},
        {"empty text", "''", "", "", "", 0},
        {"NULL", "NULL", "", "", "", 0},
    };
    std::string insert = "INSERT INTO vals VALUES ";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        insert += (i ? ", (" : "(") + std::to_string(i + 1) + ", " + cases[i].stored + ")";
    exec(insert + ";");
    vals.Open();
    for (const auto& c : cases) {
        EXPECT_EQ(asString.AsString(), c.string) << c.name;
        EXPECT_EQ(asInteger.AsString(), c.integer) << c.name;
        EXPECT_EQ(asFloat.AsString(), c.number) << c.name;
        EXPECT_EQ(asDate.AsString(), c.number) << c.name;
        EXPECT_EQ(asFloat.AsFloat(), c.asFloat) << c.name;
        // IsNull is true exactly where the float field reads empty, so unreadable text counts as
        // null and not as 0.
        EXPECT_EQ(asFloat.IsNull(), std::string(c.number).empty()) << c.name;
        vals.Next();
    }
}

TEST_F(FieldTest, NullStaysDistinctFromEmptyText)
{
    exec("INSERT INTO vals VALUES (1, NULL), (2, '');");
    vals.Open();
    EXPECT_TRUE(asString.IsNull());
    vals.Next();
    EXPECT_FALSE(asString.IsNull());
    // RawAt gives nullopt for NULL but an empty view for '', so the two stay apart even below
    // AsString.
    EXPECT_EQ(asString.RawAt(0), std::nullopt);
    EXPECT_EQ(asString.RawAt(1), std::optional<std::string_view>(""));
}

TEST_F(FieldTest, WritingTypedValuesStoresCanonicalTexts)
{
    exec("INSERT INTO vals VALUES (1, 'x');");
    vals.Open();
    vals.Edit();
    struct {
        const char* name;
        std::function<void()> write;
        std::optional<std::string> stored;
    } cases[] = {
        {"float text", [&] { asFloat.SetAsString("12.50"); }, "12.5"},
        {"float with blanks and exponent", [&] { asFloat.SetAsString(" 1.5e2"); }, "150"},
        {"float value, 15 digits", [&] { asFloat.SetAsFloat(0.1 + 0.2); }, "0.3"},
        {"date as a day count", [&] { asDate.SetAsFloat(40066); }, "40066"},
        {"integer text", [&] { asInteger.SetAsString(" 42"); }, "42"},
        {"integer value", [&] { asInteger.SetAsInteger(-7); }, "-7"},
        {"whole float into an integer", [&] { asInteger.SetAsFloat(3); }, "3"},
        {"empty text sets NULL on a number", [&] { asFloat.SetAsString(""); }, std::nullopt},
        {"empty text on a string", [&] { asString.SetAsString(""); }, ""},
        {"clear", [&] { asString.Clear(); }, std::nullopt},
        {"string at its size", [&] { asString.SetAsString("12345678"); }, "12345678"},
    };
    // The writes run in order on the same row, each overwriting v. Every result is read back as
    // the raw stored text through the string field on the shared column.
    for (auto& c : cases) {
        c.write();
        const auto raw = asString.RawAt(0);
        EXPECT_EQ(raw ? std::optional<std::string>(std::string(*raw)) : std::nullopt, c.stored) << c.name;
    }
    EXPECT_TRUE(vals.Modified());
}

TEST_F(FieldTest, BadInputIsRefusedAndChangesNothing)
{
    exec("INSERT INTO vals VALUES (1, '5');");
    vals.Open();
    vals.Edit();
    // The integer field refuses trailing garbage, values outside 32 bits and fractions, including
    // SetAsFloat(1.5). The float field refuses a comma decimal. The stored "5" and Modified both
    // stay untouched.
    EXPECT_EQ(errorOf([&] { asInteger.SetAsString("12x"); }), "'12x' is not a valid integer value");
    EXPECT_EQ(errorOf([&] { asInteger.SetAsString("2147483648"); }), "'2147483648' is not a valid integer value");
    EXPECT_EQ(errorOf([&] { asInteger.SetAsString("1.5"); }), "'1.5' is not a valid integer value");
    EXPECT_EQ(errorOf([&] { asInteger.SetAsFloat(1.5); }), "'1.5' is not a valid integer value");
    EXPECT_EQ(errorOf([&] { asFloat.SetAsString("1,5"); }), "'1,5' is not a valid floating point value");
    EXPECT_EQ(errorOf([&] { asDate.SetAsString("2009-09-10"); }), "'2009-09-10' is not a valid floating point value");
    const std::string tooLong = errorOf([&] { asString.SetAsString("123456789"); });
    EXPECT_EQ(tooLong, "TVals : Text of 9 bytes is too long for field \"v\" (at most 8 bytes)");
    EXPECT_EQ(asString.AsString(), "5");
    EXPECT_FALSE(vals.Modified());
}

// The program's own tables: what a post and a write leave in the file, by SQLite's storage class.
class StoredFieldTest : public DbTest {};

TEST_F(StoredFieldTest, NumbersReachTheFileAsNumbersAndTextsAsTexts)
{
    exec("INSERT INTO cust (ID, CustName) VALUES (1, 'Ann');");
    LedgerDataSets dataSets(path);
    dataSets.OpenDataSets();
    dataSets.TSales.Append();
    dataSets.TSalesitemNum.SetAsString("42");  // looks like a number, but the column is a string
    dataSets.TSalessaleDate.SetAsFloat(40066);
    dataSets.TSalesshipDate.SetAsFloat(40066.5);
    dataSets.TSalesprice.SetAsFloat(12.5);
    ASSERT_TRUE(dataSets.TSales.ApplyUpdates()) << dataSets.TSales.LastError();
    EXPECT_EQ(query("SELECT typeof(itemNum), typeof(ID), typeof(custID), typeof(saleDate), typeof(shipDate),"
                    " typeof(item), typeof(price), saleDate, price FROM sales"),
              (Rows{{"text", "integer", "integer", "integer", "real", "null", "real", "40066", "12.5"}}));
}

// Unreadable numbers load as null or empty. Writing the row back after an edit to another field
// keeps them as the texts they were loaded with.
TEST_F(StoredFieldTest, UnreadableNumbersAreWrittenBackAsLoaded)
{
    exec("INSERT INTO cust (ID, CustName) VALUES (1, 'Ann');"
         "INSERT INTO sales (itemNum, ID, custID, saleDate, price) VALUES ('A', 1, 1, '2009-09-10', 'abc');");
    LedgerDataSets dataSets(path);
    dataSets.OpenDataSets();
    EXPECT_TRUE(dataSets.TSalessaleDate.IsNull());
    EXPECT_EQ(dataSets.TSalesprice.AsString(), "");
    dataSets.TSales.Edit();
    dataSets.TSalesitemNum.SetAsString("B");
    ASSERT_TRUE(dataSets.TSales.ApplyUpdates()) << dataSets.TSales.LastError();
    EXPECT_EQ(query("SELECT itemNum, saleDate, typeof(saleDate), price, typeof(price) FROM sales"),
              (Rows{{"B", "2009-09-10", "text", "abc", "text"}}));
}

TEST_F(StoredFieldTest, LongTextReadsCutAndIsWrittenBackWhole)
{
    // 8190 ASCII bytes, then a 3-byte character across the 8192-byte limit, then more.
    const std::string longText = std::string(8190, 'a') + "\xE2\x82\xAC" + std::string(20, 'b');
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO stock VALUES (1, ?, 1.5, 'X');", -1, &stmt, nullptr), SQLITE_OK);
    // SQLITE_STATIC is enough because longText outlives the step and the finalize.
    sqlite3_bind_text(stmt, 1, longText.data(), int(longText.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);

    LedgerDataSets dataSets(path);
    dataSets.OpenDataSets();
    // AsString and TextAt both give the 8190 bytes before the character, while RawAt keeps the
    // whole stored text.
    EXPECT_EQ(dataSets.TStockitem.AsString(), std::string(8190, 'a'));
    EXPECT_EQ(dataSets.TStockitem.TextAt(0), std::string(8190, 'a'));
    EXPECT_EQ(dataSets.TStockitem.RawAt(0), std::optional<std::string_view>(longText));
    dataSets.TStock.Edit();
    dataSets.TStockitemNum.SetAsString("Y");
    // Writing 8193 bytes is refused. The later write still sends the item column back whole,
    // alongside the new itemNum.
    EXPECT_NE(errorOf([&] { dataSets.TStockitem.SetAsString(std::string(8193, 'c')); }), "");
    ASSERT_TRUE(dataSets.TStock.ApplyUpdates()) << dataSets.TStock.LastError();
    EXPECT_EQ(query("SELECT item, itemNum FROM stock"), (Rows{{longText, "Y"}}));
}

} // namespace
