#pragma once

// KestruneCanvas: the program's main window, the frameless window that
// covers the primary screen at the desktop level and shows the active
// workspace's wallpaper, icons and fences. It is also the hub of the running
// program: it holds the engine, the platform object, the backup manager,
// the three background services and the dock, which the desktop session
// (ui/desktop/session) builds, wires together and stops around it.
//
// The class lives in the global namespace because the glass finds the
// canvas among the top-level widgets by its Qt class name, which must be
// exactly "KestruneCanvas" (a class inside a namespace reports its
// qualified name). kestrune::ui::desktop re-exports it.
//
// The implementation is split by concern: canvas.cpp (its own part of
// construction),
// canvas_hotkeys.cpp (global hot keys and their dispatch), canvas_states.cpp
// (desktop states), canvas_recovery.cpp (minimise and hide recovery),
// canvas_window.cpp (window set-up and screen fitting), canvas_lifecycle.cpp
// (restart and shut-down), canvas_relays.cpp (after dock changes),
// icon_drop_targets.cpp (dragged icons: their drop targets and the repair
// of an icon dropped onto another; the grid is icon_grid.h),
// canvas_icons.cpp (icons after adds; which
// widget each item gets is the icon pool's, icon_pool.h), canvas_selection.cpp (the mouse handlers; the selection
// and the rubber band are the icon layer's, icon_layer.h),
// canvas_keys.cpp, canvas_key_shortcuts.cpp (the in-window shortcuts),
// workspace_undo.cpp, item_removal.cpp (removals), workspace_sorter.cpp,
// workspace_seeder.cpp (starter items), canvas_reload.cpp (switching and
// rebuilding), workspace_navigator.cpp (navigation), canvas_nav.cpp (the
// folder window), canvas_paint.cpp (the paint; the wallpaper under it is the
// WallpaperPainter part, wallpaper_painter.h),
// fence_coordinator.cpp and canvas_fences.cpp (the fences),
// canvas_add.cpp, canvas_copy.cpp, canvas_drops.cpp, canvas_saveas.cpp,
// canvas_import.cpp, canvas_menu.cpp, canvas_searchadd.cpp,
// canvas_sysicons.cpp, canvas_apps.cpp and canvas_shortcuts.cpp (adding
// items from outside), canvas_toasts.cpp (the toast), the CanvasFileChanges
// part (changes/canvas_file_changes.h: the file-change services, the history
// popover, the tray link, relinking and the missing clean-up) and
// canvas_geometry.cpp (module functions). Each public block below names its
// file.
//
// The desktop icons reach the canvas through IconSelection, IconDrops and
// IconActions, which it implements (canvas_icon_records.cpp answers the
// narrow calls about their stored items and the dock under a drag), the
// dock through DockHost and the file-change notifier through its part.

#include "base/models.h"
#include "ui/desktop/canvas/canvas_toast.h"
#include "ui/desktop/canvas/canvas_key_shortcuts.h"
#include "ui/desktop/canvas/canvas_undo.h"
#include "ui/desktop/canvas/canvas_wallpaper.h"
#include "ui/desktop/canvas/wallpaper_painter.h"
#include "ui/desktop/canvas/fence_canvas.h"
#include "ui/desktop/canvas/fence_coordinator.h"
#include "ui/desktop/dock/dock_host.h"
#include "ui/desktop/canvas/icon_grid.h"
#include "ui/desktop/canvas/icon_layer.h"
#include "ui/desktop/canvas/icon_pool.h"
#include "ui/desktop/canvas/retired_widgets.h"
#include "ui/desktop/canvas/editing_canvas.h"
#include "ui/desktop/canvas/icon_drop_targets.h"
#include "ui/desktop/canvas/item_removal.h"
#include "ui/desktop/canvas/workspace_navigator.h"
#include "ui/desktop/canvas/workspace_sorter.h"
#include "ui/desktop/canvas/workspace_undo.h"
#include "ui/desktop/fence/fence_host.h"
#include "ui/desktop/changes/canvas_file_changes.h"
#include "ui/desktop/icon/icon_actions.h"
#include "ui/desktop/icon/icon_drops.h"
#include "ui/desktop/icon/icon_selection.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"
#include "ui/glass_backdrop.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

class QDragEnterEvent;
class QFrame;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QMimeData;
class QMouseEvent;
class QPainter;
class QRubberBand;
class QScreen;
class QShortcut;
class QSystemTrayIcon;
class QThread;
class QTimer;
class KestruneCanvas;

