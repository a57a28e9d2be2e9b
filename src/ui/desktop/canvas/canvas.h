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
// canvas_window.cpp (the window's events, handed to the parts: the global
// hot keys, canvas_hotkeys.h; the desktop states and their recovery,
// desktop_states.h; the window set-up and screen fitting, window_fit.h;
// restart and shut-down, canvas_lifecycle.h; after dock changes,
// canvas_relays.h),
// icon_drop_targets.cpp (dragged icons: their drop targets and the repair
// of an icon dropped onto another; the grid is icon_grid.h),
// canvas_icon_widgets.cpp (the icons' making and the layers; which
// widget each item gets is the icon pool's, icon_pool.h), canvas_selection.cpp (the mouse handlers; the selection
// and the rubber band are the icon layer's, icon_layer.h),
// canvas_keys.cpp, canvas_key_shortcuts.cpp (the in-window shortcuts),
// workspace_undo.cpp, item_removal.cpp (removals), workspace_sorter.cpp,
// workspace_seeder.cpp (starter items), workspace_reload.h (switching and
// rebuilding), workspace_navigator.cpp (navigation), canvas_nav.cpp (the
// folder window), canvas_paint.cpp (the paint; the wallpaper under it is the
// WallpaperPainter part, wallpaper_painter.h),
// fence_coordinator.cpp, fence_events.cpp and canvas_fences.cpp (the fences),
// the OutsideItems, CanvasDrops, NewFilePrompt, CanvasContextMenu and
// ItemPickers parts (outside_items.h, canvas_drops.h, new_file_prompt.h,
// canvas_context_menu.h, item_pickers.h: adding items from outside),
// canvas_toasts.h (the toast), the CanvasFileChanges part
// (changes/canvas_file_changes.h: the file-change services, the history
// popover, the tray link, relinking and the missing clean-up) and
// canvas_geometry.cpp (module functions). Each public block below names its
// file.
//
// The desktop icons reach the canvas through the IconServices it provides,
// its CanvasIconServices part (canvas_icon_services.h: the selection, the
// drops, the actions, their stored items and the dock under a drag), the
// dock through DockHost, the factory reset through RestartHost and the
// file-change notifier through its part.

#include "base/models.h"
#include "ui/desktop/canvas/adding/canvas_context_menu.h"
#include "ui/desktop/canvas/adding/canvas_drops.h"
#include "ui/desktop/canvas/canvas_file_change_calls.h"
#include "ui/desktop/canvas/shared/canvas_toasts.h"
#include "ui/desktop/canvas/editing/canvas_key_shortcuts.h"
#include "ui/desktop/canvas/shared/canvas_undo.h"
#include "ui/desktop/canvas/wallpaper/canvas_wallpaper.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_painter.h"
#include "ui/desktop/canvas/shared/fence_canvas.h"
#include "ui/desktop/canvas/items/fence_coordinator.h"
#include "ui/desktop/canvas/items/fence_events.h"
#include "ui/desktop/dock/shared/dock_host.h"
#include "ui/restart_host.h"
#include "ui/desktop/canvas/items/icon_grid.h"
#include "ui/desktop/canvas/items/icon_layer.h"
#include "ui/desktop/canvas/items/icon_pool.h"
#include "ui/desktop/canvas/items/place_writer.h"
#include "ui/desktop/canvas/shared/retired_widgets.h"
#include "ui/desktop/canvas/shared/window_fit.h"
#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/items/icon_drop_targets.h"
#include "ui/desktop/canvas/editing/item_removal.h"
#include "ui/desktop/canvas/editing/workspace_navigator.h"
#include "ui/desktop/canvas/editing/workspace_sorter.h"
#include "ui/desktop/canvas/items/workspace_reload.h"
#include "ui/desktop/canvas/editing/workspace_undo.h"
#include "ui/desktop/canvas/adding/item_pickers.h"
#include "ui/desktop/canvas/adding/new_file_prompt.h"
#include "ui/desktop/canvas/adding/outside_items.h"
#include "ui/desktop/fence/fence_host.h"
#include "ui/desktop/canvas/shared/canvas_file_changes.h"
#include "ui/desktop/canvas/canvas_icon_services.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"
#include "ui/desktop/icon/invalid_name_chars.h"
#include "ui/glass/glass_backdrop.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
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
class WindowsIntegration;
} // namespace kestrune::platform

