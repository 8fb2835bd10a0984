// Number texts and the case-blind comparison.
#include "value_text.h"

#include <bit>
#include <charconv>
#include <limits>

namespace orvane::db {

namespace {

// Returns how many leading spaces and tabs to skip, or 0 when blanks are not allowed, so a refused
// blank then fails the digit or sign checks of the caller.
std::size_t skipBlanks(std::string_view text, bool allow)
{
    std::size_t i = 0;
    if (allow)
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    return i;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Accepts an optional sign followed by decimal digits only, with nothing after them; trailing
// blanks, an empty text and a sign alone all give nullopt.
std::optional<std::int64_t> parseInteger(std::string_view text, bool allowLeadingBlanks)
{
    std::size_t i = skipBlanks(text, allowLeadingBlanks);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    // A negative number may reach one more than the positive maximum, so "-9223372036854775808"
    // parses while "9223372036854775808" does not.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        const unsigned digit = unsigned(text[i] - '0');
        // Checks for overflow before multiplying: with limit 9223372036854775807 and magnitude
        // 922337203685477580, digit 7 passes ((limit-7)/10 equals the magnitude) and digit 8 fails
        // ((limit-8)/10 is one less).
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(magnitude);
    return std::int64_t(magnitude);
}

// Takes an optional sign, digits with at most one '.', and an optional exponent with at least one
// digit; "5.", ".5" and "-1e3" are accepted, while ".", "1e", "inf" and trailing blanks are not.
std::optional<double> parseDecimal(std::string_view text, bool allowLeadingBlanks)
{
    std::size_t i = skipBlanks(text, allowLeadingBlanks);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The sign is left out of the text handed to from_chars and is applied to the result
    // afterwards.
    const std::size_t numberStart = i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    // Counts digits on both sides of the point together, so a lone "." or an empty text is refused
    // here.
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    // Any character left over, such as a second '.' or a trailing blank, makes the whole text
    // invalid.
    if (i != text.size())
        return std::nullopt;
    // from_chars takes neither a '+' nor a leading '.', so hand it a normalised copy when needed.
    std::string_view body = text.substr(numberStart);
    std::string copy;
    if (!body.empty() && body.front() == '.') {
        copy = "0";
        copy += body;
        body = copy;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // Out of range (1e999) does not name a double: it reads as no number, like any other bad text.
    if (ec != std::errc() || ptr != body.data() + body.size())
        return std::nullopt;
    return negative ? -value : value;
}

// Reads the whole text with from_chars, with no blanks or '+' allowed and no checks of its own,
// failing on an empty text or any leftover character.
std::optional<double> parseStoredReal(std::string_view text)
{
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// True when reading the text gives a double with exactly the same bits as value, so -0 and 0 do
// not match, but a NaN matches a NaN with the same bits.
bool readsBackExactly(std::string_view text, double value)
{
    // Most stored numbers are short decimals ("12.5"): up to 15 digits make an integer that a double
    // holds exactly, and dividing it by an exact power of ten rounds once, as reading the text does.
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    i += negative;
    std::uint64_t digits = 0;
    int count = 0;
    // Stays -1 until a '.' is seen, then counts the digits after it, which gives the power of ten
    // to divide by.
    int fraction = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            digits = digits * 10 + unsigned(c - '0');
            // A 16th digit stops the scan with text left over, which sends the text to the general
            // reader below.
            if (++count > 15)
                break;
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            break;
        }
    }
    double read;
    // Fast path for texts that are only an optional '-', digits and one optional '.': "12.5" gives
    // digits 125, fraction 1, and 125 / 10 = 12.5.
    if (i == text.size() && count > 0) {
        read = double(digits) / kPowersOfTen[fraction < 0 ? 0 : fraction];
        if (negative)
            read = -read;
    } else if (auto parsed = parseStoredReal(text)) {
        read = *parsed;
    } else {
        // Text that neither path reads, such as "-" alone or "1,5", never reads back to any value.
        return false;
    }
    return std::bit_cast<std::uint64_t>(read) == std::bit_cast<std::uint64_t>(value);
}

std::string formatInteger(std::int64_t value)
{
    // 24 bytes hold the longest int64 text, "-9223372036854775808" with 20 characters.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string formatDecimal(double value)
{
    char buf[64];
    // Fifteen significant digits in general format: 0.1 + 0.2 prints as "0.3" and 1e20 as "1e+20".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

namespace {

// One code point from `s` at `i`; an invalid sequence yields the single byte marked outside Unicode,
// so it only ever equals the same byte.
char32_t decode(std::string_view s, std::size_t& i)
{
    // The caller must ensure i is inside s; i always advances by at least one byte, so loops over
    // a string end.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    }
    // A byte that cannot start a sequence (0x80..0xC1, 0xF5..0xFF) or a sequence cut short by the
    // end of the text consumes one byte only.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0x110000u + b0;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0x110000u + b0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0x110000u + b0;
    }
    // Only a complete, valid sequence is consumed as a whole.
    i += len;
    return cp;
}

inline char32_t foldAscii(char32_t c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

} // namespace

// Maps upper case to lower case in the Latin-1, Latin Extended-A, Greek and Cyrillic blocks; every
// other code point, including the values decode marks as invalid, is returned unchanged.
char32_t foldCase(char32_t c)
{
    if (c < 0x80)
        return foldAscii(c);
    if (c < 0x100) { // Latin-1 Supplement: À..Þ except ×
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
            return c + 32;
        return c;
    }
    // In this block capitals usually sit on even code points with the small letter one above, e.g.
    // 0x100 to 0x101; the ranges below have the pairing shifted to odd capitals.
    if (c < 0x180) { // Latin Extended-A
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c; // no one-to-one pair
        if (c == 0x178)
            return 0xFF;
        // Here the capital is odd: 0x139 folds to 0x13A, and 0x13A stays as it is.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? c + 1 : c;
        return (c & 1) ? c : c + 1;
    }
    if (c >= 0x370 && c < 0x400) { // Greek
        if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
            return c + 32;
        switch (c) {
        case 0x386:
            return 0x3AC;
        case 0x388:
            return 0x3AD;
        case 0x389:
            return 0x3AE;
        case 0x38A:
            return 0x3AF;
        case 0x38C:
            return 0x3CC;
        case 0x38E:
            return 0x3CD;
        case 0x38F:
            return 0x3CE;
        default:
            return c;
        }
    }
    // 0x400..0x40F fold by 80 into 0x450..0x45F, and the basic capitals 0x410..0x42F fold by 32
    // into 0x430..0x44F.
    if (c >= 0x400 && c < 0x500) { // Cyrillic
        if (c <= 0x40F)
            return c + 80;
        if (c <= 0x42F)
            return c + 32;
        if (c < 0x460)
            return c;
        if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF))
            return (c & 1) ? c : c + 1;
        if (c == 0x4C0)
            return 0x4CF;
        if (c >= 0x4C1 && c <= 0x4CE)
            return (c & 1) ? c + 1 : c;
        return c;
    }
    return c;
}

// An empty prefix always matches; a value that runs out before the prefix does not.
bool startsWithNoCase(std::string_view value, std::string_view prefix)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (j < prefix.size()) {
        if (i >= value.size())
            return false;
        const auto a = static_cast<unsigned char>(value[i]);
        const auto b = static_cast<unsigned char>(prefix[j]);
        // When either byte is non-ASCII both sides are decoded, so the two indices can advance by
        // different numbers of bytes.
        if ((a | b) < 0x80) { // the common case: both ASCII, no decoding
            if (foldAscii(a) != foldAscii(b))
                return false;
            ++i, ++j;
            continue;
        }
        if (foldCase(decode(value, i)) != foldCase(decode(prefix, j)))
            return false;
    }
    return true;
}

// Compares folded code points one at a time, so both strings must be used up together for
// equality; "abc" and "ab" differ.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[j]);
        if ((x | y) < 0x80) { // both ASCII: field names nearly always are
            if (foldAscii(x) != foldAscii(y))
                return false;
            ++i, ++j;
            continue;
        }
        if (foldCase(decode(a, i)) != foldCase(decode(b, j)))
            return false;
    }
    return i == a.size() && j == b.size();
}

// Returns a view into text, so the result is valid only as long as text's storage is.
std::string_view cutUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // text[maxBytes] is the first byte left out; for "aé" (61 C3 A9) with maxBytes 2 it is a
    // continuation byte, so end steps back to 1 and the result is "a".
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that crosses the limit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace orvane::db
