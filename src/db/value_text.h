// Conversions between stored texts and numbers, and the case-blind comparison used by Locate.
// All of it is locale-independent: the program may run under any C locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::db {

// Whole text as a decimal integer: optional leading blanks, optional sign, digits, nothing after.
std::optional<std::int64_t> parseInteger(std::string_view text, bool allowLeadingBlanks = true);
// Whole text as a decimal number: optional leading blanks, sign, digits with an optional fraction,
// optional exponent. No hex, inf or nan.
std::optional<double> parseDecimal(std::string_view text, bool allowLeadingBlanks = true);

// SQLite's text form of a REAL as the double it names ("Inf" and "-Inf" included); nullopt for another text.
std::optional<double> parseStoredReal(std::string_view text);
// Whether SQLite's text form of `value` reads back as exactly `value` (same bits), so the text is all
// a row needs to keep of it.
bool readsBackExactly(std::string_view text, double value);

std::string formatInteger(std::int64_t value);
std::string formatDecimal(double value); // as %.15g, always with '.' as the decimal point

// The longest prefix of `text` of at most `maxBytes` bytes that ends on a whole UTF-8 character.
std::string_view cutUtf8(std::string_view text, std::size_t maxBytes);

// Case-blind comparison: ASCII letters and the simple one-to-one pairs of Latin-1 Supplement,
// Latin Extended-A, Greek and Cyrillic. Bytes that are not valid UTF-8 compare as themselves.
bool startsWithNoCase(std::string_view value, std::string_view prefix);
bool equalsNoCase(std::string_view a, std::string_view b);
char32_t foldCase(char32_t c);

} // namespace orvane::db