namespace kestrune::core {
class BackupManager;
class DatabaseManager;
class FileFacts;
class SaveAsMonitorService;
class TargetSyncService;
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::platform {
class MacHotkeys;
class WindowsIntegration;
} // namespace kestrune::platform

namespace kestrune::ui {
class KestruneDock;
} // namespace kestrune::ui

namespace kestrune::ui::desktop {
class CanvasScreens;
class DesktopFenceWidget;
class DesktopSession;
class DraggableDesktopIcon;
class DropPreparer;
struct DesktopDropJob;
struct DesktopDropPlan;
class EngineIconRecords;
struct IconPlaces;
struct PreparedDrop;
struct RelinkMatch;
class FileChangeHistoryPopover;
class FileChangeNotifier;
class KestruneToast;
class RestartWatchdog;

// The characters refused in a new file or folder name, in this order:
// backslash, slash, colon, asterisk, question mark, double quote, less-than,
// greater-than, vertical bar.
inline constexpr QStringView INVALID_NAME_CHARS{u"\\/:*?\"<>|"};

// The edge (0 left, 1 top, 2 right, 3 bottom) of an auto-hidden Windows
// taskbar; nothing when there is none or it cannot be found. Only the
// windows profile asks, and there the stand-in knows of no taskbar.
std::optional<int> win32_get_taskbar_autohide_edge();

// The canvas rectangle on Windows: `avail` with one pixel trimmed at the
// edge of an auto-hidden taskbar, so the taskbar can still be revealed.
QRect compute_win32_canvas_geometry(const QRect &avail, const QRect &full, std::optional<int> autohide_edge);

// Whether the pixmap's device-independent size, each side rounded half to
// even, differs from `size`.
bool _needs_fit(const QPixmap &pm, int size);
// The pixmap scaled smoothly, keeping its aspect, to fit `size` times its
// device pixel ratio (at least 1), with that ratio.
QPixmap _fit_icon(const QPixmap &pm, int size);

// What the canvas's file changes ask of it (canvas_file_change_calls.cpp).
CanvasFileChangeCalls canvas_file_change_calls(KestruneCanvas &canvas);

// ShowToastOptions, the options of KestruneCanvas::show_toast beyond the
// title and message, lives with the toast in canvas_toast.h.

} // namespace kestrune::ui::desktop

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

class KestruneCanvas : public QWidget,
                       public kestrune::ui::CanvasGlassSource,
                       public kestrune::ui::desktop::IconSelection,
                       public kestrune::ui::desktop::IconDrops,
                       public kestrune::ui::desktop::IconActions,
                       public kestrune::ui::desktop::FenceHost,
                       public kestrune::ui::desktop::FenceCanvas,
                       public kestrune::ui::desktop::IconPoolHost,
                       public kestrune::ui::desktop::IconGridHost,
                       public kestrune::ui::desktop::EditingCanvas,
                       public kestrune::ui::DockHost
{
    Q_OBJECT

public:
    using DatabaseManager = kestrune::core::DatabaseManager;
    using DesktopItem = kestrune::core::DesktopItem;
    using VirtualFolder = kestrune::core::VirtualFolder;
    using FileRecord = kestrune::core::FileRecord;
    using Workspace = kestrune::core::Workspace;
    using DraggableDesktopIcon = kestrune::ui::desktop::DraggableDesktopIcon;
    using DesktopFenceWidget = kestrune::ui::desktop::DesktopFenceWidget;
    using ToastAction = kestrune::ui::desktop::ToastAction;
    // One entry of a workspace's undo stack.
    using UndoEntry = kestrune::ui::desktop::UndoEntry;
    // (file path, modification time, width, height) of a scaled wallpaper.
    using WallpaperKey = std::tuple<QString, double, int, int>;
    // Item ids with their grid position.
    using Positions = std::set<std::pair<int, int>>;

    // The hot keys' ids as the dispatcher receives them.
    static constexpr int HOTKEY_DIGIT_FIRST = 0x301;
    static constexpr int HOTKEY_DIGIT_LAST = 0x309;
    static constexpr int HOTKEY_PREV = 0x310;
    static constexpr int HOTKEY_NEXT = 0x311;
    static constexpr int HOTKEY_ON_TOP = 0x320;
    static constexpr int HOTKEY_DOCK_TOGGLE = 0x325;
    static constexpr int HOTKEY_RESTART = 0x330;

    explicit KestruneCanvas(std::shared_ptr<DatabaseManager> db_manager, QWidget *parent = nullptr);
    ~KestruneCanvas() override;

    // ---- fields other parts read ---------------------------------------
    kestrune::ui::KestruneDock *dock() const { return m_dock.get(); }
    const Workspace &active_workspace() const override { return m_active_workspace; }
    kestrune::core::VirtualEngine *engine() const override { return m_engine.get(); }
    const std::shared_ptr<DatabaseManager> &db() const { return m_db; }
    kestrune::platform::WindowsIntegration *win() const override { return m_win.get(); }
    kestrune::core::BackupManager *backup_mgr() const { return m_backup_mgr.get(); }
    kestrune::ui::desktop::KestruneToast *_toast() const { return m_toast; }
    const QList<DesktopFenceWidget *> &_fence_widgets() const override { return m_fences.widgets(); }
    // The fences on show, their making, columns and opacity.
    kestrune::ui::desktop::FenceCoordinator &fences() { return m_fences; }
    const kestrune::ui::desktop::FenceCoordinator &fences() const { return m_fences; }
    const QList<DraggableDesktopIcon *> &_icon_widgets() const { return m_icon_widgets; }
    // The hidden spare icon widgets and the items left without one.
    const kestrune::ui::desktop::IconPool &icon_pool() const { return m_icons; }
    bool _virtual_desktop_active() const { return m_virtual_desktop_active; }
    bool _is_minimized_to_tray() const { return m_is_minimized_to_tray; }
    kestrune::ui::desktop::IconPixmapCache *_icon_pixmap_cache() override { return &m_icon_pixmap_cache; }
    // The icons' stored facts and the dock's drop target (canvas_icon_records.cpp).
    kestrune::ui::desktop::IconRecords &icon_records() override;
    std::optional<qint64> dock_drop_target_at(const QPoint &global) override;
    void clear_dock_drop_target() override;
    const std::set<int> &_registered_global_hotkeys() const { return m_registered_global_hotkeys; }
    kestrune::platform::MacHotkeys *_mac_hotkeys() const { return m_mac_hotkeys.get(); }
    void *_win_d_hook() const { return m_win_d_hook; }
    void *_win_d_hook_proc() const { return m_win_d_hook_proc; }
    // The file-change services, the history popover, the tray link and
    // relinking (canvas_file_changes.h).
    kestrune::ui::desktop::CanvasFileChanges &changes() { return m_changes; }
    // What the editing parts ask of the file changes.
    kestrune::ui::desktop::FileChangeNotifier *file_notifier() const override { return m_changes.file_notifier(); }
    void _sync_target_watcher() override { m_changes._sync_target_watcher(); }
    // The in-window shortcuts (canvas_key_shortcuts.h).
    const kestrune::ui::desktop::CanvasShortcuts &shortcuts() const { return m_shortcuts; }
    QRubberBand *_rubber_band() const { return m_icon_layer.band(); }
    bool _restarting() const { return m_restarting; }
    bool _screen_signals_connected() const { return m_screen_signals_connected; }
    const QSet<const QObject *> &_watched_screens() const { return m_watched_screens; }

    // ---- CanvasGlassSource ---------------------------------------------
    const Workspace *glass_active_workspace() const override;
    QPixmap glass_cached_pixmap() const override { return m_painter.cached_pixmap(); }
    QString glass_cached_pixmap_path() const override { return m_painter.cached_pixmap_path(); }

    // ---- construction and global hot keys -------------------------------
    void _setup_win_d_hook();
    void _cleanup_win_d_hook();
    void _register_global_hotkeys();
    void _register_mac_global_hotkeys();
    void _unregister_global_hotkeys();
    void _on_wind_hotkey_detected() override;

    // ---- desktop layer, desktop states, window --------------------------
    void _pin_to_desktop_layer();
    void _pin_canvas_and_dock();
    void _preserve_virtual_desktop_after_wind();
    void _link_dock_owner(bool linked);
    void switch_to_native_desktop() override;
    void _check_native_desktop_occlusion();
    void switch_to_virtual_desktop(std::optional<qint64> target_workspace_id = std::nullopt) override;
    void _on_esc_pressed();
    void _toggle_desktop();
    void toggle_desktop() { _toggle_desktop(); }
    void minimize_to_tray();
    // With no tray to hide into: the native desktop with the dock on screen,
    // and once a run a word on why (canvas_tray.cpp).
    void _stay_in_dock_without_tray();
    void _restore_canvas_from_minimize();
    void _on_backup_restored();
    void _on_workspaces_changed_sync();
    void _sync_explorer_menu();
    void _handle_global_hotkey(int hotkey_id);
    bool toggle_dock_always_on_top();
    void restart_application() override;
    void _stop_background_services();
    bool close();
    void _configure_window();
    int _icon_area_height() const override;
    void _fit_to_screen();
    // A screen is a QScreen, or a test's stand-in (see canvas_screens.h).
    void _watch_screen(QObject *screen);
    void _schedule_fit_to_screen();
    void _on_primary_screen_changed(QObject *screen);

    // ---- the icon grid (icon_grid.h; the repair of a drop, icon_drop_targets.h)
    // Occupied places and the free-slot searches over the canvas as it is.
    const kestrune::ui::desktop::IconGrid &grid() const { return m_grid; }
    void adjust_icon_if_overlapping(DraggableDesktopIcon *moved_icon) override
    {
        m_drop_targets.adjust_icon_if_overlapping(moved_icon);
    }

    // ---- drop targets of dragged icons (icon_drop_targets.h) ---------------
    // The fence or folder icon under a dragged icon, and the drop into it.
    kestrune::ui::desktop::IconDropTargets &drop_targets() { return m_drop_targets; }
    void highlight_fence_drop_target(const QPoint &pos, const QList<DraggableDesktopIcon *> &dragged_icons) override
    {
        m_drop_targets.highlight_fence_drop_target(pos, dragged_icons);
    }
    void clear_fence_drop_highlights() override { m_drop_targets.clear_fence_drop_highlights(); }
    bool try_drop_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons,
                                            DraggableDesktopIcon *primary_icon) override
    {
        return m_drop_targets.try_drop_icons_into_virtual_folder(dragged_icons, primary_icon);
    }

