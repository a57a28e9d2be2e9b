#pragma once

// Where the program keeps its per-user files. Every function works its
// answer out afresh and creates the folder it names on every call.

#include <QSet>
#include <QString>

namespace kestrune::config {

inline constexpr auto APP_NAME = "Kestrune";

// The eight system folders the file scanner never descends into, built once
// from the home folder of the moment of the first call. Exact paths, no
// trailing separator.
const QSet<QString> &protected_system_paths();
// Test hook: the next call builds the set again from the home of that
// moment, as a new run does. References handed out before are invalidated.
void _forget_protected_system_paths();

// The per-user data folder: ~/Library/Application Support/Kestrune under
// mac, $XDG_DATA_HOME/Kestrune under linux, %APPDATA%\Kestrune under
// windows when that variable is set. Created with its parents, for its
// owner alone (0700) when it is new; throws
// std::filesystem::filesystem_error when it cannot be created.
QString get_app_data_dir();

// <data folder>/kestrune.db; the folder is created, the file never is.
QString get_default_db_path();

// <data folder>/logs, created with its parents.
QString get_logs_dir();

} // namespace kestrune::config
