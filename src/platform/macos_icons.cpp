// Icons of item targets and of the desktop on macOS and the Linux desktop.
// macOS keeps its standard icons as files in CORE_TYPES; the Linux desktop
// names the same pictures in its icon theme and gives each application's
// icon in its desktop entry. Everything else comes from the object's file
// icon provider, whose stock icons stand in when nothing better is found.

#include "platform/macos.h"

#include "core/textnum.h"
#include "platform/desktop_entries.h"
#include "platform/profile.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <exception>

namespace kestrune::platform {

namespace {

using IconType = QAbstractFileIconProvider::IconType;

constexpr auto kDesktopFolderIcon = "DesktopFolderIcon.icns";
constexpr auto kFullTrashIcon = "FullTrashIcon.icns";
constexpr auto kTrashIcon = "TrashIcon.icns";
constexpr auto kNetworkIcon = "GenericNetworkIcon.icns";

struct ThemeName
{
    const char *icns;
    const char *theme;
};

// The icon theme's names for the system icon files.
constexpr ThemeName kThemeNames[] = {
    {kDesktopFolderIcon, "user-desktop"},
    {kFullTrashIcon, "user-trash-full"},
    {kTrashIcon, "user-trash"},
    {kNetworkIcon, "network-workgroup"},
};

bool linux_desktop()
{
    return current_profile() == PlatformProfile::linux;
}

// The icon theme is read through the GUI application; without one there
// is no theme to ask.
std::optional<QIcon> theme_icon(const QString &name)
{
    if (name.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    const QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

std::optional<QIcon> icon_file(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QIcon icon(path);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

// An unreadable or missing Trash counts as empty.
bool trash_has_entries()
{
    QDirIterator it(trash_folder_path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return it.hasNext();
}

// The icon a desktop entry names: a picture file by absolute path, else a
// name in the icon theme.
std::optional<QIcon> desktop_entry_icon(const QString &entry_path)
{
    const desktop::EntryReading reading = desktop::read_desktop_entry(entry_path);
    if (!reading.entry)
        return std::nullopt;
    const QString icon = reading.entry->icon;
    if (QDir::isAbsolutePath(icon))
        return macos::is_network_target(icon) ? std::nullopt : icon_file(icon);
    return theme_icon(icon);
}

} // namespace

std::optional<QIcon> MacIntegration::_icns(const QString &name) const
{
    if (linux_desktop()) {
        for (const ThemeName &row : kThemeNames) {
            if (name == QLatin1String(row.icns))
                return theme_icon(QLatin1String(row.theme));
        }
        return std::nullopt;
    }
    return icon_file(macos::system_root() + QLatin1String(macos::CORE_TYPES) + QLatin1Char('/') + name);
}

QIcon MacIntegration::get_desktop_icon()
{
    if (m_desktop_icon && !m_desktop_icon->isNull())
        return *m_desktop_icon;
    std::optional<QIcon> icon = _icns(QLatin1String(kDesktopFolderIcon));
    if (!icon) {
        const QFileInfo desktop(linux_desktop() ? macos::known_folder_path(QStringLiteral("desktop"))
                                                : QDir::homePath() + QStringLiteral("/Desktop"));
        if (desktop.exists())
            icon = m_icon_provider->icon(desktop);
    }
    if (!icon || icon->isNull())
        icon = m_icon_provider->icon(QAbstractFileIconProvider::Computer);
    m_desktop_icon = icon;
    return *icon;
}

QIcon MacIntegration::get_icon_for_file(const QString &path)
{
    const QString raw = textnum::strip(path);
    const auto cached = m_icon_cache.constFind(raw);
    if (cached != m_icon_cache.constEnd())
        return *cached;

    const QAbstractFileIconProvider &provider = *m_icon_provider;
    // A target on another machine is never touched, not even its existence.
    if (macos::is_network_target(raw)) {
        const QIcon icon = provider.icon(QAbstractFileIconProvider::Network);
        m_icon_cache.insert(raw, icon);
        return icon;
    }

    const QString target = macos::translate_windows_target(raw);
    std::optional<QIcon> icon;
    // A generic icon is only kept for text that names no file; a file that
    // is missing now shows its own icon once it appears.
    bool keep = true;
    if (target == QLatin1String(macos::MAC_COMPUTER)) {
        icon = provider.icon(QFileInfo(QStringLiteral("/")));
    } else if (target == QLatin1String(macos::MAC_TRASH)) {
        icon = _icns(QLatin1String(trash_has_entries() ? kFullTrashIcon : kTrashIcon));
        if (!icon)
            icon = provider.icon(QAbstractFileIconProvider::Trashcan);
    } else if (target == QLatin1String(macos::MAC_NETWORK)) {
        icon = _icns(QLatin1String(kNetworkIcon));
        if (!icon)
            icon = provider.icon(QAbstractFileIconProvider::Network);
    } else if (const std::optional<QString> resolved = macos::_existing_absolute(target)) {
        try {
            if (linux_desktop() && resolved->endsWith(QLatin1String(".desktop")))
                icon = desktop_entry_icon(*resolved);
            if (!icon || icon->isNull())
                icon = provider.icon(QFileInfo(*resolved));
        } catch (const std::exception &) {
            icon.reset();
        }
    } else {
        keep = !QDir::isAbsolutePath(target) && !target.startsWith(QLatin1Char('~'));
    }
    if (!icon || icon->isNull())
        icon = provider.icon(QAbstractFileIconProvider::File);
    if (keep)
        m_icon_cache.insert(raw, *icon);
    return *icon;
}

} // namespace kestrune::platform
