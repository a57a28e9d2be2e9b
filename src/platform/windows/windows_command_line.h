#pragma once

// Command lines of the Windows file manager and of started processes, as
// pure text so the rules are the same on every host.

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrune::platform::windows {

// Splits arguments at runs of space, tab, CR and LF. A token that begins
// with a double or single quote runs to the next same quote, keeps both
// quotes and ends there; quotes elsewhere and backslashes are ordinary.
// Absent when a quote that begins a token is never closed.
std::optional<QStringList> split_command_arguments(const QString &text);

// One command line from an argument vector by the usual Windows rule: an
// argument that is empty or holds a space or tab goes in double quotes, a
// double quote inside is escaped with a backslash, and backslashes right
// before a double quote (or before the closing quote) are doubled.
QString join_command_line(const QStringList &arguments);

// The Windows folder: the environment's SystemRoot (name compared without
// regard to case), else "C:\Windows". Read on every call.
QString system_root();
// Windows path joining: one backslash between parts unless the left part
// already ends in a separator.
QString join_windows_path(const QString &base, const QString &name);

} // namespace kestrune::platform::windows
