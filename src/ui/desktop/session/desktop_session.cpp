// The desktop's construction, step by step, and its wiring: each wire_*
// step is only connections, so the two of them read as the list of who
// talks to whom. Nothing here is guarded: an error ends construction and
// goes to the creator, and what was made goes with the canvas (the dock
// included).

#include "ui/desktop/session/desktop_session.h"

#include "base/entry_guard.h"
#include "core/sharing/backup.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/file_change_journal.h"
#include "core/sync/target_sync.h"
#include "core/sync/watcher.h"
#include "platform/windows.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_hotkeys.h"
#include "ui/desktop/canvas/shared/canvas_relays.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/desktop/dock/dock.h"
#include "ui/dialogs/folder_window/unfinished_drops.h"
#include "ui/prompts.h"

#include <QPointer>
#include <QTimer>

namespace kestrune::ui::desktop {

namespace {

constexpr int kWatcherStartMs = 1200;
constexpr int kExplorerMenuMs = 1500;
constexpr int kPrewarmMs = 900;
// Once the desktop stands, not over the first frame.
constexpr int kUnfinishedDropsNoticeMs = 1000;

std::function<void(::KestruneCanvas &)> &after_dock_hook()
{
    static std::function<void(::KestruneCanvas &)> hook;
    return hook;
}

// Drops the last run took but could not finish before it quit: told once.
void tell_unfinished_drops(::KestruneCanvas &canvas)
{
    const std::optional<dialogs::UnfinishedDropsNotice> notice =
        dialogs::take_unfinished_drops_notice(canvas.db()->db_path());
    if (notice)
        prompts().warning(&canvas, notice->title, plain_prompt_text(notice->message));
}

} // namespace

DesktopSession::DesktopSession(std::shared_ptr<core::DatabaseManager> db_manager)
    : m_canvas(build_canvas(std::move(db_manager)))
{
}

std::unique_ptr<::KestruneCanvas> DesktopSession::build_canvas(std::shared_ptr<core::DatabaseManager> db_manager)
{
    auto canvas = std::make_unique<::KestruneCanvas>();
    assemble(*canvas, std::move(db_manager));
    return canvas;
}

DesktopSession::~DesktopSession() = default;

void DesktopSession::set_after_dock_hook(std::function<void(::KestruneCanvas &)> hook)
{
    after_dock_hook() = std::move(hook);
}

void DesktopSession::assemble(::KestruneCanvas &canvas, std::shared_ptr<core::DatabaseManager> db_manager)
{
    build_window_parts(canvas);
    build_core(canvas, std::move(db_manager));
    // The window and its first picture: the picture decodes on a worker
    // while the rest is made.
    canvas.set_up_window();
    build_services(canvas);
    wire_services(canvas);
    build_dock(canvas);
    wire_dock(canvas);
    start(canvas);
}

void DesktopSession::build_core(::KestruneCanvas &canvas, std::shared_ptr<core::DatabaseManager> db_manager)
{
    canvas.m_db = std::move(db_manager);
    canvas.m_engine = std::make_unique<core::VirtualEngine>(canvas.m_db);
    canvas.m_win = platform::create_platform_integration();
    canvas.m_backup_mgr = std::make_unique<core::BackupManager>(canvas.m_db);
}

void DesktopSession::build_services(::KestruneCanvas &canvas)
{
    // Runs on the watcher's thread: it touches nothing of the canvas but the
    // signal, which reaches the canvas queued on the GUI thread. The guard
    // drops a report that comes after the canvas is gone (a copy of the
    // callback kept elsewhere); the monitor itself is joined before that.
    CanvasFileChanges &changes = canvas.m_changes;
    changes.m_save_as_callback = [self = QPointer<::KestruneCanvas>(&canvas)](
                                    const QString &path, qint64 workspace_id, std::optional<qint64> virtual_folder_id) {
        const qint64 folder = virtual_folder_id && *virtual_folder_id ? *virtual_folder_id : 0;
        if (::KestruneCanvas *target = self.data())
            Q_EMIT target->sig_new_file_saved(path, workspace_id, folder);
    };
    changes.m_save_as_monitor = std::make_unique<core::SaveAsMonitorService>(changes.m_save_as_callback);

    changes.m_target_sync = new core::TargetSyncService(canvas.m_engine.get(), 300, 2.5, &canvas);
    changes.m_file_notifier = new FileChangeNotifier(canvas.m_db, canvas.m_engine.get(), &changes, &canvas);
    changes.m_history_popover = nullptr;

    changes.m_watcher_started = false;
    changes.m_watcher_init_timer = new QTimer(&canvas);
    changes.m_watcher_init_timer->setSingleShot(true);
    changes.m_watcher_sync_timer = new QTimer(&canvas);
    changes.m_watcher_sync_timer->setSingleShot(true);
}

void DesktopSession::wire_services(::KestruneCanvas &canvas)
{
    ::KestruneCanvas *c = &canvas;
    CanvasFileChanges *changes = &canvas.m_changes;
    FileChangeNotifier *notifier = changes->m_file_notifier;
    core::TargetSyncService *sync = changes->m_target_sync;

    QObject::connect(c, &::KestruneCanvas::sig_new_file_saved, c,
                     core::guard_entry(lcCanvas(), "new file saved", [c](const QString &path, qint64 ws, qint64 vf) {
                         c->new_file_prompt()._on_new_file_saved(path, ws, vf);
                     }));
    // The journal guards each event itself: a failing one is logged there.
    QObject::connect(sync, &core::TargetSyncService::target_event, notifier->journal(),
                     &core::FileChangeJournal::handle_sync_event);
    QObject::connect(sync, &core::TargetSyncService::reload_needed, c,
                     core::guard_entry(lcCanvas(), "reload after target change", [c] { c->load_workspace_icons(); }));
    QObject::connect(changes->m_watcher_init_timer, &QTimer::timeout, c,
                     core::guard_entry(lcCanvas(), "target watcher start", [changes] { changes->_start_target_watcher(); }));
    QObject::connect(changes->m_watcher_sync_timer, &QTimer::timeout, c,
                     core::guard_entry(lcCanvas(), "target watcher sync", [changes] { changes->_sync_target_watcher(); }));
}

void DesktopSession::build_dock(::KestruneCanvas &canvas)
{
    // The dock has no canvas while it is made.
    canvas.m_dock = std::make_unique<KestruneDock>(canvas.m_db);
    canvas.m_dock->set_canvas(&canvas);
    if (after_dock_hook())
        after_dock_hook()(canvas);
}

void DesktopSession::wire_dock(::KestruneCanvas &canvas)
{
    ::KestruneCanvas *c = &canvas;
    KestruneDock *dock = canvas.m_dock.get();

    QObject::connect(dock, &KestruneDock::workspace_switched, c,
                     core::guard_entry(lcCanvas(), "dock workspace switch", [c](qint64 id) { c->switch_workspace(id); }));
    QObject::connect(dock, &KestruneDock::toggle_virtual_desktop, c,
                     core::guard_entry(lcCanvas(), "dock desktop toggle", [c] { c->m_states->toggle_desktop(); }));
    QObject::connect(dock, &KestruneDock::workspaces_changed, c,
                     core::guard_entry(lcCanvas(), "dock workspaces changed", [c] { c->m_relays->on_workspaces_changed_sync(); }));
    QObject::connect(dock, &KestruneDock::backup_restored, c,
                     core::guard_entry(lcCanvas(), "dock backup restored", [c] { c->m_relays->on_backup_restored(); }));
    QObject::connect(dock, &KestruneDock::close_requested, c,
                     core::guard_entry(lcCanvas(), "dock close", [c] { c->m_states->minimize_to_tray(); }));
    QObject::connect(dock, &KestruneDock::changes_bell_clicked, c,
                     core::guard_entry(lcCanvas(), "dock bell", [c] { c->m_changes.open_file_changes_popover(); }));
    QObject::connect(dock, &KestruneDock::fence_opacity_changed, c,
                     core::guard_entry(lcCanvas(), "dock fence opacity", [c](int pct) { c->m_fences.apply_opacity(pct); }));
    QObject::connect(canvas.m_changes.m_file_notifier->journal(), &core::FileChangeJournal::unread_changed, dock,
                     core::guard_entry(lcCanvas(), "bell count",
                                       [dock](int count) { dock->set_changes_badge_count(count); }));
    QObject::connect(c, &::KestruneCanvas::desktop_visibility_changed, dock,
                     core::guard_entry(lcCanvas(), "dock visibility",
                                       [dock](bool visible) { dock->set_virtual_desktop_visibility(visible); }));
}

void DesktopSession::start(::KestruneCanvas &canvas)
{
    canvas.setMouseTracking(true);

    canvas.load_workspace_icons();
    canvas.m_changes.m_file_notifier->emit_badge_count();

    canvas.m_dock->show();
    canvas.m_dock->raise();

    // Counted from here, not from before the first load: the start reads
    // every tracked item on this thread, and after a load longer than the
    // delay it would run first thing in the event loop, ahead of the first
    // paint and of a launch's request waiting in the channel.
    canvas.m_changes.m_watcher_init_timer->start(kWatcherStartMs);

    ::KestruneCanvas *c = &canvas;
    canvas.schedule_single_shot(QStringLiteral("_sync_explorer_menu"), kExplorerMenuMs,
                                [c] { c->m_relays->sync_explorer_menu(); });
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen"))
        canvas.schedule_single_shot(QStringLiteral("_prewarm_workspace_wallpapers_async"), kPrewarmMs,
                                    [c] { c->m_painter.wallpaper().prewarm(); });

    canvas.run_later("unfinished drops notice", kUnfinishedDropsNoticeMs, [c] { tell_unfinished_drops(*c); });

    canvas.m_hotkeys->register_afresh();
}

} // namespace kestrune::ui::desktop
