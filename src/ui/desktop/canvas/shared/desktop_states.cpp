// The canvas's desktop states: the virtual desktop, the native desktop
// with the dock alone, and the tray; and the pinning that keeps the canvas
// at the desktop layer with the dock floating above it.
//
// The switches report the visibility themselves and the show and hide
// handlers report it too, so a listener may hear the same value twice in
// a row; the dock's handler is idempotent for that reason.

#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/tray_presence.h"

#include "base/blackbox.h"
#include "base/entry_guard.h"
#include "platform/mac/mac_window.h"
#include "ui/desktop/dock/dock.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>
#include <QWindow>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

namespace kestrune::ui::desktop {

namespace {

// How long after a switch to the native desktop the covering windows are
// looked at, so that a quick way back skips the look.
constexpr int kOcclusionCheckMs = 80;

} // namespace

DesktopStates::DesktopStates(QWidget &window, const std::shared_ptr<core::DatabaseManager> &db,
                             const std::unique_ptr<KestruneDock> &dock, Hooks hooks)
    : m_window(window)
    , m_db(db)
    , m_dock(dock)
    , m_hooks(std::move(hooks))
{
}

void DesktopStates::reset()
{
    m_virtual_desktop_active = true;
    m_is_minimized_to_tray = false;
}

void DesktopStates::switch_to_virtual_desktop(std::optional<qint64> target_workspace_id)
{
    m_virtual_desktop_active = true;
    m_is_minimized_to_tray = false;
    // An unknown workspace leaves the shown one in place.
    if (target_workspace_id)
        m_hooks.show_workspace(*target_workspace_id);
    m_hooks.fit_to_screen();
    m_window.show();
    if (m_dock) {
        if (m_window.internalWinId())
            m_dock->set_canvas_hwnd(static_cast<qint64>(m_window.winId()));
        m_dock->set_minimized_to_tray(false);
        m_dock->set_virtual_desktop_visibility(true);
        m_dock->_restore_dock_from_minimize();
        m_dock->show();
    }
    pin_canvas_and_dock();
    QTimer::singleShot(0, &m_window, core::guard_entry(lcCanvas(), "canvas pin", [this] { pin_canvas_and_dock(); }));
    if (m_dock)
        m_dock->update();
    m_hooks.visibility_changed(true);
    m_window.update();
}

void DesktopStates::switch_to_native_desktop()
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
    m_hooks.hide_popups();
    m_window.hide();
    m_hooks.visibility_changed(false);
    QTimer::singleShot(kOcclusionCheckMs, &m_window,
                       core::guard_entry(lcCanvas(), "native desktop occlusion check",
                                         [this] { check_native_desktop_occlusion(); }));
}

void DesktopStates::minimize_to_tray()
{
    if (!ui::system_tray_available()) {
        stay_in_dock_without_tray();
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
    m_hooks.hide_popups();
    m_window.hide();
}

void DesktopStates::toggle_desktop()
{
    if (m_virtual_desktop_active && !m_is_minimized_to_tray)
        switch_to_native_desktop();
    else
        switch_to_virtual_desktop();
}

void DesktopStates::on_esc_pressed()
{
    if (!m_hooks.clear_selection())
        switch_to_native_desktop();
}

void DesktopStates::toggle_dock_hotkey()
{
    if (m_is_minimized_to_tray) {
        core::bb_log(core::BB_EVENT, QStringLiteral("Restored from tray via Ctrl+Alt+D"));
        switch_to_virtual_desktop();
    } else if (m_dock) {
        m_dock->_toggle_dock_hotkey();
    } else {
        toggle_desktop();
    }
}

bool DesktopStates::toggle_dock_always_on_top()
{
    // The always-on-top state is the dock's; without a dock there is
    // nothing to flip and nothing to say.
    if (!m_dock)
        return false;
    const bool on_top = m_dock->toggle_always_on_top();
    ShowToastOptions options;
    options.timeout_ms = 3000;
    const QString layer = on_top ? QStringLiteral("Always On Top (Pinned)") : QStringLiteral("Standard Desktop Layer");
    m_hooks.show_toast(QStringLiteral("Dock Always On Top"),
                       QStringLiteral("Kestrune Top Dock is now in %1.").arg(layer), options);
    return on_top;
}

void DesktopStates::check_native_desktop_occlusion()
{
    if (m_virtual_desktop_active || m_is_minimized_to_tray)
        return;
    // Warning that other windows cover the native desktop is a Windows
    // feature; the macOS branch, which this desktop takes, stops here.
}

void DesktopStates::pin_to_desktop_layer()
{
    m_hooks.fit_to_screen();
    // A canvas never shown has no native window yet; it gets its layer when
    // the window set-up or the first show creates one.
    if (QWindow *window = m_window.windowHandle())
        platform::mac_window::configure_desktop_layer_window(window);
}

void DesktopStates::link_dock_owner(bool linked)
{
    // The dock floats above the canvas by its own level; the owner link of
    // the Windows z-order has no counterpart here.
    Q_UNUSED(linked);
    if (!m_dock)
        return;
    if (QWindow *window = m_dock->windowHandle())
        platform::mac_window::configure_floating_panel(window, m_dock->is_always_on_top());
}

void DesktopStates::pin_canvas_and_dock()
{
    pin_to_desktop_layer();
    link_dock_owner(true);
}

} // namespace kestrune::ui::desktop
