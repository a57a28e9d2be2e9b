#pragma once

// Replacing a file so that nobody ever sees it half-written. Readers of the
// wallpaper caches take a file as cached by its size alone, so a picture
// cut short by a crash or a concurrent download must never sit under its
// final name: the bytes go to a temporary file in the same folder, reach the
// disk, and the finished file is renamed into place in one step.

class QByteArray;
class QString;

namespace kestrune::core {

// Writes `bytes` as the new content of `path` (created with mode 0644, or
// replaced). On failure the old file, if any, is left as it was and `error`
// (when given) says why.
bool write_file_atomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Copies `source` over `destination` with its permission bits and its access
// and modification times. Same guarantees as write_file_atomically.
bool copy_file_atomically(const QString &source, const QString &destination, QString *error = nullptr);

} // namespace kestrune::core
