/*
 * Writes a loosely typed value as text according to its stored type, and turns line breaks in a
 * string into visible escapes. The two jobs share no state and do not call one another.
 */
#include "core/plain_text.h"

#include "core/textnum.h"

#include <QVariant>

namespace kestrune::core {

QString plain_text(const QVariant &value)
{
    // A variant with a type but no value ends here too; the number cases would show it as 0.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("None");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    // Kept apart from the signed types: 18446744073709551615 read through toLongLong would come
    // out as -1.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::fromStdString(textnum::shortest_double(value.toDouble()));
    default:
        return value.toString();
    }
}

void append_escaping_line_breaks(QString &out, QStringView text)
{
    for (const QChar c : text) {
        if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else
            out += c;
    }
}

QString escape_line_breaks(QStringView text)
{
    QString out;
    // Only a starting size: each line break takes one character more than it had.
    out.reserve(text.size());
    append_escaping_line_breaks(out, text);
    return out;
}

} // namespace kestrune::core
