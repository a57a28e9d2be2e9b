#include "app/kestrune_app.h"

#include "app/single_instance.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "base/runtime.h"
#include "platform/windows.h"
#include "platform/mac/mac_window.h"
#include "base/profile.h"
#include "ui/language_direction.h"
#include "ui/tray_presence.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_painter.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/widgets/smooth_menu.h"

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcApp, "kestrune.app.kestrune_app")

namespace kestrune::app {

namespace {

// The longest the first show waits for the wallpaper: past it the canvas
// shows its colour and the picture once it is there.
constexpr int FIRST_PICTURE_WAIT_MS = 150;

} // namespace

KestruneApp::Options::Options()
    : packaged(runtime::is_frozen())
{
}

KestruneApp::KestruneApp(std::shared_ptr<core::DatabaseManager> db_manager, Options options)
    : m_options(std::move(options))
{
    // Closing windows hides the program to the tray; only Exit quits.
    QApplication::setQuitOnLastWindowClosed(false);
    m_db_manager = std::move(db_manager);
    // The canvas and the dock ask the same question before hiding into it.
    if (m_options.tray_available)
        ui::set_system_tray_check(m_options.tray_available);

    apply_language();
    if (m_options.packaged)
        mirror_start_at_login();

    // Only the effect counts: a stale start-up choice is reset and a chosen
    // start-up workspace becomes the active one, which the canvas then reads.
    core::VirtualEngine(m_db_manager).resolve_startup_workspace();

    // The channel takes its lock and listens before the canvas reads the
    // workspace: a launch made while a large workspace loads finds this
    // instance (its request waits in the socket's queue until the event
    // loop runs) instead of taking it for absent and writing the database
    // itself.
    setup_ipc_server();
    try {
        m_session = std::make_unique<ui::desktop::DesktopSession>(m_db_manager);
    } catch (const std::exception &error) {
        // What the canvas made (its dock included) went with it; the start
        // ends with the start-up box (see run()). The channel goes with
        // this object.
        qCCritical(lcApp).noquote() << "The canvas could not be built:" << error.what();
        throw;
    }
    // From now on it listens exactly as long as the canvas lives.
    m_ipc_server->setParent(canvas());
    if (!m_options.defer_tray)
        _setup_tray_icon();

    connect(canvas()->dock(), &ui::KestruneDock::store_update_available, this,
            core::guard_entry(lcApp(), "Store update offer", [this] { _on_store_update_available(); }));

    // The language was set above, before this handler exists, so the start
    // itself never rebuilds the tray.
    connect(core::get_i18n(), &core::I18nManager::language_changed, this,
            core::guard_entry(lcApp(), "tray rebuild on language change", [this](const QString &) { _setup_tray_icon(); }));
}

KestruneApp::~KestruneApp()
{
    // The tray icon goes before the menu it shows and the canvas its
    // message clicks reach.
    m_tray.reset();
    m_tray_menu.reset();
}

void KestruneApp::apply_language()
{
    core::I18nManager *i18n = core::get_i18n();
    const QString stored =
        m_db_manager->get_setting(QStringLiteral("app_language"), QString()).value_or(QString());
    bool supported = false;
    for (const auto &[code, name] : i18n->get_supported_languages())
        supported = supported || (!stored.isEmpty() && code == stored);
    // The detected language is used for this run only; it is not stored.
    i18n->set_language(supported ? stored : i18n->detect_system_language(), false);
    i18n->set_database_manager(m_db_manager.get());
    // Before any window is made: each takes the direction it starts with.
    ui::follow_language_direction(i18n);
}

void KestruneApp::mirror_start_at_login()
{
    std::shared_ptr<platform::WindowsIntegration> integration = m_options.platform;
    if (!integration)
        integration = platform::create_platform_integration();
    // A state not known yet (a package's start-up task before its first
    // answer) leaves the stored choice as it is.
    const std::optional<bool> enabled = integration->known_autostart_state();
    if (!enabled)
        return;
    if (*enabled)
        integration->refresh_autostart_path();
    m_db_manager->set_setting(QStringLiteral("dock_autostart"),
                              *enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

::KestruneCanvas *KestruneApp::canvas() const
{
    return m_session ? &m_session->canvas() : nullptr;
}

ui::KestruneDock *KestruneApp::dock() const
{
    return m_session ? canvas()->dock() : nullptr;
}

void KestruneApp::show()
{
    ::KestruneCanvas *canvas = this->canvas();
    canvas->show();
    // Decoded on a worker while the windows were made; a moment more is
    // spent here for it only when the rest came first. Taken once shown:
    // the show's resize lets go of a picture held before.
    canvas->painter().await_first_picture(FIRST_PICTURE_WAIT_MS);
    canvas->raise();
    canvas->activateWindow();
    if (ui::KestruneDock *dock = canvas->dock()) {
        dock->show();
        dock->raise();
    }
    canvas->desktop_states().pin_canvas_and_dock();
    // macOS brings the whole application forward; on the Linux desktop the
    // same call asks the window manager to focus the shown windows.
    if (platform::takes_mac_branch())
        platform::mac_window::activate_app();
}

void KestruneApp::_toggle_desktop()
{
    canvas()->desktop_states().toggle_desktop();
}

void KestruneApp::_on_tray_activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        _toggle_desktop();
}

} // namespace kestrune::app
