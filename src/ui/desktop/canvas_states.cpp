// The canvas's desktop states: the virtual desktop, the native desktop
// with the dock alone, and the tray; and the pinning to the desktop layer.

#include "ui/desktop/canvas.h"

#include "core/blackbox.h"
#include "core/database.h"
#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/target_sync.h"
#include "core/watcher.h"
#include "platform/mac_window.h"
#include "platform/native/process_launcher.h"
#include "platform/native/x11_window_layer.h"
#include "platform/profile.h"
#include "platform/windows.h"
#include "ui/desktop/canvas_toast.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/desktop/dock.h"
#include "ui/desktop/fence.h"
#include "ui/desktop/file_change_ui.h"
#include "ui/desktop/restart_watchdog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using namespace kestrune;

void KestruneCanvas::_pin_to_desktop_layer()
{
    _fit_to_screen();
    // Below other windows and on every desktop; the window needs a native
    // handle first, which a canvas never shown does not have yet.
    if (QWindow *window = windowHandle())
        platform::mac_window::configure_desktop_layer_window(window);
}

void KestruneCanvas::_pin_canvas_and_dock()
{
    _pin_to_desktop_layer();
    // The dock stays above the canvas it belongs to: its panel level is
    // applied again after the canvas's, which restacks it above.
    if (m_dock && m_dock->isVisible()) {
        if (QWindow *window = m_dock->windowHandle())
            platform::mac_window::configure_floating_panel(window, m_dock->always_on_top());
        m_dock->raise();
    }
}

void KestruneCanvas::_link_dock_owner(bool linked)
{
    // Windows links the dock's owner window to the canvas; X11 and macOS
    // keep the dock above by restacking (see _pin_canvas_and_dock).
    Q_UNUSED(linked);
}

void KestruneCanvas::switch_to_native_desktop()
{
    m_virtual_desktop_active = false;
    m_toast->hide();
    if (m_history_popover)
        m_history_popover->hide();
    hide();
    Q_EMIT desktop_visibility_changed(false);
}

void KestruneCanvas::_check_native_desktop_occlusion()
{
    // The warning that other windows cover the native desktop is a Windows
    // feature; nothing checks it elsewhere.
}

void KestruneCanvas::switch_to_virtual_desktop(std::optional<qint64> target_workspace_id)
{
    m_virtual_desktop_active = true;
    m_is_minimized_to_tray = false;
    if (m_dock)
        m_dock->set_minimized_to_tray(false);
    _fit_to_screen();
    show();
    if (target_workspace_id && (!m_active_workspace.id || *m_active_workspace.id != *target_workspace_id)) {
        if (m_engine->get_workspace(*target_workspace_id))
            _switch_to_workspace(*target_workspace_id);
    }
    if (m_dock) {
        m_dock->show();
        m_dock->raise();
    }
    QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "canvas pin", [this] { _pin_canvas_and_dock(); }));
    Q_EMIT desktop_visibility_changed(true);
}

void KestruneCanvas::_on_esc_pressed()
{
    if (!get_selected_icons().isEmpty())
        deselect_all_icons();
    else
        switch_to_native_desktop();
}

void KestruneCanvas::_toggle_desktop()
{
    if (m_virtual_desktop_active && !m_is_minimized_to_tray && isVisible())
        switch_to_native_desktop();
    else
        switch_to_virtual_desktop();
}

void KestruneCanvas::minimize_to_tray()
{
    if (m_dock) {
        m_dock->set_minimized_to_tray(true);
        m_dock->hide();
    }
    m_toast->hide();
    if (m_history_popover)
        m_history_popover->hide();
    m_virtual_desktop_active = false;
    m_is_minimized_to_tray = true;
    hide();
}
