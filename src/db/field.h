// Persistent fields: one column of a data set, read and written through its own kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TDataSet;

enum class TFieldType { ftString, ftAutoInc, ftInteger, ftDate, ftFloat };

// A field converts the text a row holds for its column to a typed value and back.
// Reading: a text that does not convert as a whole reads as empty (IsNull() is true).
// Writing: integers as decimal digits, numbers and dates as decimals of 15 significant digits.
// Writes need the data set in edit or insert state and set the row's changed flag.
class TField {
public:
    // `name` is the component name ("TCustCustName"), `fieldName` the column ("CustName").
    // The field registers itself with `dataSet`, which does not own it; it must outlive the data set's use of it.
    TField(TDataSet* dataSet, std::string name, std::string fieldName, TFieldType type, int size = 0,
           int displayWidth = 10);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const std::string& Name() const { return m_name; }
    const std::string& FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_type; }
    TDataSet* DataSet() const { return m_dataSet; }
    int Size() const { return m_size; } // strings: the most bytes a value holds
    int DisplayWidth() const { return m_displayWidth; }
    const std::string& DisplayLabel() const { return m_fieldName; } // a grid column's title
    bool IsNumeric() const { return m_type != TFieldType::ftString; }

    // Float fields only: shown as currency.
    bool Currency() const { return m_currency; }
    void SetCurrency(bool on) { m_currency = on; }

    // Column of the data set's rows this field reads, -1 while the data set is closed.
    int ColumnIndex() const { return m_column; }

    // --- the current row (edit buffer while editing or inserting; empty when there is no row) ---
    bool IsNull() const;
    // String: the text, at most Size() bytes (cut back to a whole UTF-8 character).
    // Numbers: the value in plain decimal form ("12.5", "40066"), empty when null or not a number.
    std::string AsString() const;
    double AsFloat() const;                 // 0 when null or not a number
    std::int32_t AsInteger() const;         // 0 when null or not an integer
    std::optional<double> AsNumber() const; // nullopt when null or not a number

    void SetAsString(std::string_view text); // numeric fields parse it; "" sets NULL; bad text raises
    void SetAsFloat(double value);
    void SetAsInteger(std::int32_t value);
    void Clear(); // sets NULL

    // --- any row of the data set's view (see TDataSet::ViewRowCount), for grids ---
    std::optional<std::string_view> RawAt(int viewRow) const; // the stored text, unconverted
    std::optional<std::string> TextAt(int viewRow) const;     // as AsString; nullopt when null
    std::optional<double> NumberAt(int viewRow) const;

    // --- conversions of a stored text by this field's kind ---
    std::optional<double> toNumber(std::optional<std::string_view> raw) const;
    std::optional<std::string> toText(std::optional<std::string_view> raw) const;

private:
    friend class TDataSet;
    TDataSet* m_dataSet;
    std::string m_name;
    std::string m_fieldName;
    TFieldType m_type;
    int m_size;
    int m_displayWidth;
    bool m_currency = false;
    int m_column = -1;
};

class TStringField : public TField {
public:
    TStringField(TDataSet* ds, std::string name, std::string fieldName, int size = 8192)
        : TField(ds, std::move(name), std::move(fieldName), TFieldType::ftString, size, size)
    {}
};
class TAutoIncField : public TField {
public:
    TAutoIncField(TDataSet* ds, std::string name, std::string fieldName)
        : TField(ds, std::move(name), std::move(fieldName), TFieldType::ftAutoInc)
    {}
};
class TLongintField : public TField {
public:
    TLongintField(TDataSet* ds, std::string name, std::string fieldName)
        : TField(ds, std::move(name), std::move(fieldName), TFieldType::ftInteger)
    {}
};
class TDateField : public TField {
public:
    TDateField(TDataSet* ds, std::string name, std::string fieldName)
        : TField(ds, std::move(name), std::move(fieldName), TFieldType::ftDate)
    {}
};
class TFloatField : public TField {
public:
    TFloatField(TDataSet* ds, std::string name, std::string fieldName)
        : TField(ds, std::move(name), std::move(fieldName), TFieldType::ftFloat)
    {}
};
