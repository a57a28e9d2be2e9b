#pragma once

// Console output of the program's entry: one line on standard output, as
// UTF-8, flushed at once so that a launch that ends right after still shows
// it. When the process has no standard output the line is dropped.

class QString;

namespace kestrune::app {

inline constexpr auto CONSOLE_PREFIX = "[Kestrune] ";

// Writes "[Kestrune] " + text + "\n".
void print_console_line(const QString &text);

// Writes text + "\n" without the prefix (the diagnostics' JSON lines go
// through write_diagnostic_line instead, which has its own fall-back).
void print_raw_line(const QString &text);

} // namespace kestrune::app
