#pragma once

// How the undo, label and history operations compare one stored path with
// a given one: whole, never by prefix. macOS and Windows file systems ignore
// the case of ASCII letters, so there SQLite's NOCASE decides; Linux file
// systems do not, so there two spellings are two different files.

#include <QString>

namespace kestrune::core {

// The comparison to put after a path column, with one "?" for the path:
// "= ? COLLATE NOCASE" or "= ?", by the profile in force now.
QString stored_path_equals();

} // namespace kestrune::core
