#include "platform/native/session_bus.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace kestrune::platform::native {

bool session_bus_announced(const QByteArray &address, const QString &runtime_dir)
{
    if (!address.isEmpty())
        return true;
    if (runtime_dir.isEmpty() || !QDir::isAbsolutePath(runtime_dir))
        return false;
    struct stat info {};
    const QByteArray socket = QFile::encodeName(runtime_dir + QStringLiteral("/bus"));
    return ::stat(socket.constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool do_without_unannounced_session_bus()
{
    if (session_bus_announced(qgetenv("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("XDG_RUNTIME_DIR")))
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", NO_SESSION_BUS_ADDRESS);
    return true;
}

QProcessEnvironment child_process_environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString name = QStringLiteral("DBUS_SESSION_BUS_ADDRESS");
    if (environment.value(name) == QLatin1String(NO_SESSION_BUS_ADDRESS))
        environment.remove(name);
    return environment;
}

} // namespace kestrune::platform::native