    // ---- selection and the rubber band (canvas_selection.cpp) -------------
    QList<DraggableDesktopIcon *> get_selected_icons() const override;
    void deselect_all_icons(DraggableDesktopIcon *except_icon = nullptr) override;
    void select_all_icons() override;
    void _cancel_rubber_band() override;
    void raise_toast_if_visible() override;

    // The canvas's keys are canvas_keys.cpp (keyPressEvent).

    // ---- undo (workspace_undo.h) ----------------------------------------------
    kestrune::ui::desktop::WorkspaceUndo &undo() { return m_undo; }
    void _record_move_undo(const QList<std::tuple<qint64, int, int>> &moved_entries) override
    {
        m_undo._record_move_undo(moved_entries);
    }
    void _record_rename_undo(std::optional<qint64> item_id, const QString &old_name, const QString &new_name,
                             std::optional<qint64> vf_id = std::nullopt) override
    {
        m_undo._record_rename_undo(item_id, old_name, new_name, vf_id);
    }

    // ---- removals (item_removal.h) ---------------------------------------------
    kestrune::ui::desktop::ItemRemoval &removal() { return m_removal; }
    void delete_selected_icons() override { m_removal.delete_selected_icons(); }
    bool delete_virtual_folder_with_confirm(qint64 folder_id, const QString &folder_name = QString()) override
    {
        return m_removal.delete_virtual_folder_with_confirm(folder_id, folder_name);
    }

