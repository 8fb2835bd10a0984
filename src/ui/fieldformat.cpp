// Display and edit texts of field values, and typed text back into fields, in the program's locale.
#include "fieldformat.h"

#include "database_error.h"
#include "dataset.h"
#include "field.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// Day zero of the stored day counts: a count of 2 is 1 January 1900, and negative counts run back
// before it.
const QDate kDayZero(1899, 12, 30);

// Day counts of 1 January of the year 1 and of 31 December 9999: the dates a day count can name.
constexpr double kFirstDay = -693593;
constexpr double kLastDay = 2958465;

// Drops any fraction of a day, so 1.75 gives day 1 and -0.5 gives day -1. Counts outside the years
// 1 to 9999 give no date, and so does NaN, since every comparison with it fails.
std::optional<QDate> dateOf(double days)
{
    if (!(days >= kFirstDay && days < kLastDay + 1))
        return std::nullopt;
    return kDayZero.addDays(static_cast<qint64>(std::floor(days)));
}

// A day count outside the years 1 to 9999 is no date: it shows as the number it is, so that it is
// neither taken for another date nor written back as one.
QString dateText(const TField& field, int viewRow, const QString& format)
{
    const std::optional<double> value = field.NumberAt(viewRow);
    if (!value)
        return QString();
    if (const std::optional<QDate> date = dateOf(*value))
        return FormatLocale().toString(*date, format);
    return QString::fromStdString(field.TextAt(viewRow).value_or(std::string()));
}

