// Values a user types or another program leaves in the file: stored and read back unchanged, shown empty
// and written back as they were, or refused with the quoted message.
#include <gtest/gtest.h>

#include <string>

#include "fault_fixture.h"

namespace {

struct TextCase {
    const char* name;
    std::string text;
};

const TextCase kTexts[] = {
    {"SingleQuotes", "O'Brien's 'best'"},
    {"DoubleQuotes", "the \"Deluxe\" model"},
    {"Semicolons", "a; b; c;"},
    {"SqlComment", "-- not a comment"},
    {"SqlInjection", "x'); DROP TABLE stock; --"},
    {"BinaryLookingBytes", "\x01\x02\x1b[0m\x7f\x80\xfe\xff end"},
    {"NonAsciiLetters", "Zo\u00eb \u00c6r\u00f8sk\u00f8bing Stra\u00dfe \u0141\u00f3d\u017a"},
    {"OtherScripts", "\u041c\u043e\u0441\u043a\u0432\u0430 \u6771\u4eac \u0627\u0644\u0642\u0627\u0647\u0631\u0629"},
    {"Emoji", "\U0001F9FE receipt \U0001F4B8\U0001F44D\U0001F3FD"},
    {"BlanksAround", "  padded  "},
    {"FullFieldSize", std::string(8192, 'x')},
};

class TextValue : public LedgerTest, public ::testing::WithParamInterface<TextCase> {};

// Written by an insertion (a new stock item) and by an update (a loaded customer), then read back.
TEST_P(TextValue, StoredAndReadBackUnchanged)
{
    const std::string& text = GetParam().text;
    appendStock(dataSets->TStock, text, 1.5, text);
    dataSets->TCust.First();
    dataSets->TCust.Edit();
    dataSets->TCust.FieldByName("CustName")->SetAsString(text);
    dataSets->TCust.Post();
    ASSERT_TRUE(dataSets->TStock.ApplyUpdates()) << dataSets->TStock.LastError();
    ASSERT_TRUE(dataSets->TCust.ApplyUpdates()) << dataSets->TCust.LastError();
    dataSets.reset();

    Sql db(path);
    EXPECT_EQ(db.rows("SELECT typeof(item), item, itemNum FROM stock WHERE ID = 4"),
              (std::vector<Row>{{"text", text, text}}));
    EXPECT_EQ(db.rows("SELECT typeof(CustName), CustName FROM cust WHERE ID = 1"), (std::vector<Row>{{"text", text}}));
    EXPECT_EQ(db.count("stock"), 4);
    EXPECT_EQ(db.count("cust"), 2);

    LedgerDataSets again(path);
    again.OpenDataSets();
    again.TStock.Last();
    EXPECT_EQ(again.TStock.FieldByName("item")->AsString(), text);
    EXPECT_EQ(again.TCust.FieldByName("CustName")->AsString(), text);
}

INSTANTIATE_TEST_SUITE_P(Faults, TextValue, ::testing::ValuesIn(kTexts),
                         [](const auto& tc) { return std::string(tc.param.name); });

using FileValue = LedgerTest;

// A name longer than the field, put there by another program: shown cut to the field's size at a whole
// character, and kept whole in the file when something else in its row is changed.
TEST_F(FileValue, TextLongerThanFieldShownCutAndKeptWhole)
{
    const std::string longName = std::string(8191, 'a') + "\u00e9" + std::string(1807, 'b');
    ASSERT_EQ(longName.size(), 10000u);
    dataSets.reset();
    {
        Sql db(path);
        db.exec("INSERT INTO cust VALUES (3,'" + longName + "','3 Long Rd','Carlton','3053','VIC')");
    }
    LedgerDataSets l(path);
    l.OpenDataSets();
    l.TCust.Last();
    ASSERT_EQ(l.TCust.FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(l.TCust.FieldByName("CustName")->AsString(), std::string(8191, 'a'));
    l.TCust.Edit();
    l.TCust.FieldByName("Addr")->SetAsString("4 Short St");
    l.TCust.Post();
    ASSERT_TRUE(l.TCust.ApplyUpdates()) << l.TCust.LastError();

    Sql db(path);
    EXPECT_EQ(db.rows("SELECT CustName = '" + longName + "', length(CAST(CustName AS BLOB)), Addr FROM cust WHERE ID = 3"),
              (std::vector<Row>{{"1", "10000", "4 Short St"}}));
}

// A text longer than the field is refused with the field's name; the row keeps what it had.
TEST_F(FileValue, TextLongerThanFieldRefusedWhenEntered)
{
    dataSets->TCust.First();
    dataSets->TCust.Edit();
    try {
        dataSets->TCust.FieldByName("Addr")->SetAsString(std::string(8193, 'x'));
        ADD_FAILURE() << "a text longer than the field was taken";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("TCust : "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("\"Addr\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(dataSets->TCust.FieldByName("Addr")->AsString(), "1 Hill St");
    dataSets->TCust.FieldByName("Addr")->SetAsString(std::string(8192, 'x'));
    dataSets->TCust.Post();
    ASSERT_TRUE(dataSets->TCust.ApplyUpdates()) << dataSets->TCust.LastError();
    EXPECT_EQ(Sql(path).scalar("SELECT length(Addr) FROM cust WHERE ID = 1"), "8192");
}

struct KeyCase {
    const char* name;
    const char* stockRows;
    bool opens;
    long long nextKey;  // 0: not looked at
};

const KeyCase kKeys[] = {
    {"AboveInt32", "(1,'a',1,'A'),(5000000000,'b',2,'B')", false, 0},
    {"BelowInt32", "(-5000000000,'a',1,'A')", false, 0},
    {"TextKey", "(1,'a',1,'A'),('abc','b',2,'B')", false, 0},
    {"Int32Max", "(1,'a',1,'A'),(2147483647,'b',2,'B')", true, 2147483648LL},
    {"Int32Min", "(-2147483648,'a',1,'A')", true, -2147483647LL},
};

class KeyValue : public LedgerFileTest<KeyCase> {};

TEST_P(KeyValue, LargestKeyMustBe32Bits)
{
    const KeyCase& c = GetParam();
    makeLedger(path, std::string("INSERT INTO stock VALUES ") + c.stockRows);
    const std::string before = dumpLedger(path);
    {
        LedgerDataSets l(path);
        if (c.opens) {
            l.TStock.Open();
            EXPECT_TRUE(l.TStock.Active());
            if (c.nextKey != 0) {
                EXPECT_EQ(l.TStock.NextKey(), c.nextKey);
            }
        } else {
            try {
                l.TStock.Open();
                ADD_FAILURE() << "a key outside 32 bits was taken";
            } catch (const EDatabaseError& e) {
                EXPECT_STREQ(e.what(), "TSqliteTable: Error trying to get last autoinc value");
            }
            EXPECT_FALSE(l.TStock.Active());
        }
    }
    EXPECT_EQ(dumpLedger(path), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, KeyValue, ::testing::ValuesIn(kKeys),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A value in a number or date column that is no number: shown empty, and written back exactly as it was
// loaded when another column of its row is changed.
struct NotANumberCase {
    const char* name;
    const char* table;
    const char* column;
    const char* stored;  // SQL literal
    const char* storedType;
};

const NotANumberCase kNotNumbers[] = {
    {"PriceText", "stock", "price", "'abc'", "text"},
    {"PriceWithComma", "stock", "price", "'12,50'", "text"},
    {"PriceEmptyText", "stock", "price", "''", "text"},
    {"SaleDateIso", "sales", "saleDate", "'2009-09-10'", "text"},
    {"ShipDateLocal", "sales", "shipDate", "'10/09/2009'", "text"},
    // A blob's bytes, a NUL first, come back whole and stay a blob.
    {"SaleDateBlob", "sales", "saleDate", "x'00ff10'", "blob"},
};

class NotANumber : public LedgerFileTest<NotANumberCase> {};

TEST_P(NotANumber, ShownEmptyAndWrittenBackAsLoaded)
{
    const NotANumberCase& c = GetParam();
    makeLedger(path, kLedgerRows);
    const std::string table = c.table;
    const std::string column = c.column;
    {
        Sql db(path);
        if (table == "stock")
            db.exec("INSERT INTO stock VALUES (9,'Odd',1,'OD-1')");
        else
            db.exec("INSERT INTO sales VALUES ('OD-1',9,1,40066,40067,'Odd',1)");
        db.exec("UPDATE " + table + " SET " + column + " = " + c.stored + " WHERE ID = 9");
    }
    const Value before = Sql(path).scalar("SELECT hex(" + column + ") FROM " + table + " WHERE ID = 9");
    {
        LedgerDataSets l(path);
        l.OpenDataSets();
        TSqliteTable& t = table == "stock" ? l.TStock : l.TSales;
        ASSERT_TRUE(t.Locate("itemNum", "OD-1", 0));
        TField* f = t.FieldByName(column);
        EXPECT_TRUE(f->IsNull());
        EXPECT_EQ(f->AsString(), "");
        t.Edit();
        t.FieldByName("item")->SetAsString("Odd, renamed");
        t.Post();
        ASSERT_TRUE(t.ApplyUpdates()) << t.LastError();
    }
    Sql db(path);
    EXPECT_EQ(db.rows("SELECT typeof(" + column + "), hex(" + column + "), item FROM " + table + " WHERE ID = 9"),
              (std::vector<Row>{{c.storedType, before, "Odd, renamed"}}));
}

INSTANTIATE_TEST_SUITE_P(Faults, NotANumber, ::testing::ValuesIn(kNotNumbers),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A value nobody changed goes back in the storage class and with the bits it was loaded with, while the
// field shows it as before. Used to be written back from SQLite's 15-digit text: 0.30000000000000004 became
// 0.3, +Inf the text 'Inf', and an integer or real in a column without a declared type became text.
struct UntouchedCase {
    const char* name;
    const char* table;
    const char* column;
    const char* stored;  // SQL literal
    const char* storedType;
    const char* shown;   // what the column's field shows; nullptr: the column has no field
};

const UntouchedCase kUntouched[] = {
    {"RealNotIn15Digits", "stock", "price", "0.30000000000000004", "real", "0.3"},
    {"RealOf17Digits", "stock", "price", "1.2345678901234567", "real", "1.23456789012346"},
    {"RealTwoToThe63", "stock", "price", "9223372036854775808.0", "real", "9.22337203685478e+18"},
    {"PlusInfinity", "stock", "price", "9e999", "real", ""},
    {"MinusInfinity", "stock", "price", "-9e999", "real", ""},
    {"ShortReal", "stock", "price", "12.5", "real", "12.5"},
    {"IntegerBeyond32BitsInDate", "sales", "shipDate", "5000000000", "integer", "5000000000"},
    {"IntegerBeyond53Bits", "stock", "note", "9007199254740993", "integer", nullptr},
    {"RealInUntypedColumn", "stock", "note", "0.1", "real", nullptr},
    {"TextOfDigitsInUntypedColumn", "stock", "note", "'0012'", "text", nullptr},
    {"TextInPrice", "stock", "price", "'12,50'", "text", ""},
    {"BlobInDate", "sales", "saleDate", "x'00ff10'", "blob", ""},
    {"EmptyBlob", "stock", "note", "x''", "blob", nullptr},
    {"NullPrice", "stock", "price", "NULL", "null", ""},
};

class UntouchedValue : public LedgerFileTest<UntouchedCase> {};

TEST_P(UntouchedValue, WrittenBackAsStored)
{
    const UntouchedCase& c = GetParam();
    makeLedger(path, kLedgerRows);
    const std::string table = c.table;
    const std::string readBack = "SELECT typeof(" + std::string(c.column) + "), quote(" + c.column + ") FROM " + table +
                                 " WHERE ID = 9";
    std::vector<Row> before;
    {
        Sql db(path);
        db.exec("ALTER TABLE stock ADD COLUMN note");
        if (table == "stock")
            db.exec("INSERT INTO stock VALUES (9,'Odd',1,'OD-1',NULL)");
        else
            db.exec("INSERT INTO sales VALUES ('OD-1',9,1,40066,40067,'Odd',1)");
        db.exec("UPDATE " + table + " SET " + c.column + " = " + c.stored + " WHERE ID = 9");
        before = db.rows(readBack);
        ASSERT_EQ(before.at(0).at(0), c.storedType);
    }
    {
        LedgerDataSets l(path);
        l.OpenDataSets();
        TSqliteTable& t = table == "stock" ? l.TStock : l.TSales;
        ASSERT_TRUE(t.Locate("itemNum", "OD-1", 0));
        if (c.shown) {
            EXPECT_EQ(t.FieldByName(c.column)->AsString(), c.shown);
        }
        // Posted twice: the second edit starts from the edited row, which must keep the loaded forms too.
        for (const char* item : {"Odd, renamed", "Odd, renamed again"}) {
            t.Edit();
            t.FieldByName("item")->SetAsString(item);
            t.Post();
        }
        ASSERT_TRUE(t.ApplyUpdates()) << t.LastError();
        t.Edit();
        t.FieldByName("itemNum")->SetAsString("OD-2");
        t.Post();
        ASSERT_TRUE(t.ApplyUpdates()) << t.LastError();  // a row written once is written back the same way
    }
    Sql db(path);
    EXPECT_EQ(db.rows(readBack), before);
    EXPECT_EQ(db.scalar("SELECT item || ' ' || itemNum FROM " + table + " WHERE ID = 9"), "Odd, renamed again OD-2");
}

INSTANTIATE_TEST_SUITE_P(Faults, UntouchedValue, ::testing::ValuesIn(kUntouched),
                         [](const auto& tc) { return std::string(tc.param.name); });

using NullValue = LedgerTest;

// NULL is no empty text and no zero: it stays NULL through a load and an update of another column.
TEST_F(NullValue, NullColumnsStayNull)
{
    dataSets.reset();
    {
        Sql db(path);
        db.exec("INSERT INTO stock VALUES (7,NULL,NULL,NULL);"
                "INSERT INTO sales VALUES (NULL,8,1,NULL,NULL,NULL,NULL)");
    }
    {
        LedgerDataSets l(path);
        l.OpenDataSets();
        l.TStock.Last();
        ASSERT_EQ(l.TStock.FieldByName("ID")->AsInteger(), 7);
        for (const char* f : {"item", "price", "itemNum"})
            EXPECT_TRUE(l.TStock.FieldByName(f)->IsNull()) << f;
        l.TStock.Edit();
        l.TStock.FieldByName("item")->SetAsString("Named at last");
        l.TStock.Post();
        l.TSales.Last();
        ASSERT_EQ(l.TSales.FieldByName("ID")->AsInteger(), 8);
        for (const char* f : {"itemNum", "saleDate", "shipDate", "item", "price"})
            EXPECT_TRUE(l.TSales.FieldByName(f)->IsNull()) << f;
        l.TSales.Edit();
        l.TSales.FieldByName("price")->SetAsFloat(2.5);
        l.TSales.Post();
        ASSERT_TRUE(l.TStock.ApplyUpdates()) << l.TStock.LastError();
        ASSERT_TRUE(l.TSales.ApplyUpdates()) << l.TSales.LastError();
    }
    Sql db(path);
    EXPECT_EQ(db.rows("SELECT typeof(item), item, typeof(price), typeof(itemNum) FROM stock WHERE ID = 7"),
              (std::vector<Row>{{"text", "Named at last", "null", "null"}}));
    EXPECT_EQ(db.rows("SELECT typeof(itemNum), typeof(saleDate), typeof(shipDate), typeof(item), price"
                      " FROM sales WHERE ID = 8"),
              (std::vector<Row>{{"null", "null", "null", "null", "2.5"}}));
}

// A row that is NULL in every column, the key included: shown, numbering starts at 1, and it is left alone.
TEST(NullRow, RowNullEverywhereIsKept)
{
    TempDir dir;
    const std::string path = dir.file("ov.db3");
    makeLedger(path, "INSERT INTO stock VALUES (NULL,NULL,NULL,NULL)");
    {
        LedgerDataSets l(path);
        l.TStock.Open();
        EXPECT_EQ(l.TStock.RecordCount(), 1);
        EXPECT_EQ(l.TStock.NextKey(), 1);
        for (TField* f : l.TStock.Fields())
            EXPECT_TRUE(f->IsNull()) << f->FieldName();
        appendStock(l.TStock, "First", 1, "FI-1");
        ASSERT_TRUE(l.TStock.ApplyUpdates()) << l.TStock.LastError();
    }
    Sql db(path);
    EXPECT_EQ(db.rows("SELECT ID, item, price, itemNum FROM stock ORDER BY rowid"),
              (std::vector<Row>{{std::nullopt, std::nullopt, std::nullopt, std::nullopt}, {"1", "First", "1.0", "FI-1"}}));
}

// What is typed into a search is a plain prefix of the name: no quote, wildcard or statement in it
// reaches SQL, and nothing in the file changes.
struct SearchCase {
    const char* name;
    const char* key;
    const char* found;  // the customer the cursor stands on afterwards
    bool matches;
};

const SearchCase kSearches[] = {
    {"QuoteOrTrue", "x' OR '1'='1", "Ann", false},
    {"CommentedOut", "' OR 1=1 --", "Ann", false},
    {"StatementAfter", "Ann; DELETE FROM cust", "Ann", false},
    {"PercentIsLiteral", "%", "%Percent Pty", true},
    {"PercentInsideIsLiteral", "%er", "Ann", false},
    {"UnderscoreIsLiteral", "_", "_Under Ltd", true},
    {"QuoteInName", "o'b", "O'Brien", true},
    {"NameLooksLikeSql", "robert'); drop", "Robert'); DROP TABLE cust; --", true},
};

class SearchKey : public LedgerFileTest<SearchCase> {};

TEST_P(SearchKey, PlainPrefixSearch)
{
    makeLedger(path, "INSERT INTO cust (ID, CustName) VALUES (1,'Ann'),(2,'O''Brien'),(3,'%Percent Pty'),"
                     " (4,'_Under Ltd'),(5,'Robert''); DROP TABLE cust; --');"
                     "INSERT INTO stock VALUES (1,'Widget',12.5,'AB-10')");
    const std::string before = dumpLedger(path);
    {
        LedgerDataSets l(path);
        l.OpenDataSets();
        EXPECT_EQ(l.TCust.Locate("CustName", GetParam().key, loCaseInsensitive | loPartialKey), GetParam().matches);
        EXPECT_EQ(l.TCust.FieldByName("CustName")->AsString(), GetParam().found);
        EXPECT_EQ(l.TStock.Locate("itemNum", GetParam().key, loCaseInsensitive | loPartialKey), false);
    }
    EXPECT_EQ(dumpLedger(path), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, SearchKey, ::testing::ValuesIn(kSearches),
                         [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
