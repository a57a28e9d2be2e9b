#pragma once

// Temporary XDG application folders for tests of the Linux desktop: the
// user's folder below the sandbox's XDG_DATA_HOME and two system data
// folders named by XDG_DATA_DIRS, under the linux profile.

#include "platform/macos.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrune::test {

// A minimal application entry named `name`, with `extra` lines at its end.
inline QByteArray app_entry(const char *name, const char *extra = "")
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true\n" + extra;
}

// Two system data folders after the user's data folder.
struct DesktopFolders
{
    DesktopFolders()
        : profile(platform::PlatformProfile::linux)
        , user(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"))
        , first(makeTempDir(QStringLiteral("share1")))
        , second(makeTempDir(QStringLiteral("share2")))
    {
        qputenv("XDG_DATA_DIRS", (first + QLatin1Char(':') + second).toUtf8());
    }
    ~DesktopFolders() { qunsetenv("XDG_DATA_DIRS"); }

    // "u/x.desktop" in the user's folder, "1/..." and "2/..." in the others.
    QString put(const QString &where, const QByteArray &bytes) const
    {
        const QString base = where.startsWith(QLatin1Char('u')) ? user
            : where.startsWith(QLatin1Char('1'))                ? first + QStringLiteral("/applications")
                                                                : second + QStringLiteral("/applications");
        const QString path = base + where.mid(1);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    // A path below the folders written as put() takes it.
    QString short_path(QString path) const
    {
        path.replace(user, QStringLiteral("u")).replace(first + QStringLiteral("/applications"), "1");
        return path.replace(second + QStringLiteral("/applications"), "2");
    }

    // "<name> <- <short path>" of every installed application.
    QStringList listed() const
    {
        platform::MacIntegration object;
        QStringList out;
        for (const platform::ApplicationEntry &app : object.get_installed_applications())
            out.append(app.first + QStringLiteral(" <- ") + short_path(app.second));
        return out;
    }

    platform::ScopedProfile profile;
    QString user;
    QString first;
    QString second;
};

} // namespace kestrune::test
