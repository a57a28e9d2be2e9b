/*
 * Converts values between JSON, Qt text and SQLite rows by one set of rules, so that matching,
 * clamping and storing agree on what a value means. File data goes through the number, text or key
 * helpers, then bind_of turns it into a query parameter; json_of takes database values the other
 * way. A value that does not fit a conversion raises ContentError, whose kind error_kind_name
 * later turns into a log label. No state is kept here, and only add_smart_rule_once touches the
 * database.
 */
#include "core/sharing/backup_values.h"

#include "base/textnum.h"
#include "core/storage/sqlite.h"

#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include <sqlite3.h>

namespace kestrune::core {

using json = nlohmann::ordered_json;

// The pointer to the kind is stored, not a copy of its text, so it must outlive the exception; the
// throws here pass string literals.
ContentError::ContentError(const char *kind, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
{
}

QString error_kind_name(const std::exception &error)
{
    if (const auto *content = dynamic_cast<const ContentError *>(&error))
        return QString::fromLatin1(content->kind());
    // An extended SQLite code carries its primary code in the low byte, so the mask lets every
    // constraint variant match: 2067 (unique constraint) & 0xff is 19, SQLITE_CONSTRAINT.
    if (const auto *database = dynamic_cast<const DatabaseError *>(&error))
        return (database->code() & 0xff) == SQLITE_CONSTRAINT ? QStringLiteral("IntegrityError")
                                                              : QStringLiteral("OperationalError");
    if (dynamic_cast<const json::type_error *>(&error))
        return QStringLiteral("TypeError");
    if (dynamic_cast<const json::out_of_range *>(&error))
        return QStringLiteral("KeyError");
    return QStringLiteral("ValueError");
}

json value_or(const json &object, const char *key, const json &fallback)
{
    // On a JSON value that is not an object, find gives end(), so such an entry yields the
    // fallback instead of an error.
    const auto found = object.find(key);
    return found == object.end() ? fallback : *found;
}

QString text_of(const json &value, const QString &fallback)
{
    if (value.is_null())
        return fallback;
    if (!value.is_string())
        throw ContentError("TypeError", QStringLiteral("expected text, got %1").arg(QString::fromLatin1(value.type_name())));
    return QString::fromStdString(value.get_ref<const std::string &>());
}

QString text_field(const json &object, const char *key, const QString &fallback)
{
    const auto found = object.find(key);
    return found == object.end() ? fallback : text_of(*found, fallback);
}

QString display_text(const json &value)
{
    // Text is taken out directly because dump would put quotes and escapes around it.
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.is_null())
        return QStringLiteral("None");
    if (value.is_number_float())
        return QString::fromStdString(textnum::shortest_double(value.get<double>()));
    // Integers, arrays and objects end here. The replace handler substitutes invalid UTF-8 inside
    // them, where the default handler would throw while a message is being built.
    return QString::fromStdString(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

qint64 whole_number(const json &value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    // is_number_integer is also true for unsigned values, so those above the signed maximum are
    // stopped before get would wrap them to negative: 9223372036854775808 throws,
    // 9223372036854775807 passes.
    if (value.is_number_integer())
        return value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max())
                   ? throw ContentError("OverflowError", QStringLiteral("integer too large"))
                   : value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // This test has to come before the size test, since a NaN compares false with every limit
        // and would reach the cast.
        if (!std::isfinite(number))
            throw ContentError("OverflowError", QStringLiteral("cannot convert float infinity to integer"));
        const double cut = std::trunc(number);
        // The limit lies a little below 2^63 (about 9.223e18), so the cast below stays in range;
        // casting a double outside it is undefined. Within it, 3.9 gives 3 and -3.9 gives -3.
        if (std::fabs(cut) >= 9.2e18)
            throw ContentError("OverflowError", QStringLiteral("integer too large"));
        return qint64(cut);
    }
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get_ref<const std::string &>());
        if (const std::optional<long long> parsed = textnum::parse_int(text))
            return *parsed;
        throw ContentError("ValueError", QStringLiteral("invalid literal for int() with base 10: '%1'").arg(text));
    }
    throw ContentError("TypeError", QStringLiteral("int() argument must be a string or a number, not '%1'")
                                        .arg(QString::fromLatin1(value.type_name())));
}

namespace {

// For text holding a whole decimal number too large for 64 bits: whether
// it is negative. Nothing for any other text. The digits are swapped for
// zeros to tell a number that overflows from text that is no number.
std::optional<bool> overflowing_integer_sign(const QString &text)
{
    if (textnum::parse_int(text))
        return std::nullopt;
    QString zeros = text;
    for (QChar &c : zeros)
        if (c.category() == QChar::Number_DecimalDigit)
            c = QLatin1Char('0');
    if (!textnum::parse_int(zeros))
        return std::nullopt;
    return textnum::strip(text).startsWith(QLatin1Char('-'));
}

} // namespace

// Numbers too large for whole_number are caught by the first three tests and sent to a limit; what
// is left is converted and clamped. With limits 240 and 1200, 100 gives 240, 5000 gives 1200 and
// -1e19 gives 240. Infinity, NaN and text that is no number still throw, which callers such as
// fence_value must handle.
qint64 clamped_whole_number(const json &value, qint64 low, qint64 high)
{
    if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return high;
    if (value.is_number_float() && std::isfinite(value.get<double>()) && std::fabs(value.get<double>()) >= 9.2e18)
        return value.get<double>() < 0 ? low : high;
    // "99999999999999999999" does not parse, but its zeroed form does, so it takes the high limit.
    // "12ab" fails in both forms and goes on to whole_number, which throws.
    if (value.is_string())
        if (const std::optional<bool> negative =
                overflowing_integer_sign(QString::fromStdString(value.get_ref<const std::string &>())))
            return *negative ? low : high;
    return std::max(low, std::min(high, whole_number(value)));
}