// Short date formats often carry two-digit years, which would not read back as the same date.
QString editDateFormat(const QLocale& locale)
{
    // A short format such as "M/d/yy" becomes "M/d/yyyy"; one that already has four y's is kept.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QLocale plainLocale(const QLocale& locale)
{
    QLocale plain = locale;
    // Edit text carries no group separators, so en_US shows 1234.5 as "1234.5" rather than
    // "1,234.5".
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return plain;
}

// The kind of value named in the refusal message; a Currency float is an "amount".
QString kindName(const TField& field)
{
    switch (field.DataType()) {
    case TFieldType::ftDate:
        return QStringLiteral("date");
    case TFieldType::ftAutoInc:
    case TFieldType::ftInteger:
        return QStringLiteral("integer");
    case TFieldType::ftFloat:
        return field.Currency() ? QStringLiteral("amount") : QStringLiteral("number");
    case TFieldType::ftString:
        break;
    }
    return QStringLiteral("text");
}

[[noreturn]] void refuse(const TField& field, const QString& text)
{
    // Quotes the text as typed, untrimmed: a field Price refusing "abc" reads Price : "abc" is not
    // a valid amount.
    throw EDatabaseError(QStringLiteral("%1 : \"%2\" is not a valid %3")
                             .arg(QString::fromStdString(field.FieldName()), text, kindName(field))
                             .toStdString());
}

std::optional<double> parseNumber(const QLocale& locale, QString text)
{
    // The currency symbol is removed wherever it sits, before trimming, so "$ 12.50" reads as 12.5
    // in en_US.
    text.remove(locale.currencySymbol(QLocale::CurrencySymbol));
    text = text.trimmed();
    bool ok = false;
    double value = locale.toDouble(text, &ok);
    // Falls back to the C locale, so "1.5" is still read where the locale's decimal point is a
    // comma.
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    // Infinite and NaN results count as no number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QDate> parseDate(const QLocale& locale, const QString& text)
{
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const QStringList fourDigitFormats{editDateFormat(locale), locale.dateFormat(QLocale::LongFormat),
                                       QStringLiteral("yyyy-MM-dd")};
    // A four-digit format would read "09" as the year 9, so two-digit years go through the short format.
    static const QRegularExpression twoDigitYear(QStringLiteral("(^|\\D)\\d{2}$|^\\d{2}\\D"));
    // The short format is tried first only when it has two-digit years and the text starts or ends
    // with two digits; if it cannot read the text, the four-digit formats below still get their
    // turn.
    if (!shortFormat.contains(QLatin1String("yyyy")) && twoDigitYear.match(text).hasMatch()) {
        QDate date = locale.toDate(text, shortFormat);
        if (date.isValid()) {
            // Two-digit years fall within fifty years of today.
            const int thisYear = QDate::currentDate().year();
            // Whole centuries are added, so day and month stay as read; a year already inside the
            // window is left alone.
            while (date.year() < thisYear - 50)
                date = date.addYears(100);
            return date;
        }
    }
    // Tried in order: the four-digit edit format, the long format, then "yyyy-MM-dd"; the first
    // valid date wins.
    for (const QString& format : fourDigitFormats) {
        const QDate date = locale.toDate(text, format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

} // namespace

QLocale FormatLocale()
{
    const QLocale system;
    if (system.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
}

int CurrencyDecimals(const QLocale& locale)
{
    // Formats one unit of money with a space as its symbol and counts the digits after the last
    // decimal point: a locale writing it with two decimals gives 2, and one writing none has no
    // point and gives 0.
    const QString one = locale.toCurrencyString(1.0, QStringLiteral(" "));
    const qsizetype point = one.lastIndexOf(locale.decimalPoint());
    if (point < 0)
        return 0;
    int digits = 0;
    // Starts after the whole decimal-point string, which may be longer than one character, and
    // stops at the first non-digit.
    for (qsizetype i = point + locale.decimalPoint().size(); i < one.size() && one.at(i).isDigit(); ++i)
        ++digits;
    return digits;
}

QString DisplayText(const TField& field, int viewRow)
{
    const QLocale locale = FormatLocale();
    switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftAutoInc:
    case TFieldType::ftInteger: {
        const std::optional<std::string> text = field.TextAt(viewRow);
        return text ? QString::fromStdString(*text) : QString();
    }
    case TFieldType::ftFloat: {
        const std::optional<double> value = field.NumberAt(viewRow);
        if (!value)
            return QString();
        if (field.Currency())
            return locale.toCurrencyString(*value, locale.currencySymbol(), CurrencyDecimals(locale));
        // Shortest digits that read back to the same double, so 0.1 shows as "0.1" and not a long
        // expansion.
        return locale.toString(*value, 'g', QLocale::FloatingPointShortest);
    }
    case TFieldType::ftDate:
        return dateText(field, viewRow, locale.dateFormat(QLocale::ShortFormat));
    }
    return QString();
}

QString EditText(const TField& field, int viewRow)
{
    const QLocale locale = FormatLocale();
    switch (field.DataType()) {
    case TFieldType::ftFloat: {
        const std::optional<double> value = field.NumberAt(viewRow);
        if (!value)
            return QString();
        // Money is edited as a plain fixed-point number with the locale's money decimals: 1234.5
        // becomes "1234.50" in en_US, with no symbol or grouping for the parser to strip.
        const QLocale plain = plainLocale(locale);
        if (field.Currency())
            return plain.toString(*value, 'f', CurrencyDecimals(locale));
        return plain.toString(*value, 'g', QLocale::FloatingPointShortest);
    }
    case TFieldType::ftDate:
        return dateText(field, viewRow, editDateFormat(locale));
    default:
        return DisplayText(field, viewRow);
    }
}

QString DisplayText(const TField& field)
{
    const TDataSet* ds = field.DataSet();
    // With no data set there is no current row and the text is empty.
    return ds ? DisplayText(field, ds->CurrentRow()) : QString();
}

QString EditText(const TField& field)
{
    const TDataSet* ds = field.DataSet();
    return ds ? EditText(field, ds->CurrentRow()) : QString();
}

void SetFieldFromText(TField& field, const QString& text)
{
    if (field.DataType() == TFieldType::ftString) {
        // Strings are stored exactly as typed, untrimmed, and empty text stores an empty string
        // rather than clearing the field.
        field.SetAsString(text.toStdString());
        return;
    }
    const QString trimmed = text.trimmed();
    // For every other type, text of only blanks clears the field.
    if (trimmed.isEmpty()) {
        field.Clear();
        return;
    }
    const QLocale locale = FormatLocale();
    switch (field.DataType()) {
    case TFieldType::ftAutoInc:
    case TFieldType::ftInteger: {
        bool ok = false;
        // Every '+' is removed before conversion and more than one is refused, so "+42" gives 42
        // and "++42" is refused; values outside 32 bits, such as 3000000000, are refused too.
        const qlonglong value = QString(trimmed).remove(QLatin1Char('+')).toLongLong(&ok);
        if (!ok || trimmed.count(QLatin1Char('+')) > 1 || value < std::numeric_limits<std::int32_t>::min()
            || value > std::numeric_limits<std::int32_t>::max())
            refuse(field, text);
        field.SetAsInteger(static_cast<std::int32_t>(value));
        return;
    }
    case TFieldType::ftFloat: {
        const std::optional<double> value = parseNumber(locale, trimmed);
        if (!value)
            refuse(field, text);
        field.SetAsFloat(*value);
        return;
    }
    case TFieldType::ftDate: {
        // The text it showed gives back the value it holds: a time of day, or a day count that is no
        // date, stays as it was.
        if (trimmed == EditText(field))
            return;
        const std::optional<QDate> date = parseDate(locale, trimmed);
        if (!date)
            refuse(field, text);
        // Stores the whole day count from day zero: 1 January 1900 gives 2.
        field.SetAsFloat(static_cast<double>(kDayZero.daysTo(*date)));
        return;
    }
    case TFieldType::ftString:
        break;
    }
}

bool IsValidChar(const TField& field, QChar c)
{
    switch (field.DataType()) {
    case TFieldType::ftAutoInc:
    case TFieldType::ftInteger:
        // Only digits and signs; where the signs sit is checked when the text is set.
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    case TFieldType::ftFloat: {
        // Both the locale's decimal point and '.' are allowed, because parseNumber falls back to
        // the C locale; 'e' and 'E' allow exponents.
        const QString point = FormatLocale().decimalPoint();
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('e')
               || c == QLatin1Char('E') || c == QLatin1Char('.') || point.contains(c);
    }
    case TFieldType::ftString:
    case TFieldType::ftDate:
        break;
    }
    // Strings and dates take any character; dates are checked only when the text is set.
    return true;
}