    // ---- sorting and the sort commands (workspace_sorter.h) --------------------
    kestrune::ui::desktop::WorkspaceSorter &sorter() { return m_sorter; }
    // Asked by many of the canvas's files.
    bool is_workspace_auto_sort_enabled(std::optional<qint64> workspace_id = std::nullopt) const
    {
        return m_sorter.is_workspace_auto_sort_enabled(workspace_id);
    }

    // The starter items of a first load are the seeder's (workspace_seeder.h).

    // ---- switching and reload (canvas_reload.cpp) ------------------------------
    void switch_workspace(qint64 workspace_id);
    void load_workspace_icons(bool sync_watcher = true) override;
    void _restack_canvas_layers() override;
    DraggableDesktopIcon *_create_icon_widget(const DesktopItem &item, int missing_child_count = 0);

    // ---- navigation (workspace_navigator.h) and the folder window (canvas_nav.cpp)
    kestrune::ui::desktop::WorkspaceNavigator &navigator() { return m_navigator; }
    void _open_virtual_folder_window(qint64 folder_id, const QString &folder_name);
    // Lets the canvas run on without its dock, as before the dock is made
    // (tests of the road that switches without one).
    void _drop_dock();

    // ---- wallpaper painting (wallpaper_painter.h) ------------------------------
    // The background's paint, its held picture and the wallpaper it owns
    // (resolution, fetches, decoded pictures and their threads).
    kestrune::ui::desktop::WallpaperPainter &painter() { return m_painter; }