bool truthy(const json &value)
{
    switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
        return false;
    case json::value_t::boolean:
        return value.get<bool>();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        // An unsigned value above the signed range turns negative here but never zero, so the
        // answer still holds.
        return value.get<qint64>() != 0;
    case json::value_t::number_float:
        return value.get<double>() != 0.0;
    case json::value_t::string:
        return !value.get_ref<const std::string &>().empty();
    case json::value_t::array:
    case json::value_t::object:
    case json::value_t::binary:
        return !value.empty();
    }
    return false;
}

std::optional<qint64> integer_text(const QString &text)
{
    const std::optional<long long> parsed = textnum::parse_int(text);
    return parsed ? std::optional<qint64>(*parsed) : std::nullopt;
}

std::string id_key(qint64 value)
{
    return "n:" + std::to_string(value);
}

// The prefix keeps the kinds apart: the number 1 gives "n:1" and the text "1" gives "s:1". A
// boolean shares the key of its number, so true also gives "n:1".
std::optional<std::string> id_key(const json &value)
{
    switch (value.type()) {
    case json::value_t::null:
        return std::nullopt;
    case json::value_t::boolean:
        return id_key(qint64(value.get<bool>()));
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return id_key(value.get<qint64>());
    case json::value_t::number_float: {
        const double number = value.get<double>();
        // A float with a whole value takes the integer key so that it meets the same id written as
        // an integer. The range test protects the cast; larger or fractional floats keep a key of
        // their own.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.2e18)
            return id_key(qint64(number));
        return "f:" + textnum::shortest_double(number);
    }
    case json::value_t::string:
        return "s:" + value.get<std::string>();
    default:
        throw ContentError("TypeError", QStringLiteral("unhashable type: '%1'").arg(QString::fromLatin1(value.type_name())));
    }
}

json json_of(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value.toString().toStdString();
    }
}

// Keys follow the column order, as the JSON type keeps insertion order. When two columns share a
// name, the later value replaces the earlier one.
json json_of(const Row &row)
{
    json object = json::object();
    const QStringList columns = row.columns();
    for (int i = 0; i < columns.size(); ++i)
        object[columns.at(i).toStdString()] = json_of(row.at(i));
    return object;
}

// The reverse of json_of for single values, except that a boolean becomes 1 or 0 and reads back as
// a number. Arrays and objects have no column form and throw.
QVariant bind_of(const json &value)
{
    switch (value.type()) {
    case json::value_t::null:
        return QVariant();
    case json::value_t::boolean:
        return qint64(value.get<bool>() ? 1 : 0);
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return value.get<qint64>();
    case json::value_t::number_float:
        return value.get<double>();
    case json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    default:
        throw ContentError("TypeError", QStringLiteral("Error binding parameter: type '%1' is not supported")
                                            .arg(QString::fromLatin1(value.type_name())));
    }
}

QString text_lower(const QString &text)
{
    return textnum::lower(text);
}

// The comparison is case-sensitive and reads the prefix as Latin-1.
bool starts_with_text(const QString &text, const char *prefix)
{
    return text.startsWith(QLatin1String(prefix));
}

QString remove_all(QString text, const char *what)
{
    return text.remove(QLatin1String(what));
}

QString iso_local_time(qint64 seconds, int microseconds)
{
    const std::time_t when = std::time_t(seconds);
    std::tm local{};
    localtime_r(&when, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    QString text = QString::fromLatin1(buffer);
    // Padding to six digits keeps the fraction's place value: 42 microseconds becomes ".000042",
    // not ".42".
    if (microseconds != 0)
        text += QStringLiteral(".%1").arg(microseconds, 6, 10, QLatin1Char('0'));
    return text;
}

QString iso_local_now()
{
    // The clock is read once and then split, so seconds and fraction belong to the same instant.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return iso_local_time(micros / 1000000, int(micros % 1000000));
}

QString new_uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void add_smart_rule_once(Connection &conn, qint64 folder_id, const nlohmann::ordered_json &rule)
{
    // The order matches the placeholders of both statements; the insert only appends is_enabled.
    // These three values are converted before the first query, so an unusable one throws with
    // nothing written.
    const QVariantList same{folder_id, bind_of(value_or(rule, "field", nullptr)),
                            bind_of(value_or(rule, "operator", nullptr)), bind_of(value_or(rule, "value", nullptr))};
    // is_enabled takes no part in the comparison: a stored rule that matches keeps its own state,
    // whatever the file says.
    if (conn.query_one(QStringLiteral("SELECT id FROM smart_rules WHERE virtual_folder_id = ? AND field = ?"
                                      " AND operator = ? AND value = ?"),
                       same))
        return;
    // A rule without is_enabled is stored as enabled, while an explicit null is passed on as null.
    conn.execute(QStringLiteral("INSERT INTO smart_rules (virtual_folder_id, field, operator, value, is_enabled)"
                                " VALUES (?, ?, ?, ?, ?)"),
                 same + QVariantList{bind_of(value_or(rule, "is_enabled", 1))});
}

} // namespace kestrune::core
