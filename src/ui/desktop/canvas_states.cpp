// The canvas's desktop states (virtual desktop, native desktop, tray), the
// handlers of the dock's signals, restart and shut-down, and the window's
// set-up and screen fitting.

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

constexpr int kRestartToastMs = 3000;

} // namespace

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

void KestruneCanvas::_preserve_virtual_desktop_after_wind()
{
    if (!m_virtual_desktop_active || m_is_minimized_to_tray)
        return;
    if (!(isMinimized() || !isVisible()))
        return;
    core::bb_log(core::BB_WIND, QStringLiteral("Preserving virtual desktop after Win+D (restoring canvas)"));
    setWindowState(windowState() & ~Qt::WindowMinimized);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    showNormal();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    _pin_to_desktop_layer();
    if (m_dock && (m_dock->isMinimized() || !m_dock->isVisible())) {
        m_dock->setWindowState(m_dock->windowState() & ~Qt::WindowMinimized);
        m_dock->show();
    }
    _link_dock_owner(true);
    if (m_dock)
        m_dock->raise();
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

void KestruneCanvas::changeEvent(QEvent *event)
{
    // Bringing the canvas back after the system minimised it arrives with
    // the desktop layer (_restore_canvas_from_minimize).
    QWidget::changeEvent(event);
}

void KestruneCanvas::_restore_canvas_from_minimize()
{
    if (!isMinimized())
        return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
    _pin_canvas_and_dock();
}

void KestruneCanvas::_on_backup_restored()
{
    const core::Workspace active = m_engine->get_active_workspace();
    if (active.id)
        switch_workspace(*active.id);
    const QString stored = m_db->get_setting(QStringLiteral("fence_opacity"),
                                             QString::number(ui::desktop::DEFAULT_FENCE_OPACITY))
                               .value_or(QString());
    apply_fence_opacity(ui::desktop::clamp_fence_opacity(stored));
    if (m_dock)
        m_dock->refresh_dock();
}

void KestruneCanvas::_on_workspaces_changed_sync()
{
    load_workspace_icons();
    _sync_explorer_menu();
}

void KestruneCanvas::_sync_explorer_menu()
{
    try {
        m_win->sync_explorer_context_menu(m_engine->list_workspaces());
    } catch (const std::exception &error) {
        qCWarning(lcCanvas).noquote() << "Failed to sync explorer context menu:" << error.what();
    }
}

void KestruneCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The painted wallpaper is fitted to the size; the next paint asks anew.
    if (!m_cached_pixmap.isNull() && m_cached_pixmap.deviceIndependentSize().toSize() != size()) {
        m_cached_pixmap = QPixmap();
        update();
    }
}

bool KestruneCanvas::toggle_dock_always_on_top()
{
    // The always-on-top state is the dock's; without a dock there is
    // nothing to flip and nothing to say.
    if (!m_dock)
        return false;
    const bool on_top = m_dock->toggle_always_on_top();
    ui::desktop::ShowToastOptions options;
    options.timeout_ms = 3000;
    show_toast(QStringLiteral("Dock Always On Top"),
               on_top ? QStringLiteral("Always On Top (Pinned)") : QStringLiteral("Standard Desktop Layer"), options);
    return on_top;
}

void KestruneCanvas::restart_application()
{
    if (m_restarting)
        return;
    const QString program = QCoreApplication::applicationFilePath();
    QString error;
    if (!platform::native::process_launcher_api()->start_detached(program, {QStringLiteral("--restart")}, &error)) {
        qCWarning(lcCanvas) << "Could not start a new instance of" << program << error;
        ui::desktop::ShowToastOptions options;
        options.timeout_ms = kRestartToastMs;
        options.severity = QStringLiteral("error");
        show_toast(QStringLiteral("Restart Error"), QString(), options);
        return;
    }
    m_restarting = true;
    if (!m_restart_watchdog) {
        m_restart_watchdog = std::make_unique<ui::desktop::RestartWatchdog>(
            m_restart_delay, m_restart_hard_end ? m_restart_hard_end
                                                : ui::desktop::RestartWatchdog::HardEnd(
                                                      &ui::desktop::RestartWatchdog::end_process_now));
        m_restart_watchdog->arm();
    }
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
    core::guarded(lcCanvas(), "stop: fence signals", [this] {
        for (ui::desktop::DesktopFenceWidget *fence : std::as_const(m_fence_widgets))
            fence->disconnect(this);
    });
    core::guarded(lcCanvas(), "stop: toast and popover", [this] {
        m_toast->hide();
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
    core::guarded(lcCanvas(), "canvas close", [this] { _stop_background_services(); });
    event->accept();
}

void KestruneCanvas::_configure_window()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("Kestrune"));
    _fit_to_screen();
    // The desktop layer's hints go on before the first show, while the
    // window manager still reads them as the window's type.
    if (platform::native::x11::window_layer_available()) {
        create();
        _pin_to_desktop_layer();
    }
    if (!m_screen_signals_connected) {
        m_screen_signals_connected = true;
        connect(qApp, &QGuiApplication::primaryScreenChanged, this,
                core::guard_entry(lcCanvas(), "primary screen change",
                                  [this](QScreen *screen) { _on_primary_screen_changed(screen); }));
        if (QScreen *screen = QGuiApplication::primaryScreen())
            _watch_screen(screen);
    }
}

int KestruneCanvas::_icon_area_height() const
{
    return height();
}

void KestruneCanvas::_fit_to_screen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect target = screen->geometry();
    if (platform::current_profile() == platform::PlatformProfile::windows)
        target = ui::desktop::compute_win32_canvas_geometry(screen->availableGeometry(), screen->geometry(),
                                                            ui::desktop::win32_get_taskbar_autohide_edge());
    if (geometry() != target)
        setGeometry(target);
}

void KestruneCanvas::_watch_screen(QScreen *screen)
{
    if (!screen || m_watched_screens.contains(screen))
        return;
    m_watched_screens.insert(screen);
    connect(screen, &QScreen::geometryChanged, this,
            core::guard_entry(lcCanvas(), "screen geometry change", [this] { _schedule_fit_to_screen(); }));
    connect(screen, &QObject::destroyed, this, [this, screen] { m_watched_screens.remove(screen); });
}

void KestruneCanvas::_schedule_fit_to_screen()
{
    // A burst of screen changes ends in one fit.
    if (m_fit_pending)
        return;
    m_fit_pending = true;
    QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "screen fit", [this] {
                           m_fit_pending = false;
                           _fit_to_screen();
                       }));
}

void KestruneCanvas::_on_primary_screen_changed(QScreen *screen)
{
    _watch_screen(screen);
    _schedule_fit_to_screen();
}

bool KestruneCanvas::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // The Windows show-desktop and stacking messages arrive with the
    // desktop layer; nothing else is taken here.
    return QWidget::nativeEvent(eventType, message, result);
}

void KestruneCanvas::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
}

void KestruneCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Q_EMIT desktop_visibility_changed(true);
    // Window managers may move a new window after mapping it; pin again once
    // they have settled.
    for (int delay : {0, 1500, 4000})
        QTimer::singleShot(delay, this, core::guard_entry(lcCanvas(), "canvas pin", [this] { _pin_canvas_and_dock(); }));
}
