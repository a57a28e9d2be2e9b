#include "platform/mac/glass_sources.h"

#include "platform/macos.h"
#include "platform/linux/gnome_picture_cache.h"
#include "platform/linux/gnome_wallpaper.h"
#include "base/profile.h"

#include <QGuiApplication>

namespace kestrune::platform {

std::optional<QString> glass_desktop_picture()
{
    // Only the macOS class keeps a wallpaper store; the Windows class has
    // no such operation, so the glass gets no system picture there.
    if (is_windows_profile())
        return std::nullopt;
    try {
        if (std::optional<QString> picture = MacIntegration::_wallpaper_from_store(); picture && !picture->isEmpty())
            return picture;
        // The Linux desktop keeps no wallpaper store; its settings name the
        // picture instead. Asking them starts a process, so the GUI thread
        // takes the cache's last answer and never waits for the tool.
        if (current_profile() == PlatformProfile::linux) {
            if (gnome::DesktopPictureCache *cache = gnome::DesktopPictureCache::instance())
                return cache->picture();
            return gnome::desktop_picture();
        }
    } catch (const std::exception &) {
        // A store or a tool that cannot be read means no picture.
    }
    return std::nullopt;
}

bool screen_capture_allowed(const QString &qt_platform)
{
    return qt_platform == QLatin1String("xcb");
}

bool screen_capture_allowed()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return screen_capture_allowed(QGuiApplication::platformName());
}

} // namespace kestrune::platform
