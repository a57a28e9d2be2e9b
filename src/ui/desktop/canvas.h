#pragma once

// KestruneCanvas as far as the program needs it before the desktop layer,
// the icons, the fences, the dock and the toasts exist: a frameless window
// over the primary screen that shows the active workspace's name on its
// wallpaper colour, with the operations the application object, the tray
// and the single-instance channel call. The full canvas replaces this class
// when those parts arrive; the operations keep their names and meaning.

#include "core/models.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QSystemTrayIcon;
class QTimer;

namespace kestrune::core {
class DatabaseManager;
}

namespace kestrune::ui {
class KestruneDock;
}

namespace kestrune::ui::desktop {

class RestartWatchdog;

class KestruneCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit KestruneCanvas(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent = nullptr);
    ~KestruneCanvas() override;

    // The dock the canvas built; null until the program has a dock.
    KestruneDock *dock() const { return nullptr; }

    // The workspace the canvas shows.
    const core::Workspace &active_workspace() const { return m_workspace; }
    bool virtual_desktop_shown() const { return m_virtual_shown; }
    bool in_tray() const { return m_in_tray; }
    QSystemTrayIcon *tray_icon() const;
    // The text of the toast on show, empty when none is showing.
    QString toast_text() const;

    // Shows the virtual desktop; with the id of a workspace that exists,
    // that workspace becomes the one shown.
    void switch_to_virtual_desktop(std::optional<qint64> target_workspace_id = std::nullopt);
    // Hides the virtual desktop; the program keeps running.
    void switch_to_native_desktop();
    // The virtual desktop when it is not showing or the program is in the
    // tray, else the native desktop.
    void toggle_desktop();
    // Flips the dock's always-on-top state; nothing to flip without a dock.
    void toggle_dock_always_on_top();
    // Starts a new instance with "--restart", then closes and quits this
    // one, ending the process after 2.5 s if quitting stalls.
    void restart_application();
    // True while a restart's hard end counts down.
    bool restart_watchdog_armed() const;
    // Replaces the 2.5 s delay and the process end of a restart (tests).
    void _set_restart_hard_end(std::chrono::milliseconds delay, std::function<void()> hard_end);

    // Adds an outside file or folder to a workspace as a desktop item at
    // the first free grid slot. Nothing (and no item) for a network path, a
    // path that does not exist, or a target the workspace already shows.
    std::optional<core::DesktopItem> add_external_item_to_workspace(qint64 workspace_id,
                                                                    const QString &target_path,
                                                                    bool skip_dna_check = false);

    // The tray icon through which tray messages are shown.
    void set_tray_icon(QSystemTrayIcon *tray);

    // Fits the canvas to the primary screen.
    void _pin_canvas_and_dock();

public Q_SLOTS:
    // A click on a tray message: brings the virtual desktop forward.
    void on_tray_notification_clicked();

Q_SIGNALS:
    void desktop_visibility_changed(bool visible);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void load_workspace();
    void show_toast(const QString &title, const QString &message, int duration_ms);

    std::shared_ptr<core::DatabaseManager> m_db;
    core::Workspace m_workspace;
    bool m_virtual_shown = true;
    bool m_in_tray = false;
    QPointer<QSystemTrayIcon> m_tray;
    QLabel *m_toast = nullptr;
    QTimer *m_toast_timer = nullptr;
    std::chrono::milliseconds m_restart_delay{2500}; // then quitting has stalled
    std::function<void()> m_restart_hard_end;
    // Owned so that destroying the canvas on a normal quit cancels it.
    std::unique_ptr<RestartWatchdog> m_restart_watchdog;
};

// The first slot of the grid x = 40 + 90 * column, y = 80 + 96 * row (eight
// rows a column, columns without end) that no occupied position lies within
// 40 pixels of on both axes at once.
QPoint next_free_grid_slot(const QList<QPoint> &occupied);

} // namespace kestrune::ui::desktop
