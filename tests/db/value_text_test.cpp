// Number texts, the UTF-8 cut and the case-blind comparison, independent of any data set.
#include <gtest/gtest.h>

#include <clocale>

#include "value_text.h"

using namespace orvane::db;

namespace {

struct DecimalCase {
    const char* text;
    std::optional<double> value;
};

// Leading spaces are accepted but trailing ones are not, and a text that parses only in part
// ("1e", a date) gives no value rather than its prefix. Infinity, NaN, hex, an overflowing
// exponent and a decimal comma are all refused.
const DecimalCase kDecimals[] = {
    {"12.5", 12.5},   {"  12.5", 12.5}, {"-3", -3.0},     {"+4", 4.0},       {"1e3", 1000.0},
    {"2.5E-1", 0.25}, {".5", 0.5},      {"5.", 5.0},      {"40066", 40066.0}, {"", std::nullopt},
    {" ", std::nullopt}, {"12.5 ", std::nullopt}, {"1e", std::nullopt}, {"abc", std::nullopt},
    {"2009-09-10", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
    {"1e999", std::nullopt}, {"1,5", std::nullopt},
};

TEST(ValueText, DecimalReadsWholeTextOnly)
{
    // The streamed text is printed only on failure, in quotes so that blank and space-only cases
    // can be told apart.
    for (const auto& c : kDecimals)
        EXPECT_EQ(parseDecimal(c.text), c.value) << '"' << c.text << '"';
}

struct IntegerCase {
    const char* text;
    std::optional<std::int64_t> value;
};

// Both int64 limits parse exactly, and one past the maximum fails instead of wrapping. Decimal or
// exponent forms fail even when their value is whole.
const IntegerCase kIntegers[] = {
    {"0", 0}, {"42", 42}, {" 42", 42}, {"-7", -7}, {"+7", 7},
    {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
    {"9223372036854775808", std::nullopt}, {"4.0", std::nullopt}, {"1e3", std::nullopt},
    {"", std::nullopt}, {"-", std::nullopt}, {"12a", std::nullopt},
};

TEST(ValueText, IntegerReadsWholeTextOnly)
{
    for (const auto& c : kIntegers)
        EXPECT_EQ(parseInteger(c.text), c.value) << '"' << c.text << '"';
    // With the second argument false, the leading space that the default accepts makes the text
    // fail.
    EXPECT_EQ(parseInteger(" 42", false), std::nullopt);
}

// Fifteen significant digits hide binary error: 0.1 + 0.2 is stored just above 0.3, and at 15
// digits it prints as "0.3". 1/3 gives fifteen threes, and 1e20 switches to exponent form.
TEST(ValueText, FormatsFifteenSignificantDigits)
{
    EXPECT_EQ(formatDecimal(12.5), "12.5");
    EXPECT_EQ(formatDecimal(40066), "40066");
    EXPECT_EQ(formatDecimal(0.1 + 0.2), "0.3");
    EXPECT_EQ(formatDecimal(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(formatDecimal(1e20), "1e+20");
    EXPECT_EQ(formatInteger(-2147483648LL), "-2147483648");
}

TEST(ValueText, IgnoresTheCLocale)
{
    // Qt sets the C locale from the environment; a decimal comma there must not change stored texts.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns static storage that the next call may overwrite, so the name is copied
    // before the locale changes.
    const std::string saved = old ? old : "C";
    // The test is skipped when neither decimal-comma locale is installed.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(formatDecimal(12.5), "12.5");
    EXPECT_EQ(parseDecimal("12.5"), 12.5);
    // The saved locale is restored so later tests see it; the EXPECTs above are not fatal, so this
    // line still runs after a failure.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// The limit counts bytes, and a character that would not fit whole is dropped entirely.
TEST(ValueText, CutsAtWholeUtf8Character)
{
    EXPECT_EQ(cutUtf8("abcdef", 4), "abcd");
    EXPECT_EQ(cutUtf8("abc", 8), "abc");
    EXPECT_EQ(cutUtf8("ab\xC3\xA9", 3), "ab");           // é would be split
    EXPECT_EQ(cutUtf8("ab\xE2\x82\xAC", 4), "ab");       // € would be split
    // A limit of 5 holds all five bytes of "ab€", so only the trailing c goes.
    EXPECT_EQ(cutUtf8("ab\xE2\x82\xAC" "c", 5), "ab\xE2\x82\xAC");
}

struct PrefixCase {
    const char* value;
    const char* prefix;
    bool match;
    // Printed when the case fails.
    const char* why;
};

const PrefixCase kPrefixes[] = {
    {"Bravo", "br", true, "ASCII letters"},
    {"bravissimo", "BRAV", true, "ASCII upper key"},
    {"AB-10", "ab-1", true, "punctuation and digits compare as themselves"},
    {"Bravo", "Bravo Two", false, "a key longer than the value"},
    {"Bravo", "", true, "the empty key"},
    {"\xC3\x89" "cole", "\xC3\xA9" "co", true, "Latin-1 É/é"},
    {"\xC5\x81" "\xC3\xB3" "d\xC5\xBA", "\xC5\x82\xC3\x93", true, "Latin Extended-A Ł/ł, Latin-1 ó/Ó"},
    {"\xC3\xBF" "x", "\xC5\xB8", true, "ÿ and Ÿ across blocks"},
    {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "\xCE\xB1\xCE\x98\xCE\x89", true, "Greek Αθήνα / αΘΉ"},
    {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xD0\xBC\xD0\x9E\xD0\xA1", true, "Cyrillic Москва / мОС"},
    {"\xD0\x81\xD0\xB6", "\xD1\x91", true, "Cyrillic Ё/ё"},
    {"\xC3\x9F", "ss", false, "ß has no one-to-one pair"},
    {"a\xFF" "b", "A\xFF", true, "invalid UTF-8 compares bytewise"},
    {"a\xFF", "A\xFE", false, "different invalid bytes differ"},
    {"\xC3", "\xC3\xA9", false, "a cut sequence is not a letter"},
};

TEST(ValueText, CaseBlindPrefix)
{
    for (const auto& c : kPrefixes)
        EXPECT_EQ(startsWithNoCase(c.value, c.prefix), c.match) << c.why;
}

// Equality needs matching length after folding, so a case-blind prefix such as "custi" is not
// equal.
TEST(ValueText, CaseBlindEquality)
{
    EXPECT_TRUE(equalsNoCase("CustID", "custid"));
    EXPECT_FALSE(equalsNoCase("CustID", "custi"));
    EXPECT_TRUE(equalsNoCase("\xC3\x84rger", "\xC3\xA4RGER"));
}

} // namespace
