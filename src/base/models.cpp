/*
 * Gives the record types their behaviour: column values become optional timestamps, enumeration
 * members become stored text, and records yield a resolved path, a hash, a readable size or a
 * local time. The to_text overloads are the one mapping between members and text, since the
 * from_text template finds a member by comparing against them, and require_from_text ends in
 * throw_enum_value_error when none matches. No call leaves state for the next, but normalized_path
 * also depends on the file system and modified_datetime on the local time zone.
 */
#include "base/models.h"

#include "base/fsname.h"
#include "base/path_resolve.h"
#include "base/textnum.h"

#include <QHashFunctions>
#include <QVariant>

#include <cmath>

namespace kestrune::core {

std::optional<Timestamp> timestamp_from_value(const QVariant &value)
{
    // Only NULL ends here; an empty string that is not null goes on and becomes a Timestamp
    // holding empty text.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QDateTime)
        return Timestamp(value.toDateTime());
    return Timestamp(value.toString());
}

// ---- enumerations ----------------------------------------------------------

QString to_text(FileStatus value)
{
    switch (value) {
    case FileStatus::ACTIVE: return QStringLiteral("ACTIVE");
    case FileStatus::MISSING: return QStringLiteral("MISSING");
    case FileStatus::ERROR: return QStringLiteral("ERROR");
    }
    // Reaching this with a value outside the enumeration is undefined behaviour. A new member
    // needs a case above and a place in its EnumTexts list, or from_text will not find it.
    Q_UNREACHABLE();
}

QString to_text(FolderType value)
{
    switch (value) {
    case FolderType::MANUAL: return QStringLiteral("MANUAL");
    case FolderType::SMART: return QStringLiteral("SMART");
    }
    Q_UNREACHABLE();
}

QString to_text(RuleField value)
{
    // Lower case: the first four are the names of the FileRecord fields tested.
    switch (value) {
    case RuleField::EXTENSION: return QStringLiteral("extension");
    case RuleField::FILENAME: return QStringLiteral("filename");
    case RuleField::ORIGINAL_PATH: return QStringLiteral("original_path");
    case RuleField::SIZE_BYTES: return QStringLiteral("size_bytes");
    case RuleField::MTIME_DAYS: return QStringLiteral("mtime_days");
    }
    Q_UNREACHABLE();
}

QString to_text(RuleOperator value)
{
    switch (value) {
    case RuleOperator::EQUALS: return QStringLiteral("EQUALS");
    case RuleOperator::NOT_EQUALS: return QStringLiteral("NOT_EQUALS");
    case RuleOperator::CONTAINS: return QStringLiteral("CONTAINS");
    case RuleOperator::STARTS_WITH: return QStringLiteral("STARTS_WITH");
    case RuleOperator::ENDS_WITH: return QStringLiteral("ENDS_WITH");
    case RuleOperator::GREATER_THAN: return QStringLiteral("GREATER_THAN");
    case RuleOperator::LESS_THAN: return QStringLiteral("LESS_THAN");
    case RuleOperator::IN_LIST: return QStringLiteral("IN_LIST");
    case RuleOperator::REGEX: return QStringLiteral("REGEX");
    }
    Q_UNREACHABLE();
}

// For the text "Gone" and FileStatus the message reads: 'Gone' is not a valid FileStatus.
void throw_enum_value_error(QStringView text, const char *enumName)
{
    throw EnumValueError("'" + text.toString().toStdString() + "' is not a valid " + enumName);
}

// ---- IndexedRoot -------------------------------------------------------------

QString IndexedRoot::normalized_path() const
{
    return resolve_path_lenient(m_fields.path);
}

namespace {

// An absent stamp returns the seed itself; text is hashed with a changed seed, apart from a
// QDateTime.
size_t hash_timestamp(const std::optional<Timestamp> &stamp, size_t seed)
{
    if (!stamp)
        return seed;
    if (const auto *moment = std::get_if<QDateTime>(&*stamp))
        return qHash(*moment, seed);
    return qHash(std::get<QString>(*stamp), seed ^ 1u);
}

} // namespace

// Must use only fields that operator== compares, so that equal roots hash alike.
size_t qHash(const IndexedRoot &root, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    size_t hash = seed;
    // Mixed in separately because value_or gives 0 both for a missing id and for id 0.
    hash = combine(hash, root.id().has_value());
    hash = combine(hash, root.id().value_or(0));
    hash = combine(hash, root.path());
    hash = combine(hash, root.is_recursive());
    hash = combine(hash, root.is_enabled());
    hash = combine(hash, hash_timestamp(root.last_scanned_at(), 0));
    hash = combine(hash, hash_timestamp(root.created_at(), 0));
    return hash;
}

// ---- FileRecord --------------------------------------------------------------

std::filesystem::path FileRecord::path_obj() const
{
    return std::filesystem::path(encode_fs_name(original_path));
}

QString FileRecord::human_size() const
{
    // Base 1024; the unit is chosen on the unrounded value, so a size just
    // below a step reads "1024.0 KB" rather than "1.0 MB".
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB"};
    double size = static_cast<double>(size_bytes);
    for (const char *unit : units) {
        if (std::fabs(size) < 1024.0) {
            // Plain bytes carry no decimal: 1023 gives "1023 B", while 1536 is divided once and
            // gives "1.5 KB".
            if (unit == units[0])
                return QString::number(static_cast<long long>(std::trunc(size))) + QStringLiteral(" B");
            return textnum::format_fixed(size, 3, 1) + QLatin1Char(' ') + QLatin1String(unit);
        }
        size /= 1024.0;
    }
    // Reached after five divisions; there is no larger unit, so the number may pass 1024 here.
    return textnum::format_fixed(size, 1) + QStringLiteral(" PB");
}

QDateTime FileRecord::modified_datetime() const
{
    // Whole microseconds (ties to even), then milliseconds cut, so the shown
    // second never runs ahead of the file's own.
    if (!std::isfinite(mtime) || std::fabs(mtime) > 1e14)
        throw std::out_of_range("modification time out of range");
    // For example, 1.9996 s becomes 1999600 microseconds, then 1999 ms, still within second 1.
    const double micros = textnum::round_half_even(mtime * 1e6);
    const qint64 millis = textnum::floor_div(static_cast<long long>(micros), 1000);
    // The year check below uses the local date, so a moment at either limit can pass in one zone
    // and throw in another.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    if (!local.isValid() || local.date().year() < 1 || local.date().year() > 9999)
        throw std::out_of_range("modification time out of range");
    return local;
}

} // namespace kestrune::core
