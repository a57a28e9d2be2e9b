// The dock's behaviour switches: the Esc key, icon-only density, open at
// login, always on top, and the show-desktop behaviour with the desktop
// switch, handed to the canvas when there is one.

#include "ui/desktop/dock/dock.h"

#include "core/storage/database.h"
#include "base/entry_guard.h"
#include "platform/mac/mac_window.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "ui/desktop/dock/shared/dock_host.h"
#include "ui/desktop/dock/shared/dock_log.h"

#include <QKeyEvent>
#include <QScopeGuard>

namespace kestrune::ui {

namespace {

const QString kWinDBehaviorKey = QStringLiteral("win_d_behavior");
const QString kPreserveVirtual = QStringLiteral("preserve_virtual");
const QString kSwitchToNative = QStringLiteral("switch_to_native");
const QString kIconOnlyDensity = QStringLiteral("icon_only");
const QString kStandardDensity = QStringLiteral("standard");

QString bool_text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void KestruneDock::keyPressEvent(QKeyEvent *event)
{
    // The Esc shortcut takes the press first while it can; what reaches
    // here is a press it did not take, so one press switches once.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        core::guarded(lcDock(), "dock Esc key", [this] { _on_toggle_native(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void KestruneDock::_toggle_density_mode()
{
    const QString density = m_is_icon_only ? kStandardDensity : kIconOnlyDensity;
    m_db->set_setting(QStringLiteral("dock_density"), density);
    m_dock_density = density;
    m_is_icon_only = density == kIconOnlyDensity;
    refresh_dock();
}

void KestruneDock::_toggle_autostart()
{
    // The system holds the state; the setting only records the request,
    // whether or not the system took it.
    const bool enable = !m_win->is_autostart_enabled();
    m_win->set_autostart_async(enable);
    m_db->set_setting(QStringLiteral("dock_autostart"), bool_text(enable));
}

bool KestruneDock::toggle_always_on_top()
{
    m_is_always_on_top = !m_is_always_on_top;
    m_db->set_setting(QStringLiteral("dock_always_on_top"), bool_text(m_is_always_on_top));
    apply_stay_on_top_flag();
    _sync_win32_zorder();
    return m_is_always_on_top;
}

void KestruneDock::apply_stay_on_top_flag()
{
    m_suppress_hide_restore = true;
    const auto release = qScopeGuard([this] { m_suppress_hide_restore = false; });
    // On the Linux desktop a flag change would unmap the shown window and
    // lose its stacking state; the level alone says "on top" there.
    if (platform::current_profile() != platform::PlatformProfile::linux)
        setWindowFlag(Qt::WindowStaysOnTopHint, m_is_always_on_top);
    // A dock in the tray takes its new flag when the canvas brings it back.
    if (!m_is_minimized_to_tray)
        show();
}

void KestruneDock::_toggle_always_on_top()
{
    toggle_always_on_top();
}

QString KestruneDock::win_d_behavior() const
{
    return m_db->get_setting(kWinDBehaviorKey, kPreserveVirtual).value_or(kPreserveVirtual);
}

void KestruneDock::set_win_d_behavior(const QString &mode)
{
    m_db->set_setting(kWinDBehaviorKey, mode == kSwitchToNative ? kSwitchToNative : kPreserveVirtual);
}

void KestruneDock::_set_wind_behavior(const QString &mode)
{
    set_win_d_behavior(mode);
}

void KestruneDock::switch_to_native_desktop()
{
    if (DockHost *host = canvas()) {
        host->switch_to_native_desktop();
        return;
    }
    m_is_virtual_desktop_visible = false;
    Q_EMIT toggle_virtual_desktop();
}

void KestruneDock::switch_to_virtual_desktop()
{
    if (DockHost *host = canvas()) {
        host->switch_to_virtual_desktop();
        return;
    }
    m_is_virtual_desktop_visible = true;
    Q_EMIT toggle_virtual_desktop();
}

void KestruneDock::_on_wind_hotkey_detected()
{
    if (DockHost *host = canvas()) {
        host->_on_wind_hotkey_detected();
        return;
    }
    if (win_d_behavior() == kSwitchToNative)
        switch_to_native_desktop();
}

} // namespace kestrune::ui
