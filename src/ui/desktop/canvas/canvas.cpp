// The canvas's construction: the services around the window, in a fixed
// order, their wiring, the in-window shortcuts and the deferred start-up
// work. Order is behaviour here: the dock sees no canvas while it is made,
// the first load does not synchronise the watcher, and every connection is
// in place before the first load.

#include "ui/desktop/canvas/canvas.h"

#include "core/backup.h"
#include "core/database.h"
#include "core/engine.h"
#include "base/entry_guard.h"
#include "core/file_change_journal.h"
#include "core/target_sync.h"
#include "core/watcher.h"
#include "platform/mac_hotkeys.h"
#include "platform/windows.h"
#include "ui/desktop/canvas/canvas_toast.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/desktop/canvas/restart_watchdog.h"
#include "ui/desktop/canvas/selection_band.h"

#include <QKeySequence>
#include <QPointer>
#include <QRubberBand>
#include <QShortcut>
#include <QThread>
#include <QTimer>

Q_LOGGING_CATEGORY(lcCanvas, "kestrune.ui.desktop.canvas")

using namespace kestrune;

namespace {

constexpr int kWatcherStartMs = 1200;
constexpr int kExplorerMenuMs = 1500;
constexpr int kPrewarmMs = 900;

std::function<void(KestruneCanvas &)> &after_dock_hook()
{
    static std::function<void(KestruneCanvas &)> hook;
    return hook;
}

} // namespace

void KestruneCanvas::_set_after_dock_hook(std::function<void(KestruneCanvas &)> hook)
{
    after_dock_hook() = std::move(hook);
}

