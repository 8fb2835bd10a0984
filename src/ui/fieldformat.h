// How field values look in the controls, and how typed text goes back into a field.
#pragma once

#include <QLocale>
#include <QString>

class TField;

// The locale of all formatting: the system's, or English (United States) when that is "C".
QLocale FormatLocale();
// The number of decimals the locale uses for money.
int CurrencyDecimals(const QLocale& locale);

// viewRow is a row of the data set's view; the current row while editing shows the edit buffer.
//   string          as stored
//   integer, key    decimal digits
//   float           the locale's number; with Currency the locale's money format and decimals
//   date            the locale's short date (days since 1899-12-30)
QString DisplayText(const TField& field, int viewRow);
// As DisplayText, but money as a fixed-point number and dates with four-digit years.
QString EditText(const TField& field, int viewRow);
// The value of the current row.
QString DisplayText(const TField& field);
QString EditText(const TField& field);

// Sets the current row's field from typed text ("" clears it). Text the field cannot take
// raises EDatabaseError and changes nothing.
void SetFieldFromText(TField& field, const QString& text);

// Whether `c` may be typed into the field at all (digits and signs for numbers, and so on).
bool IsValidChar(const TField& field, QChar c);
