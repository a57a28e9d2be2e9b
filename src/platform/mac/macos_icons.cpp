// Icons of item targets and of the desktop of the macOS class. macOS keeps
// its standard icons as files in CORE_TYPES; under the linux profile the
// desktop's icon theme and desktop entries stand in for them
// (linux_desktop_icons.cpp). Everything else comes from the object's file
// icon provider, whose stock icons stand in when nothing better is found.

#include "platform/macos.h"

#include "base/textnum.h"
#include "platform/linux/linux_desktop_icons.h"
#include "platform/image_icon.h"
#include "base/profile.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <exception>

namespace kestrune::platform {

namespace {

using IconType = QAbstractFileIconProvider::IconType;

constexpr auto kDesktopFolderIcon = "DesktopFolderIcon.icns";
constexpr auto kFullTrashIcon = "FullTrashIcon.icns";
constexpr auto kTrashIcon = "TrashIcon.icns";
constexpr auto kNetworkIcon = "GenericNetworkIcon.icns";

bool on_linux_desktop()
{
    return current_profile() == PlatformProfile::linux;
}

// An unreadable or missing Trash counts as empty.
bool trash_has_entries()
{
    QDirIterator it(trash_folder_path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return it.hasNext();
}

} // namespace

std::optional<QIcon> MacIntegration::_icns(const QString &name) const
{
    if (on_linux_desktop())
        return linux_desktop::system_icon(name);
    return icon_file(macos::system_root() + QLatin1String(macos::CORE_TYPES) + QLatin1Char('/') + name);
}

QIcon MacIntegration::get_desktop_icon()
{
    if (m_desktop_icon && !m_desktop_icon->isNull())
        return *m_desktop_icon;
    std::optional<QIcon> icon = _icns(QLatin1String(kDesktopFolderIcon));
    if (!icon) {
        const QFileInfo desktop(on_linux_desktop() ? macos::known_folder_path(QStringLiteral("desktop"))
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
            if (on_linux_desktop() && resolved->endsWith(QLatin1String(".desktop")))
                icon = linux_desktop::desktop_entry_icon(*resolved);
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

std::optional<QString> MacIntegration::icon_type_key(const QString &path) const
{
    const QString raw = textnum::strip(path);
    if (raw.isEmpty() || macos::is_network_target(raw))
        return std::nullopt;
    const QString target = macos::translate_windows_target(raw);
    if (target == QLatin1String(macos::MAC_COMPUTER) || target == QLatin1String(macos::MAC_TRASH)
        || target == QLatin1String(macos::MAC_NETWORK))
        return std::nullopt;
    const std::optional<QString> resolved = macos::_existing_absolute(target);
    // A desktop entry names its own icon; the root and the home folder have
    // their own in the file icon providers.
    if (!resolved || resolved->endsWith(QLatin1String(".desktop")) || *resolved == QDir::homePath())
        return std::nullopt;
    const QFileInfo info(*resolved);
    if (info.isRoot())
        return std::nullopt;
    // The providers choose by kind, then by the type that the name or the
    // content gives.
    const QMimeDatabase types;
    return (info.isDir() ? QStringLiteral("folder:") : QStringLiteral("file:")) + types.mimeTypeForFile(info).name()
           + QLatin1Char(':') + types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).name();
}

} // namespace kestrune::platform
