#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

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

// Sets (or with nothing, unsets) an environment variable for one test and
// puts the old value back afterwards, so tests that move the runtime or
// temporary folder leave the next test (in any order) the sandbox's own.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const std::optional<QByteArray> &value)
        : m_name(name)
        , m_old(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~ScopedEnv() { set(m_old); }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    const char *m_name;
    std::optional<QByteArray> m_old;
};

} // namespace kestrune::test