namespace kestrune::ui {
class KestruneDock;
} // namespace kestrune::ui

namespace kestrune::ui::desktop {
class CanvasHotkeys;
class CanvasLifecycle;
class CanvasRelays;
class DesktopFenceWidget;
class DesktopStates;
class DesktopSession;
class DraggableDesktopIcon;
struct IconPlaces;
struct RelinkMatch;
class FileChangeHistoryPopover;
class FileChangeNotifier;
class KestruneToast;

// ShowToastOptions, the options of KestruneCanvas::show_toast beyond the
// title and message, lives with the toast in canvas_toast.h.

} // namespace kestrune::ui::desktop

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

class KestruneCanvas : public QWidget,
                       public kestrune::ui::CanvasGlassSource,
                       public kestrune::ui::desktop::IconServiceProvider,
                       public kestrune::ui::desktop::FenceHost,
                       public kestrune::ui::desktop::FenceCanvas,
                       public kestrune::ui::desktop::IconPoolHost,
                       public kestrune::ui::desktop::IconGridHost,
                       public kestrune::ui::desktop::EditingCanvas,
                       public kestrune::ui::DockHost,
                       public kestrune::ui::RestartHost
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

    // A canvas with nothing built around it yet: the desktop session
    // assembles it (DesktopSession::build_canvas).
    explicit KestruneCanvas(QWidget *parent = nullptr);
    ~KestruneCanvas() override;

    // ---- fields other parts read ---------------------------------------
    kestrune::ui::KestruneDock *dock() const { return m_dock.get(); }
    const Workspace &active_workspace() const override { return m_active_workspace; }
    // Once the places the last load moved icons to are stored: whatever is
    // read or written through it sees them.
    kestrune::core::VirtualEngine *engine() const override
    {
        m_place_writer.wait();
        return m_engine.get();
    }
    const std::shared_ptr<DatabaseManager> &db() const { return m_db; }
    kestrune::platform::WindowsIntegration *win() const override { return m_win.get(); }
    kestrune::core::BackupManager *backup_mgr() const { return m_backup_mgr.get(); }
    // The toast, its making and its text (canvas_toasts.h).
    const kestrune::ui::desktop::CanvasToasts &toasts() const { return m_toasts; }
    const QList<DesktopFenceWidget *> &_fence_widgets() const override { return m_fences.widgets(); }
    // The fences on show, their making, columns and opacity.
    kestrune::ui::desktop::FenceCoordinator &fences() { return m_fences; }
    const kestrune::ui::desktop::FenceCoordinator &fences() const { return m_fences; }
    // The icon widgets on show: those of the items on the canvas's area.
    const QList<DraggableDesktopIcon *> &_icon_widgets() const override { return m_icon_widgets; }
    // The icon items of the workspace on show with their selection, their
    // widgets and the hidden spares.
    const kestrune::ui::desktop::IconPool &icon_pool() const override { return m_icons; }
    // What the icons ask of the canvas, answered by its parts
    // (canvas_icon_services.h).
    kestrune::ui::desktop::CanvasIconServices &icon_services() override { return m_icon_services; }
    // The file-change services, the history popover, the tray link and
    // relinking (canvas_file_changes.h).
    kestrune::ui::desktop::CanvasFileChanges &changes() { return m_changes; }
    // What the editing parts ask of the file changes.
    kestrune::ui::desktop::FileChangeNotifier *file_notifier() const override { return m_changes.file_notifier(); }
    void _sync_target_watcher() override { m_changes._sync_target_watcher(); }
    // The in-window shortcuts (canvas_key_shortcuts.h).
    const kestrune::ui::desktop::CanvasShortcuts &shortcuts() const { return m_shortcuts; }
    QRubberBand *_rubber_band() const { return m_icon_layer.band(); }

    // ---- CanvasGlassSource ---------------------------------------------
    const Workspace *glass_active_workspace() const override;
    QPixmap glass_cached_pixmap() const override { return m_painter.cached_pixmap(); }
    QString glass_cached_pixmap_path() const override { return m_painter.cached_pixmap_path(); }

    // ---- construction and global hot keys (canvas_hotkeys.h) -------------
    kestrune::ui::desktop::CanvasHotkeys &hotkeys() const { return *m_hotkeys; }
    void _on_wind_hotkey_detected() override;

    // ---- desktop layer, desktop states, window --------------------------
    // The virtual desktop, the native one and the tray, the desktop layer
    // and the recovery from the system's minimise and hide (desktop_states.h).
    kestrune::ui::desktop::DesktopStates &desktop_states() const { return *m_states; }
    // After the dock changed the workspaces or restored a backup (canvas_relays.h).
    kestrune::ui::desktop::CanvasRelays &relays() const { return *m_relays; }
    // Restart and shut-down (canvas_lifecycle.h).
    kestrune::ui::desktop::CanvasLifecycle &lifecycle() const { return *m_lifecycle; }
    // The window's set-up and its fitting to the screen (window_fit.h).
    kestrune::ui::desktop::WindowFit &window_fit() const { return *m_window_fit; }
    // The dock's calls, answered by the parts above (canvas_window.cpp).
    void switch_to_native_desktop() override;
    void switch_to_virtual_desktop(std::optional<qint64> target_workspace_id = std::nullopt) override;
    void restart_application() override;
    bool close();
    int _icon_area_height() const override;

    // ---- the icon grid (icon_grid.h; the repair of a drop, icon_drop_targets.h)
    // Occupied places and the free-slot searches over the canvas as it is.
    const kestrune::ui::desktop::IconGrid &grid() const { return m_grid; }

    // ---- drop targets of dragged icons (icon_drop_targets.h) ---------------
    // The fence or folder icon under a dragged icon, and the drop into it.
    kestrune::ui::desktop::IconDropTargets &drop_targets() { return m_drop_targets; }

    // ---- selection and the rubber band (canvas_selection.cpp) -------------
    QList<DraggableDesktopIcon *> get_selected_icons() const override;
    // Every selected item, also those without a widget.
    QList<DesktopItem> get_selected_items() const override;
    void _cancel_rubber_band() override;
    void raise_toast_if_visible() override { m_toasts.raise_if_visible(); }

    // The canvas's keys are canvas_keys.cpp (keyPressEvent).

    // ---- undo (workspace_undo.h) ----------------------------------------------
    kestrune::ui::desktop::WorkspaceUndo &undo() { return m_undo; }

    // ---- removals (item_removal.h) ---------------------------------------------
    kestrune::ui::desktop::ItemRemoval &removal() { return m_removal; }

    // ---- sorting and the sort commands (workspace_sorter.h) --------------------
    kestrune::ui::desktop::WorkspaceSorter &sorter() { return m_sorter; }

    // The starter items of a first load are the seeder's (workspace_seeder.h).

    // ---- switching and reload (workspace_reload.h) ------------------------------
    kestrune::ui::desktop::WorkspaceReload &reload() { return m_reload; }
    // Stores the places a load moved icons to, on a worker.
    const kestrune::ui::desktop::PlaceWriter &place_writer() const { return m_place_writer; }
    kestrune::ui::desktop::PlaceWriter &place_writer() { return m_place_writer; }
    void switch_workspace(qint64 workspace_id) override { m_reload.switch_workspace(workspace_id); }
    void load_workspace_icons(bool sync_watcher = true) override { m_reload.load_workspace_icons(sync_watcher); }
    void _restack_canvas_layers() override;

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

    // ---- fence events (fence_events.h; their wiring, canvas_fences.cpp) ----------
    // The fences' own requests (columns, size, opacity) go to fences().
    kestrune::ui::desktop::FenceEvents &fence_events() { return m_fence_events; }

    // ---- adding outside items, sent paths, copies between workspaces and
    // the native desktop import (outside_items.h) ------------------------------
    kestrune::ui::desktop::OutsideItems &outside_items() { return m_outside_items; }
    // The hosts' calls of it (file changes, the dock).
    QList<DesktopItem> add_external_items_to_workspace(qint64 workspace_id, const QStringList &target_paths,
                                                       bool skip_dna_check = false) override
    {
        return m_outside_items.add_external_items_to_workspace(workspace_id, target_paths, skip_dna_check);
    }
    bool copy_file_record_to_workspace(const FileRecord &file_record, qint64 target_workspace_id) override
    {
        return m_outside_items.copy_file_record_to_workspace(file_record, target_workspace_id);
    }

    // ---- drops onto the canvas (canvas_drops.h) ---------------------------------
    kestrune::ui::desktop::CanvasDrops &drops() { return m_drops; }

    // ---- the new-file prompt (new_file_prompt.h) --------------------------------
    kestrune::ui::desktop::NewFilePrompt &new_file_prompt() { return m_new_file_prompt; }

    // ---- the context menu (canvas_context_menu.h) ------------------------------
    kestrune::ui::desktop::CanvasContextMenu &context_menu() { return m_context_menu; }

    // ---- search and add, system icons, applications, and the wallpaper,
    // website, folder and workspace shortcuts (item_pickers.h) ----------------------
    kestrune::ui::desktop::ItemPickers &pickers() { return m_pickers; }

    // ---- toasts (canvas_toasts.h) -------------------------------------------------
    // Above the fences and the rubber band.
    void show_toast(const QString &title, const QString &message,
                    const kestrune::ui::desktop::ShowToastOptions &options = {}) override
    {
        if (m_toasts.show(title, message, options))
            _restack_canvas_layers();
    }

    // ---- tray, history popover, target watcher, relinking, missing clean-up ------
    // These are changes(); the two an icon asks for are its icon services'.

    // ---- beyond the frame ------------------------------------------------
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
    // Tab and Backtab walk the icon items in the list's order, taking a
    // widget for an item off the area (canvas_focus_walk.cpp).
    bool focusNextPrevChild(bool next) override;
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
    // ---- the icon widgets (canvas_icon_widgets.cpp) --------
    DraggableDesktopIcon *make_icon_widget(const DesktopItem &item, int missing_child_count) override;
    // Hides and detaches widgets of the last load; they are deleted once
    // control is back in the main loop (retired_widgets.h).
    void retire_widgets(const QList<QWidget *> &widgets) override;
    QMap<qint64, qint64> missing_child_counts(const QSet<qint64> &folder_ids) override;
    std::optional<DesktopItem> item_record(qint64 item_id) const override;
    QList<DesktopItem> item_records(const QList<qint64> &item_ids) const override;
    // One step of the Tab walk over the icon items; whether it moved the
    // focus (canvas_focus_walk.cpp).
    bool walk_icon_focus(bool next);
    // Gives the focus to the item at `index` of the list, taking a widget
    // for it when it has none.
    bool focus_icon_item(qsizetype index, Qt::FocusReason reason);
    // The widget of the one selected item, taken for it when it has none
    // (canvas_selection.cpp); null unless exactly one item is selected.
    DraggableDesktopIcon *single_selected_icon();
    // The icons that show a picture the cache replaced show the new one.
    void show_replaced_picture(const kestrune::ui::desktop::IconPictureKey &key, const QPixmap &pixmap);

    // Declared in construction order.
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<kestrune::core::VirtualEngine> m_engine;
    // Before everything that may use the engine, so it outlives them all.
    kestrune::ui::desktop::PlaceWriter m_place_writer;
    std::unique_ptr<kestrune::platform::WindowsIntegration> m_win;
    std::unique_ptr<kestrune::core::BackupManager> m_backup_mgr;
    Workspace m_active_workspace;
    kestrune::ui::desktop::WallpaperPainter m_painter{
        *this, m_active_workspace, m_engine, m_dock, [this](qint64 ws_id, const QString &name, const QString &path) {
            Q_EMIT _wallpaper_resolved(ws_id, name, path);
        }};
    kestrune::ui::desktop::IconPixmapCache m_icon_pixmap_cache;
    QList<DraggableDesktopIcon *> m_icon_widgets;
    kestrune::ui::desktop::RetiredWidgets m_retired{*this};
    kestrune::ui::desktop::FenceCoordinator m_fences{this, *this};
    // The icon items with their selection; fills m_icon_widgets with the
    // widgets of the items on the area and keeps the hidden spares.
    kestrune::ui::desktop::IconPool m_icons{*this, *this, m_icon_widgets};
    // The selection and the rubber band over m_icons; its band is the
    // canvas's first child.
    kestrune::ui::desktop::CanvasIconLayer m_icon_layer{*this, m_icons};
    // Switching and the rebuilds that fill m_icon_widgets through m_icons.
    kestrune::ui::desktop::WorkspaceReload m_reload{
        {*this, *this, *this, m_states, m_window_fit, m_painter, m_fences, m_sorter, m_grid, m_changes, m_outside_items,
         m_place_writer},
        *this, m_active_workspace, m_icons, m_icon_widgets, m_retired};
    kestrune::ui::desktop::IconGrid m_grid{*this, *this};
    kestrune::ui::desktop::WorkspaceUndo m_undo{*this};
    kestrune::ui::desktop::ItemRemoval m_removal{*this, *this, m_undo};
    kestrune::ui::desktop::WorkspaceSorter m_sorter{*this};
    kestrune::ui::desktop::FenceEvents m_fence_events{*this, m_grid, m_fences, m_sorter};
    kestrune::ui::desktop::IconDropTargets m_drop_targets{*this, *this, m_fences, m_grid};
    kestrune::ui::desktop::WorkspaceNavigator m_navigator{*this};
    kestrune::ui::desktop::CanvasShortcuts m_shortcuts;
    kestrune::ui::desktop::CanvasToasts m_toasts;
    kestrune::ui::desktop::CanvasFileChanges m_changes{
        {*this, m_engine, m_db, m_active_workspace, m_icon_widgets, m_dock, m_win, m_toasts.held()},
        kestrune::ui::desktop::canvas_file_change_calls(
            {*this, *this, m_states, m_lifecycle, m_navigator, m_removal, m_outside_items})};
    // A top-level window of its own; declared after everything it may call
    // into, so it goes first when the canvas is destroyed, also when the
    // constructor throws after making it.
    std::unique_ptr<kestrune::ui::KestruneDock> m_dock;
    std::unique_ptr<kestrune::ui::desktop::CanvasHotkeys> m_hotkeys;

    // window states and recovery
    std::unique_ptr<kestrune::ui::desktop::DesktopStates> m_states;
    std::unique_ptr<kestrune::ui::desktop::CanvasRelays> m_relays;
    std::unique_ptr<kestrune::ui::desktop::WindowFit> m_window_fit;

    std::map<QString, int> m_scheduled_single_shots;
    DeferredRunner m_deferred_runner;
    int m_paint_count = 0;

    // restart and shut-down
    std::unique_ptr<kestrune::ui::desktop::CanvasLifecycle> m_lifecycle;

    // switching and reload
    void connect_fence(DesktopFenceWidget *fence) override;

    // wallpaper painting

    // adding outside items
    kestrune::ui::desktop::OutsideItems m_outside_items{{*this, *this, m_grid, m_changes, m_reload, m_sorter}};

    // drops onto the canvas
    kestrune::ui::desktop::CanvasDrops m_drops{
        {*this, *this, m_fences, m_drop_targets, m_grid, m_outside_items, m_reload, m_place_writer}};

    // the new-file prompt
    kestrune::ui::desktop::NewFilePrompt m_new_file_prompt{
        {*this, *this, m_fences, m_changes, m_outside_items},
        [this](const char *what, int delay_ms, std::function<void()> call) {
            run_later(what, delay_ms, std::move(call));
        }};

    // the context menu
    kestrune::ui::desktop::CanvasContextMenu m_context_menu{
        {*this, *this, *this, m_undo, m_pickers, m_sorter, m_outside_items, m_changes}};

    // the item pickers and the wallpaper dialog
    kestrune::ui::desktop::ItemPickers m_pickers{
        *this, *this, m_active_workspace, m_grid, m_painter.wallpaper(),
        kestrune::ui::desktop::ItemPickerCalls{
            [this](const QString &path) { return m_changes._maybe_offer_dna_relink(path); },
            [this] {
                m_painter.forget_picture();
                update();
            }}};

    // what the icons ask of the canvas; declared after every part it calls
    kestrune::ui::desktop::CanvasIconServices m_icon_services{
        {*this, m_active_workspace, m_icon_pixmap_cache, m_icon_layer, m_icons, m_removal, m_drop_targets,
         m_outside_items, m_undo, m_new_file_prompt, m_changes}};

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
