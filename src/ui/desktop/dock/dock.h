#pragma once

// The dock: a frameless tool window floating at the top of the primary
// screen, above the canvas, with the workspace bar. It can be dragged when
// not locked in the centre, tucks itself into a thin tab when auto-hide is
// on, and comes back whenever the system minimises or hides it. The desktop
// session builds the one dock and connects its signals to the canvas.
//
// The class is large; its bodies live in files named after their concern,
// and each heading below names its file.

#include "base/models.h"
#include "ui/desktop/dock/shared/dock_drag_cursor.h"
#include "ui/glass/liquid_glass.h"
#include "ui/widgets/window_shape.h"

#include <QEvent>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QHBoxLayout;
class QLabel;
class QMenu;
class QShortcut;
class QStackedLayout;
class QTimer;
class QVariantAnimation;

namespace kestrune::core {
class BackupManager;
class DatabaseManager;
class ImportFileReader;
struct ImportRead;
class OwnedWorker;
class VirtualEngine;
}

namespace kestrune::platform {
class WindowsIntegration;
}

namespace kestrune::ui::desktop {
class CanvasScreens;
}

namespace kestrune::ui {

class Backdrop;
class DockHost;
class DockCapsuleFrame;
class WallpaperGlass;
class DockCollapsedTab;
class DockDragHandle;
class DockWorkspaceButton;
class DragReleaseWatch;
class SmoothButton;

// Height of the bar (the capsule holding the buttons) in every theme.
inline constexpr int DOCK_BAR_HEIGHT = 48;
// Room below the capsule for the glass shadow under the glass theme.
inline constexpr int GLASS_SHADOW_SPACE = SHADOW_SPACE;
// The theme key under which the dock paints glass.
inline constexpr QLatin1StringView LIQUID_GLASS = THEME_KEY;

// ---- stacking helpers of other desktops (dock_stacking.cpp) ----------------
// The Windows window calls have no counterpart on this desktop: fixed
// results, whatever they are given.
template<class... Args>
bool win32_set_window_pos(Args &&...)
{
    return false;
}
qint64 win32_find_desktop_hwnd();
template<class... Args>
qint64 win32_get_owner(Args &&...)
{
    return 0;
}
template<class... Args>
void win32_set_owner(Args &&...)
{
}
// Gap in pixels between the top of the usable area and the dock.
int _menu_bar_gap();

class KestruneDock;

// Marks a nested event loop of the dock for its lifetime.
class DockNestedLoop
{
public:
    explicit DockNestedLoop(KestruneDock *dock);
    ~DockNestedLoop();
    DockNestedLoop(const DockNestedLoop &) = delete;
    DockNestedLoop &operator=(const DockNestedLoop &) = delete;

private:
    QPointer<KestruneDock> m_dock;
};

class KestruneDock : public QWidget, public ShapedWindow
{
    Q_OBJECT

public:
    // The events the auto-hide filter looks at; every other event passes
    // after three flag tests and this type test.
    static constexpr std::array<QEvent::Type, 4> _AUTOHIDE_EVENT_TYPES{
        QEvent::MouseButtonPress, QEvent::NonClientAreaMouseButtonPress, QEvent::WindowDeactivate,
        QEvent::ActivationChange};
    // Retries after an unwanted hide and after a minimise (the first of the
    // latter runs at once, inside the state change).
    static constexpr std::array<int, 4> HIDE_RESTORE_DELAYS_MS{0, 50, 150, 300};
    static constexpr std::array<int, 2> MINIMIZE_RESTORE_DELAYS_MS{50, 150};

    // ---- construction, window set-up and close (dock.cpp) ------------------
    // The window is configured, its widgets built, the bar filled and placed;
    // it is still hidden: the caller shows it.
    explicit KestruneDock(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent = nullptr);
    ~KestruneDock() override;

    // The canvas the dock floats over, as the dock sees it; null until it
    // is set, and again once the canvas is gone.
    DockHost *canvas() const;
    void set_canvas(DockHost *canvas);

    // The canvas's native window id while the virtual desktop shows, else 0.
    qint64 canvas_hwnd() const { return m_canvas_hwnd; }
    void set_canvas_hwnd(qint64 id) { m_canvas_hwnd = id; }

