#pragma once

// The dock: a frameless glass bar at the top centre of the primary screen
// with one button per workspace, the native-desktop toggle and the changes
// bell. The canvas builds it and listens to its signals.

#include <QVariant>
#include <QWidget>

#include <memory>

class KestruneCanvas;

namespace kestrune::core {
class DatabaseManager;
}

namespace kestrune::ui {

class KestruneDock : public QWidget
{
    Q_OBJECT

public:
    explicit KestruneDock(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent = nullptr);
    ~KestruneDock() override;

    // The canvas that owns the desktop; null until the canvas sets it.
    ::KestruneCanvas *canvas() const;
    void set_canvas(::KestruneCanvas *canvas);

    // Records whether the virtual desktop shows; a change refreshes the
    // glass backdrop and the toggle.
    void set_virtual_desktop_visibility(bool visible);
    bool is_virtual_desktop_visible() const;

    // Never below zero; redraws the bell and re-fits the bar.
    void set_changes_badge_count(int count);
    int changes_badge_count() const;

    // Marks the workspace current and emits workspace_switched.
    void select_workspace_by_id(qint64 workspace_id);
    // Brings the workspace buttons in line with the database.
    void refresh_dock();

    // Flips the always-on-top state and returns the new one.
    bool toggle_always_on_top();
    bool always_on_top() const;

    // Shows the dock when hidden, else hides it.
    void _toggle_dock_hotkey();

    void set_minimized_to_tray(bool in_tray);
    bool _is_minimized_to_tray() const;

    // The show-desktop hot key: the canvas decides when there is one; else
    // the "switch_to_native" behaviour leaves the virtual desktop.
    void _on_wind_hotkey_detected();
    // Leaves the virtual desktop when it shows.
    void switch_to_native_desktop();

Q_SIGNALS:
    void workspace_switched(qint64 workspace_id);
    void toggle_virtual_desktop();
    void workspaces_changed();
    void backup_restored();
    void close_requested();
    void changes_bell_clicked();
    void fence_opacity_changed(int percent);
    void store_update_available(QVariant info);

private:
    std::shared_ptr<core::DatabaseManager> m_db_manager;
    ::KestruneCanvas *m_canvas = nullptr;
    bool m_virtual_visible = true;
    int m_badge_count = 0;
    bool m_always_on_top = false;
    bool m_in_tray = false;
};

} // namespace kestrune::ui
