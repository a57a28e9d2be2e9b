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

namespace {

const QString &bus_address_name()
{
    static const QString name = QStringLiteral("DBUS_SESSION_BUS_ADDRESS");
    return name;
}

} // namespace

QProcessEnvironment tool_process_environment()
{
    // Decided from the environment itself, not from what main() did, so a
    // tool run before or without it cannot start a bus either.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QByteArray address = environment.value(bus_address_name()).toUtf8();
    if (!session_bus_announced(address, environment.value(QStringLiteral("XDG_RUNTIME_DIR"))))
        environment.insert(bus_address_name(), QLatin1String(NO_SESSION_BUS_ADDRESS));
    return environment;
}

QProcessEnvironment opened_program_environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.value(bus_address_name()) == QLatin1String(NO_SESSION_BUS_ADDRESS))
        environment.remove(bus_address_name());
    return environment;
}

} // namespace kestrune::platform::native
