// One column of a data grid: which field it shows, under what title, how wide, with what cell button.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct TGridColumn {
    QString fieldName;
    QString title;         // empty: the field's display label
    int width = -1;        // -1: the field's display width in the grid's font
    bool ellipsis = false; // the cell editor carries a "…" button

    // "field|title|width|button", trailing parts optional; button is "ellipsis" or empty.
    // A malformed entry raises EFormError.
    static TGridColumn Parse(const QString& entry);
    QString ToString() const;
};

std::vector<TGridColumn> ParseGridColumns(const QStringList& entries);
