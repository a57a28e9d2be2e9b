// The canvas's desktop states: the virtual desktop, the native desktop
// with the dock alone, and the tray; and the pinning that keeps the canvas
// at the desktop layer with the dock floating above it.
//
// The switches emit desktop_visibility_changed themselves and the show and
// hide handlers emit it too, so a listener may hear the same value twice in
// a row; the dock's handler is idempotent for that reason.

#include "ui/desktop/canvas/canvas.h"
#include "ui/tray_presence.h"

#include "core/engine.h"
#include "base/entry_guard.h"
#include "platform/mac_window.h"
#include "ui/desktop/canvas/canvas_toast.h"
#include "ui/desktop/dock/dock.h"

#include <QFrame>
#include <QTimer>
#include <QWindow>

using namespace kestrune;

namespace {

// How long after a switch to the native desktop the covering windows are
// looked at, so that a quick way back skips the look.
constexpr int kOcclusionCheckMs = 80;

} // namespace

void KestruneCanvas::switch_to_virtual_desktop(std::optional<qint64> target_workspace_id)
{
    m_virtual_desktop_active = true;
    m_is_minimized_to_tray = false;
    if (target_workspace_id) {
        // An unknown workspace leaves the shown one in place.
        if (std::optional<Workspace> workspace = m_engine->get_workspace(*target_workspace_id)) {
            m_active_workspace = *workspace;
            m_painter.forget_picture();
            load_workspace_icons(false);
            update();
        }
    }
    _fit_to_screen();
    show();
    if (m_dock) {
        if (internalWinId())
            m_dock->set_canvas_hwnd(static_cast<qint64>(winId()));
        m_dock->set_minimized_to_tray(false);
        m_dock->set_virtual_desktop_visibility(true);
        m_dock->_restore_dock_from_minimize();
        m_dock->show();
    }
    _pin_canvas_and_dock();
    QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "canvas pin", [this] { _pin_canvas_and_dock(); }));
    if (m_dock)
        m_dock->update();
    Q_EMIT desktop_visibility_changed(true);
    update();
}

void KestruneCanvas::switch_to_native_desktop()
{
    m_virtual_desktop_active = false;
    // Asked for from the tray, the native desktop means the dock comes
    // back: left in the tray, the command would visibly do nothing.
    const bool from_tray = m_is_minimized_to_tray;
    m_is_minimized_to_tray = false;
    if (m_dock) {
        m_dock->set_minimized_to_tray(false);
        // The stacking recorded over the canvas no longer holds.
        m_dock->set_current_topmost_state(std::nullopt);
        m_dock->set_canvas_hwnd(0);
        m_dock->set_virtual_desktop_visibility(false);
        if (m_dock->isMinimized() || (from_tray && !m_dock->isVisible()))
            m_dock->_restore_dock_from_minimize();
        else if (m_dock->is_always_on_top())
            m_dock->raise();
    }
    if (m_toast->isVisible())
        m_toast->hide();
    m_changes.hide_history_popover();
    hide();
    Q_EMIT desktop_visibility_changed(false);
    QTimer::singleShot(kOcclusionCheckMs, this,
                       core::guard_entry(lcCanvas(), "native desktop occlusion check",
                                         [this] { _check_native_desktop_occlusion(); }));
}

void KestruneCanvas::minimize_to_tray()
{
    if (!ui::system_tray_available()) {
        _stay_in_dock_without_tray();
        return;
    }
    m_virtual_desktop_active = false;
    m_is_minimized_to_tray = true;
    if (m_dock) {
        // The flag goes first, so the dock's own hide recovery leaves it
        // hidden.
        m_dock->set_minimized_to_tray(true);
        m_dock->hide();
    }
    if (m_toast->isVisible())
        m_toast->hide();
    m_changes.hide_history_popover();
    hide();
}

void KestruneCanvas::_toggle_desktop()
{
    if (m_virtual_desktop_active && !m_is_minimized_to_tray)
        switch_to_native_desktop();
    else
        switch_to_virtual_desktop();
}

void KestruneCanvas::_on_esc_pressed()
{
    if (!get_selected_icons().isEmpty())
        deselect_all_icons();
    else
        switch_to_native_desktop();
}

void KestruneCanvas::_check_native_desktop_occlusion()
{
    if (m_virtual_desktop_active || m_is_minimized_to_tray)
        return;
    // Warning that other windows cover the native desktop is a Windows
    // feature; the macOS branch, which this desktop takes, stops here.
}

void KestruneCanvas::_pin_to_desktop_layer()
{
    _fit_to_screen();
    // A canvas never shown has no native window yet; it gets its layer when
    // the window set-up or the first show creates one.
    if (QWindow *window = windowHandle())
        platform::mac_window::configure_desktop_layer_window(window);
}

void KestruneCanvas::_link_dock_owner(bool linked)
{
    // The dock floats above the canvas by its own level; the owner link of
    // the Windows z-order has no counterpart here.
    Q_UNUSED(linked);
    if (!m_dock)
        return;
    if (QWindow *window = m_dock->windowHandle())
        platform::mac_window::configure_floating_panel(window, m_dock->is_always_on_top());
}

void KestruneCanvas::_pin_canvas_and_dock()
{
    _pin_to_desktop_layer();
    _link_dock_owner(true);
}
