#pragma once

// The dock: a frameless glass bar at the top centre of the primary screen
// with one button per workspace, the native-desktop toggle and the changes
// bell. The canvas builds it and listens to its signals.

#include <QPixmap>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class KestruneCanvas;
class QHBoxLayout;

namespace kestrune::core {
class DatabaseManager;
class VirtualEngine;
struct Workspace;
}

namespace kestrune::ui {

class Backdrop;
class DockWorkspaceButton;
class SmoothButton;

class KestruneDock : public QWidget
{
    Q_OBJECT

public:
    explicit KestruneDock(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent = nullptr);
    ~KestruneDock() override;

    // The canvas that owns the desktop; null until the canvas sets it.
    ::KestruneCanvas *canvas() const;
    void set_canvas(::KestruneCanvas *canvas);

    // ---- desktop icons dragged onto workspace buttons (dock_drop_target.cpp)
    // The workspace button under the dock-local point: the child widget
    // there or its nearest ancestor of that class below the dock; null for
    // none.
    DockWorkspaceButton *_workspace_button_at(const QPoint &pos) const;
    // Makes `btn` the drop target: the old target loses its drop-hover look
    // and the new one gets it; the same target again does nothing; null
    // only clears the old one.
    void _set_drop_target(DockWorkspaceButton *btn);
    // The button that shows the drop-hover look, or null.
    DockWorkspaceButton *_drop_target() const;

    // Records whether the virtual desktop shows and updates the toggle and
    // the current mark; a change (or the canvas showing while the dock has
    // no backdrop yet) takes the glass backdrop again.
    void set_virtual_desktop_visibility(bool visible);
    bool is_virtual_desktop_visible() const;

    // Never below zero; redraws the bell and re-fits the bar.
    void set_changes_badge_count(int count);
    int changes_badge_count() const;

    // Makes the workspace active in the database and current on the bar,
    // shows the virtual desktop and emits workspace_switched; an id with no
    // workspace does nothing.
    void select_workspace_by_id(qint64 workspace_id);
    // Brings the workspace buttons in line with the database.
    void refresh_dock();
    // Takes the glass backdrop again (the canvas's painted wallpaper, when
    // there is a canvas) and repaints the glass.
    void refresh_backdrop();

    // Flips the always-on-top state (kept in the settings, applied to the
    // window's stacking) and returns the new one.
    bool toggle_always_on_top();
    bool always_on_top() const;

    // Shows the dock when hidden, else hides it.
    void _toggle_dock_hotkey();

    void set_minimized_to_tray(bool in_tray);
    bool _is_minimized_to_tray() const;

    // The show-desktop hot key: the canvas decides when there is one; else
    // the "switch_to_native" behaviour leaves the virtual desktop.
    void _on_wind_hotkey_detected();
    // Through the canvas when there is one; without, records the native
    // desktop and emits toggle_virtual_desktop when the virtual one shows.
    void switch_to_native_desktop();

    // ---- what the canvas's wallpaper change repaints
    // The capsule frame behind the buttons; null before the bar is built.
    QWidget *capsule() const { return m_capsule; }

    // ---- what the canvas context menu calls (dock_menu_actions.cpp)
    // The settings window; none exists yet, so this only logs that.
    void _open_dock_settings();
    // The About window, modal, deleted afterwards; a collapsed dock is
    // expanded again.
    void _open_about_dialog();
    // Stores "dock_theme", makes the key the active theme, re-themes every
    // window and repaints the dock.
    void _apply_dock_theme_from_menu(const QString &theme_key);

    // ---- the history popover's anchor (dock_bell.cpp) ----------------------
    // The file-changes bell of the bar; null before the bar is built.
    SmoothButton *btn_changes_bell() const;

Q_SIGNALS:
    void workspace_switched(qint64 workspace_id);
    void toggle_virtual_desktop();
    void workspaces_changed();
    void backup_restored();
    void close_requested();
    void changes_bell_clicked();
    void fence_opacity_changed(int percent);
    void store_update_available(QVariant info);

public:
    // Height of the bar (the capsule that holds the buttons).
    static constexpr int BAR_HEIGHT = 48;
    // The window's height under the active theme: the bar, plus the band for
    // the glass shadow under the glass theme.
    static int expanded_height();
    // Whether the active theme is the glass theme, under which the dock
    // paints glass over its backdrop.
    static bool glass_theme();
    // Gap between the top of the screen's available area and the dock.
    static constexpr int MENU_BAR_GAP = 8;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // dock_bar.cpp
    void build_bar();
    void sync_workspace_buttons(const QList<core::Workspace> &workspaces);
    SmoothButton *make_workspace_button();
    void on_workspace_clicked(SmoothButton *button);
    void apply_looks();
    void apply_toggle_state();
    void apply_bell_state();
    void fit_and_place();

