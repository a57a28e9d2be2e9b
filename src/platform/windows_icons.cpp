// Icons of the platform object: shell icons, the desktop icon and the icon
// of any item target.

#include "platform/windows.h"

#include "core/netpath.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

namespace kestrune::platform {

namespace {

// Icons are drawn by the GUI library; without a QGuiApplication every
// answer is a null icon.
bool can_draw_icons()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

QIcon WindowsIntegration::_extract_no_overlay_shell_icon(const QString &)
{
    return QIcon();
}

QIcon WindowsIntegration::_extract_appsfolder_icon(const QString &)
{
    return QIcon();
}

QIcon WindowsIntegration::_extract_shell_icon(const QString &, int)
{
    return QIcon();
}

QIcon WindowsIntegration::get_desktop_icon()
{
    if (m_desktop_icon)
        return *m_desktop_icon;
    if (!can_draw_icons())
        return QIcon();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QIcon icon = m_icon_provider->icon(QFileInfo(desktop));
    if (icon.isNull())
        icon = m_icon_provider->icon(QAbstractFileIconProvider::Desktop);
    if (!icon.isNull())
        m_desktop_icon = icon;
    return icon;
}

QIcon WindowsIntegration::get_icon_for_file(const QString &path)
{
    if (!can_draw_icons() || core::is_network_path(path))
        return QIcon();
    return cached_icon(path, [this, &path] { return m_icon_provider->icon(QFileInfo(path)); });
}

} // namespace kestrune::platform
