#pragma once

// The small files through which the program starts at login or announces
// its file type: the macOS launch agent, the Linux desktop's autostart
// entry, MIME package and desktop entry. Reading is capped, writing is
// atomic, failures are logged under the macOS platform category.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrune::platform::login_files {

// The file's bytes; nothing when it cannot be read or is larger than any
// file of ours (64 KiB).
std::optional<QByteArray> read_small_file(const QString &path);

// Replaces the file in one step (creating its folder), so the system never
// reads half an entry at login; false with `error` set when it cannot.
bool write_own_file(const QString &path, const QByteArray &bytes, QString *error);

// A file, folder or link (also a dangling one) at the path.
bool file_present(const QString &path);

// Removes the file; true when nothing is left at the path.
bool remove_file(const QString &path, QString *error);

// "Failed to update login item: <error>", as a critical line.
void log_failure(const QString &error);

// Switching off by file: true when no file is left, whether or not there
// was one; only an actual removal is logged.
bool remove_login_file(const QString &path);

} // namespace kestrune::platform::login_files
