// Display and edit texts of field values, and typed text back into fields (en_US, set by main()).
#include "fieldformat.h"

#include "database_error.h"
#include "uitest_fixture.h"

namespace {

class FieldFormatTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The row with ID 3 stores a date as text and -1 as a day count. The rows with IDs 4 to 6
        // hold the extreme day counts named in the comment below.
        exec("INSERT INTO sales VALUES ('W-1', 1, 7, 40066, 40066.75, 'Widget', 12.5);"
             "INSERT INTO sales VALUES ('G-2', 2, 7, NULL, NULL, NULL, NULL);"
             "INSERT INTO sales VALUES ('X-3', 3, 7, '2009-09-10', -1, 'abc', 1234.5);"
             // The first and last days of the years 1 to 9999, and the days on either side of them.
             "INSERT INTO sales VALUES ('Y-4', 4, 7, -693593, 2958465.5, NULL, NULL);"
             "INSERT INTO sales VALUES ('Z-5', 5, 7, -693594, 2958466, NULL, NULL);"
             "INSERT INTO sales VALUES ('Z-6', 6, 7, 3000000, 1e300, NULL, NULL);");
        // The data set is opened here, so every test starts on row 0 in browse state.
        open();
    }
    // The field is dereferenced without a check, so every name used must exist in the sales data
    // set.
    TField& field(const char* name) { return *dataSets->TSales.FieldByName(name); }
};

struct ShowCase {
    const char* name;
    int row;
    const char* field;
    const char* display;
    const char* edit;
};

// The day count 40066 displays as 9/10/09 and edits as 9/10/2009. 40066.75 displays the same date
// with its fraction hidden. -1 gives 12/29/1899. Counts outside years 1 to 9999 fall back to plain
// numbers.
const ShowCase kShown[] = {
    {"price_as_money", 0, "price", "$12.50", "12.50"},
    {"price_with_group_separator", 2, "price", "$1,234.50", "1234.50"},
    {"day_count_as_short_date", 0, "saleDate", "9/10/09", "9/10/2009"},
    {"time_of_day_not_shown", 0, "shipDate", "9/10/09", "9/10/2009"},
    {"day_before_day_zero", 2, "shipDate", "12/29/99", "12/29/1899"},
    {"date_stored_as_text_reads_empty", 2, "saleDate", "", ""},
    // Days outside the years 1 to 9999 once showed as other dates: 3000000 as 9/19/13.
    {"first_day_of_year_one", 3, "saleDate", "1/1/01", "1/1/0001"},
    {"last_day_of_year_9999", 3, "shipDate", "12/31/99", "12/31/9999"},
    {"day_before_year_one_as_number", 4, "saleDate", "-693594", "-693594"},
    {"first_day_of_year_10000_as_number", 4, "shipDate", "2958466", "2958466"},
    {"day_count_3000000_as_number", 5, "saleDate", "3000000", "3000000"},
    {"huge_day_count_as_number", 5, "shipDate", "1e+300", "1e+300"},
    {"key_as_decimal", 0, "ID", "1", "1"},
    {"integer_as_decimal", 0, "custID", "7", "7"},
    {"string_as_stored", 0, "item", "Widget", "Widget"},
    {"null_price_empty", 1, "price", "", ""},
    {"null_date_empty", 1, "saleDate", "", ""},
    {"null_string_empty", 1, "item", "", ""},
};

class FieldFormatShown : public FieldFormatTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(FieldFormatShown, DisplayAndEditText)
{
    const ShowCase& c = GetParam();
    // Both functions take a row, so rows other than the current one can be formatted without
    // moving the cursor.
    EXPECT_EQ(DisplayText(field(c.field), c.row), QString::fromUtf8(c.display));
    EXPECT_EQ(EditText(field(c.field), c.row), QString::fromUtf8(c.edit));
}

INSTANTIATE_TEST_SUITE_P(Values, FieldFormatShown, ::testing::ValuesIn(kShown),
                         [](const auto& tp) { return std::string(tp.param.name); });

struct TypedCase {
    const char* name;
    const char* field;
    const char* typed;
    std::optional<std::string> stored;   // AsString afterwards; nullopt: NULL
    bool refused;
};

