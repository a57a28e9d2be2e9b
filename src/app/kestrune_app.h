#pragma once

// The program's application object: made once by the start-up after the
// database is open, kept until the event loop ends. It owns the desktop
// session (the canvas, its services and the dock), the tray icon with its
// menu and the server end of the single-instance channel.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QDialog;
class QMenu;
class QWidget;

namespace kestrune::core {
class DatabaseManager;
}

namespace kestrune::platform {
class WindowsIntegration;
}

class KestruneCanvas; // global: its Qt class name is exactly "KestruneCanvas"

namespace kestrune::ui {
class KestruneDock;
class SmoothMenu;
} // namespace kestrune::ui

namespace kestrune::ui::desktop {
class DesktopSession;
} // namespace kestrune::ui::desktop

namespace kestrune::app {

class ChannelReply;
class SingleInstanceServer;

// How long after a later launch's import request the review opens: the
// canvas and the dock come forward first.
inline constexpr int IPC_IMPORT_DELAY_MS = 100;

class KestruneApp : public QObject
{
    Q_OBJECT

public:
    // Makes the update dialog over `parent`; the tray's update entry is
    // offered only when the program has one.
    using UpdateDialogFactory = std::function<QDialog *(QWidget *parent)>;

    struct Options
    {
        // A packaged build mirrors the start-at-login state at start.
        bool packaged;
        // The platform object that reports start at login; the one of the
        // current profile when empty.
        std::shared_ptr<platform::WindowsIntegration> platform;
        // Whether the desktop offers a system tray; Qt's answer when empty.
        std::function<bool()> tray_available;
        UpdateDialogFactory update_dialog;
        // The single-instance channel's name; the per-user default when empty.
        QString ipc_name;
        // The tray icon and its menu are left to _setup_tray_icon(): the
        // start-up builds them once the first frame is on the screen.
        bool defer_tray = false;

        Options();
    };

    explicit KestruneApp(std::shared_ptr<core::DatabaseManager> db_manager, Options options = Options());
    ~KestruneApp() override;

    KestruneApp(const KestruneApp &) = delete;
    KestruneApp &operator=(const KestruneApp &) = delete;

    const std::shared_ptr<core::DatabaseManager> &db_manager() const { return m_db_manager; }
    ::KestruneCanvas *canvas() const;
    // The canvas's dock, read at each call.
    ui::KestruneDock *dock() const;
    // The tray icon; null on a desktop without a system tray.
    QSystemTrayIcon *tray() const { return m_tray.get(); }
    // The menu the tray icon shows.
    ui::SmoothMenu *tray_menu() const { return m_tray_menu.get(); }

    // The listening end of the single-instance channel, a child of the
    // canvas; null when the canvas is gone.
    SingleInstanceServer *ipc_server() const;

    // Shows and raises the canvas (and the dock) and pins them to their
    // window layers.
    void show();

    // Builds the tray icon once, and its tooltip and menu every time.
    void _setup_tray_icon();
    void _show_update_dialog();
    void _show_about_dialog();
    void _on_store_update_available();

    // Switches between the virtual and the native desktop.
    void _toggle_desktop();
    // A single or double click on the tray icon toggles the desktop; other
    // activations do nothing.
    void _on_tray_activated(QSystemTrayIcon::ActivationReason reason);

    // The dock's review of a workspace file from outside the program (the
    // command line, a later launch, the system's file-open request), read
    // at each call; false when there is no dock, or for a path on another
    // machine, which is refused unread (dock_openers.cpp).
    bool open_workspace_import(const QString &path);
    // The dock's chooser of predefined workspaces; true when presets were
    // applied.
    bool open_workspace_presets();

    // Requests of later launches (channel.cpp).
    void _on_ipc_activate();
    void _on_ipc_import(const QString &path);
    // Refuses through `reply` (when given) with the reason the item was not
    // added: no such workspace, no such file, or already there.
    void _on_ipc_add_item(int workspace_id, const QString &path, ChannelReply *reply = nullptr);

private:
    void apply_language();
    void setup_ipc_server();
    void bring_canvas_forward();
    void mirror_start_at_login();

    std::shared_ptr<core::DatabaseManager> m_db_manager;
    Options m_options;
    // The canvas, its services and the dock.
    std::unique_ptr<ui::desktop::DesktopSession> m_session;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<ui::SmoothMenu> m_tray_menu;
    QPointer<SingleInstanceServer> m_ipc_server;
};

} // namespace kestrune::app
