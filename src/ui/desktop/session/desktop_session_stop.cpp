// Stopping the desktop's background services. The sequence runs on every
// close of the canvas (twice on a restart: once from close(), once from
// the close event), so each of its steps is harmless when repeated.

#include "ui/desktop/session/desktop_session.h"

#include "base/entry_guard.h"
#include "core/sync/target_sync.h"
#include "core/sync/watcher.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_hotkeys.h"
#include "ui/desktop/canvas/shared/canvas_lifecycle.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"

#include <QFrame>
#include <QTimer>

namespace kestrune::ui::desktop {

namespace {

// Runs one step of the stop sequence under its own guard, so a failing
// step is logged and the steps after it still run.
void run_session_stop_step(const std::function<void(const char *)> &fault, const char *step,
                           const std::function<void()> &body)
{
    core::guarded(lcCanvas(), step, [&] {
        if (fault)
            fault(step);
        body();
    });
}

} // namespace

void DesktopSession::stop(::KestruneCanvas &canvas)
{
    // Every step runs under its own guard and in this order: a step that
    // fails is logged and the next still runs, so the Save-As monitor and
    // target sync are always stopped and their threads joined (a running
    // thread destroyed at exit would end the process).
    ::KestruneCanvas *c = &canvas;
    const std::function<void(const char *)> &fault = canvas.m_lifecycle->lifecycle_fault();
    canvas.m_lifecycle->mark_services_stopped();
    run_session_stop_step(fault, "stop: global hot keys", [c] { c->m_hotkeys->cleanup_win_d_hook(); });
    run_session_stop_step(fault, "stop: fences", [c] {
        // One fence that fails does not keep the next from being cleaned up.
        for (DesktopFenceWidget *fence : std::as_const(c->m_fences.widgets()))
            core::guarded(lcCanvas(), "stop: fence", [fence] { fence->cleanup_signals(); });
    });
    run_session_stop_step(fault, "stop: toast", [c] {
        if (KestruneToast *toast = c->m_toasts.widget())
            toast->hide();
    });
    run_session_stop_step(fault, "stop: history popover", [c] {
        if (c->m_changes.m_history_popover)
            c->m_changes.m_history_popover->hide();
    });
    run_session_stop_step(fault, "stop: dock", [c] {
        if (c->m_dock)
            c->m_dock->close();
    });
    run_session_stop_step(fault, "stop: Save-As monitor", [c] {
        if (c->m_changes.m_save_as_monitor)
            c->m_changes.m_save_as_monitor->stop();
    });
    run_session_stop_step(fault, "stop: target watcher start", [c] {
        if (c->m_changes.m_watcher_init_timer)
            c->m_changes.m_watcher_init_timer->stop();
        // A pending sync would start watching again behind a closed canvas.
        if (c->m_changes.m_watcher_sync_timer)
            c->m_changes.m_watcher_sync_timer->stop();
    });
    run_session_stop_step(fault, "stop: target sync", [c] {
        if (c->m_changes.m_target_sync)
            c->m_changes.m_target_sync->stop();
    });
    run_session_stop_step(fault, "stop: wallpaper threads", [c] { c->m_painter.wallpaper().stop_threads(); });
}

} // namespace kestrune::ui::desktop