    // ---- fence events (canvas_fences.cpp) ----------------------------------------
    // The fences' own requests (columns, size, opacity) go to fences().
    void _on_toggle_virtual_folder_fence(qint64 folder_id);
    void _on_fence_move_out(qint64 folder_id, qint64 file_id, const QString &name, const QString &original_path,
                            const QString &extension);
    void _on_item_moved(qint64 item_id, int pos_x, int pos_y);

    // ---- adding outside items (canvas_add.cpp) --------------------------------
    std::optional<DesktopItem> add_external_item_to_workspace(qint64 workspace_id, const QString &target_path,
                                                              bool skip_dna_check = false);
    void _schedule_watcher_sync(int delay_ms = 60);
    QList<DesktopItem> add_external_items_to_workspace(qint64 workspace_id, const QStringList &target_paths,
                                                       bool skip_dna_check = false) override;

    // ---- paths sent by another launch (canvas_sent.cpp) ----------------------
    // What add_sent_item did: the item that holds the path (nothing when
    // the path is gone or was relinked to a missing item instead), and
    // whether it was stored just now rather than found there already.
    struct SentItem
    {
        std::optional<DesktopItem> item{};
        bool added = false;
    };
    // Stores the path as a new item of the workspace before it returns; the
    // canvas then shows that one icon once control is back in the event
    // loop, without rebuilding the others, and only when the workspace is
    // the one shown.
    SentItem add_sent_item(qint64 workspace_id, const QString &target_path);
    // Shows one stored item of the shown workspace as a new icon (a reload
    // under automatic sorting, which may move every icon).
    void show_sent_item(const DesktopItem &item);
    // Shows newly stored items of the shown workspace as new icons without
    // rebuilding the others: a slice now, the rest a slice per pass of the
    // event loop (a reload under automatic sorting, or past the bound of
    // icon widgets). Items already shown, or of another workspace, are
    // passed over.
    void show_added_items(const QList<DesktopItem> &items);

    // ---- copies between workspaces (canvas_copy.cpp) ---------------------------
    bool copy_file_record_to_workspace(const FileRecord &file_record, qint64 target_workspace_id) override;
    int copy_icons_to_workspace(const QList<DraggableDesktopIcon *> &icons, qint64 target_workspace_id) override;

    // ---- drops onto the canvas (canvas_drops.cpp) -------------------------------
    std::optional<std::pair<qint64, qint64>> _parse_fence_tile_mime(const QMimeData *md) const;
    // The object a drag event came from, read in place of the event's own
    // source: tests stand in for a drag this program started. An empty
    // function puts the event's source back.
    using DragSourceProbe = std::function<QObject *(const QDropEvent *)>;
    static void _set_drag_source_probe(DragSourceProbe probe);
    // The worker that reads drops of files onto the desktop (made on first
    // use), and the GUI-thread half of such a drop once it has been read:
    // the relink questions; the places and the write block follow on the
    // worker, then the new icons.
    kestrune::ui::desktop::DropPreparer *_drop_preparer();
    void _carry_out_desktop_drop(const kestrune::ui::desktop::DesktopDropJob &job,
                                 const kestrune::ui::desktop::PreparedDrop &prepared);
    // The end of such a drop once its records are written: the favicons,
    // the new icons, the watcher hand-over and the duplicates' toast.
    void finish_desktop_drop(qint64 workspace_id, const kestrune::ui::desktop::DesktopDropPlan &plan,
                             const QList<DesktopItem> &created);
    // A drop this long in reading shows that it is under way.
    static constexpr int DROP_PROGRESS_DELAY_MS = 400;

    // ---- the new-file prompt (canvas_saveas.cpp) --------------------------------
    void watch_source_folder_for_save_as(const QString &folder, qint64 workspace_id, const QString &original_filename,
                                         std::optional<qint64> virtual_folder_id = std::nullopt) override;
    void _on_new_file_saved(const QString &file_path, qint64 workspace_id, qint64 virtual_folder_id = 0);
    void _prompt_new_file(const QString &file_path, qint64 workspace_id, qint64 virtual_folder_id = 0);
    bool add_external_item_to_virtual_folder(qint64 virtual_folder_id, const QString &target_path);

