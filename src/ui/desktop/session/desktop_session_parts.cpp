// The canvas window's parts: the global hot keys, the desktop states, the
// relays after dock changes, the window fit and the lifecycle, each handed
// the few canvas calls it makes. They come first, before the engine: the
// window set-up already asks them, and what they are handed reads the
// canvas's members only when it runs.

#include "ui/desktop/session/desktop_session.h"

#include "core/engine/engine.h"
#include "platform/windows.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_hotkeys.h"
#include "ui/desktop/canvas/shared/canvas_lifecycle.h"
#include "ui/desktop/canvas/shared/canvas_relays.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/dock/dock.h"

#include <QFrame>

namespace kestrune::ui::desktop {

// Each lambda captures the canvas's address, so no part may outlive the canvas. The parts reach
// one another through the canvas's members, not through direct references, which is why they can
// be built in this order although they point at each other: the hot keys call m_states, and
// m_states calls m_window_fit and m_lifecycle, all assigned further down. A hook that runs before
// this method returns could meet a part that is still null.
void DesktopSession::build_window_parts(::KestruneCanvas &canvas)
{
    ::KestruneCanvas *c = &canvas;
    canvas.m_hotkeys = std::make_unique<CanvasHotkeys>(CanvasHotkeys::Actions{
        .switch_to_workspace_by_index = [c](int index) { c->m_navigator._switch_to_workspace_by_index(index); },
        .previous_workspace = [c] { c->m_navigator._cycle_workspace_prev(); },
        .next_workspace = [c] { c->m_navigator._cycle_workspace_next(); },
        .toggle_dock_always_on_top = [c] { c->m_states->toggle_dock_always_on_top(); },
        .toggle_dock = [c] { c->m_states->toggle_dock_hotkey(); },
        .restart = [c] { c->restart_application(); },
    });
    // The engine is not among the constructor's arguments here. The show_workspace hook reads
    // m_engine without a null test, so it may run only once the canvas has its engine.
    canvas.m_states = std::make_unique<DesktopStates>(
        canvas, canvas.m_db, canvas.m_dock,
        DesktopStates::Hooks{
            .show_workspace =
                [c](qint64 workspace_id) {
                    // An id for which the engine returns nothing changes nothing: the active
                    // workspace, its icons and the picture stay as they were.
                    if (std::optional<core::Workspace> workspace = c->m_engine->get_workspace(workspace_id)) {
                        c->m_active_workspace = *workspace;
                        // The old workspace's picture is dropped before the repaint is asked for.
                        // update() only schedules the paint, so the icons are loaded by the time
                        // it happens.
                        c->m_painter.forget_picture();
                        c->load_workspace_icons(false);
                        c->update();
                    }
                },
            .fit_to_screen = [c] { c->m_window_fit->fit_to_screen(); },
            .hide_popups =
                [c] {
                    if (c->m_toasts.widget()->isVisible())
                        c->m_toasts.widget()->hide();
                    c->m_changes.hide_history_popover();
                },
            .clear_selection =
                [c] {
                    // The result tells the caller whether there was anything to clear: false with
                    // nothing selected, true after a deselection.
                    if (c->icon_pool().selected_count() == 0)
                        return false;
                    c->m_icon_layer.deselect_all(nullptr);
                    return true;
                },
            .visibility_changed = [c](bool visible) { Q_EMIT c->desktop_visibility_changed(visible); },
            .show_toast = [c](const QString &title, const QString &message,
                              const ShowToastOptions &options) { c->show_toast(title, message, options); },
            .run_later = [c](const char *what, int delay_ms,
                             std::function<void()> call) { c->run_later(what, delay_ms, std::move(call)); },
            .leaving = [c] { return c->m_lifecycle->restarting() || c->m_lifecycle->services_stopped(); },
        });
    canvas.m_relays = std::make_unique<CanvasRelays>(
        canvas.m_db, canvas.m_engine,
        CanvasRelays::Hooks{
            .switch_workspace = [c](qint64 workspace_id) { c->switch_workspace(workspace_id); },
            .reload = [c] { c->load_workspace_icons(); },
            .apply_fence_opacity = [c](int percent) { c->m_fences.apply_opacity(percent); },
            .refresh_dock =
                [c] {
                    // The dock is tested on each call, so a refresh without a dock does nothing.
                    if (c->m_dock)
                        c->m_dock->refresh_dock();
                },
            .platform_explorer_menu_sync = [c](const QList<core::Workspace> &workspaces) {
                return c->m_win->sync_explorer_context_menu(workspaces);
            },
        });
    // This part and m_states depend on each other: the states ask it to fit the window, and it
    // asks them to pin the window to the desktop layer. create() makes the native window without
    // showing it.
    canvas.m_window_fit = std::make_unique<WindowFit>(canvas, WindowFit::Hooks{
                                                                  .create_native_window = [c] { c->create(); },
                                                                  .pin_to_desktop_layer =
                                                                      [c] { c->m_states->pin_to_desktop_layer(); },
                                                              });
    // DesktopSession::stop itself calls m_lifecycle, for the fault hook and to mark the services
    // stopped, so this part has to stay alive until the stop sequence has returned.
    canvas.m_lifecycle = std::make_unique<CanvasLifecycle>(CanvasLifecycle::Hooks{
        .stop = [c] { DesktopSession::stop(*c); },
        .close = [c] { c->close(); },
        .show_toast = [c](const QString &title, const QString &message) { c->show_toast(title, message); },
    });
}

} // namespace kestrune::ui::desktop
