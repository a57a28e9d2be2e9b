#pragma once

// The Windows module's logger and how values appear in its lines.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcPlatformWindows)

namespace kestrune::platform::windows {

// A value written as a quoted literal: between single quotes (double
// quotes when it holds a single quote and no double quote), backslashes
// and the chosen quote escaped, line breaks and tabs as \n, \r and \t.
QString quoted_literal(const QString &value);

// A value from outside as it goes into a log line: line breaks escaped, so
// a path cannot start a forged line.
QString log_value(const QString &value);

} // namespace kestrune::platform::windows
