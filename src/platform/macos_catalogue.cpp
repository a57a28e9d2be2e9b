// The catalogue of system places and tools that the system-icons dialog
// offers for the desktop. macOS always lists all fourteen; the Linux
// desktop lists its own counterparts and leaves out what it does not have,
// so no item points at a path that cannot exist there.

#include "platform/macos.h"

#include "platform/desktop_entries.h"
#include "platform/profile.h"

#include <QDir>

#include <initializer_list>

namespace kestrune::platform {

namespace {

// Arguments are filled in by position, and several share a type, so two swapped ones would still
// compile. The const char * arguments are read as Latin-1 and suit the fixed ASCII words used
// here; name and target are QString because an entry's name or a home path can hold any character.
SystemIconDescriptor entry(const char *id, const QString &name, const QString &target, const char *icon_type,
                           const char *category)
{
    return {QLatin1String(id), name, target, QLatin1String(icon_type), QLatin1String(category)};
}

// No target is checked for existence here, which is why the list has a fixed length. The ids it
// shares with linux_catalogue stand for the same role there, even where the label differs:
// mac_videos is "Movies" here and "Videos" there.
QList<SystemIconDescriptor> mac_catalogue()
{
    const QString home = QDir::homePath();
    // With a home of /Users/me, in_home("Music") gives /Users/me/Music. The lambda holds home by
    // reference, so it must not outlive this function.
    const auto in_home = [&home](const char *folder) { return home + QLatin1Char('/') + QLatin1String(folder); };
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

// The desktop entries that stand for one macOS tool, most common first.
const std::initializer_list<const char *> kFileManagers = {
    "org.gnome.Nautilus.desktop", "nautilus.desktop", "org.kde.dolphin.desktop", "thunar.desktop",
    "org.xfce.Thunar.desktop", "nemo.desktop", "caja.desktop", "pcmanfm.desktop", "pcmanfm-qt.desktop"};
// Order decides here as in the other candidate lists: add_application stops at the first hit. One
// program may appear under more than one id, since the file name of its entry can differ between
// systems.
const std::initializer_list<const char *> kSettings = {
    "org.gnome.Settings.desktop", "gnome-control-center.desktop", "systemsettings.desktop",
    "org.kde.systemsettings.desktop", "xfce-settings-manager.desktop", "org.xfce.settings.manager.desktop",
    "mate-control-center.desktop", "cinnamon-settings.desktop", "lxqt-config.desktop"};
const std::initializer_list<const char *> kSystemMonitors = {
    "org.gnome.SystemMonitor.desktop", "gnome-system-monitor.desktop", "org.kde.plasma-systemmonitor.desktop",
    "org.kde.ksysguard.desktop", "xfce4-taskmanager.desktop", "mate-system-monitor.desktop", "lxtask.desktop"};
// If both org.gnome.Terminal.desktop and org.kde.konsole.desktop are listed applications, the
// first is offered and the second is never looked up. The xterm entries come last so that they are
// taken only when no other terminal here is found.
const std::initializer_list<const char *> kTerminals = {
    "org.gnome.Terminal.desktop", "gnome-terminal.desktop", "org.gnome.Console.desktop", "org.kde.konsole.desktop",
    "xfce4-terminal.desktop", "mate-terminal.desktop", "lxterminal.desktop", "debian-xterm.desktop",
    "xterm.desktop", "debian-uxterm.desktop"};
const std::initializer_list<const char *> kCalculators = {
    "org.gnome.Calculator.desktop", "gnome-calculator.desktop", "org.kde.kcalc.desktop", "galculator.desktop",
    "mate-calc.desktop", "qalculate-gtk.desktop"};

// The first listed application among the candidates, under the name its
// entry gives.
void add_application(QList<SystemIconDescriptor> &list, const char *id, std::initializer_list<const char *> ids,
                     const char *icon_type, const char *category)
{
    for (const char *candidate : ids) {
        // An empty result only moves the search on to the next id. When no candidate matches, the
        // loop ends without an append and the item is missing from the catalogue.
        if (const auto app = desktop::find_listed_application(QLatin1String(candidate))) {
            list.append(entry(id, app->entry.name, app->path, icon_type, category));
            // Without this return, each further match would add another item under the same id.
            return;
        }
    }
}

// The label stays fixed while the path follows the user's settings: if user-dirs.dirs sets
// XDG_DOWNLOAD_DIR to "$HOME/Incoming", "Downloads" points at Incoming in the home folder. The
// item is added whether or not the folder exists. The key must be one known_folder_path has a row
// for; any other text is silently taken as a folder name below home.
void add_folder(QList<SystemIconDescriptor> &list, const char *id, const char *name, const char *key)
{
    list.append(entry(id, QLatin1String(name), macos::known_folder_path(QLatin1String(key)), "Folder", "Personal"));
}

// The Linux desktop has no folder of applications to show; its
// applications are reached through the installed-applications list.
QList<SystemIconDescriptor> linux_catalogue()
{
    QList<SystemIconDescriptor> list;
    // The target is a marker, not a path; get_icon_for_file compares against it and shows the icon
    // of "/".
    list.append(entry("this_pc", QStringLiteral("Computer"), QLatin1String(macos::MAC_COMPUTER), "Computer", "System"));
    add_application(list, "mac_finder", kFileManagers, "App", "System");
    // Also a marker: get_icon_for_file picks the full or the empty Trash icon when it meets this
    // target.
    list.append(entry("recycle_bin", QStringLiteral("Trash"), QLatin1String(macos::MAC_TRASH), "Trash", "System"));
    add_application(list, "mac_settings", kSettings, "Settings", "System");
    list.append(entry("user_files", QStringLiteral("Home"), QDir::homePath(), "Folder", "Personal"));
    add_folder(list, "mac_documents", "Documents", "documents");
    add_folder(list, "mac_pictures", "Pictures", "pictures");
    add_folder(list, "mac_music", "Music", "music");
    add_folder(list, "mac_videos", "Videos", "videos");
    add_folder(list, "mac_downloads", "Downloads", "downloads");
    add_application(list, "mac_activity", kSystemMonitors, "App", "Admin");
    add_application(list, "mac_terminal", kTerminals, "App", "Admin");
    add_application(list, "mac_calculator", kCalculators, "App", "Tools");
    // Eight items are always present and five depend on a matching application, so the list holds
    // 8 to 13 items.
    return list;
}

} // namespace

// Every profile other than linux gets the macOS list. The list is built anew on each call and not
// kept in the object.
QList<SystemIconDescriptor> MacIntegration::get_windows_system_icons() const
{
    return current_profile() == PlatformProfile::linux ? linux_catalogue() : mac_catalogue();
}

} // namespace kestrune::platform