    core::DatabaseManager *db() const { return m_db.get(); }
    core::VirtualEngine *engine() const { return m_engine.get(); }
    core::BackupManager *backup_mgr() const { return m_backup_mgr.get(); }
    platform::WindowsIntegration *win() const { return m_win.get(); }
    const core::Workspace &active_workspace() const { return m_active_workspace; }
    QString dock_theme() const { return m_dock_theme; }
    QString dock_density() const { return m_dock_density; }
    bool is_icon_only() const { return m_is_icon_only; }
    bool is_auto_hide_enabled() const { return m_is_auto_hide_enabled; }
    bool is_always_on_top() const { return m_is_always_on_top; }
    bool is_lock_center_enabled() const { return m_is_lock_center_enabled; }
    bool is_collapsed() const { return m_is_collapsed; }
    bool _is_dragging() const { return m_is_dragging; }
    bool _is_closing() const { return m_is_closing; }
    bool _suppress_hide_restore() const { return m_suppress_hide_restore; }

    // The widget tree: the stacked layout shows the capsule (page 0) or the
    // collapsed tab (page 1).
    QStackedLayout *root_layout() const { return m_root_layout; }
    DockCapsuleFrame *capsule() const { return m_capsule; }
    QHBoxLayout *capsule_layout() const { return m_capsule_layout; }
    DockCollapsedTab *collapsed_tab() const { return m_collapsed_tab; }
    QLabel *tab_chevron() const { return m_tab_chevron; }
    QLabel *tab_icon() const { return m_tab_icon; }
    QLabel *tab_label() const { return m_tab_label; }

