#pragma once

// The start-up half of a factory reset. The running program only leaves a
// marker file in its data folder and restarts; the next start finds the
// marker and empties the data folder before the database is opened and the
// flight log starts.

#include <QString>

namespace kestrune::core {

inline constexpr auto RESET_MARKER_NAME = ".kz_factory_reset_pending";

// The marker's path in `data_dir` (the per-user data folder when empty).
QString reset_marker_path(const QString &data_dir = QString());

// False, touching nothing, when `data_dir` (the per-user data folder when
// empty) holds no marker. Otherwise removes every entry of the folder but
// the marker, then the marker, and returns true, also when some entries
// could not be removed (each is logged as a warning and the wipe goes on).
// Links are removed as links and never followed, and the wipe never
// descends into another file system mounted below the folder. An error
// while finding or listing the folder is thrown before anything is removed
// (the marker stays, so the next start tries again); an error removing the
// marker is thrown after the wipe.
bool apply_pending_factory_reset(const QString &data_dir = QString());

// Writes the marker ({"requested_at": N}, N whole seconds), replacing one
// that is there; returns its path. A write error is thrown.
QString request_factory_reset(const QString &data_dir = QString());
bool is_factory_reset_pending(const QString &data_dir = QString());
// Removes the marker; a missing one is no error, any other error is thrown.
void cancel_factory_reset(const QString &data_dir = QString());
// "kestrune_backup_before_reset_YYYYMMDD-HHMMSS.json" in the backups folder,
// which is created; the caller writes the file.
QString default_backup_path();

} // namespace kestrune::core
