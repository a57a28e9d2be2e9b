// The path forms of target sync: every table key and every comparison goes
// through _norm_fs_path, so the watcher's reports, the stored targets and
// the engine's keys meet in one form.

#include "core/sync/target_sync.h"

#include "platform/path_rules.h"
#include "platform/paths.h"
#include "base/profile.h"

#include <QDir>

#include <exception>

namespace kestrune::core {

namespace path_rules = platform::path_rules;

QString _abs_fs_path(const QString &path_str)
{
    const platform::PlatformProfile profile = platform::current_profile();
    QString path = path_str;
    if (!path_rules::is_absolute(path, profile))
        path = path_rules::join(QDir::currentPath(), path, profile);
    return path_rules::normalise(path, profile);
}

QString _norm_fs_path(const QString &path_str)
{
    return path_rules::apply_case_rule(_abs_fs_path(path_str), platform::current_profile());
}

bool _is_below(const QString &path, const QString &folder)
{
    qsizetype end = folder.size();
    while (end > 0 && (folder.at(end - 1) == u'/' || folder.at(end - 1) == u'\\'))
        --end;
    // The folder's text plus a separator must begin the path: whole
    // components only. Windows keys separate with "\".
    return path.size() > end + 1 && (path.at(end) == u'/' || path.at(end) == u'\\')
           && QStringView(path).left(end) == QStringView(folder).left(end);
}

QString _lower_name(const QString &abs_path)
{
    return platform::path_rules::final_component(abs_path, platform::current_profile()).toLower();
}

QString _parent_of(const QString &path)
{
    const qsizetype last = path.lastIndexOf(path_rules::preferred_separator(platform::current_profile()));
    if (last < 0)
        return path;
    if (last == 0 || (last == 2 && path.at(1) == u':'))
        return path.left(last + 1);
    return path.left(last);
}

bool _is_system_watch_dir(const QString &parent_path)
{
    try {
        if (platform::paths::is_program_folder_path(parent_path))
            return true;
        const QString norm = _norm_fs_path(parent_path);
        for (const QLatin1String root :
             {QLatin1String("/system"), QLatin1String("/usr"), QLatin1String("/bin"), QLatin1String("/sbin")}) {
            if (norm.compare(root, Qt::CaseInsensitive) == 0)
                return true;
            if (norm.size() > root.size() && norm.at(root.size()) == u'/'
                && QStringView(norm).left(root.size()).compare(root, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    } catch (const std::exception &) {
        // A folder that cannot be judged is never watched.
        return true;
    }
}

} // namespace kestrune::core