    // ---- native desktop import (canvas_import.cpp) ------------------------------
    void import_native_desktop_icons();

    // ---- the context menu (canvas_menu.cpp) -------------------------------------
    QMenu *_build_canvas_context_menu(const QPoint &pos);
    void _apply_dock_theme(const QString &theme_key);
    void _show_canvas_context_menu(const QPoint &pos);

    // ---- search-and-add results (canvas_searchadd.cpp) --------------------------
    void _open_search_add_dialog();
    void _on_search_items_added(const QList<std::tuple<QString, QString, QString>> &items_list);
    void _on_search_item_added(const QString &name, const QString &path_str, const QString &itype);

    // ---- system icons (canvas_sysicons.cpp) --------------------------------------
    void _open_system_icons_dialog();
    void _on_system_icons_updated(const QList<QHash<QString, QString>> &to_add,
                                  const QList<QHash<QString, QString>> &to_remove);
    void _on_system_icons_selected(const QList<QHash<QString, QString>> &selected_items);
    void _add_system_icons_to_desktop(const QList<QHash<QString, QString>> &selected_items);

    // ---- applications (canvas_apps.cpp) -------------------------------------------
    void _open_installed_apps_dialog();
    void _on_installed_apps_selected(const QList<std::pair<QString, QString>> &selected_apps);
    void _add_app_shortcut(const QPoint &pos);

    // ---- wallpaper, website, folder and workspace shortcuts (canvas_shortcuts.cpp)
    void _open_wallpaper_dialog();
    void _apply_wallpaper(const QString &wtype, const QString &wval, bool apply_to_all);
    void _add_virtual_workspace_shortcut(const QPoint &pos);
    void _open_add_web_folder_dialog(const QPoint &pos);
    void _add_virtual_folder(const QPoint &pos);

    // ---- toasts (canvas_toasts.cpp) -------------------------------------------------
    void show_toast(const QString &title, const QString &message,
                    const kestrune::ui::desktop::ShowToastOptions &options = {}) override;

    // ---- tray, history popover, target watcher, relinking, missing clean-up ------
    // These are changes(); the two an icon asks for stay here for it.
    bool locate_and_relink_path(const QString &old_path, const kestrune::ui::desktop::RelinkOptions &options = {}) override
    {
        return m_changes.locate_and_relink_path(old_path, options);
    }
    void handle_uninstalled_app_click(const DesktopItem &item) override { m_changes.handle_uninstalled_app_click(item); }

