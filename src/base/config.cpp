#include "base/config.h"

#include "base/profile.h"

#include <QDir>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include <sys/stat.h>

namespace kestrune::config {

namespace {

QString joined(const QString &base, std::initializer_list<const char *> names)
{
    QString path = base;
    for (const char *name : names)
        path += QLatin1Char('/') + QString::fromUtf8(name);
    return path;
}

QString dataFolderFor(platform::PlatformProfile profile)
{
    const QString home = QDir::homePath();
    switch (profile) {
    case platform::PlatformProfile::mac:
        return joined(home, {"Library", "Application Support", APP_NAME});
    case platform::PlatformProfile::windows: {
        const QString appData = qEnvironmentVariable("APPDATA");
        if (!appData.isEmpty())
            return joined(QDir::fromNativeSeparators(appData), {APP_NAME});
        break;
    }
    case platform::PlatformProfile::linux:
        break;
    }
    QString xdgData = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdgData.isEmpty() || !QDir::isAbsolutePath(xdgData))
        xdgData = joined(home, {".local", "share"});
    return joined(xdgData, {APP_NAME});
}

QString ensureFolder(const QString &path)
{
    // create_directories treats an existing folder as success and throws
    // when a file stands in the way or permission is missing.
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()));
    return path;
}

// The data folder holds the database, the flight log and the instance
// lock: it is made for its owner alone. Its parents are shared folders and
// keep the mode the umask gives; an existing data folder keeps its mode.
QString ensurePrivateFolder(const QString &path)
{
    const std::filesystem::path folder(path.toStdString());
    std::filesystem::create_directories(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0) {
        const std::error_code error(errno, std::generic_category());
        if (error != std::errc::file_exists || !std::filesystem::is_directory(folder))
            throw std::filesystem::filesystem_error("cannot create the data folder", folder, error);
    }
    return path;
}

} // namespace

namespace {

struct ProtectedPaths
{
    std::mutex lock;
    std::optional<QSet<QString>> paths;
};

ProtectedPaths &protectedPaths()
{
    static ProtectedPaths state;
    return state;
}

} // namespace

const QSet<QString> &protected_system_paths()
{
    ProtectedPaths &state = protectedPaths();
    const std::lock_guard guard(state.lock);
    if (!state.paths) {
        const QString home = QDir::homePath();
        state.paths = QSet<QString>{
            QStringLiteral("/System"),
            QStringLiteral("/Library"),
            QStringLiteral("/usr"),
            QStringLiteral("/bin"),
            QStringLiteral("/sbin"),
            QStringLiteral("/Volumes/Recovery"),
            home + QStringLiteral("/Library"),
            home + QStringLiteral("/.Trash"),
        };
    }
    return *state.paths;
}

void _forget_protected_system_paths()
{
    ProtectedPaths &state = protectedPaths();
    const std::lock_guard guard(state.lock);
    state.paths.reset();
}

QString get_app_data_dir()
{
    return ensurePrivateFolder(dataFolderFor(platform::current_profile()));
}

QString get_default_db_path()
{
    return get_app_data_dir() + QStringLiteral("/kestrune.db");
}

QString get_logs_dir()
{
    return ensureFolder(get_app_data_dir() + QStringLiteral("/logs"));
}

} // namespace kestrune::config
