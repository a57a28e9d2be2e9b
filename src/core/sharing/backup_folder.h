#pragma once

// The backups folder ("Kestrune Backups" in the user's documents folder)
// and the full backups saved in it: their names, their list, newest first,
// and their short display times. Listing never opens a file and never
// creates the folder.

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kestrune::core {

class DatabaseManager;

struct SavedBackupInfo
{
    QString path;
    QString filename;
    double mtime = 0.0;
    QString display_time;
    bool is_before_reset = false;
    qint64 size_bytes = 0;
};

// "Today, HH:MM", "Yesterday, HH:MM" or "Mar 5, HH:MM" by calendar days
// of local time; `now` is the current time when absent.
QString format_backup_timestamp(double mtime, std::optional<double> now = std::nullopt);

// The regular ".json" files (any case; links followed) directly in the
// folder, by modification time and then name, both descending.
QList<SavedBackupInfo> list_saved_backups(std::optional<int> limit = std::nullopt,
                                          const std::optional<QString> &backups_dir = std::nullopt);

// The first free "<prefix>_<stamp>.json", then "_2", "_3"... for one local
// time stamp (YYYYMMDD-HHMMSS).
QString next_backup_path(const QString &folder, const QString &prefix, const QString &stamp);
QString backup_time_stamp();

// Writes a full backup under a fresh name in the folder (created); the
// path, or nothing when the export reported failure. Export errors are
// thrown.
std::optional<QString> create_auto_backup(const std::shared_ptr<DatabaseManager> &db,
                                          const QString &prefix = QStringLiteral("kestrune_backup"),
                                          const std::optional<QString> &backups_dir = std::nullopt);

// Removes the saved backup `path`, which must name an entry directly in
// `folder`: a path elsewhere (or "..", or the folder itself) is refused, so
// a list shown a moment ago can never make the program remove a file
// outside its own folder. A link is removed as a link, never what it
// points at, and a file already gone counts as removed. The reason, as the
// system words it, with the path, when it could not be removed.
std::optional<QString> delete_saved_backup(const QString &path, const QString &folder);

// Shows the folder (created) in the file manager without waiting; a failure
// to start the opener is logged. Returns the folder's path.
QString open_backups_folder(const std::optional<QString> &backups_dir = std::nullopt);

} // namespace kestrune::core
