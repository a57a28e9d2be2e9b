/*
 * Finds icons by two routes that meet in theme_icon(): a macOS icon file name is translated
 * through a table, and a desktop entry is read for the icon it names. Each failure on the way
 * gives an empty optional rather than a null QIcon.
 */
#include "platform/linux/linux_desktop_icons.h"

#include "platform/linux/desktop_entries.h"
#include "platform/image_icon.h"
#include "platform/macos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace kestrune::platform::linux_desktop {

namespace {

// One row of the translation table, read from the macOS file name to the theme's name.
struct ThemeName
{
    const char *icns;
    const char *theme;
};

// The icon theme's names for the system icon files.
constexpr ThemeName kThemeNames[] = {
    {"DesktopFolderIcon.icns", "user-desktop"},
    {"FullTrashIcon.icns", "user-trash-full"},
    {"TrashIcon.icns", "user-trash"},
    {"GenericNetworkIcon.icns", "network-workgroup"},
};

// The icon theme is read through the GUI application; without one there
// is no theme to ask.
std::optional<QIcon> theme_icon(const QString &name)
{
    if (name.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    const QIcon icon = QIcon::fromTheme(name);
    // A theme without the name gives a null icon, which is turned into nothing so that a caller
    // has one case to test.
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

} // namespace

std::optional<QIcon> system_icon(const QString &icns_name)
{
    for (const ThemeName &row : kThemeNames) {
        // The comparison is exact, including case and the .icns suffix.
        if (icns_name == QLatin1String(row.icns))
            return theme_icon(QLatin1String(row.theme));
    }
    return std::nullopt;
}

std::optional<QIcon> desktop_entry_icon(const QString &entry_path)
{
    const desktop::EntryReading reading = desktop::read_desktop_entry(entry_path);
    if (!reading.entry)
        return std::nullopt;
    const QString icon = reading.entry->icon;
    // The network test comes before icon_file(), so a picture on another machine is never opened.
    // An entry without an icon is not an absolute path and ends in theme_icon(), which refuses the
    // empty name.
    if (QDir::isAbsolutePath(icon))
        return macos::is_network_target(icon) ? std::nullopt : icon_file(icon);
    return theme_icon(icon);
}

} // namespace kestrune::platform::linux_desktop
