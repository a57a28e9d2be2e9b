/*
 * Turns loosely typed ids into qint64 or nothing, without throwing. A QVariant is sorted by its
 * stored type: numbers are range-checked here, while strings and byte arrays go through the text
 * parser, so both text forms follow the same rules.
 */
#include "core/engine/engine_ids.h"

#include "base/textnum.h"

#include <cmath>
#include <limits>

namespace kestrune::core {

std::optional<qint64> parse_ascii_id(const QString &text)
{
    const QString body = textnum::strip(text);
    qsizetype pos = 0;
    bool negative = false;
    if (pos < body.size() && (body[pos] == u'+' || body[pos] == u'-')) {
        negative = body[pos] == u'-';
        ++pos;
    }
    // A lone sign or blank text ends here; without this check it would come out as 0.
    if (pos == body.size())
        return std::nullopt;
    qint64 number = 0;
    for (; pos < body.size(); ++pos) {
        const char16_t c = body[pos].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tested before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a 7 still fits and an 8 is refused.
        if (number > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        number = number * 10 + digit;
    }
    return negative ? -number : number;
}

std::optional<qint64> reorder_entry_as_id(const QVariant &entry)
{
    if (!entry.isValid() || entry.isNull())
        return std::nullopt;
    switch (entry.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return entry.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = entry.toULongLong();
        // A larger value would turn negative in the cast.
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = std::trunc(entry.toDouble());
        // Casting NaN, infinity or an out-of-range double is undefined, so the bounds sit just
        // inside the qint64 range. -2.7 becomes -2.
        if (!std::isfinite(number) || number < -9.2e18 || number > 9.2e18)
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::QString:
        return parse_ascii_id(entry.toString());
    case QMetaType::QByteArray:
        return parse_ascii_id(QString::fromUtf8(entry.toByteArray()));
    default:
        return std::nullopt;
    }
}

} // namespace kestrune::core
