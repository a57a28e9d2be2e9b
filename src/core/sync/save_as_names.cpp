/*
 * Judges a new directory entry by its name alone, without touching the disk: check_and_notify
 * first gets the entry's path inside the armed folder here, then drops names that mark scratch,
 * lock or partial files.
 */
#include "core/sync/save_as_names.h"

#include <QString>

#include <array>

namespace kestrune::core {

namespace {

// These must stay in lower case, because the match runs against the lower-cased name.
constexpr std::array kIgnoredSuffixes{".tmp", ".crdownload", ".part", ".partial", ".swp", ".bak", ".log", ".dat"};

// A dot fails the digit test, so 1A2B3C4D and 20240131 match while 1A2B.doc, also eight characters
// long, does not.
bool is_office_scratch_name(const QString &name)
{
    if (name.size() != 8)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

} // namespace

bool is_ignored_save_as_name(const QString &name, const QString &original_lower)
{
    if (name.startsWith(QLatin1String("~$")) || name.startsWith(QLatin1String(".~")))
        return true;
    const QString lower = name.toLower();
    if (lower == original_lower)
        return true;
    for (const char *suffix : kIgnoredSuffixes) {
        if (lower.endsWith(QLatin1String(suffix)))
            return true;
    }
    return is_office_scratch_name(name);
}

std::optional<QString> save_as_entry_path(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0')))
        return std::nullopt;
    if (!folder.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // The root folder already ends in a slash: "/" and "a.txt" give "/a.txt", not "//a.txt".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace kestrune::core
