// The tray link and the file-change history popover under the dock's bell,
// and the hand-over of tracked targets to target sync.

#include "ui/desktop/canvas/shared/canvas_file_changes.h"

#include "base/blackbox.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "core/sync/target_sync.h"
#include "core/sync/watcher.h"
#include "base/textnum.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "platform/windows.h"
#include "ui/widgets/smooth_button.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>


#include <cstdlib>
#include <memory>
#include <typeinfo>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

namespace kestrune::ui::desktop {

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

CanvasFileChanges::CanvasFileChanges(CanvasFileChangeNeeds needs, CanvasFileChangeCalls calls)
    : m_needs(needs)
    , m_calls(std::move(calls))
{
}

// Out of line: the monitor's type is complete here.
CanvasFileChanges::~CanvasFileChanges() = default;

QSystemTrayIcon *CanvasFileChanges::tray_icon() const
{
    return m_tray;
}

void CanvasFileChanges::set_tray_icon(QSystemTrayIcon *tray)
{
    m_tray = tray;
    if (m_file_notifier)
        m_file_notifier->set_tray_icon(tray);
}

void CanvasFileChanges::on_tray_notification_clicked()
{
    // Linux notification servers do not all report message clicks; this
    // stays callable directly so the same path serves any fallback.
    m_calls.bring_back();
    open_file_changes_popover();
}

void CanvasFileChanges::_set_monotonic_clock(std::function<double()> clock)
{
    m_monotonic_clock = std::move(clock);
    if (auto *popover = _history_popover())
        popover->set_clock(m_monotonic_clock);
}

void CanvasFileChanges::open_file_changes_popover()
{
    if (!m_file_notifier)
        return;
    const std::function<double()> clock =
        m_monotonic_clock ? m_monotonic_clock : std::function<double()>(steady_seconds);
    FileChangeHistoryPopover *popover = _history_popover();
    if (!popover) {
        QWidget *parent = m_needs.dock.get();
        popover = new FileChangeHistoryPopover(m_file_notifier, parent, clock);
        // Without a dock nothing owns the window; it goes with the canvas.
        if (!parent)
            QObject::connect(&m_needs.canvas, &QObject::destroyed, popover, [popover] { delete popover; });
        m_history_popover = popover;
    }
    popover->set_anchor_button(m_needs.dock ? m_needs.dock->btn_changes_bell() : nullptr);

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

void CanvasFileChanges::_mark_history_read(FileChangeHistoryPopover *popover)
{
    // The list was just rebuilt; the history_changed of the badge update
    // must not rebuild it again. Reset also when a step fails.
    popover->set_suppress_live_refresh(true);
    const QPointer<FileChangeHistoryPopover> guard(popover);
    const auto reset = qScopeGuard([guard] {
        if (guard)
            guard->set_suppress_live_refresh(false);
    });
    if (core::VirtualEngine *engine = m_file_notifier->engine())
        engine->mark_all_file_change_events_read();
    m_file_notifier->emit_badge_count();
}

QPoint CanvasFileChanges::_history_popover_target(int width) const
{
    const KestruneDock *dock = m_needs.dock.get();
    const QScreen *screen = dock ? dock->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : m_needs.canvas.geometry();
    std::optional<QPoint> anchor;
    if (dock) {
        const QWidget *bell = dock->btn_changes_bell();
        if (bell && bell->isVisible())
            anchor = bell->mapToGlobal(QPoint(bell->width() / 2, bell->height() + kPopoverGap));
        else
            anchor = dock->mapToGlobal(QPoint(dock->width() / 2, dock->height() + kPopoverGap));
    }
    return history_popover_position(area, width, anchor);
}

void CanvasFileChanges::_start_target_watcher()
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

void CanvasFileChanges::_sync_target_watcher()
{
    // A sync re-arms a stopped service: a closed canvas watches nothing.
    if (!m_target_sync || m_calls.services_stopped())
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

FileChangeHistoryPopover *CanvasFileChanges::_history_popover() const
{
    return static_cast<FileChangeHistoryPopover *>(m_history_popover.data());
}

void CanvasFileChanges::hide_history_popover()
{
    if (m_history_popover && m_history_popover->isVisible())
        m_history_popover->hide();
}

std::optional<bool> CanvasFileChanges::dock_shows_virtual_desktop() const
{
    if (!m_needs.dock)
        return std::nullopt;
    return m_needs.dock->is_virtual_desktop_visible();
}

void CanvasFileChanges::reveal_in_explorer(const QString &path)
{
    if (m_needs.win)
        m_needs.win->reveal_in_explorer(path);
}

void CanvasFileChanges::open_recycle_bin()
{
    if (m_needs.win)
        m_needs.win->open_recycle_bin();
}

std::optional<core::DesktopItem> CanvasFileChanges::add_external_item_to_workspace(qint64 workspace_id,
                                                                                 const QString &target_path,
                                                                                 bool skip_dna_check)
{
    return m_calls.add_external_item(workspace_id, target_path, skip_dna_check);
}

// ---- the toast ------------------------------------------------------------------

void CanvasFileChanges::show_toast(const QString &title, const QString &message, const ShowToastOptions &options)
{
    m_calls.show_toast(title, message, options);
}

bool CanvasFileChanges::dismiss_toast_for_event(qint64 event_id, const QString &target_path)
{
    KestruneToast *toast = m_needs.toast;
    // Shown, not merely visible: a toast on a canvas that is hidden as a
    // whole lost its binding when it was hidden with it.
    if (!toast || toast->isHidden())
        return false;
    if (event_id != 0 && event_id == toast->current_event_id()) {
        toast->hide();
        return true;
    }
    // A non-zero id that does not match still falls through to the path.
    if (target_path.isEmpty())
        return false;
    const QString wanted = normalize_event_path(target_path);
    const QString bound = toast->current_event_path();
    if (bound.isEmpty() || bound != wanted)
        return false;
    toast->hide();
    return true;
}

} // namespace kestrune::ui::desktop
