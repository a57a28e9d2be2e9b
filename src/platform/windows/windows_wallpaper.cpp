// The current desktop picture as the system reports it.

#include "platform/windows.h"

#include "base/netpath.h"
#include "platform/native/win32/registry.h"

#include <QFileInfo>

#include <exception>

namespace kestrune::platform {

namespace {

constexpr auto kDesktopKey = "Control Panel\\Desktop";
constexpr auto kWallpaperValue = "Wallpaper";

std::optional<QString> read_current_wallpaper()
{
    QString stored;
    // Without a registry (any system but Windows) the read fails like a
    // missing value.
    if (native::registry_api()->read_string(native::RegistryHive::current_user, QLatin1String(kDesktopKey),
                                            QLatin1String(kWallpaperValue), &stored))
        return std::nullopt;
    // Taken as stored: environment references are not expanded. A picture
    // on another machine is not looked at, so opening a dialog never waits
    // on a server.
    if (stored.isEmpty() || core::is_network_path(stored))
        return std::nullopt;
    const QString resolved = QFileInfo(stored).canonicalFilePath();
    if (resolved.isEmpty())
        return std::nullopt;
    return resolved;
}

} // namespace

std::optional<QString> WindowsIntegration::get_current_windows_wallpaper()
{
    try {
        return read_current_wallpaper();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace kestrune::platform