    QTimer *_zorder_timer() const { return m_zorder_timer; }
    QTimer *_update_check_timer() const { return m_update_check_timer; }
    QTimer *_startup_update_timer() const { return m_startup_update_timer; }
    QVariantAnimation *_glass_anim() const { return m_glass_anim; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void _configure_window();
    void _init_ui();
    // Rewrites the folder emoji of old workspaces to the desktop emoji; a
    // failure leaves them as they were.
    void repair_workspace_icons();

    // ---- silent update check (dock_updates.cpp) -----------------------------
public:
    // Does nothing when "auto_check_updates" is not "true" or a check still
    // runs; otherwise checks on a worker, whose result comes back queued.
    void _check_updates_silently();
    std::optional<QString> _available_update_version() const { return m_available_update_version; }
    // Invalid, or a core::StoreUpdateCheckResult (which also reads as a map
    // of its fields through toMap()).
    QVariant _available_store_update() const { return m_available_store_update; }

public Q_SLOTS:
    void _on_store_update_found(const QVariant &result);
    void _on_silent_update_found(const QString &version);

private:
    // Waits up to `ms` for a running check; true when none runs afterwards.
    bool wait_for_update_check(int ms);
    // A check still running when the dock goes reports to nobody.
    void release_update_check();

    // ---- stacking (dock_stacking.cpp) -------------------------------------
public:
    void _setup_native_foreground_hook();
    void _set_zorder_topmost(bool topmost, std::optional<qint64> behind_hwnd = std::nullopt);
    qint64 _desktop_layer_owner() const;
    void _pin_to_desktop_layer();
    bool _is_pinned_to_desktop() const;
    void _update_native_desktop_zorder(std::optional<qint64> fg_hwnd = std::nullopt);
    // Applies the dock's window level again: above the canvas, or above
    // every window when always on top.
    void _sync_win32_zorder();
    // What the canvas records about the stacking; nothing means no record.
    std::optional<bool> _current_topmost_state() const { return m_current_topmost_state; }
    void set_current_topmost_state(std::optional<bool> state) { m_current_topmost_state = state; }

    // ---- placement below the menu bar (dock_placement.cpp) -----------------
public:
    // Places the dock on the primary screen's usable area: centred below the
    // menu bar when locked, else at the saved position held inside the area.
    // A call during another placement does nothing.
    void reposition_in_parent(std::optional<int> target_width = std::nullopt);
    void _watch_screen_for_menu_bar(QObject *screen = nullptr);
    void _start_menu_bar_guard();
    void _check_dock_clear_of_menu_bar();
    void _on_primary_screen_changed(QObject *screen = nullptr);
    void _invalidate_parent_area(std::optional<QRect> old_rect = std::nullopt);
    // Forgets the saved position and centres the dock; the lock stays off.
    void _reset_position_center();
    QTimer *_menu_bar_guard() const { return m_menu_bar_guard; }
    bool _is_watching_screen(const QObject *screen) const;

public Q_SLOTS:
    // A screen's usable area or geometry changed: places the dock on the
    // next turn of the event loop, unless a drag runs. Whatever the screen
    // signal carries is ignored.
    void _on_usable_area_changed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The primary screen's usable area, or the fallback rectangle.
    QRect usable_area() const;
    // The saved corner, each axis on its own; nothing for an axis that is
    // absent, empty or no whole number, and for both when reading fails.
    std::pair<std::optional<int>, std::optional<int>> saved_position() const;
    // Places the dock once the current event has been handled.
    void post_reposition();

    // ---- dragging with snap-back (dock_drag.cpp) ---------------------------
public:
    void start_drag(const QPoint &global_point);
    void update_drag(const QPoint &global_point);
    void end_drag();
    // Flips the centre lock, stores it and returns the new state.
    bool toggle_lock_center();
    void _toggle_lock_center();
    // The press that started the current or last drag, and whether the
    // current drag has moved the window yet.
    QPoint _drag_start_global() const { return m_drag_start_global; }
    bool _did_drag_move() const { return m_did_drag_move; }
    QPoint _drag_offset() const { return m_drag_offset; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // A moved dock let go: back to the centre, forgetting its saved place,
    // when near it on both axes; else that place is stored.
    void settle_after_drag();
    // The cursor comes off and the watch for a lost release ends.
    void stop_drag_watch();

    // ---- auto-hide (dock_autohide.cpp) -------------------------------------
public:
    void _sync_autohide_event_filter();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Nothing unless auto-hide is on and no drag runs: shows the 22 px tab
    // flush with the top of the usable area.
    void collapse_dock();
    // Nothing unless collapsed: shows the bar again below the menu bar.
    void expand_dock();
    void _check_screen_edge();
    void _toggle_autohide();
    bool _cursor_over_popup_trigger() const;
    QTimer *_collapse_timer() const { return m_collapse_timer; }
    QTimer *_edge_timer() const { return m_edge_timer; }
    QShortcut *shortcut_toggle() const { return m_shortcut_toggle; }
    QShortcut *shortcut_esc() const { return m_shortcut_esc; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void _setup_auto_hide_timers();
    // The two halves of the filter, past its cheap tests.
    void _autohide_on_press(QObject *watched, QEvent *event);
    void _autohide_on_activation_change();
    // The top of the expanded dock: the saved top, never above the default.
    int _expanded_top() const;

    // ---- recovery after minimise or hide (dock_recovery.cpp) ---------------
public:
    // Shows the dock again without taking the focus, raised and placed;
    // nothing while the dock is in the tray or closing.
    void _restore_dock_from_minimize();
    void set_minimized_to_tray(bool in_tray) { m_is_minimized_to_tray = in_tray; }
    bool _is_minimized_to_tray() const { return m_is_minimized_to_tray; }
    // Tries of the restore series still waiting for their time (tests wait
    // for none left, not for the series' length).
    int _restore_tries_pending() const { return m_restore_tries_pending; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool nativeEvent(const QByteArray &event_type, void *message, qintptr *result) override;

private:
    // Starts a restore after each delay; the tries die with the dock.
    template<std::size_t N>
    void schedule_restores(const std::array<int, N> &delays_ms);
    // An X11 window manager activates an iconified window that is mapped
    // again; a window withdrawn first comes back as a new one, unfocused.
    void withdraw_iconified_window();
    int m_restore_tries_pending = 0;

    // ---- behaviour toggles and desktop switching (dock_toggles.cpp) --------
public:
    void _toggle_density_mode();
    void _toggle_autostart();
    // Flips always on top, stores it and applies it; returns the new state.
    bool toggle_always_on_top();
    void _toggle_always_on_top();
    QString win_d_behavior() const;
    // Stores "preserve_virtual" or "switch_to_native"; any other value is
    // stored as "preserve_virtual".
    void set_win_d_behavior(const QString &mode);
    void _set_wind_behavior(const QString &mode);
    void switch_to_native_desktop();
    void switch_to_virtual_desktop();
    void _on_wind_hotkey_detected();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Changes the stay-on-top window flag where the platform wants flags;
    // on the Linux desktop the level alone carries it.
    void apply_stay_on_top_flag();

    // ---- the dock's menu (dock_menu.cpp) -----------------------------------
public:
    // The dock's context menu, built anew each time; the caller owns it.
    QMenu *_build_dock_context_menu();
    // `pos` in dock coordinates.
    void _show_dock_context_menu(const QPoint &pos);
    // Runs `menu` below the dock's bar at the global x.
    void _exec_menu_below_dock(QMenu *menu, int global_x);
    // With auto-hide on, expands a collapsed dock and collapses an expanded
    // one; otherwise switches between the virtual and the native desktop.
    void _toggle_dock_hotkey();

    // ---- what the canvas context menu calls (dock_menu_actions.cpp) --------
public:
    // The About window, modal, deleted afterwards; a collapsed dock is
    // expanded again.
    void _open_about_dialog();

    // ---- widgets let go of during a nested event loop (dock_retire.cpp) ----
public:
    // A menu or drag of the dock runs its own event loop. A deferred delete
    // posted inside it runs before it returns, so a bar rebuilt from one of
    // its entries would free the very button whose handler is still on the
    // stack. Widgets the bar lets go of are hidden at once and deleted only
    // once every such loop has returned.
    void _enter_nested_loop() { ++m_nested_loops; }
    void _leave_nested_loop();
    int _nested_loops() const { return m_nested_loops; }
    // Hides the widget now and deletes it once no nested loop runs.
    void _retire_bar_widget(QWidget *widget);

    // ---- close button and its menu (dock_menus.cpp) ------------------------
public:
    // Emits close_requested: the canvas sends the program to the tray.
    void _on_close_clicked();
    // `pos` in the close button's coordinates.
    void _show_close_menu(const QPoint &pos);
    // Stores "dock_theme" unchanged and switches the dock to it; the canvas's
    // theme entries call this too. No rebuild, no signal.
    void _apply_dock_theme_from_menu(const QString &theme_key);

private:
    // The capsule's theme, the active theme (re-theming the windows only on
    // a change), the expanded height unless collapsed, then the glass mode.
    void switch_dock_theme(const QString &theme_key);

    // ---- the settings window and its live preview (dock_settings_link.cpp)
public:
    // Opens the settings window modally and returns once it has closed.
    void _open_dock_settings();
    // Shows a theme and density on the dock without storing either.
    void _preview_dock_theme(const QString &theme_key, const QString &density_mode);
    // Reads the dock's settings again after the window saved them, applies
    // them and tells the canvas (fence opacity, reload).
    void _on_settings_applied();

private:
    // Leaves the dock's own sheet as it is while the settings window that
    // previews a theme is open.
    void _hold_sheet_for_settings_window();
    QPointer<QWidget> m_sheet_held_for;
    // Applies a changed stored always-on-top; an unchanged one touches
    // neither the window nor its level.
    void apply_saved_always_on_top();

    // ---- backup, sharing and presets (dock_backup.cpp) ---------------------
public:
    // The backup button's menu, built anew each time; the caller owns it.
    QMenu *_build_backup_menu();
    // Shows that menu below the dock, its left edge asked for 80 px left of
    // the dock's right edge.
    void _open_backup_menu();
    // True when presets were applied.
    bool _open_workspace_presets_dialog();
    void _export_workspaces_kestrune(std::optional<QList<qint64>> preselected_ids = std::nullopt);
    void _import_workspaces_kestrune();
    // Reads the file on a worker, then reviews it and applies what the user
    // keeps; import_file_handled follows.
    void open_import_workspace_dialog(const QString &file_path);
    void _open_backup_manager();
    void _on_backup_restored();
    // A full backup to a file the user picks, and a restore from one after
    // a confirmation (read on a worker; import_file_handled follows); nothing
    // in the program calls them yet.
    void _export_backup();
    void _import_backup();

private:
    // The steps after the file was read: the review, then the apply on a
    // worker; import_file_handled follows either way.
    void _review_import(const QString &path, const core::ImportRead &read);
    void _finish_import(bool applied);
    // True when something was restored.
    bool _restore_backup(const QString &path, const core::ImportRead &read);
    // Runs the exports and the import's apply, one after another.
    core::OwnedWorker &backup_worker();
    // Restores whose window closed before they ended rebuild the bar too.
    void _listen_for_unheard_restores();

    // ---- the update window (dock_updates.cpp) ------------------------------
public:
    void _open_update_dialog();

    // ---- the workspace bar (dock_bar.cpp) ----------------------------------
public:
    // Throws every control of the bar away and builds the row again from the
    // stored workspaces: handle, workspace buttons, add, separator, toggle,
    // backup, bell, the update badge while an update is known, close. Then
    // fits the width to the primary screen and places the dock. A collapsed
    // dock stays collapsed.
    void refresh_dock();
    // Gives the drag handle the lock's look.
    void _sync_drag_handle_lock_state();
    // Records whether the virtual desktop shows; the toggle, the active
    // marks, the level timer and (on a change) the glass backdrop follow.
    void set_virtual_desktop_visibility(bool visible);
    bool is_virtual_desktop_visible() const { return m_is_virtual_desktop_visible; }
    // Marks the active workspace's button (none while the native desktop
    // shows) and restyles every workspace button, painting once.
    void _update_workspace_button_states();
    DockDragHandle *brand_handle() const;
    SmoothButton *btn_native() const;
    SmoothButton *btn_close() const;
    SmoothButton *_btn_backup() const;

private:
    // Detaches and retires every control of the capsule row.
    void tear_down_bar();
    DockWorkspaceButton *make_workspace_button(const core::Workspace &workspace);
    SmoothButton *make_add_button();
    SmoothButton *make_native_toggle();
    SmoothButton *make_backup_button();
    SmoothButton *make_changes_bell();
    SmoothButton *make_update_badge();
    SmoothButton *make_close_button();
    // Text, size and icon of the toggle for the density and the desktop.
    void apply_native_toggle_state();
    // Narrows the workspace buttons where the screen asks for it; returns
    // the dock's width.
    int fit_bar_width(const std::vector<DockWorkspaceButton *> &ws_buttons);

    // ---- workspace selection and editing (dock_workspaces.cpp) -------------
public:
    // Makes `ws` active, shows the virtual desktop, emits workspace_switched.
    void _on_select_workspace(const core::Workspace &ws);
    // Selects the workspace with that id; an unknown id does nothing.
    void select_workspace_by_id(qint64 workspace_id);
    void _on_add_workspace();
    void _on_rename_workspace(qint64 ws_id);
    void _on_delete_workspace(qint64 ws_id);
    // Emits toggle_virtual_desktop: the canvas switches desktops.
    void _on_toggle_native();

    // ---- the file-change bell and the update badge (dock_badges.cpp) -------
public:
    int changes_badge_count() const { return m_changes_badge_count; }
    // The file-changes bell; null before the bar is built.
    SmoothButton *btn_changes_bell() const;
    // Null whenever no update is known.
    SmoothButton *btn_update_badge() const;
    // Restyle the bell from the count, the badge from the known update.
    void _apply_changes_bell_state();
    void _apply_update_badge_state();

public Q_SLOTS:
    // Never below zero; restyles the bell and, when the count changed,
    // widens or narrows the dock around it within the screen.
    void set_changes_badge_count(int count);

private:
    void refit_after_badge_change();

    // ---- drops onto workspace buttons (dock_drops.cpp) ----------------------
    // Workspace buttons (reorder), fence tiles (copy) and files (add) land
    // only on a workspace button; the canvas's icon drag shares the ring.
public:
    // The workspace button under the dock-local point, or null.
    DockWorkspaceButton *_workspace_button_at(const QPoint &pos) const;
    // Makes `btn` the drop target (null only clears the old one).
    void _set_drop_target(DockWorkspaceButton *btn);
    DockWorkspaceButton *_drop_target() const;
    QStringList _desktop_drop_paths(const QDropEvent *event) const;
    std::optional<qint64> _dock_ws_drag_id(const QDropEvent *event) const;
    std::optional<std::pair<qint64, qint64>> _fence_tile_drag_payload(const QDropEvent *event) const;
    // Moves the source workspace to the target's place in the stored order,
    // rebuilds the bar and emits workspaces_changed; false when nothing was
    // stored.
    bool _reorder_dock_workspace(qint64 src_ws_id, qint64 dst_ws_id);
    // The number of desktop items the canvas created; 0 without a canvas.
    int add_desktop_items_to_workspace(qint64 workspace_id, const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void drop_workspace(QDropEvent *event, qint64 source_id, DockWorkspaceButton *target);
    void drop_fence_tile(QDropEvent *event, std::pair<qint64, qint64> tile, DockWorkspaceButton *target);
    void drop_files(QDropEvent *event, DockWorkspaceButton *target);

    // ---- glass (dock_glass.cpp) --------------------------------------------
public:
    // What the cached glass was rendered for: the capsule's theme, the
    // window's size, global corner and pixel ratio, and the capsule's place
    // in the dock. The picture behind is not part of it: only
    // refresh_backdrop brings a new one.
    struct GlassKey
    {
        QString theme;
        int width = 0;
        int height = 0;
        int x = 0;
        int y = 0;
        QRect capsule;
        bool shadow = true;
        qreal ratio = 1.0;
        friend bool operator==(const GlassKey &, const GlassKey &) = default;
    };

    // The window height: the bar, plus the shadow band under glass.
    int _expanded_height() const;
    // Fixes the capsule at the bar's height under every theme.
    void _apply_shadow_space();
    // Whether the capsule is painted as live glass.
    bool glass_theme() const;
    // Asks for the glass to be rendered again from what now lies behind the
    // dock. Every request made before control returns to the event loop
    // comes to one render; the last one decides whether it cross-fades.
    // Nothing under the other themes.
    void refresh_backdrop(bool fade = true);
    // Renders now; a fade needs an old glass of the same pixel size.
    void _refresh_glass(bool fade = true);
    void _on_glass_fade(double value);
    void _end_glass_fade();
    GlassKey _glass_key() const;
    // The whole window's glass at its device pixel ratio: shadow, then body.
    QPixmap _render_glass() const;
    // Whether the glass on show, with no cross-fade running, was rendered
    // for this place from the very backdrop that lies behind the dock now:
    // a refresh would render the same glass again.
    bool glass_shows_current_backdrop() const;
    // What lies behind the whole window, in dock coordinates; null if none.
    std::shared_ptr<Backdrop> _glass_backdrop() const;
    // Whether the backdrop under the capsule (not its shadow band) is light.
    bool _glass_light_now() const;
    bool glass_is_light() const { return m_glass_is_light; }
    // The only writer of glass_is_light: judges the backdrop again and
    // restyles the toggle, the add and backup buttons and every workspace
    // button for it.
    void _update_glass_mode();
    // The native-desktop toggle's look for the theme and the backdrop, and
    // its text and size measured in the look's font.
    void _apply_native_button_look();
    const QPixmap &_glass_pm() const { return m_glass_pm; }
    const std::optional<GlassKey> &_glass_pm_key() const { return m_glass_pm_key; }
    const QPixmap &_glass_old() const { return m_glass_old; }
    double _glass_fade() const { return m_glass_fade; }
    // Null until the first request under the glass theme.
    QTimer *_backdrop_refresh_timer() const { return m_backdrop_refresh_timer; }
    bool _backdrop_refresh_fade() const { return m_backdrop_refresh_fade; }

    // The capsule or, collapsed, the tab: what stays when no compositor
    // blends the window's clear parts.
    QPainterPath window_body() const override;

protected:
    void moveEvent(QMoveEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What a glass was cut from: the backdrop's sheet and the part of it
    // behind the window. Empty for a backdrop that is not cut from a sheet.
    struct GlassSource
    {
        std::weak_ptr<const WallpaperGlass> sheet;
        QPoint origin;
        QSize size;
    };
    static GlassSource source_of(const Backdrop *backdrop);
    QPixmap render_glass_over(const Backdrop *backdrop) const;
    // Renders the glass of now into m_glass_pm and notes what it was cut from.
    void render_current_glass();
    void _on_backdrop_refresh_timeout();
    void restyle_glass_buttons();

Q_SIGNALS:
    void workspace_switched(qint64 workspace_id);
    void toggle_virtual_desktop();
    void workspaces_changed();
    void backup_restored();
    void close_requested();
    void changes_bell_clicked();
    void fence_opacity_changed(int percent);
    void store_update_available(QVariant info);
    // A workspace file or backup was read and dealt with: `applied` when
    // its workspaces were imported or restored.
    void import_file_handled(bool applied);

private:
    // ---- fields; set by the constructor unless said otherwise --------------
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    std::unique_ptr<core::BackupManager> m_backup_mgr;
    // Joins its worker when it goes, before the dock's other members.
    std::unique_ptr<core::ImportFileReader> m_import_reader;
    // Writes exports and applies a reviewed import off the GUI thread; a
    // child made on first use, so it joins its job when the dock goes.
    core::OwnedWorker *m_apply_worker = nullptr;
    std::unique_ptr<platform::WindowsIntegration> m_win;
    core::Workspace m_active_workspace;
    // The canvas owns the dock and outlives it; its QObject side tells
    // when it is gone all the same.
    DockHost *m_canvas = nullptr;
    QPointer<QObject> m_canvas_object;

    bool m_is_virtual_desktop_visible = true;
    bool m_is_dragging = false;
    QPoint m_drag_offset;

    QString m_dock_theme;
    bool m_glass_is_light = false;
    QVariantAnimation *m_glass_anim = nullptr;
    double m_glass_fade = 1.0;

    QString m_dock_density;
    bool m_is_icon_only = false;
    bool m_is_auto_hide_enabled = false;
    bool m_is_always_on_top = false;
    bool m_is_lock_center_enabled = true;
    bool m_is_collapsed = false;
    bool m_is_minimized_to_tray = false;
    bool m_is_closing = false;
    bool m_suppress_hide_restore = false;
    qint64 m_canvas_hwnd = 0;
    int m_changes_badge_count = 0;

    QTimer *m_zorder_timer = nullptr;
    std::optional<QString> m_available_update_version;
    QVariant m_available_store_update;
    // The silent check that runs or last ran (dock_updates.cpp).
    struct UpdateCheckRun;
    std::shared_ptr<UpdateCheckRun> m_update_check_worker;
    QTimer *m_update_check_timer = nullptr;
    QTimer *m_startup_update_timer = nullptr;

    // The widget tree (_init_ui).
    QStackedLayout *m_root_layout = nullptr;
    DockCapsuleFrame *m_capsule = nullptr;
    QHBoxLayout *m_capsule_layout = nullptr;
    DockCollapsedTab *m_collapsed_tab = nullptr;
    QLabel *m_tab_chevron = nullptr;
    QLabel *m_tab_icon = nullptr;
    QLabel *m_tab_label = nullptr;

    // Auto-hide (_setup_auto_hide_timers).
    QTimer *m_collapse_timer = nullptr;
    QTimer *m_edge_timer = nullptr;
    QShortcut *m_shortcut_toggle = nullptr;
    QShortcut *m_shortcut_esc = nullptr;

    // Placement: made at the first placement.
    bool m_repositioning = false;
    QTimer *m_menu_bar_guard = nullptr;
    bool m_dock_primary_screen_watch = false;
    // Screens whose geometry signals are connected; a screen leaves when it
    // is destroyed, so one plugged in again is watched again.
    std::vector<QPointer<QObject>> m_watched_dock_screens;
    // Where the screens come from: the application's, or a test's stand-in
    // (the same source the canvas uses, so both agree on the area).
    std::shared_ptr<desktop::CanvasScreens> m_screens;

    // Dragging.
    QPoint m_drag_start_global;
    bool m_did_drag_move = false;

    // Stacking.
    std::optional<bool> m_current_topmost_state;

    // The bar (dock_bar.cpp).
    int m_nested_loops = 0;
    std::vector<QPointer<QWidget>> m_retired_widgets;
    // Guarded: a rebuild that stops part way must not leave a member
    // pointing at a control it already let go of.
    QPointer<DockDragHandle> m_brand_handle;
    QPointer<SmoothButton> m_toggle;
    QPointer<SmoothButton> m_bell;
    QPointer<SmoothButton> m_btn_update_badge;
    QPointer<SmoothButton> m_btn_close;
    QPointer<SmoothButton> m_btn_backup;

    // Dragging: the move cursor of the drag under way, popped however the
    // drag ends, also when the dock goes first; and the watch for a release
    // that went elsewhere (made at the first drag).
    DragCursorHold m_drag_cursor;
    DragReleaseWatch *m_drag_watch = nullptr;

    // ---- glass (dock_glass.cpp): the rendered glass and the one before it
    // while a cross-fade runs; the refresh timer is made on first request.
    QPixmap m_glass_pm;
    std::optional<GlassKey> m_glass_pm_key;
    GlassSource m_glass_source;
    QPixmap m_glass_old;
    QTimer *m_backdrop_refresh_timer = nullptr;
    bool m_backdrop_refresh_fade = true;

    // Drops onto workspace buttons: the button showing the ring; reads as
    // null once a rebuild has deleted it.
    QPointer<DockWorkspaceButton> m_drop_target;
};

} // namespace kestrune::ui
