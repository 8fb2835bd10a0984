// Persistent fields: reading a stored text by the field's kind, and writing typed values as texts.
#include "field.h"

#include "dataset.h"
#include "value_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace orvane::db;

namespace {

// Parses with parseInteger and rejects any result outside the int32 range, so "3000000000" reads
// as no value even though it is all digits.
std::optional<std::int32_t> asInt32(std::string_view text)
{
    const auto value = parseInteger(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min()
        || *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// AutoInc and Integer share one set of conversion rules everywhere in this file.
bool isIntegerKind(TFieldType type)
{
    return type == TFieldType::ftInteger || type == TFieldType::ftAutoInc;
}

} // namespace

// Registers the field in the data set's field list at construction; a null data set leaves it
// unregistered.
TField::TField(TDataSet* dataSet, std::string name, std::string fieldName, TFieldType type, int size, int displayWidth)
    : m_dataSet(dataSet), m_name(std::move(name)), m_fieldName(std::move(fieldName)), m_type(type), m_size(size),
      m_displayWidth(displayWidth)
{
    if (m_dataSet)
        m_dataSet->m_fields.push_back(this);
}

TField::~TField()
{
    // Removes every entry equal to this field, so the data set keeps no pointer to a destroyed
    // field.
    if (m_dataSet) {
        auto& fields = m_dataSet->m_fields;
        fields.erase(std::remove(fields.begin(), fields.end(), this), fields.end());
    }
}

std::optional<double> TField::toNumber(std::optional<std::string_view> raw) const
{
    if (!raw)
        return std::nullopt;
    // Integer kinds accept only a text that converts as an int32, so "12.5" stored in an integer
    // field reads as null rather than 12.5; all other kinds, strings included, go through
    // parseDecimal.
    if (isIntegerKind(m_type)) {
        if (auto v = asInt32(*raw))
            return double(*v);
        return std::nullopt;
    }
    return parseDecimal(*raw);
}

std::optional<std::string> TField::toText(std::optional<std::string_view> raw) const
{
    if (!raw)
        return std::nullopt;
    switch (m_type) {
    case TFieldType::ftString:
        // A positive size cuts the text to that many bytes; a size of 0 returns the stored text
        // whole.
        return std::string(m_size > 0 ? cutUtf8(*raw, std::size_t(m_size)) : *raw);
    case TFieldType::ftAutoInc:
    case TFieldType::ftInteger:
        if (auto v = asInt32(*raw))
            return formatInteger(*v);
        return std::nullopt;
    // Dates are stored as decimals, so they are read back and reformatted exactly like floats.
    case TFieldType::ftDate:
    case TFieldType::ftFloat:
        if (auto v = parseDecimal(*raw))
            return formatDecimal(*v);
        return std::nullopt;
    }
    // Reached only for a type value outside the listed kinds.
    return std::nullopt;
}

bool TField::IsNull() const
{
    const auto raw = m_dataSet ? m_dataSet->currentValue(m_column) : std::nullopt;
    if (!raw)
        return true;
    // For numeric kinds, a stored text that does not convert counts as null; a string field is
    // null only when its stored value is NULL, so an empty string is not null.
    return m_type != TFieldType::ftString && !toNumber(raw);
}

std::string TField::AsString() const
{
    if (!m_dataSet)
        return {};
    return toText(m_dataSet->currentValue(m_column)).value_or(std::string());
}

double TField::AsFloat() const
{
    return AsNumber().value_or(0.0);
}

std::int32_t TField::AsInteger() const
{
    if (!m_dataSet)
        return 0;
    const auto raw = m_dataSet->currentValue(m_column);
    if (!raw)
        return 0;
    // Any kind first tries an exact int32 text; integer kinds stop there, and other kinds round
    // the decimal to the nearest integer with halves away from zero, so "2.5" gives 3 and "-2.5"
    // gives -3.
    if (auto v = asInt32(*raw))
        return *v;
    if (isIntegerKind(m_type))
        return 0;
    const auto number = parseDecimal(*raw);
    // Magnitudes of 2^31 or more read as 0, and the negated comparison also rejects NaN.
    if (!number || !(std::fabs(*number) < 2147483648.0))
        return 0;
    return static_cast<std::int32_t>(std::llround(*number));
}

std::optional<double> TField::AsNumber() const
{
    if (!m_dataSet)
        return std::nullopt;
    return toNumber(m_dataSet->currentValue(m_column));
}

namespace {

// Raises when there is no data set or it is not in edit or insert state; the message carries the
// data set's name only when a data set exists.
void requireEditing(const TDataSet* ds)
{
    if (!ds || !ds->Editing())
        throw EDatabaseError((ds ? ds->Name() + " : " : std::string()) + kNotEditing);
}

} // namespace

void TField::SetAsString(std::string_view text)
{
    requireEditing(m_dataSet);
    switch (m_type) {
    case TFieldType::ftString:
        // The limit counts bytes, not characters: with size 10, a 12-byte text raises even if it
        // holds fewer than 10 characters.
        if (m_size > 0 && text.size() > std::size_t(m_size))
            throw EDatabaseError(m_dataSet->Name() + " : Text of " + std::to_string(text.size())
                                 + " bytes is too long for field \"" + m_fieldName + "\" (at most "
                                 + std::to_string(m_size) + " bytes)");
        m_dataSet->setFieldValue(this, text);
        return;
    case TFieldType::ftAutoInc:
    case TFieldType::ftInteger:
        // For numeric kinds an empty text means NULL, while a string field stores "" as given.
        if (text.empty()) {
            m_dataSet->setFieldValue(this, std::nullopt);
            return;
        }
        if (auto v = asInt32(text)) {
            // Stores formatInteger's text of the parsed value, not the text as typed.
            m_dataSet->setFieldValue(this, formatInteger(*v));
            return;
        }
        throw EDatabaseError("'" + std::string(text) + "' is not a valid integer value");
    case TFieldType::ftDate:
    case TFieldType::ftFloat:
        if (text.empty()) {
            m_dataSet->setFieldValue(this, std::nullopt);
            return;
        }
        if (auto v = parseDecimal(text)) {
            m_dataSet->setFieldValue(this, formatDecimal(*v));
            return;
        }
        throw EDatabaseError("'" + std::string(text) + "' is not a valid floating point value");
    }
}

void TField::SetAsFloat(double value)
{
    requireEditing(m_dataSet);
    // NaN and infinities are rejected before the field's kind is checked.
    if (!std::isfinite(value))
        throw EDatabaseError("'" + formatDecimal(value) + "' is not a valid floating point value");
    if (isIntegerKind(m_type)) {
        // Integer kinds take only whole values within int32: 3.0 is stored as "3", while 3.5 and
        // 2147483648.0 raise.
        if (value != std::trunc(value) || std::fabs(value) >= 2147483648.5
            || value < double(std::numeric_limits<std::int32_t>::min())
            || value > double(std::numeric_limits<std::int32_t>::max()))
            throw EDatabaseError("'" + formatDecimal(value) + "' is not a valid integer value");
        // The checks above leave only whole int32 values, so the conversion to int64 is exact.
        m_dataSet->setFieldValue(this, formatInteger(static_cast<std::int64_t>(value)));
        return;
    }
    m_dataSet->setFieldValue(this, formatDecimal(value));
}

void TField::SetAsInteger(std::int32_t value)
{
    requireEditing(m_dataSet);
    // Every int32 is accepted, and it is written as integer digits whatever the field's kind.
    m_dataSet->setFieldValue(this, formatInteger(value));
}

void TField::Clear()
{
    requireEditing(m_dataSet);
    m_dataSet->setFieldValue(this, std::nullopt);
}

std::optional<std::string_view> TField::RawAt(int viewRow) const
{
    // Returns nullopt without asking the data set when there is none or while it is closed (column
    // -1).
    if (!m_dataSet || m_column < 0)
        return std::nullopt;
    return m_dataSet->ValueAt(viewRow, m_column);
}

std::optional<std::string> TField::TextAt(int viewRow) const
{
    return toText(RawAt(viewRow));
}
std::optional<double> TField::NumberAt(int viewRow) const
{
    return toNumber(RawAt(viewRow));
}