KestruneCanvas::KestruneCanvas(std::shared_ptr<DatabaseManager> db_manager, QWidget *parent)
    : QWidget(parent)
    , m_stop_wallpaper_threads(std::make_shared<std::atomic_bool>(false))
{
    // Nothing here is guarded: an error ends construction and goes to the
    // creator, and what was made goes with the members (the dock included).
    m_db = std::move(db_manager);
    m_engine = std::make_unique<core::VirtualEngine>(m_db);
    m_win = platform::create_platform_integration();
    m_backup_mgr = std::make_unique<core::BackupManager>(m_db);
    m_active_workspace = m_engine->get_active_workspace();

    m_cached_pixmap = QPixmap();
    m_cached_pixmap_path.clear();
    m_wallpaper_retry_cooldown_sec = 30.0;

    connect(this, &KestruneCanvas::_wallpaper_resolved, this,
            core::guard_entry(lcCanvas(), "wallpaper resolved",
                              [this](qint64 ws_id, const QString &fname, const QString &path) {
                                  _on_wallpaper_resolved(ws_id, fname, path);
                              }));

    m_rubber_origin = QPoint(0, 0);
    // Draws its own rim and fill: styles ignore a style sheet's look here.
    m_rubber_band = new ui::desktop::SelectionBand(this);
    m_rubber_band->hide();

    _configure_window();
    // Sized now: the picture decodes on a worker while the rest is made.
    start_first_wallpaper_decode();

    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcCanvas(), "canvas context menu",
                              [this](const QPoint &pos) { _show_canvas_context_menu(pos); }));

    m_virtual_desktop_active = true;
    m_is_minimized_to_tray = false;

    make_shortcuts();

    m_toast = new ui::desktop::KestruneToast(this);
    m_toast->hide();

    connect(this, &KestruneCanvas::sig_new_file_saved, this,
            core::guard_entry(lcCanvas(), "new file saved",
                              [this](const QString &path, qint64 ws, qint64 vf) { _on_new_file_saved(path, ws, vf); }));

    // Runs on the watcher's thread: it touches nothing of the canvas but the
    // signal, which reaches the canvas queued on the GUI thread. The guard
    // drops a report that comes after the canvas is gone (a copy of the
    // callback kept elsewhere); the monitor itself is joined before that.
    m_save_as_callback = [self = QPointer<KestruneCanvas>(this)](const QString &path, qint64 workspace_id,
                                                                 std::optional<qint64> virtual_folder_id) {
        const qint64 folder = virtual_folder_id && *virtual_folder_id ? *virtual_folder_id : 0;
        if (KestruneCanvas *canvas = self.data())
            Q_EMIT canvas->sig_new_file_saved(path, workspace_id, folder);
    };
    m_save_as_monitor = std::make_unique<core::SaveAsMonitorService>(m_save_as_callback);

    m_target_sync = new core::TargetSyncService(m_engine.get(), 300, 2.5, this);
    m_file_notifier = new ui::desktop::FileChangeNotifier(m_db, m_engine.get(), this, this);
    m_history_popover = nullptr;

    // The journal guards each event itself: a failing one is logged there.
    connect(m_target_sync, &core::TargetSyncService::target_event, m_file_notifier->journal(),
            &core::FileChangeJournal::handle_sync_event);
    connect(m_target_sync, &core::TargetSyncService::reload_needed, this,
            core::guard_entry(lcCanvas(), "reload after target change", [this] { load_workspace_icons(); }));

    m_watcher_started = false;
    m_watcher_init_timer = new QTimer(this);
    m_watcher_init_timer->setSingleShot(true);
    connect(m_watcher_init_timer, &QTimer::timeout, this,
            core::guard_entry(lcCanvas(), "target watcher start", [this] { _start_target_watcher(); }));
    m_watcher_sync_timer = new QTimer(this);
    m_watcher_sync_timer->setSingleShot(true);
    connect(m_watcher_sync_timer, &QTimer::timeout, this,
            core::guard_entry(lcCanvas(), "target watcher sync", [this] { _sync_target_watcher(); }));

    // The dock has no canvas while it is made.
    m_dock = std::make_unique<ui::KestruneDock>(m_db);
    m_dock->set_canvas(this);
    if (after_dock_hook())
        after_dock_hook()(*this);

    ui::KestruneDock *dock = m_dock.get();
    connect(dock, &ui::KestruneDock::workspace_switched, this,
            core::guard_entry(lcCanvas(), "dock workspace switch", [this](qint64 id) { switch_workspace(id); }));
    connect(dock, &ui::KestruneDock::toggle_virtual_desktop, this,
            core::guard_entry(lcCanvas(), "dock desktop toggle", [this] { _toggle_desktop(); }));
    connect(dock, &ui::KestruneDock::workspaces_changed, this,
            core::guard_entry(lcCanvas(), "dock workspaces changed", [this] { _on_workspaces_changed_sync(); }));
    connect(dock, &ui::KestruneDock::backup_restored, this,
            core::guard_entry(lcCanvas(), "dock backup restored", [this] { _on_backup_restored(); }));
    connect(dock, &ui::KestruneDock::close_requested, this,
            core::guard_entry(lcCanvas(), "dock close", [this] { minimize_to_tray(); }));
    connect(dock, &ui::KestruneDock::changes_bell_clicked, this,
            core::guard_entry(lcCanvas(), "dock bell", [this] { open_file_changes_popover(); }));
    connect(dock, &ui::KestruneDock::fence_opacity_changed, this,
            core::guard_entry(lcCanvas(), "dock fence opacity", [this](int pct) { apply_fence_opacity(pct); }));
    connect(m_file_notifier->journal(), &core::FileChangeJournal::unread_changed, dock,
            core::guard_entry(lcCanvas(), "bell count", [dock](int count) { dock->set_changes_badge_count(count); }));
    connect(this, &KestruneCanvas::desktop_visibility_changed, dock,
            core::guard_entry(lcCanvas(), "dock visibility",
                              [dock](bool visible) { dock->set_virtual_desktop_visibility(visible); }));

    setMouseTracking(true);

    load_workspace_icons();
    m_file_notifier->emit_badge_count();

    m_dock->show();
    m_dock->raise();

    // Counted from here, not from before the first load: the start reads
    // every tracked item on this thread, and after a load longer than the
    // delay it would run first thing in the event loop, ahead of the first
    // paint and of a launch's request waiting in the channel.
    m_watcher_init_timer->start(kWatcherStartMs);

    schedule_single_shot(QStringLiteral("_sync_explorer_menu"), kExplorerMenuMs, [this] { _sync_explorer_menu(); });
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen"))
        schedule_single_shot(QStringLiteral("_prewarm_workspace_wallpapers_async"), kPrewarmMs,
                             [this] { _prewarm_workspace_wallpapers_async(); });

    m_win_d_hook = nullptr;
    m_win_d_hook_proc = nullptr;
    m_registered_global_hotkeys.clear();
    m_mac_hotkeys.reset();
    _register_global_hotkeys();
}