    // dock_glass.cpp
    bool glass_light() const;
    QString text_color() const;
    QPixmap glass_pixmap();
    void paint_plain_capsule(QPainter &painter) const;

    void apply_window_level();

    // ---- window states: minimise, hide and the canvas's window (dock_states.cpp)
public:
    // Shows the dock again after the system minimised or hid it, without
    // taking the focus, raised when always on top and placed again. Does
    // nothing while the dock is in the tray or closing.
    void _restore_dock_from_minimize();
    // Places the dock on the primary screen again and raises it.
    void reposition_in_parent(std::optional<int> target_width = std::nullopt);
    bool is_always_on_top() const { return m_always_on_top; }
    // The canvas's native window id while the virtual desktop shows, else 0.
    qint64 canvas_hwnd() const { return m_canvas_hwnd; }
    void set_canvas_hwnd(qint64 id) { m_canvas_hwnd = id; }
    // Stores "preserve_virtual" or "switch_to_native"; any other value is
    // stored as "preserve_virtual".
    void set_win_d_behavior(const QString &mode);
    QString win_d_behavior() const;
    bool _is_closing() const { return m_is_closing; }
    // The delays after a hide at which the dock brings itself back.
    static constexpr int HIDE_RESTORE_DELAYS_MS[] = {0, 150};

protected:
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Hides the dock on purpose, so that its hide handler leaves it hidden.
    void hide_on_purpose();

    qint64 m_canvas_hwnd = 0;
    bool m_is_closing = false;
    bool m_suppress_hide_restore = false;

    std::shared_ptr<core::DatabaseManager> m_db_manager;
    std::unique_ptr<core::VirtualEngine> m_engine;
    // The canvas owns the dock and outlives it.
    ::KestruneCanvas *m_canvas = nullptr;

    QWidget *m_capsule = nullptr;
    QHBoxLayout *m_workspace_row = nullptr;
    std::vector<SmoothButton *> m_workspace_buttons;
    SmoothButton *m_toggle = nullptr;
    SmoothButton *m_bell = nullptr;

    qint64 m_current_workspace_id = 0;
    bool m_virtual_visible = true;
    int m_badge_count = 0;
    bool m_always_on_top = false;
    bool m_in_tray = false;

    // What lies behind the dock, taken when it is shown or refreshed and
    // kept until the next refresh; the glass painted from it is cached.
    std::shared_ptr<Backdrop> m_backdrop;
    QPixmap m_glass;
    quint64 m_glass_serial = 0;

    // auto-hide (dock_autohide.cpp): for now the flags and the switch
    // between the bar and a thin tab at the top edge of the screen.
public:
    // The setting "dock_autohide" is exactly "true"; read at construction.
    bool is_auto_hide_enabled() const { return m_auto_hide_enabled; }
    // Stores the setting; turning it off brings a collapsed bar back.
    void set_auto_hide_enabled(bool enabled);
    // True while only the tab shows.
    bool is_collapsed() const { return m_collapsed; }
    // Nothing unless collapsed: hides the tab, shows the bar in its place
    // and raises it.
    void expand_dock();
    // Nothing unless auto-hide is on and the bar shows: hides the bar and
    // shows the 22 px tab at the top edge of the screen, raised.
    void collapse_dock();
    // The tab while collapsed (tests); null before the first collapse.
    QWidget *_collapsed_tab() const { return m_collapsed_tab.get(); }
    static constexpr int COLLAPSED_TAB_HEIGHT = 22;

private:
    void load_auto_hide_setting();
    bool m_auto_hide_enabled = false;
    bool m_collapsed = false;
    std::unique_ptr<QWidget> m_collapsed_tab;
};

} // namespace kestrune::ui