    // ---- beyond the frame ------------------------------------------------
    // The text of the toast on show, empty when none is showing.
    QString toast_text() const;
    bool virtual_desktop_shown() const { return m_virtual_desktop_active; }
    bool in_tray() const { return m_is_minimized_to_tray; }
    // True while a restart's hard end counts down.
    bool restart_watchdog_armed() const;
    // Replaces the 2.5 s delay and the process end of a restart (tests).
    void _set_restart_hard_end(std::chrono::milliseconds delay, std::function<void()> hard_end);
    // The command line a restart reads instead of the process's own, the
    // program name first (tests); nothing goes back to the real one.
    void _set_restart_arguments(std::optional<QStringList> arguments) { m_restart_arguments = std::move(arguments); }
    // Runs at the start of each named step of a restart and of the stop
    // sequence, and may throw there (tests).
    void _set_lifecycle_fault(std::function<void(const char *step)> fault) { m_lifecycle_fault = std::move(fault); }
    // Takes the platform's explorer-menu sync in place of the platform
    // object (tests); nothing goes back to the platform.
    void _set_explorer_menu_sync(std::function<bool(const QList<Workspace> &)> sync)
    {
        m_explorer_menu_sync = std::move(sync);
    }
    // Single shots of the constructor: name -> delay in ms (tests).
    const std::map<QString, int> &_scheduled_single_shots() const { return m_scheduled_single_shots; }
    // Takes the timed calls of the window's recovery (the pins after a show,
    // the looks after a minimise) and of the new-file prompt in place of
    // their timers (tests): it is handed each call's name, its delay and a
    // call that does nothing once the canvas is gone, and runs it at will.
    using DeferredRunner = std::function<void(const char *what, int delay_ms, std::function<void()> call)>;
    void _set_deferred_runner(DeferredRunner runner) { m_deferred_runner = std::move(runner); }
    // Paints counted since construction (benchmarks wait for the first).
    int _paint_count() const { return m_paint_count; }
    // How many times the icons and fences were brought in line with the
    // database (a widget kept through a reload no longer tells).
    int _rebuild_count() const { return m_rebuild_count; }
    // A test seam: runs inside construction right after the dock is made.
    static void _set_after_dock_hook(std::function<void(KestruneCanvas &)> hook);

Q_SIGNALS:
    void desktop_visibility_changed(bool visible);
    void sig_new_file_saved(const QString &path, qint64 workspace_id, qint64 virtual_folder_id);
    // Emitted by the wallpaper fetch worker; used by the canvas only.
    void _wallpaper_resolved(qint64 workspace_id, const QString &file_name, const QString &resolved_path);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The session builds the services, the dock and their wiring into the
    // canvas, around the canvas's own part, and stops them again.
    friend class kestrune::ui::desktop::DesktopSession;
    // The canvas's own part of construction (canvas.cpp).
    void set_up_window();
    void schedule_single_shot(const QString &name, int delay_ms, std::function<void()> handler);
    // `call` once after `delay_ms` under the entry guard named `what`,
    // bound to the canvas; through the deferred runner when one is set.
    void run_later(const char *what, int delay_ms, std::function<void()> call);
    void clear_icon_widgets();
    // ---- the icon widgets after adds and growth (canvas_icons.cpp) --------
    DraggableDesktopIcon *make_icon_widget(const DesktopItem &item, int missing_child_count) override;
    // A bigger canvas may show icons that had no widget: reload once.
    void reload_if_more_shows();
    // Makes widgets for the next added items, for one slice of time.
    void show_next_added_items();
    // Hides and detaches widgets of the last load; they are deleted once
    // control is back in the main loop (retired_widgets.h).
    void retire_widgets(const QList<QWidget *> &widgets) override;

    // Declared in construction order.
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<kestrune::core::VirtualEngine> m_engine;
    std::unique_ptr<kestrune::platform::WindowsIntegration> m_win;
    std::unique_ptr<kestrune::core::BackupManager> m_backup_mgr;
    Workspace m_active_workspace;
    kestrune::ui::desktop::WallpaperPainter m_painter{
        *this, m_active_workspace, m_engine, m_dock, [this](qint64 ws_id, const QString &name, const QString &path) {
            Q_EMIT _wallpaper_resolved(ws_id, name, path);
        }};
    kestrune::ui::desktop::IconPixmapCache m_icon_pixmap_cache;
    // Made on first use; shared only so that this header needs no more than
    // its name.
    std::shared_ptr<kestrune::ui::desktop::EngineIconRecords> m_icon_records;
    QList<DraggableDesktopIcon *> m_icon_widgets;
    // The workspace the icon widgets were last built for: a reload of that
    // same workspace repaints only what changed.
    std::optional<qint64> m_icons_workspace;
    // Added items still waiting for their icons (show_added_items); a
    // reload shows them all and empties this.
    QList<DesktopItem> m_added_items_to_show;
    bool m_added_items_pending = false;
    bool m_icons_reload_pending = false;
    kestrune::ui::desktop::RetiredWidgets m_retired{*this};
    kestrune::ui::desktop::FenceCoordinator m_fences{this, *this};
    // The selection and the rubber band over m_icon_widgets; its band is
    // the canvas's first child.
    kestrune::ui::desktop::CanvasIconLayer m_icon_layer{*this, m_icon_widgets};
    // Fills m_icon_widgets on a reload and keeps the hidden spares.
    kestrune::ui::desktop::IconPool m_icons{*this, *this, m_icon_widgets};
    kestrune::ui::desktop::IconGrid m_grid{*this, *this};
    bool m_virtual_desktop_active = true;
    bool m_is_minimized_to_tray = false;
    bool m_told_no_tray = false;
    QHash<QString, double> m_occlusion_warn_cooldowns;
    kestrune::ui::desktop::WorkspaceUndo m_undo{*this};
    kestrune::ui::desktop::ItemRemoval m_removal{*this, *this, m_undo};
    kestrune::ui::desktop::WorkspaceSorter m_sorter{*this};
    kestrune::ui::desktop::IconDropTargets m_drop_targets{*this, *this, m_fences, m_grid};
    kestrune::ui::desktop::WorkspaceNavigator m_navigator{*this};
    kestrune::ui::desktop::CanvasShortcuts m_shortcuts;
    kestrune::ui::desktop::KestruneToast *m_toast = nullptr;
    kestrune::ui::desktop::CanvasFileChanges m_changes{
        {*this, m_engine, m_db, m_active_workspace, m_icon_widgets, m_dock, m_win, m_toast, m_services_stopped},
        kestrune::ui::desktop::canvas_file_change_calls(*this)};
    // A top-level window of its own; declared after everything it may call
    // into, so it goes first when the canvas is destroyed, also when the
    // constructor throws after making it.
    std::unique_ptr<kestrune::ui::KestruneDock> m_dock;
    // A child of the canvas: joins its worker when the canvas goes.
    kestrune::ui::desktop::DropPreparer *m_drop_preparer = nullptr;
    void *m_win_d_hook = nullptr;
    void *m_win_d_hook_proc = nullptr;
    std::set<int> m_registered_global_hotkeys;
    std::unique_ptr<kestrune::platform::MacHotkeys> m_mac_hotkeys;