// Refused text leaves the old value in place (12.5, 40066 or 7). A blank date clears the field to
// NULL. A date typed as shown keeps the stored time of day.
const TypedCase kTyped[] = {
    {"price_plain", "price", "7.25", "7.25", false},
    {"price_with_symbol_and_separator", "price", "$1,234.50", "1234.5", false},
    {"price_cleared", "price", "", std::nullopt, false},
    {"price_not_a_number", "price", "12abc", "12.5", true},
    {"date_four_digit_year", "saleDate", "9/11/2009", "40067", false},
    {"date_two_digit_year", "saleDate", "9/11/09", "40067", false},
    {"date_iso", "saleDate", "2009-09-11", "40067", false},
    {"date_impossible", "saleDate", "31/31/2009", "40066", true},
    {"date_not_a_date", "saleDate", "soon", "40066", true},
    {"date_cleared", "saleDate", " ", std::nullopt, false},
    {"date_as_shown_keeps_its_time_of_day", "shipDate", "9/10/2009", "40066.75", false},
    {"integer", "custID", "12", "12", false},
    {"integer_with_sign", "custID", "+5", "5", false},
    {"integer_with_fraction", "custID", "1.5", "7", true},
    {"integer_too_large", "custID", "99999999999", "7", true},
    {"string_with_quote", "item", "Gadget's", "Gadget's", false},
};

class FieldFormatTyped : public FieldFormatTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(FieldFormatTyped, SetsTheFieldOrRefusesAndKeepsIt)
{
    const TypedCase& c = GetParam();
    // The row is put in edit so the field's buffer can take the new value.
    dataSets->TSales.Edit();
    TField& f = field(c.field);
    if (c.refused) {
        // A refusal must throw EDatabaseError whose message quotes the typed text; being accepted
        // fails the case. Both paths then check the field's resulting value.
        try {
            SetFieldFromText(f, QString::fromUtf8(c.typed));
            FAIL() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.typed), std::string::npos) << e.what();
        }
    } else {
        SetFieldFromText(f, QString::fromUtf8(c.typed));
    }
    if (c.stored) {
        EXPECT_FALSE(f.IsNull());
        EXPECT_EQ(f.AsString(), *c.stored);
    } else {
        EXPECT_TRUE(f.IsNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, FieldFormatTyped, ::testing::ValuesIn(kTyped),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(FieldFormatTest, CurrentRowWhileEditingShowsTheBuffer)
{
    dataSets->TSales.Edit();
    SetFieldFromText(field("price"), QStringLiteral("3"));
    // With no row, or with the current row 0, DisplayText reads the edit buffer, giving $3.00. Row
    // 2 still reads its stored data.
    EXPECT_EQ(DisplayText(field("price")), QStringLiteral("$3.00"));
    EXPECT_EQ(DisplayText(field("price"), 0), QStringLiteral("$3.00"));
    EXPECT_EQ(DisplayText(field("price"), 2), QStringLiteral("$1,234.50"));
}

TEST(FormatLocale, CLocaleFallsBackToUnitedStatesMoney)
{
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    const QLocale chosen = FormatLocale();
    // The default locale is restored before the checks, so a failing expectation cannot leave the
    // C locale in place for later tests.
    QLocale::setDefault(saved);
    EXPECT_EQ(chosen.language(), QLocale::English);
    EXPECT_EQ(chosen.territory(), QLocale::UnitedStates);
    EXPECT_EQ(CurrencyDecimals(chosen), 2);
}

TEST(FormatLocale, CurrencyDecimalsFollowTheLocale)
{
    EXPECT_EQ(CurrencyDecimals(QLocale(QLocale::English, QLocale::UnitedStates)), 2);
    // Decimals come from the locale's currency: none for Japan, two for the United States and
    // Germany.
    EXPECT_EQ(CurrencyDecimals(QLocale(QLocale::Japanese, QLocale::Japan)), 0);
    EXPECT_EQ(CurrencyDecimals(QLocale(QLocale::German, QLocale::Germany)), 2);
}

TEST_F(FieldFormatTest, ValidCharactersByKind)
{
    struct Case {
        const char* field;
        char c;
        bool valid;
    };
    // Integers allow digits and sign but no '.'. Floats allow '.' and 'e' but no other letters or
    // spaces. Strings allow anything. Dates allow '/'.
    const Case cases[] = {
        {"custID", '7', true}, {"custID", '-', true}, {"custID", 'a', false}, {"custID", '.', false},
        {"price", '.', true},  {"price", 'e', true},  {"price", 'x', false},  {"price", ' ', false},
        {"item", 'x', true},   {"saleDate", '/', true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidChar(field(c.field), QLatin1Char(c.c)), c.valid) << c.field << " '" << c.c << "'";
}

} // namespace
