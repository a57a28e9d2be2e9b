// The catalogue of system places and tools that the system-icons dialog
// offers for the desktop. macOS always lists all fourteen; under the linux
// profile the Linux desktop's own catalogue (linux_desktop_catalogue.cpp)
// stands in.

#include "platform/macos.h"

#include "platform/linux/linux_desktop_catalogue.h"
#include "base/profile.h"

#include <QDir>

namespace kestrune::platform {

namespace {

// The result is filled by position, so the argument order here must stay that of the descriptor's
// fields; two swapped texts would still compile. The id, icon type and category are read as
// Latin-1 and should stay plain ASCII, while name and target come as QString because some targets
// are computed.
SystemIconDescriptor entry(const char *id, const QString &name, const QString &target, const char *icon_type,
                           const char *category)
{
    return {QLatin1String(id), name, target, QLatin1String(icon_type), QLatin1String(category)};
}

QList<SystemIconDescriptor> mac_catalogue()
{
    const QString home = QDir::homePath();
    // Joins text only and does not look at the disk: with a home of /Users/ann, "Movies" gives
    // /Users/ann/Movies. It holds home by reference, so it must not outlive this call.
    const auto in_home = [&home](const char *folder) { return home + QLatin1Char('/') + QLatin1String(folder); };
    // The Computer and Trash targets are the markers that get_icon_for_file compares against
    // before it tries a target as a path, so both places must use the same constants.
    return {
        entry("this_pc", QStringLiteral("Computer"), QLatin1String(macos::MAC_COMPUTER), "Computer", "System"),
        entry("mac_finder", QStringLiteral("Finder"), QStringLiteral("/System/Library/CoreServices/Finder.app"), "App",
              "System"),
        entry("mac_applications", QStringLiteral("Applications"), QStringLiteral("/Applications"), "Folder", "System"),
        entry("recycle_bin", QStringLiteral("Trash"), QLatin1String(macos::MAC_TRASH), "Trash", "System"),
        entry("mac_settings", QStringLiteral("System Settings"), macos::system_settings_app(), "Settings", "System"),
        entry("user_files", QStringLiteral("Home"), home, "Folder", "Personal"),
        entry("mac_documents", QStringLiteral("Documents"), in_home("Documents"), "Folder", "Personal"),
        entry("mac_pictures", QStringLiteral("Pictures"), in_home("Pictures"), "Folder", "Personal"),
        entry("mac_music", QStringLiteral("Music"), in_home("Music"), "Folder", "Personal"),
        entry("mac_videos", QStringLiteral("Movies"), in_home("Movies"), "Folder", "Personal"),
        entry("mac_downloads", QStringLiteral("Downloads"), in_home("Downloads"), "Folder", "Personal"),
        entry("mac_activity", QStringLiteral("Activity Monitor"), macos::system_app(QStringLiteral("Utilities/Activity Monitor")),
              "App", "Admin"),
        entry("mac_terminal", QStringLiteral("Terminal"), macos::system_app(QStringLiteral("Utilities/Terminal")), "App",
              "Admin"),
        entry("mac_calculator", QStringLiteral("Calculator"), macos::system_app(QStringLiteral("Calculator")), "App",
              "Tools"),
    };
}

} // namespace

QList<SystemIconDescriptor> MacIntegration::get_windows_system_icons() const
{
    // Any profile other than linux gets the macOS list. It is built anew at each call, so the home
    // folder is the current one.
    return current_profile() == PlatformProfile::linux ? linux_desktop_catalogue() : mac_catalogue();
}

} // namespace kestrune::platform
