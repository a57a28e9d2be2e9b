// Restarting the program and stopping the canvas's background services.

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

namespace {

// Restarting starts the new process first and ends this one only if that worked, so a failed start
// leaves the canvas running. The ending goes through the normal close path: the close event stops
// the background services, then the application is asked to quit. A watchdog is armed before this
// begins, so it is already running if the shutdown stalls.
constexpr int kRestartToastMs = 3000;

} // namespace

void KestruneCanvas::restart_application()
{
    // A second request during a restart that is under way would start another instance, so it is
    // ignored.
    if (m_restarting)
        return;
    const QString program = QCoreApplication::applicationFilePath();
    QString error;
    // On failure the method returns before the restarting flag is set, so the user can try again.
    // The cause goes to the log only; the toast carries just a title.
    if (!platform::native::process_launcher_api()->start_detached(program, {QStringLiteral("--restart")}, &error)) {
        qCWarning(lcCanvas) << "Could not start a new instance of" << program << error;
        ui::desktop::ShowToastOptions options;
        options.timeout_ms = kRestartToastMs;
        options.severity = QStringLiteral("error");
        show_toast(QStringLiteral("Restart Error"), QString(), options);
        return;
    }
    // Set only once the new process has started; from here on there is no way back to normal
    // running.
    m_restarting = true;
    if (!m_restart_watchdog) {
        // An injected hard end takes precedence; without one the watchdog uses its own
        // end_process_now. The watchdog is created and armed at most once per canvas.
        m_restart_watchdog = std::make_unique<ui::desktop::RestartWatchdog>(
            m_restart_delay, m_restart_hard_end ? m_restart_hard_end
                                                : ui::desktop::RestartWatchdog::HardEnd(
                                                      &ui::desktop::RestartWatchdog::end_process_now));
        m_restart_watchdog->arm();
    }
    // Closing comes before quitting and runs closeEvent, which stops the services while the canvas
    // still exists.
    close();
    QCoreApplication::quit();
}

void KestruneCanvas::_stop_background_services()
{
    // Each step is guarded on its own: a failing step is logged and the
    // next still runs, so the watcher threads are always stopped (a running
    // thread destroyed at exit would end the process).
    m_services_stopped = true;
    core::guarded(lcCanvas(), "stop: global hot keys", [this] { _cleanup_win_d_hook(); });
    // Cuts only the connections from each fence to this canvas, so a fence that still emits during
    // shutdown no longer calls into it.
    core::guarded(lcCanvas(), "stop: fence signals", [this] {
        for (ui::desktop::DesktopFenceWidget *fence : std::as_const(m_fence_widgets))
            fence->disconnect(this);
    });
    core::guarded(lcCanvas(), "stop: toast and popover", [this] {
        m_toast->hide();
        // The popover is created on first opening, so there may be none to hide.
        if (m_history_popover)
            m_history_popover->hide();
    });
    core::guarded(lcCanvas(), "stop: dock", [this] {
        if (m_dock)
            m_dock->close();
    });
    core::guarded(lcCanvas(), "stop: Save-As monitor", [this] {
        if (m_save_as_monitor)
            m_save_as_monitor->stop();
    });
    core::guarded(lcCanvas(), "stop: watcher timers", [this] {
        m_watcher_init_timer->stop();
        // A sync after close would start watching again behind a closed canvas.
        m_watcher_sync_timer->stop();
    });
    core::guarded(lcCanvas(), "stop: target sync", [this] { m_target_sync->stop(); });
    core::guarded(lcCanvas(), "stop: wallpaper threads", [this] { stop_wallpaper_threads(); });
}

bool KestruneCanvas::close()
{
    return QWidget::close();
}

void KestruneCanvas::closeEvent(QCloseEvent *event)
{
    // The outer guard keeps a failure from escaping into Qt's event handling, and the close is
    // accepted either way.
    core::guarded(lcCanvas(), "canvas close", [this] { _stop_background_services(); });
    event->accept();
}
