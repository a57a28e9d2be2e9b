#pragma once

// Reading stored values out of a row and binding text back. SQL NULL comes
// out of a row as an invalid QVariant; these say what each caller makes of
// it, so the engine's files do not each keep their own copy.

#include <QString>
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

// Text columns are NOT NULL: a null string is stored as an empty one.
inline QVariant textParam(const QString &text)
{
    return QVariant(text.isNull() ? QStringLiteral("") : text);
}

} // namespace kestrune::core::rowvalues
