/*
 * Works out names for JSON backups, writes them into one folder, lists and deletes them there, and
 * shows the folder on the desktop. A new backup takes a time stamp, turns it into a free path and
 * hands that path to the exporter. Listing reads the directory afresh on each call and keeps no
 * state, so a listed path may be gone by the time it is deleted.
 */
#include "core/sharing/backup_folder.h"

#include "core/sharing/backup.h"
#include "core/sharing/backup_json.h"
#include "platform/native/process_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::core {

namespace {

std::tm local_tm(double seconds)
{
    // Floor, not a plain cast, so that times before the epoch go to the earlier second: -0.5
    // becomes -1, not 0.
    const std::time_t when = std::time_t(std::floor(seconds));
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

QString formatted(const std::tm &local, const char *format)
{
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}

// Days since the epoch of a local calendar date.
qint64 day_number(const std::tm &local)
{
    std::tm noon = local;
    noon.tm_hour = 12;
    noon.tm_min = 0;
    noon.tm_sec = 0;
    noon.tm_isdst = -1;
    // timegm reads the local fields as if they were UTC, so neighbouring dates differ by exactly 1
    // even when a clock change makes the local day 23 or 25 hours long. Noon on 1 March 2024 gives
    // 19783.5, floored to 19783.
    return qint64(std::floor(double(timegm(&noon)) / 86400.0));
}

bool is_json_name(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot must not come first, so a file named just ".json" is left out; "a.JSON" passes and
    // "a.json.bak" does not.
    return dot > 0 && name.mid(dot).compare(QLatin1String(".json"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString format_backup_timestamp(double mtime, std::optional<double> now)
{
    const double current = now.value_or(double(std::time(nullptr)));
    const std::tm then = local_tm(mtime);
    const QString clock = formatted(then, "%H:%M");
    // Calendar days count, not hours: a file from 23:59 seen at 00:01 is "Yesterday". A date in
    // the future gives a negative number and takes the dated form below.
    const qint64 days = day_number(local_tm(current)) - day_number(then);
    if (days == 0)
        return QStringLiteral("Today, ") + clock;
    if (days == 1)
        return QStringLiteral("Yesterday, ") + clock;
    return formatted(then, "%b") + QLatin1Char(' ') + QString::number(then.tm_mday) + QStringLiteral(", ") + clock;
}

QList<SavedBackupInfo> list_saved_backups(std::optional<int> limit, const std::optional<QString> &backups_dir)
{
    const QString folder = backups_dir.value_or(get_backups_dir(false));
    QList<SavedBackupInfo> found;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return found;
    // Read once, so all labels of one list are relative to the same moment.
    const double now = double(std::time(nullptr));
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!is_json_name(name))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        struct stat info {};
        // stat follows links, so size and time are those of the target; a dangling link fails here
        // and is skipped.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const double mtime = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
        found.append(SavedBackupInfo{path, name, mtime, format_backup_timestamp(mtime, now),
                                     name.toLower().contains(QLatin1String("before_reset")), qint64(info.st_size)});
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const SavedBackupInfo &a, const SavedBackupInfo &b) {
        if (a.mtime != b.mtime)
            return a.mtime > b.mtime;
        // With equal times the greater name comes first, so "x_2.json" stands before "x.json".
        return b.filename < a.filename;
    });
    // Cut only after sorting, so the newest stay; a negative limit gives an empty list.
    if (limit)
        found = found.mid(0, std::max(0, *limit));
    return found;
}

QString backup_time_stamp()
{
    return formatted(local_tm(double(std::time(nullptr))), "%Y%m%d-%H%M%S");
}

QString next_backup_path(const QString &folder, const QString &prefix, const QString &stamp)
{
    QString candidate = folder + QLatin1Char('/') + prefix + QLatin1Char('_') + stamp + QStringLiteral(".json");
    // exists() is false for a link whose target is missing, so the link test keeps that name from
    // being taken as free.
    for (int counter = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++counter)
        candidate = folder + QLatin1Char('/') + prefix + QLatin1Char('_') + stamp + QLatin1Char('_')
                    + QString::number(counter) + QStringLiteral(".json");
    return candidate;
}

std::optional<QString> create_auto_backup(const std::shared_ptr<DatabaseManager> &db, const QString &prefix,
                                          const std::optional<QString> &backups_dir)
{
    const QString folder = backups_dir.value_or(get_backups_dir(true));
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create the folder " + folder).toStdString());
    const QString path = next_backup_path(folder, prefix, backup_time_stamp());
    if (!BackupManager(db).export_backup_json(path))
        return std::nullopt;
    return path;
}

std::optional<QString> delete_saved_backup(const QString &path, const QString &folder)
{
    const QFileInfo entry(path);
    const QString name = entry.fileName();
    // The folder compared as the system finds it: the list names entries
    // through the folder's own path, which may itself run through a link.
    const bool in_folder = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
                           && QFileInfo(entry.path()).canonicalFilePath() == QFileInfo(folder).canonicalFilePath()
                           && !QFileInfo(folder).canonicalFilePath().isEmpty();
    if (!in_folder)
        return QStringLiteral("Not a backup in ") + folder + QStringLiteral(": ") + path;
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + path;
}

QString open_backups_folder(const std::optional<QString> &backups_dir)
{
    const QString folder = backups_dir.value_or(get_backups_dir(true));
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create the folder " + folder).toStdString());
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Stands as the reason when no opener is found, since the launch is then skipped.
    QString error = QStringLiteral("xdg-open was not found");
    if (opener.isEmpty() || !platform::native::process_launcher_api()->start_detached(opener, {folder}, &error))
        qCWarning(lcBackup).noquote() << QStringLiteral("Failed to open backups folder ") + folder + QStringLiteral(": ")
                                             + error;
    return folder;
}

} // namespace kestrune::core
