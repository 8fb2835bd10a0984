// Parsing of grid column entries as a form description writes them.
#include "dbgridcolumn.h"

#include "formerror.h"

TGridColumn TGridColumn::Parse(const QString& entry)
{
    const QStringList parts = entry.split(QLatin1Char('|'));
    // refuse always throws EFormError quoting the whole entry, so no check after a refuse call
    // goes on with a bad entry.
    auto refuse = [&entry](const char* why) {
        throw EFormError(QStringLiteral("Invalid grid column \"%1\": %2").arg(entry, QLatin1String(why)).toStdString());
    };
    // The parts are read with value(), which gives an empty string for a missing part, so "id"
    // alone parses as title empty, width -1 and no button.
    if (parts.size() > 4)
        refuse("more than four parts");
    TGridColumn column;
    column.fieldName = parts.value(0).trimmed();
    if (column.fieldName.isEmpty())
        refuse("no field name");
    // Only the field name, width and button are trimmed, so the title keeps its spaces.
    column.title = parts.value(1);
    const QString width = parts.value(2).trimmed();
    if (!width.isEmpty()) {
        bool ok = false;
        column.width = width.toInt(&ok);
        // -1 is accepted because it is the default meaning of no stored width; "-2" or "12px" are
        // refused.
        if (!ok || column.width < -1)
            refuse("the width is not a number of pixels");
    }
    const QString button = parts.value(3).trimmed();
    if (button == QLatin1String("ellipsis"))
        column.ellipsis = true;
    else if (!button.isEmpty())
        refuse("the button is neither \"ellipsis\" nor empty");
    return column;
}

QString TGridColumn::ToString() const
{
    // All four parts are always written, so a column parsed from "id" comes back as "id|||", which
    // Parse reads to the same column.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(fieldName, title, width < 0 ? QString() : QString::number(width),
             ellipsis ? QStringLiteral("ellipsis") : QString());
}

std::vector<TGridColumn> ParseGridColumns(const QStringList& entries)
{
    std::vector<TGridColumn> columns;
    columns.reserve(static_cast<std::size_t>(entries.size()));
    for (const QString& entry : entries)
        columns.push_back(TGridColumn::Parse(entry));
    return columns;
}
