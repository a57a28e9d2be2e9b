#pragma once

// Replacing a file so that nobody ever sees it half-written. Readers of the
// wallpaper caches take a file as cached by its size alone, so a picture
// cut short by a crash or a concurrent download must never sit under its
// final name: the bytes go to a temporary file in the same folder, reach the
// disk, and the finished file is renamed into place in one step.
//
// The temporary file is named ".<name>.part-XXXXXX" (six letters or digits).
// A write cut short by a crash or a kill leaves it behind; the start sweeps
// such files out of the cache folders before any writer runs.

#include <QtGlobal>

#include <array>
#include <string_view>

class QByteArray;
class QString;

namespace kestrune::core {

// The folders below the data folder that hold files written here.
inline constexpr std::array<const char *, 5> CACHE_FOLDERS{"logs", "links", "wallpapers", "thumbs", "favicons_v2"};

// Writes `bytes` as the new content of `path` (created with the mode the
// umask gives a new file, or replaced). On failure the old file, if any, is
// left as it was and `error` (when given) says why.
bool write_file_atomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Copies `source` over `destination` with its permission bits and its access
// and modification times. Same guarantees as write_file_atomically.
bool copy_file_atomically(const QString &source, const QString &destination, QString *error = nullptr);

// Whether `file_name` is one of the temporary names above.
bool is_part_file_name(const QString &file_name);

struct LeftoverSweep
{
    int files = 0;
    qint64 bytes = 0;
};

// Removes the temporary files that interrupted writes left in the cache
// folders of `data_dir`, a few levels deep. Only regular files with the
// temporary name that have not changed for a minute go; symbolic links are
// neither followed nor removed, so the sweep never leaves the data folder's
// own cache folders. Never throws.
LeftoverSweep remove_cache_leftovers(const QString &data_dir);

// The same sweep in the folder `folder` of `data_dir` alone, not below it,
// for the files whose names (their file-system bytes) `ours` accepts: the
// leftovers of another writer that names its own unfinished files.
LeftoverSweep remove_folder_leftovers(const QString &data_dir, const char *folder, bool (*ours)(std::string_view name));

} // namespace kestrune::core
