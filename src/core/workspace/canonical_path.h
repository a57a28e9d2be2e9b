#pragma once

// The canonical form of a path an outside caller hands over (a drop, an add
// from another instance, a picker): absolute against the current folder,
// symbolic links followed, "." and ".." steps and trailing separators gone;
// a part that does not exist is normalised by its text alone.
//
// A path on another machine is never touched: it has no canonical form
// here, so callers refuse it before anything resolves or stats it.

#include <QString>

#include <optional>

namespace kestrune::core {

// No value for a path on another machine or an empty one. A loop of
// symbolic links throws std::filesystem::filesystem_error, as resolving
// does; a NUL character throws std::invalid_argument.
std::optional<QString> canonical_path(const QString &path);

// The same, with no value also where canonical_path throws: for paths that
// are only compared or passed over, whose failure must not end the caller.
std::optional<QString> canonical_path_or_none(const QString &path);

// Whether two canonical paths are one path as the running system compares
// path objects: component by component with letter case under the mac and
// linux profiles, without it under windows.
bool same_path(const QString &a, const QString &b);

// A path as a key of a duplicate set, where targets are compared as text:
// lower-cased under mac and windows; as spelled under linux, whose file
// systems tell "Notes" from "notes".
QString duplicate_key(const QString &path);

} // namespace kestrune::core
