#pragma once

// A dbus-launch that only records that it was called. Put first in PATH, it
// is what libdbus and GIO start when they autolaunch a session bus, so a
// test sees every attempt to start a bus without a bus being started.

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

namespace kestrune::test {

class BusLaunchRecorder
{
public:
    BusLaunchRecorder()
        : m_folder(makeTempDir(QStringLiteral("bus-launch")))
        , m_log(QDir(m_folder).filePath(QStringLiteral("calls.log")))
    {
        const QString script = QDir(m_folder).filePath(QStringLiteral("dbus-launch"));
        // No bus comes of it: the caller gets an error, as without dbus-launch.
        m_ready = writeFile(script, QByteArrayLiteral("#!/bin/sh\necho \"$*\" >> \"") + QFile::encodeName(m_log)
                                        + QByteArrayLiteral("\"\nexit 1\n"))
                  && QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool ready() const { return m_ready; }
    const QString &folder() const { return m_folder; }

    // `env` with this recorder first in its PATH.
    QProcessEnvironment first_in_path(QProcessEnvironment env) const
    {
        env.insert(QStringLiteral("PATH"), m_folder + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        return env;
    }

    // The argument lines of every call so far, one per line.
    QByteArray calls() const { return QFile::exists(m_log) ? readFile(m_log) : QByteArray(); }
    void forget() const { QFile::remove(m_log); }

private:
    QString m_folder;
    QString m_log;
    bool m_ready = false;
};

} // namespace kestrune::test
