#pragma once

// Reading stored values out of a row and binding text back. SQL NULL comes
// out of a row as an invalid QVariant; these say what each caller makes of
// it, so the engine's files do not each keep their own copy.

#include "core/storage/sqlite.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace kestrune::core::rowvalues {

// NULL becomes no value.
inline std::optional<qint64> optionalInteger(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

// NULL becomes no value.
inline std::optional<QString> optionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// NULL becomes a null string, told apart from an empty one.
inline QString textAsStored(const QVariant &value)
{
    return value.isValid() ? value.toString() : QString();
}

// NULL becomes an empty string.
inline QString textOrEmpty(const QVariant &value)
{
    return value.isValid() ? value.toString() : QStringLiteral("");
}

// NULL and 0 are off; any other number is on.
inline bool flagIsSet(const QVariant &value)
{
    return value.isValid() && !value.isNull() && value.toLongLong() != 0;
}

// A uuid as a record holds it: never absent, "" for NULL or none.
inline QString uuidText(const QVariant &value)
{
    return value.isValid() && !value.toString().isEmpty() ? value.toString() : QStringLiteral("");
}

// A column added to its table later: an older row lacks it, and reads as
// NULL (Row::value throws for a column the row lacks).
inline const QVariant &laterColumn(const Row &row, QStringView column)
{
    static const QVariant kNull;
    return row.contains(column) ? row.value(column) : kNull;
}

// A later text column: `fallback` for a row without it, else as stored.
inline QString laterText(const Row &row, QStringView column, const QString &fallback)
{
    return row.contains(column) ? textAsStored(row.value(column)) : fallback;
}

// Text columns are NOT NULL: a null string is stored as an empty one.
inline QVariant textParam(const QString &text)
{
    return QVariant(text.isNull() ? QStringLiteral("") : text);
}

} // namespace kestrune::core::rowvalues
