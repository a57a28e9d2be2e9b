/*
 * Makes, fills and reads files for tests; the root folder comes from an environment variable
 * looked up on each call, so it must be set before makeTempDir() runs.
 */
#include "support/test_env.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrune::test {

QString sandboxRoot()
{
    return qEnvironmentVariable("KESTRUNE_TEST_SANDBOX");
}

QString makeTempDir(const QString &hint)
{
    // One counter serves all hints, so successive names run tmp-0, db-1, tmp-2 within a process.
    static QAtomicInt counter;
    const QString path = sandboxRoot() + QStringLiteral("/") + hint + QStringLiteral("-")
                         + QString::number(counter.fetchAndAddRelaxed(1));
    QDir().mkpath(path);
    return path;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace kestrune::test