    // Created on first use by the window set-up and the restart.
    bool m_screen_signals_connected = false;
    bool m_restarting = false;

    // window states and recovery
    // The screens the canvas fits itself to, taken at construction.
    std::shared_ptr<kestrune::ui::desktop::CanvasScreens> m_screens;
    // Screens whose geometry signals reach this canvas, by identity.
    QSet<const QObject *> m_watched_screens;
private Q_SLOTS:
    // Receives a watched screen's geometry signals, which are connected by
    // name because a stand-in screen is no QScreen.
    void _on_screen_geometry_signal();

private:

    bool m_services_stopped = false;
    std::map<QString, int> m_scheduled_single_shots;
    DeferredRunner m_deferred_runner;
    int m_paint_count = 0;
    int m_rebuild_count = 0;

    std::chrono::milliseconds m_restart_delay{2500}; // then quitting has stalled
    // restart and shut-down
    QStringList restart_command() const;
    // The error text when the new instance could not be started.
    std::optional<QString> start_new_instance();
    void report_restart_failure(const QString &error);
    void arm_restart_watchdog();
    std::optional<QStringList> m_restart_arguments;
    std::function<void(const char *step)> m_lifecycle_fault;
    std::function<bool(const QList<Workspace> &)> m_explorer_menu_sync;
    std::function<void()> m_restart_hard_end;
    // Owned so that destroying the canvas on a normal quit cancels it.
    std::unique_ptr<kestrune::ui::desktop::RestartWatchdog> m_restart_watchdog;

    // switching and reload
    // The rebuild itself: everything a reload does with repainting off.
    void rebuild_workspace_widgets();
    // Moves an icon stored on top of an earlier one to the first free slot
    // and stores that place.
    void place_clear_of_earlier_icons(DesktopItem &item, const Positions &occupied);
    void connect_fence(DesktopFenceWidget *fence) override;

    // wallpaper painting
    // Unmap notices still to come from the canvas's own hides (X11).
    int m_own_unmaps_pending = 0;

    // adding outside items
    // (private helpers and fields of this concern)
    // The workspace's name, or "Workspace <id>" when there is none.
    QString workspace_label(qint64 workspace_id) const;
    // Whether the canvas shows this workspace now.
    bool shows_workspace(qint64 workspace_id) const;

    // copies between workspaces
    // (private helpers and fields of this concern)

    // drops onto the canvas
    // (private helpers and fields of this concern)

    // the new-file prompt
    // (private helpers and fields of this concern)
    // Reloads every fence and open folder window that shows the folder.
    void _refresh_virtual_folder_views(qint64 virtual_folder_id);

    // native desktop import
    // (private helpers and fields of this concern)

    // the context menu
    // (private helpers and fields of this concern)

    // search-and-add results
    // (private helpers and fields of this concern)

    // system icons
    // (private helpers and fields of this concern)

    // applications
    // (private helpers and fields of this concern)

    // wallpaper, website, folder and workspace shortcuts
    // (private helpers and fields of this concern)

    // toasts
    // (private helpers and fields of this concern)

    // tray, history popover, target watcher
    // (private helpers and fields of this concern)

    // relinking
    // (private helpers and fields of this concern)

    // uninstalled programs and missing clean-up
    // (private helpers and fields of this concern)


};

namespace kestrune::ui::desktop {
using ::KestruneCanvas;
} // namespace kestrune::ui::desktop
