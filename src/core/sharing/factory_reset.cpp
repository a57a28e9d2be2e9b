/*
 * Empties the data folder at start-up when a marker file is found there, and holds the calls that
 * write, look for and withdraw that marker. Each of them builds the path through
 * reset_marker_path(), so the request and the later wipe agree on one name. The wipe hands every
 * direct entry to remove_entry(), which unlinks it or passes a real folder on to remove_tree().
 * Those helpers return error codes, so one stubborn entry does not end the loop, while failures
 * around the folder itself are thrown.
 */
#include "core/sharing/factory_reset.h"

#include "base/atomic_file.h"
#include "core/wallpaper/path_text.h"
#include "base/config.h"
#include "core/sharing/backup.h"

#include <QDateTime>
#include <QFile>

#include <QLoggingCategory>
#include <QStringList>

#include <filesystem>
#include <system_error>

#include <ctime>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFactoryReset, "kestrune.core.factory_reset")

namespace kestrune::core {

namespace fs = std::filesystem;

namespace {

using path_text::to_path;

// A null QString counts as empty too, so the default argument of the public functions ends up at
// the per-user folder.
QString folder_or_default(const QString &data_dir)
{
    return data_dir.isEmpty() ? config::get_app_data_dir() : data_dir;
}

// Must be called straight after the failing system call, since any library call in between may
// overwrite errno.
std::error_code last_errno()
{
    return {errno, std::generic_category()};
}

// Removes a real folder and everything below it. Links inside are removed
// as links. A folder on another device (something mounted below the data
// folder) is not entered: it is not the program's data. Stops at the first
// failure; what was removed stays removed.
std::error_code remove_tree(const fs::path &folder, dev_t device)
{
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return last_errno();
    // Checked on each level of the recursion, so a mount deep inside the tree is caught as well as
    // one at its top. The error travels up and the parent folders stay.
    if (info.st_dev != device)
        return std::make_error_code(std::errc::cross_device_link);

    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path child = it->path();
        // Looks at the entry itself, so a link to a folder is no directory here and is unlinked
        // below instead of being walked into.
        const fs::file_status status = fs::symlink_status(child, error);
        if (error)
            return error;
        if (fs::is_directory(status)) {
            if (const std::error_code failed = remove_tree(child, device))
                return failed;
        } else if (!fs::remove(child, error)) {
            // fs::remove() also returns false without an error when the entry was already gone;
            // that case gets a code of its own, because an empty one would read as success to the
            // caller.
            return error ? error : std::make_error_code(std::errc::no_such_file_or_directory);
        }
    }
    // A failed open or increment turns the iterator into the end and leaves the loop quietly, so
    // the error has to be looked at here.
    if (error)
        return error;
    fs::remove(folder, error);
    return error;
}

// One direct entry of the data folder.
std::error_code remove_entry(const fs::path &entry, const fs::path &root, dev_t device)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(entry, error);
    if (error)
        return error;
    if (!fs::is_directory(status)) {
        // Files, links (dangling ones too), sockets, pipes, device nodes.
        fs::remove(entry, error);
        return error;
    }
    const fs::path real = fs::canonical(entry, error);
    if (error)
        return error;
    // Works only because the caller passes a canonical root and entries listed from it. With root
    // /data, the real folder /data/cache resolves to itself and its parent matches; one that
    // resolves to /other/cache does not.
    if (real.parent_path() != root) {
        // A folder that leads elsewhere without saying it is a link: the
        // entry goes, what it leads to stays.
        fs::remove(entry, error);
        return error;
    }
    return remove_tree(entry, device);
}

QString quoted_names(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << QLatin1Char('\'') + name + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

QString reset_marker_path(const QString &data_dir)
{
    return folder_or_default(data_dir) + QLatin1Char('/') + QLatin1String(RESET_MARKER_NAME);
}

bool apply_pending_factory_reset(const QString &data_dir)
{
    const QString folder = folder_or_default(data_dir);
    const fs::path marker = to_path(reset_marker_path(folder));
    // Tests the marker without following it, so a dangling link under that name still counts as a
    // request.
    if (!fs::exists(fs::symlink_status(marker)))
        return false;

    // Canonical because remove_entry() compares parents with it: if the data folder were reached
    // through a link, its ordinary folders would all seem to lead elsewhere.
    const fs::path root = fs::canonical(to_path(folder));
    struct stat root_info {};
    if (::stat(root.c_str(), &root_info) != 0)
        throw fs::filesystem_error("cannot read the data folder", root, last_errno());

    // The whole listing first: removing while iterating may skip entries.
    std::vector<fs::path> entries;
    for (const fs::directory_entry &entry : fs::directory_iterator(root))
        entries.push_back(entry.path());

    QStringList left;
    for (const fs::path &entry : entries) {
        // Serves only the marker test and the log; removal goes by the path itself, so a name that
        // does not convert cleanly is still removed.
        const QString name = QString::fromStdString(entry.filename().string());
        if (name == QLatin1String(RESET_MARKER_NAME))
            continue;
        if (const std::error_code error = remove_entry(entry, root, root_info.st_dev)) {
            left << name;
            qCWarning(lcFactoryReset).noquote() << QStringLiteral("Factory reset: could not remove %1: %2")
                                                       .arg(name, QString::fromStdString(error.message()));
        }
    }

    // The marker goes last: if the program dies during the wipe, the next start finds it and
    // carries on.
    std::error_code error;
    fs::remove(marker, error);
    if (error)
        throw fs::filesystem_error("cannot remove the factory-reset marker", marker, error);

    if (!left.isEmpty())
        qCWarning(lcFactoryReset).noquote()
            << QStringLiteral("Factory reset finished with %1 item(s) left: %2").arg(left.size()).arg(quoted_names(left));
    else
        qCInfo(lcFactoryReset) << "Factory reset applied: Kestrune data folder restored to first-install state";
    return true;
}

QString request_factory_reset(const QString &data_dir)
{
    const QString marker = reset_marker_path(data_dir);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QString error;
    // Only the marker's presence counts for the functions here; none of them reads the time back.
    if (!write_file_atomically(marker, QByteArrayLiteral("{\"requested_at\": ") + QByteArray::number(now) + '}', &error))
        throw std::runtime_error(("Cannot write " + marker + ": " + error).toStdString());
    return marker;
}

bool is_factory_reset_pending(const QString &data_dir)
{
    struct stat info {};
    // Any lstat() failure reads as "not pending", also one caused by missing permissions.
    return ::lstat(QFile::encodeName(reset_marker_path(data_dir)).constData(), &info) == 0;
}

void cancel_factory_reset(const QString &data_dir)
{
    const QByteArray marker = QFile::encodeName(reset_marker_path(data_dir));
    if (::unlink(marker.constData()) != 0 && errno != ENOENT)
        throw std::system_error(last_errno(), "Cannot remove the factory reset marker");
}

QString default_backup_path()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 8 + 1 + 6 = 15 characters and a terminator, well within the buffer. It is
    // local time in whole seconds, so two calls within one second give the same path.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return get_backups_dir(true) + QStringLiteral("/kestrune_backup_before_reset_") + QString::fromLatin1(stamp)
           + QStringLiteral(".json");
}

} // namespace kestrune::core
