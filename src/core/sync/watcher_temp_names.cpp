// The names target sync never takes for a file of the user's: office and
// editor locks, downloads in progress, swap and backup copies, database
// journals and the folder settings files systems leave around.

#include "core/sync/watcher.h"

#include "platform/path_rules.h"
#include "base/profile.h"

#include <QString>

#include <array>

namespace kestrune::core {

namespace {

constexpr std::array kPrefixes{u"~$", u".~lock.", u".#", u".goutputstream-"};
constexpr std::array kSuffixes{u".tmp", u".crdownload", u".part", u".download", u".swp", u".swo",
                               u"~",    u".lock",       u"-wal",  u"-shm",      u"-journal"};
constexpr std::array kWholeNames{u"thumbs.db", u"desktop.ini", u".ds_store"};

} // namespace

bool is_transient_or_temp_file(const QString &path_or_name)
{
    const QString name =
        platform::path_rules::final_component(path_or_name, platform::current_profile()).toLower();
    if (name.isEmpty() || name == QLatin1String("."))
        return false;
    for (const char16_t *prefix : kPrefixes) {
        if (name.startsWith(QStringView(prefix)))
            return true;
    }
    for (const char16_t *suffix : kSuffixes) {
        if (name.endsWith(QStringView(suffix)))
            return true;
    }
    for (const char16_t *whole : kWholeNames) {
        if (name == QStringView(whole))
            return true;
    }
    return false;
}

} // namespace kestrune::core
