#pragma once

#include <QString>

namespace kestrune::test {

// The private folder the test main created for this process. HOME,
// XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR all lie below it.
QString sandboxRoot();

// Creates a fresh, empty folder below the sandbox and returns its path.
QString makeTempDir(const QString &hint = QStringLiteral("tmp"));

// Writes bytes to a file, creating parent folders. Returns false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);

// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace kestrune::test
