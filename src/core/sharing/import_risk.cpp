/*
 * Judges what imported data points at, and remembers targets that are not to be trusted. Both
 * classify_import_target_risk() overloads answer "network", "program" or an empty string, the JSON
 * one by converting its values and calling the other. The wallpaper check stands apart and tells
 * whether an incoming image can be found here. store_untrusted_targets() merges new targets into a
 * JSON list kept in one user_settings row, written by untrusted_targets_text().
 */
#include "core/sharing/import_risk.h"

#include "base/netpath.h"
#include "base/profile.h"
#include "base/textnum.h"
#include "core/storage/sqlite.h"
#include "core/wallpaper/wallpaper_refs.h"
#include "core/wallpaper/wallpaper_resolve.h"
#include "platform/paths.h"

#include <QFileInfo>

#include <algorithm>

namespace kestrune::core {

using json = nlohmann::ordered_json;

namespace {

// Entries must be lower case, as they are compared with lowered text. The array size must match
// the list: an unfilled slot is a null pointer, which becomes an empty prefix that every text
// starts with.
constexpr std::array<const char *, 5> kHarmlessPrefixes{"virtual://", "workspace://", "http://", "https://",
                                                        "mailto:"};
constexpr std::array<const char *, 4> kProgramPrefixes{"shell:", "ms-settings:", "::{", "explorer.exe"};

bool starts_with_any(const QString &text, const auto &prefixes)
{
    for (const char *prefix : prefixes)
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

// Compares case-sensitively, so it relies on the caller having lowered the text.
bool ends_with_risky_suffix(const QString &text)
{
    for (const char *suffix : _RISKY_EXEC_EXTS)
        if (text.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

// What the running platform itself starts as a program: its own program
// suffixes, and on the Linux desktop an entry file, whose command
// "gio launch" runs.
bool platform_runs_it(const QString &text)
{
    if (platform::paths::is_program_path(text))
        return true;
    return platform::current_profile() == platform::PlatformProfile::linux
        && text.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

// Windows ignores dots and blanks at the end of a file name, so they must not hide a suffix:
// "setup.exe. ." loses four characters' worth of nothing but padding and ends as "setup.exe".
QString without_trailing_dots_and_blanks(QString text)
{
    while (!text.isEmpty() && (text.back() == QLatin1Char('.') || text.back() == QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

QString classify_import_target_risk(const QString &target_path, const QString &item_type)
{
    const QString raw = textnum::strip(target_path);
    if (raw.isEmpty())
        return QString();
    // The order of the tests decides the answer: a network path is reported as such even when it
    // also names a program.
    if (_is_unc_or_network_path(raw))
        return QStringLiteral("network");
    const QString lowered = textnum::lower(raw);
    if (starts_with_any(lowered, kHarmlessPrefixes))
        return QString();
    if (starts_with_any(lowered, kProgramPrefixes))
        return QStringLiteral("program");
    const QString end = without_trailing_dots_and_blanks(lowered);
    // The type APP is enough on its own, in any letter case and whatever the path looks like.
    if (item_type.toUpper() == QLatin1String("APP") || ends_with_risky_suffix(end) || platform_runs_it(end))
        return QStringLiteral("program");
    return QString();
}

QString classify_import_target_risk(const json &target_path, const json &item_type)
{
    // A value that is no string becomes empty text: as a target it yields no risk, as a type it
    // merely is not APP.
    const auto text = [](const json &value) {
        return value.is_string() ? QString::fromStdString(value.get_ref<const std::string &>()) : QString();
    };
    return classify_import_target_risk(text(target_path), text(item_type));
}

bool _is_incoming_wallpaper_missing(const json &wp_type, const json &wp_val)
{
    const QString type = wp_type.is_string() ? QString::fromStdString(wp_type.get<std::string>()).toUpper() : QString();
    // Null, "", false and 0 mean that no wallpaper is set, so nothing can be missing. An empty
    // array or object is not among them and is reported as missing below, as is a number such as
    // 7.
    const bool value_false = wp_val.is_null() || (wp_val.is_string() && wp_val.get_ref<const std::string &>().empty())
                             || (wp_val.is_boolean() && !wp_val.get<bool>())
                             || (wp_val.is_number() && wp_val.get<double>() == 0.0);
    if (type != QLatin1String("IMAGE") || value_false)
        return false;
    if (!wp_val.is_string())
        return true;
    const QString value = textnum::strip(QString::fromStdString(wp_val.get<std::string>()));
    if (value.isEmpty())
        return false;
    // Answered before any lookup, so a network path reaches neither the resolver nor the existence
    // test.
    if (_is_unc_or_network_path(value))
        return true;
    if (value.startsWith(QLatin1String("builtin://"), Qt::CaseInsensitive))
        return extract_builtin_wallpaper_name(value).isEmpty();
    // A reference that yields no built-in name is not decided here; it falls through to the file
    // lookups.
    if (is_kestrune_wallpaper_reference(value) && !extract_builtin_wallpaper_name(value).isEmpty())
        return false;
    if (!resolve_wallpaper_file(value).isEmpty())
        return false;
    return !QFileInfo::exists(value);
}

QString untrusted_targets_text(const QStringList &targets)
{
    QString text = QStringLiteral("[");
    for (qsizetype i = 0; i < targets.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += QString::fromStdString(json(targets.at(i).toStdString()).dump(-1, ' ', true));
    }
    return text + QLatin1Char(']');
}

void store_untrusted_targets(Connection &conn, const std::set<QString> &targets)
{
    if (targets.empty())
        return;
    // The result is a union: with ["b", "c"] stored and {a, b} passed in, a, b and c are written,
    // each once.
    std::set<QString> all = targets;
    const std::optional<Row> stored = conn.query_one(QStringLiteral("SELECT value FROM user_settings WHERE key = ?"),
                                                     {QString::fromLatin1(IMPORTED_UNTRUSTED_TARGETS_KEY)});
    if (stored) {
        // Parsing without exceptions gives a discarded value for broken text; that is no array, so
        // only the new targets are written then.
        const json parsed = json::parse(stored->value(u"value").toString().toStdString(), nullptr, false);
        if (parsed.is_array())
            for (const json &entry : parsed)
                if (entry.is_string())
                    all.insert(QString::fromStdString(entry.get<std::string>()));
    }
    QStringList sorted(all.begin(), all.end());
    // The set is ordered by UTF-16 units, which can differ from code point order for characters
    // beyond the basic plane, hence the second sort.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return textnum::code_point_less(a, b); });
    // The upsert depends on `key` being unique in the table; an existing row keeps its key and
    // gets the merged list and a new time.
    conn.execute(QStringLiteral("INSERT INTO user_settings (key, value, updated_at) VALUES (?, ?, CURRENT_TIMESTAMP)"
                                " ON CONFLICT(key) DO UPDATE SET value = excluded.value,"
                                " updated_at = excluded.updated_at"),
                 {QString::fromLatin1(IMPORTED_UNTRUSTED_TARGETS_KEY), untrusted_targets_text(sorted)});
}

} // namespace kestrune::core
