/*
 * Converts a map of loosely typed values into a DesktopItemSpec, the typed form from which desktop
 * items are built. Integers pass through one strict converter that throws std::invalid_argument on
 * whatever it cannot represent, while texts fall back to a default or stay absent. The workspace
 * id is the one key that must be present. The batch overload that takes maps converts them all
 * before it opens a write block, so a throw here leaves the database untouched.
 */
#include "core/engine/engine.h"

#include "base/textnum.h"
#include "core/storage/row_values.h"

#include <QMetaType>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kestrune::core {

namespace {

[[noreturn]] void refuse(const QString &key, const QVariant &value)
{
    throw std::invalid_argument(QStringLiteral("Item spec key \"%1\" holds no integer: %2")
                                    .arg(key, value.toString())
                                    .toStdString());
}

// Integers as they are, fractional numbers cut toward zero, decimal text
// by the program's integer rules. Anything else (NULL included) cannot
// stand for a workspace id or a position, so the whole batch is refused.
qint64 toInteger(const QString &key, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        refuse(key, value);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong unsignedValue = value.toULongLong();
        // The upper half of the unsigned range has no qint64 counterpart: 9223372036854775808
        // would turn negative in the cast below, so it is refused instead.
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            refuse(key, value);
        return qint64(unsignedValue);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // Truncation comes before the range test, so 2.9 gives 2 and -0.5 gives 0. The upper bound
        // is excluded because it is exactly 2^63, one more than qint64 holds; the lower bound is
        // -2^63, which still fits.
        const double number = std::trunc(value.toDouble());
        // The cast is defined only inside the range of qint64.
        if (!std::isfinite(number) || number < -9.2233720368547758e18 || number >= 9.2233720368547758e18)
            refuse(key, value);
        return qint64(number);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        if (const auto parsed = textnum::parse_int(value.toString()))
            return *parsed;
        refuse(key, value);
    default:
        refuse(key, value);
    }
}

// A key that is missing or NULL takes the default.
QString textOr(const QVariantMap &spec, const QString &key, const QString &fallback)
{
    return rowvalues::optionalText(spec.value(key)).value_or(fallback);
}

qint64 integerOr(const QVariantMap &spec, const QString &key, qint64 fallback)
{
    const auto found = spec.constFind(key);
    // Only a missing key takes the fallback. A key that is present but NULL goes to toInteger and
    // throws, unlike in textOr: without "pos_x" the position is 40, with a NULL "pos_x" the map is
    // refused.
    return found == spec.constEnd() ? fallback : toInteger(key, *found);
}

} // namespace

DesktopItemSpec DesktopItemSpec::from_variant_map(const QVariantMap &spec)
{
    const QString workspaceKey = QStringLiteral("workspace_id");
    const auto workspace = spec.constFind(workspaceKey);
    if (workspace == spec.constEnd())
        throw std::invalid_argument("Item spec without \"workspace_id\"");

    DesktopItemSpec result;
    result.name = textOr(spec, QStringLiteral("name"), QStringLiteral(""));
    result.target_path = textOr(spec, QStringLiteral("target_path"), QStringLiteral(""));
    result.item_type = textOr(spec, QStringLiteral("item_type"), QStringLiteral("FILE"));
    result.workspace_id = toInteger(workspaceKey, *workspace);
    result.pos_x = integerOr(spec, QStringLiteral("pos_x"), 40);
    result.pos_y = integerOr(spec, QStringLiteral("pos_y"), 40);
    result.icon_path = rowvalues::optionalText(spec.value(QStringLiteral("icon_path")));
    result.source_lnk_path = rowvalues::optionalText(spec.value(QStringLiteral("source_lnk_path")));
    return result;
}

} // namespace kestrune::core
