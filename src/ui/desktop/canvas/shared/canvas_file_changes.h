#pragma once

// The canvas's side of file changes: the notifier, target sync and the
// Save-As monitor the session makes for it, the history popover under the
// dock's bell, the tray link, the relinking of moved or missing targets and
// the clean-up of missing ones. It is the notifier's FileChangeHost; what
// only the canvas can do (its toast, a reload, a switch, a removal, an add)
// it asks through CanvasFileChangeCalls.

#include "base/models.h"
#include "ui/desktop/changes/file_change_host.h"
#include "ui/desktop/icon/relink_options.h"
#include "ui/desktop/toast_options.h"

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// QWidget comes with FileChangeHost's header.
class QSystemTrayIcon;
class QTimer;

namespace kestrune::core {
class DatabaseManager;
class SaveAsMonitorService;
class TargetSyncService;
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::platform {
class WindowsIntegration;
} // namespace kestrune::platform

namespace kestrune::ui {
class KestruneDock;
} // namespace kestrune::ui

namespace kestrune::ui::desktop {

class DraggableDesktopIcon;
class FileChangeHistoryPopover;
class FileChangeNotifier;
class KestruneToast;
struct RelinkMatch;

// What the canvas holds that file changes read. Each is read when used, so
// a member made after this part (the dock, the toast) may be named.
struct CanvasFileChangeNeeds
{
    QWidget &canvas;
    const std::unique_ptr<core::VirtualEngine> &engine;
    const std::shared_ptr<core::DatabaseManager> &db;
    const core::Workspace &workspace;
    const QList<DraggableDesktopIcon *> &icons;
    const std::unique_ptr<ui::KestruneDock> &dock;
    const std::unique_ptr<platform::WindowsIntegration> &win;
    KestruneToast *const &toast;
};

// What file changes ask the canvas to do.
struct CanvasFileChangeCalls
{
    std::function<bool()> virtual_desktop_active;
    std::function<bool()> minimized_to_tray;
    // True once the canvas has stopped its services: a sync must not re-arm them.
    std::function<bool()> services_stopped;
    std::function<void(const QString &, const QString &, const ShowToastOptions &)> show_toast;
    std::function<void(bool sync_watcher)> load_workspace_icons;
    std::function<void(qint64 workspace_id)> switch_to_workspace;
    // Removes the item as the user's removal does, with its undo.
    std::function<void(qint64 item_id)> remove_item;
    std::function<std::optional<core::DesktopItem>(qint64 workspace_id, const QString &target_path,
                                                   bool skip_dna_check)>
        add_external_item;
    // The virtual desktop shown, the canvas raised and active.
    std::function<void()> bring_back;
};

class CanvasFileChanges final : public FileChangeHost
{
public:
    CanvasFileChanges(CanvasFileChangeNeeds needs, CanvasFileChangeCalls calls);
    ~CanvasFileChanges() override;
    CanvasFileChanges(const CanvasFileChanges &) = delete;
    CanvasFileChanges &operator=(const CanvasFileChanges &) = delete;

    // ---- the services --------------------------------------------------------
    core::SaveAsMonitorService *save_as_monitor() const { return m_save_as_monitor.get(); }
    core::TargetSyncService *target_sync() const { return m_target_sync; }
    FileChangeNotifier *file_notifier() const { return m_file_notifier; }
    // The Save-As callback the monitor was given (tests call it from a
    // thread of their own, as the watcher would).
    std::function<void(const QString &, qint64, std::optional<qint64>)> _save_as_callback() const
    {
        return m_save_as_callback;
    }

    // ---- the target watcher ----------------------------------------------------
    void _start_target_watcher();
    void _sync_target_watcher();
    bool _watcher_started() const { return m_watcher_started; }
    QTimer *_watcher_init_timer() const { return m_watcher_init_timer; }
    QTimer *_watcher_sync_timer() const { return m_watcher_sync_timer; }

    // ---- the tray and the history popover ---------------------------------------
    QSystemTrayIcon *tray_icon() const;
    void set_tray_icon(QSystemTrayIcon *tray);
    void on_tray_notification_clicked();
    FileChangeHistoryPopover *_history_popover() const;
    // Hides the popover when it shows.
    void hide_history_popover();
    // Replaces the monotonic clock (seconds) that the bell's debounce and
    // the popover read (tests); an empty one restores the steady clock.
    void _set_monotonic_clock(std::function<double()> clock);
    // A bell click this soon after the popover closed itself is ignored.
    static constexpr double BELL_DEBOUNCE_SEC = 0.22;

    // ---- relinking and missing items ---------------------------------------------
    bool _maybe_offer_dna_relink(const QString &candidate_path);
    // Asks whether the missing item of `match` should take `candidate_path`
    // and relinks it if so; true when it did. Fingerprints nothing.
    bool _offer_relink_match(const QString &candidate_path, const RelinkMatch &match);
    void handle_uninstalled_app_click(const core::DesktopItem &item);
    void _cleanup_missing_items_in_workspace();

    // ---- FileChangeHost ------------------------------------------------------------
    QWidget *file_change_widget() override { return &m_needs.canvas; }
    std::optional<bool> dock_shows_virtual_desktop() const override;
    bool _virtual_desktop_active() const override { return m_calls.virtual_desktop_active(); }
    bool _is_minimized_to_tray() const override { return m_calls.minimized_to_tray(); }
    void show_toast(const QString &title, const QString &message, const ShowToastOptions &options = {}) override;
    bool dismiss_toast_for_event(qint64 event_id = 0, const QString &target_path = QString()) override;
    void load_workspace_icons(bool sync_watcher = true) override { m_calls.load_workspace_icons(sync_watcher); }
    void switch_and_flash_item(const QString &target_path, const QString &workspace_name = QString(),
                               const QString &vf_name = QString()) override;
    bool locate_and_relink_path(const QString &old_path, const RelinkOptions &options = {}) override;
    int relink_missing_to_candidate(const QString &old_path, const QString &new_path) override;
    std::optional<core::DesktopItem> add_external_item_to_workspace(qint64 workspace_id, const QString &target_path,
                                                                  bool skip_dna_check = false) override;
    const core::Workspace &active_workspace() const override { return m_needs.workspace; }
    void reveal_in_explorer(const QString &path) override;
    void open_recycle_bin() override;
    void open_file_changes_popover() override;

private:
    // The session makes the services, the timers and their wiring.
    friend class DesktopSession;

    QPoint _history_popover_target(int width) const;
    void _mark_history_read(FileChangeHistoryPopover *popover);

    CanvasFileChangeNeeds m_needs;
    CanvasFileChangeCalls m_calls;
    std::function<void(const QString &, qint64, std::optional<qint64>)> m_save_as_callback;
    std::unique_ptr<core::SaveAsMonitorService> m_save_as_monitor;
    core::TargetSyncService *m_target_sync = nullptr;
    FileChangeNotifier *m_file_notifier = nullptr;
    // The popover, held by its base so this header needs only its name.
    QPointer<QFrame> m_history_popover;
    bool m_watcher_started = false;
    QTimer *m_watcher_init_timer = nullptr;
    QTimer *m_watcher_sync_timer = nullptr;
    QPointer<QSystemTrayIcon> m_tray;
    std::function<double()> m_monotonic_clock;
};

} // namespace kestrune::ui::desktop
