#pragma once

// The canvas window's desktop states: the virtual desktop, the native
// desktop with the dock alone, and the tray; the pinning that keeps the
// canvas at the desktop layer with the dock floating above it; and the
// recovery that brings the canvas back when the system minimises or hides
// it while the virtual desktop shows (desktop_states.cpp,
// desktop_recovery.cpp, desktop_tray.cpp).
//
// The part works on the canvas as a plain window; what else a state change
// touches of the canvas (its workspace, its pop-ups, its selection, its
// signal) comes in through Hooks.

#include "ui/desktop/canvas/shared/canvas_toast.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QByteArray;
class QHideEvent;
class QWidget;

namespace kestrune::core {
class DatabaseManager;
} // namespace kestrune::core

namespace kestrune::ui {
class KestruneDock;
} // namespace kestrune::ui

namespace kestrune::ui::desktop {

class DesktopStates
{
public:
    struct Hooks
    {
        // Makes the stored workspace the shown one; an unknown id does
        // nothing.
        std::function<void(qint64 workspace_id)> show_workspace;
        std::function<void()> fit_to_screen;
        // Hides the toast and the history popover where they show.
        std::function<void()> hide_popups;
        // Deselects every icon; false when none was selected.
        std::function<bool()> clear_selection;
        // Reports the canvas's visibility (its desktop_visibility_changed).
        std::function<void(bool visible)> visibility_changed;
        std::function<void(const QString &title, const QString &message, const ShowToastOptions &options)> show_toast;
        // `call` once after `delay_ms`, guarded as `what`, while the canvas lives.
        std::function<void(const char *what, int delay_ms, std::function<void()> call)> run_later;
        // Whether the canvas is on its way out (a restart, or its services
        // stopped): a hide then is no hide to undo.
        std::function<bool()> leaving;
    };

    DesktopStates(QWidget &window, const std::shared_ptr<kestrune::core::DatabaseManager> &db,
                  const std::unique_ptr<kestrune::ui::KestruneDock> &dock, Hooks hooks);

    bool virtual_desktop_active() const { return m_virtual_desktop_active; }
    bool minimized_to_tray() const { return m_is_minimized_to_tray; }
    // The state of a freshly set-up window: the virtual desktop on show.
    void reset();

    // ---- the states (desktop_states.cpp) ---------------------------------
    void switch_to_virtual_desktop(std::optional<qint64> target_workspace_id = std::nullopt);
    void switch_to_native_desktop();
    void minimize_to_tray();
    void toggle_desktop();
    void on_esc_pressed();
    // The dock's own hot key: out of the tray, else the dock's toggle.
    void toggle_dock_hotkey();
    bool toggle_dock_always_on_top();
    void check_native_desktop_occlusion();
    void pin_to_desktop_layer();
    void link_dock_owner(bool linked);
    void pin_canvas_and_dock();

    // ---- recovery (desktop_recovery.cpp) -----------------------------------
    // The canvas's window-state change, hide, show and native events, before
    // the widget's own handling.
    void on_window_state_change();
    void on_hide(const QHideEvent &event);
    void on_show();
    void after_show();
    void on_native_event(const QByteArray &event_type, void *message);
    void on_wind_hotkey_detected();
    void preserve_virtual_desktop_after_wind();
    void restore_canvas_from_minimize();

    // ---- no tray (desktop_tray.cpp) ------------------------------------------
    // With no tray to hide into: the native desktop with the dock on screen,
    // and once a run a word on why.
    void stay_in_dock_without_tray();

private:
    QString win_d_behavior() const;

    QWidget &m_window;
    const std::shared_ptr<kestrune::core::DatabaseManager> &m_db;
    const std::unique_ptr<kestrune::ui::KestruneDock> &m_dock;
    Hooks m_hooks;
    bool m_virtual_desktop_active = true;
    bool m_is_minimized_to_tray = false;
    bool m_told_no_tray = false;
    // Unmap notices still to come from the canvas's own hides (X11).
    int m_own_unmaps_pending = 0;
};

} // namespace kestrune::ui::desktop
