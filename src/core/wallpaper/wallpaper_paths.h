#pragma once

// File-system questions the wallpaper references ask, answered without
// throwing: they run while the canvas paints.

#include <QString>

#include <optional>

namespace kestrune::core::wallpaper_paths {

enum class PathState { present, missing, unknown };

// Whether something exists at `path` (relative paths against the working
// folder). A network location is never touched and counts as missing here;
// an error other than "no such file" or "not a folder" is `unknown`.
PathState local_path_state(const QString &path);

// The real path (absolute, links resolved) of a regular file `folder`/`name`
// larger than `minSize` bytes that still lies inside `folder` once links are
// followed; nothing otherwise.
std::optional<QString> usable_file_inside(const QString &folder, const QString &name, qint64 minSize);

// Both paths exist and name the same file after links are resolved.
bool same_existing_file(const QString &a, const QString &b);

} // namespace kestrune::core::wallpaper_paths