KestruneCanvas::~KestruneCanvas()
{
    // Whatever closing did not stop is stopped now, threads first, so no
    // worker outlives the state it reports to.
    stop_wallpaper_threads();
    if (!m_services_stopped)
        _stop_background_services();
    clear_icon_widgets();
    delete_retired_widgets();
    // The dock goes before the services it may still reach through us.
    m_dock.reset();
}

void KestruneCanvas::make_shortcuts()
{
    m_shortcut_esc = make_shortcut(QKeySequence(QStringLiteral("Esc")), false, [this] { _on_esc_pressed(); }, "Esc");
    m_shortcut_delete =
        make_shortcut(QKeySequence(Qt::Key_Delete), true, [this] { delete_selected_icons(); }, "Delete");
    m_shortcut_backspace =
        make_shortcut(QKeySequence(Qt::Key_Backspace), true, [this] { delete_selected_icons(); }, "Backspace");
    m_shortcut_f2 = make_shortcut(QKeySequence(Qt::Key_F2), true, [this] { _rename_selected_icon(); }, "F2");
    m_shortcut_select_all =
        make_shortcut(QKeySequence(QStringLiteral("Ctrl+A")), true, [this] { select_all_icons(); }, "Ctrl+A");
    m_shortcut_undo =
        make_shortcut(QKeySequence(QKeySequence::Undo), true, [this] { undo_last_workspace_action(); }, "Undo");

    // The two shortcuts of one digit sit next to each other: Ctrl+Shift
    // first, then Ctrl.
    for (int digit = 1; digit <= 9; ++digit) {
        const int index = digit - 1;
        for (const char *prefix : {"Ctrl+Shift+", "Ctrl+"}) {
            m_workspace_shortcuts << make_shortcut(
                QKeySequence(QLatin1String(prefix) + QString::number(digit)), false,
                [this, index] { _switch_to_workspace_by_index(index); }, "workspace digit");
        }
    }
    m_workspace_shortcuts << make_shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Left")), false,
                                           [this] { _cycle_workspace_prev(); }, "previous workspace");
    m_workspace_shortcuts << make_shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Right")), false,
                                           [this] { _cycle_workspace_next(); }, "next workspace");
    m_shortcut_on_top = make_shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+T")), false,
                                      [this] { toggle_dock_always_on_top(); }, "dock on top");
    m_workspace_shortcuts << m_shortcut_on_top;
    m_shortcut_restart = make_shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F5")), false,
                                       [this] { restart_application(); }, "restart");
    m_workspace_shortcuts << m_shortcut_restart;
}

QShortcut *KestruneCanvas::make_shortcut(const QKeySequence &key, bool widget_with_children,
                                         std::function<void()> handler, const char *where)
{
    auto *shortcut = new QShortcut(key, this);
    if (widget_with_children)
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, core::guard_entry(lcCanvas(), where, std::move(handler)));
    return shortcut;
}

void KestruneCanvas::schedule_single_shot(const QString &name, int delay_ms, std::function<void()> handler)
{
    m_scheduled_single_shots[name] = delay_ms;
    QTimer::singleShot(delay_ms, this, core::guard_entry(lcCanvas(), "deferred start-up work", std::move(handler)));
}

void KestruneCanvas::run_later(const char *what, int delay_ms, std::function<void()> call)
{
    if (!m_deferred_runner) {
        QTimer::singleShot(delay_ms, this, core::guard_entry(lcCanvas(), what, std::move(call)));
        return;
    }
    m_deferred_runner(what, delay_ms, [self = QPointer<KestruneCanvas>(this), what, call = std::move(call)] {
        if (self)
            core::guarded(lcCanvas(), what, call);
    });
}

std::function<void(const QString &, qint64, std::optional<qint64>)> KestruneCanvas::_save_as_callback() const
{
    return m_save_as_callback;
}

const core::Workspace *KestruneCanvas::glass_active_workspace() const
{
    return m_active_workspace.id ? &m_active_workspace : nullptr;
}

void KestruneCanvas::_set_restart_hard_end(std::chrono::milliseconds delay, std::function<void()> hard_end)
{
    m_restart_delay = delay;
    m_restart_hard_end = std::move(hard_end);
}

bool KestruneCanvas::restart_watchdog_armed() const
{
    return m_restart_watchdog && m_restart_watchdog->isRunning();
}
