// The tray link and the file-change history popover under the dock's bell,
// and the hand-over of tracked targets to target sync.

#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/canvas_lifecycle.h"

#include "base/blackbox.h"
#include "core/engine.h"
#include "base/entry_guard.h"
#include "core/target_sync.h"
#include "base/textnum.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "platform/windows.h"
#include "ui/smooth_button.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>


#include <cstdlib>
#include <memory>
#include <typeinfo>

using namespace kestrune;

namespace {

// Gap between the bell (or the dock) and the popover's top edge.
constexpr int kPopoverGap = 8;


// Milliseconds since the last close that armed the debounce, to one
// decimal; -1.0 when there was none.
double since_hide_ms(double last, double now)
{
    if (last == 0.0)
        return -1.0;
    return textnum::round_to((now - last) * 1000.0, 1);
}

} // namespace

QSystemTrayIcon *KestruneCanvas::tray_icon() const
{
    return m_tray;
}

void KestruneCanvas::set_tray_icon(QSystemTrayIcon *tray)
{
    m_tray = tray;
    if (m_file_notifier)
        m_file_notifier->set_tray_icon(tray);
}

void KestruneCanvas::on_tray_notification_clicked()
{
    // Linux notification servers do not all report message clicks; this
    // stays callable directly so the same path serves any fallback.
    switch_to_virtual_desktop();
    show();
    raise();
    activateWindow();
    open_file_changes_popover();
}

void KestruneCanvas::_set_monotonic_clock(std::function<double()> clock)
{
    m_monotonic_clock = std::move(clock);
    if (auto *popover = _history_popover())
        popover->set_clock(m_monotonic_clock);
}

void KestruneCanvas::open_file_changes_popover()
{
    if (!m_file_notifier)
        return;
    const std::function<double()> clock =
        m_monotonic_clock ? m_monotonic_clock : std::function<double()>(ui::desktop::steady_seconds);
    ui::desktop::FileChangeHistoryPopover *popover = _history_popover();
    if (!popover) {
        QWidget *parent = m_dock.get();
        popover = new ui::desktop::FileChangeHistoryPopover(m_file_notifier, parent, clock);
        // Without a dock nothing owns the window; it goes with the canvas.
        if (!parent)
            connect(this, &QObject::destroyed, popover, [popover] { delete popover; });
        m_history_popover = popover;
    }
    popover->set_anchor_button(m_dock ? m_dock->btn_changes_bell() : nullptr);

    const bool visible = popover->isVisible();
    const double last = popover->_last_hide_monotonic();
    const double now = clock();
    const double since = since_hide_ms(last, now);
    core::bb_log(core::BB_EVENT, QStringLiteral("bell_clicked"), {{"visible", visible}, {"since_hide_ms", since}});

    if (visible) {
        // A toggle records no close time: the next click opens it again
        // however soon it comes.
        popover->set_last_hide_reason(QStringLiteral("toggle"));
        popover->set_suppress_hide_debounce(true);
        popover->hide();
        return;
    }
    // The popover just closed itself on the press that is this very click
    // (or on the deactivation before it): opening it again would undo that.
    if (last != 0.0 && now - last < BELL_DEBOUNCE_SEC) {
        core::bb_log(core::BB_EVENT, QStringLiteral("bell_popover_debounced"), {{"since_hide_ms", since}});
        return;
    }

    popover->refresh_events();
    popover->move(_history_popover_target(popover->width()));
    popover->show();
    popover->raise();
    popover->activateWindow();
    core::bb_log(core::BB_EVENT, QStringLiteral("bell_popover_open"), {{"unresolved", popover->_unresolved_count()}});
    _mark_history_read(popover);
}

void KestruneCanvas::_mark_history_read(ui::desktop::FileChangeHistoryPopover *popover)
{
    // The list was just rebuilt; the history_changed of the badge update
    // must not rebuild it again. Reset also when a step fails.
    popover->set_suppress_live_refresh(true);
    const QPointer<ui::desktop::FileChangeHistoryPopover> guard(popover);
    const auto reset = qScopeGuard([guard] {
        if (guard)
            guard->set_suppress_live_refresh(false);
    });
    if (core::VirtualEngine *engine = m_file_notifier->engine())
        engine->mark_all_file_change_events_read();
    m_file_notifier->emit_badge_count();
}

QPoint KestruneCanvas::_history_popover_target(int width) const
{
    const QScreen *screen = m_dock ? m_dock->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : geometry();
    std::optional<QPoint> anchor;
    if (m_dock) {
        const QWidget *bell = m_dock->btn_changes_bell();
        if (bell && bell->isVisible())
            anchor = bell->mapToGlobal(QPoint(bell->width() / 2, bell->height() + kPopoverGap));
        else
            anchor = m_dock->mapToGlobal(QPoint(m_dock->width() / 2, m_dock->height() + kPopoverGap));
    }
    return ui::desktop::history_popover_position(area, width, anchor);
}

void KestruneCanvas::_start_target_watcher()
{
    m_watcher_started = true;
    _sync_target_watcher();
    if (!m_target_sync)
        return;
    try {
        m_target_sync->start_startup_reconcile();
    } catch (const std::exception &error) {
        qCWarning(lcCanvas).noquote() << QStringLiteral("Startup reconcile skipped: %1: %2")
                                             .arg(core::error_type_name(error), QString::fromUtf8(error.what()));
    }
}

void KestruneCanvas::_sync_target_watcher()
{
    // A sync re-arms a stopped service: a closed canvas watches nothing.
    if (!m_target_sync || m_lifecycle->services_stopped())
        return;
    try {
        // Read and looked up on the service's pool: with thousands of
        // targets that takes a tenth of a second, too long for a frame.
        m_target_sync->request_sync();
    } catch (const std::exception &error) {
        // Target sync keeps what it had.
        qCDebug(lcCanvas).noquote() << QStringLiteral("Could not sync target watcher: %1").arg(core::error_type_name(error));
    }
}

ui::desktop::FileChangeHistoryPopover *KestruneCanvas::_history_popover() const
{
    return static_cast<ui::desktop::FileChangeHistoryPopover *>(m_history_popover.data());
}

std::optional<bool> KestruneCanvas::dock_shows_virtual_desktop() const
{
    if (!m_dock)
        return std::nullopt;
    return m_dock->is_virtual_desktop_visible();
}

void KestruneCanvas::reveal_in_explorer(const QString &path)
{
    if (m_win)
        m_win->reveal_in_explorer(path);
}

void KestruneCanvas::open_recycle_bin()
{
    if (m_win)
        m_win->open_recycle_bin();
}
