#pragma once

// Icons on the Linux desktop: its icon theme names the pictures macOS keeps
// as system icon files, and each application's desktop entry names its
// icon. Both need a running GUI application to reach the theme.

#include <QIcon>
#include <QString>

#include <optional>

namespace kestrune::platform::linux_desktop {

// The icon theme's counterpart of a macOS system icon file
// ("DesktopFolderIcon.icns", "TrashIcon.icns", "FullTrashIcon.icns",
// "GenericNetworkIcon.icns"); nothing for any other name, without a GUI
// application, or when the theme lacks it.
std::optional<QIcon> system_icon(const QString &icns_name);

// The icon a desktop entry names: a picture file by absolute path (never
// one on another machine), else a name in the icon theme. Nothing when the
// entry cannot be read or its icon does not load.
std::optional<QIcon> desktop_entry_icon(const QString &entry_path);

} // namespace kestrune::platform::linux_desktop
