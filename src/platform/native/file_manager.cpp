#include "platform/native/file_manager.h"

#include "platform/native/api_slot.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace kestrune::platform::native {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

class DBusFileManager final : public FileManagerApi
{
public:
    bool show_items(const QStringList &uris) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        // Asked first so that a desktop without a file manager falls back at
        // once instead of after the bus's call time-out.
        if (!is_present(bus))
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("ShowItems"));
        call << uris << QString();
        // Not waited for: the file manager may take its time to start, and
        // the caller is usually the GUI thread.
        return bus.send(call);
    }

private:
    static bool is_present(const QDBusConnection &bus)
    {
        QDBusConnectionInterface *names = bus.interface();
        if (!names)
            return false;
        const QDBusReply<bool> registered = names->isServiceRegistered(kService);
        if (registered.isValid() && registered.value())
            return true;
        const QDBusReply<QStringList> activatable = names->activatableServiceNames();
        return activatable.isValid() && activatable.value().contains(kService);
    }
};

ApiSlot<FileManagerApi> &file_manager_slot()
{
    static ApiSlot<FileManagerApi> instance(
        []() -> std::shared_ptr<FileManagerApi> { return std::make_shared<DBusFileManager>(); });
    return instance;
}

} // namespace

std::shared_ptr<FileManagerApi> file_manager_api()
{
    return file_manager_slot().get();
}

void set_file_manager_api(std::shared_ptr<FileManagerApi> api)
{
    file_manager_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
