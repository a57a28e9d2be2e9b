/*
 * Builds the fixed-order list of places and tools offered as system icons on Linux. Places and
 * user folders are appended unconditionally, while each tool is looked up in a list of candidate
 * desktop entries and takes a row only when one of them is found. The helpers append to the list
 * that linux_desktop_catalogue() owns and returns, so the order of its calls is the order of the
 * rows. Nothing is kept between calls: each one looks the applications up again.
 */
#include "platform/linux/linux_desktop_catalogue.h"

#include "platform/linux/desktop_entries.h"
#include "platform/macos.h"

#include <QDir>

#include <initializer_list>

namespace kestrune::platform {

namespace {

// Puts the five fields in the order the descriptor's aggregate initialisation expects. The id,
// icon type and category are Latin-1 literals; name and target are QString because they can hold
// translated names or paths outside Latin-1.
SystemIconDescriptor entry(const char *id, const QString &name, const QString &target, const char *icon_type,
                           const char *category)
{
    return {QLatin1String(id), name, target, QLatin1String(icon_type), QLatin1String(category)};
}

// The desktop entries that stand for one macOS tool, most common first.
const std::initializer_list<const char *> kFileManagers = {
    "org.gnome.Nautilus.desktop", "nautilus.desktop", "org.kde.dolphin.desktop", "thunar.desktop",
    "org.xfce.Thunar.desktop", "nemo.desktop", "caja.desktop", "pcmanfm.desktop", "pcmanfm-qt.desktop"};
// Order decides here as well: with both GNOME's and KDE's settings installed, the GNOME entry is
// taken. One program may appear under an older and a newer entry name, since either can be the one
// installed.
const std::initializer_list<const char *> kSettings = {
    "org.gnome.Settings.desktop", "gnome-control-center.desktop", "systemsettings.desktop",
    "org.kde.systemsettings.desktop", "xfce-settings-manager.desktop", "org.xfce.settings.manager.desktop",
    "mate-control-center.desktop", "cinnamon-settings.desktop", "lxqt-config.desktop"};
const std::initializer_list<const char *> kSystemMonitors = {
    "org.gnome.SystemMonitor.desktop", "gnome-system-monitor.desktop", "org.kde.plasma-systemmonitor.desktop",
    "org.kde.ksysguard.desktop", "xfce4-taskmanager.desktop", "mate-system-monitor.desktop", "lxtask.desktop"};
// The plain xterm entries stand last, so they are chosen only when no desktop's own terminal is
// found.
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
    // Stops at the first match, so an id gets at most one row. When no candidate is found the list
    // stays as it was, and the caller is not told.
    for (const char *candidate : ids) {
        if (const auto app = desktop::find_listed_application(QLatin1String(candidate))) {
            // The target is the path of the entry found, not the candidate name.
            list.append(entry(id, app->entry.name, app->path, icon_type, category));
            return;
        }
    }
}

// The name is the fixed English label shown, while the key selects the folder whose path is looked
// up; the two are separate so that the path can differ from the label.
void add_folder(QList<SystemIconDescriptor> &list, const char *id, const char *name, const char *key)
{
    list.append(entry(id, QLatin1String(name), macos::known_folder_path(QLatin1String(key)), "Folder", "Personal"));
}

} // namespace

// The Linux desktop has no folder of applications to show; its
// applications are reached through the installed-applications list.
QList<SystemIconDescriptor> linux_desktop_catalogue()
{
    // Eight rows are always present and up to five tools join them, so the result holds 8 to 13
    // rows. Callers should find a row by its id rather than by its position, because a missing
    // tool moves up all the rows after it.
    QList<SystemIconDescriptor> list;
    list.append(entry("this_pc", QStringLiteral("Computer"), QLatin1String(macos::MAC_COMPUTER), "Computer", "System"));
    add_application(list, "mac_finder", kFileManagers, "App", "System");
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
    return list;
}

} // namespace kestrune::platform
