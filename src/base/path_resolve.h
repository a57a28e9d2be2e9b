#pragma once

// Lenient resolution of a path: made absolute against the current folder,
// symbolic links followed where they are met, "." steps dropped and each
// ".." taken from the real location reached so far. Steps that do not exist
// are kept as written, so any path resolves; only a loop of symbolic links
// is an error (std::filesystem::filesystem_error with ELOOP).

#include <QString>

namespace kestrune::core {

QString resolve_path_lenient(const QString &path);

} // namespace kestrune::core
