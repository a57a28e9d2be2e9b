// The tray icon and its menu, the dialogs its entries open and the tray
// message that announces a Store update.

#include "app/kestrune_app.h"

#include "base/entry_guard.h"

#include "core/text/i18n.h"
#include "ui/about/about_dialog.h"
#include "ui/common.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/mac_terminology.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/tray_presence.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLoggingCategory>
#include <QPointer>

#include <exception>

// Builds the tray icon with its context menu and handles what the user starts from them. The setup
// creates the icon once but a fresh menu on each run, so entry texts follow the current language.
// Menu entries either act on the canvas or open a modal dialog through the application object. The
// store announcement reuses the same icon, and a click on it goes back to the canvas through the
// connection made during setup.
Q_LOGGING_CATEGORY(lcTray, "kestrune.app.tray")

namespace kestrune::app {

namespace {

const QString kTooltip = QStringLiteral("Kestrune \u2014 Virtual Workspace Manager");

const QString kMenuStyle = QStringLiteral(
    "QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151;"
    " border-radius: 8px; padding: 6px; font-size: 13px; }"
    " QMenu::item { padding: 6px 18px; border-radius: 4px; }"
    " QMenu::item:selected { background-color: #2563EB; }");

} // namespace

void KestruneApp::_setup_tray_icon()
{
    // Without a system tray m_tray stays null, which the store announcement later checks for.
    if (!ui::system_tray_available())
        return;

    // Icon and signal connections are made only on the first run; connecting again would run each
    // handler twice per click.
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>();
        m_tray->setIcon(ui::get_app_icon());
        connect(m_tray.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // guard_entry returns a callable. The activation reason is known only when the
                    // signal arrives, so the guard is built and called at once here, while the
                    // other connections hand the callable itself to connect.
                    core::guard_entry(lcTray(), "Tray activation", [this, reason] { _on_tray_activated(reason); })();
                });
        // The canvas side gets a plain pointer; m_tray keeps ownership.
        canvas()->changes().set_tray_icon(m_tray.get());
        connect(m_tray.get(), &QSystemTrayIcon::messageClicked, canvas(),
                core::guard_entry(lcTray(), "Tray message click", [target = canvas()] { target->changes().on_tray_notification_clicked(); }));
    }
    m_tray->setToolTip(kTooltip);

    auto menu = std::make_unique<ui::SmoothMenu>();
    menu->setStyleSheet(kMenuStyle);
    menu->setToolTipsVisible(true);
    ui::desktop::KestruneCanvas *canvas = this->canvas();

    connect(menu->addAction(QStringLiteral("\U0001F5A5\uFE0F Show / Toggle Kestrune")), &QAction::triggered,
            this, core::guard_entry(lcTray(), "Toggle desktop", [this] { _toggle_desktop(); }));
    // With the canvas as context object, Qt drops the connection when the canvas is destroyed, so
    // the captured pointer is not used after that.
    connect(menu->addAction(QStringLiteral("\U0001FA9F Switch to Native Desktop (Esc)")), &QAction::triggered,
            canvas, core::guard_entry(lcTray(), "Switch to native desktop", [canvas] { canvas->switch_to_native_desktop(); }));
    connect(menu->addAction(QStringLiteral("\U0001F4CC Toggle Dock Always On Top (Ctrl+Shift+T)")),
            &QAction::triggered, canvas,
            core::guard_entry(lcTray(), "Toggle dock always on top", [canvas] { canvas->desktop_states().toggle_dock_always_on_top(); }));
    connect(menu->addAction(QStringLiteral("\U0001F504 Restart Kestrune (Ctrl+Shift+F5)")), &QAction::triggered,
            canvas, core::guard_entry(lcTray(), "Restart", [canvas] { canvas->restart_application(); }));
    menu->addSeparator();

    QAction *update = menu->addAction(
        QStringLiteral("\u2B06\uFE0F ") + core::t(QStringLiteral("dock.check_updates"), QStringLiteral("Check for Updates...")));
    // An empty update_dialog factory leaves the entry visible but disabled, with a tooltip giving
    // the reason; menus show action tooltips only because setToolTipsVisible is on.
    if (m_options.update_dialog) {
        connect(update, &QAction::triggered, this, core::guard_entry(lcTray(), "Update dialog", [this] { _show_update_dialog(); }));
    } else {
        update->setEnabled(false);
        update->setToolTip(QStringLiteral("Update checking is not available in this build."));
    }
    connect(menu->addAction(QStringLiteral("\u2139\uFE0F ")
                            + core::t(QStringLiteral("dock.about"), QStringLiteral("About Kestrune..."))),
            &QAction::triggered, this, core::guard_entry(lcTray(), "About dialog", [this] { _show_about_dialog(); }));
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("\u2715 ") + core::t(QStringLiteral("dock.exit"), QStringLiteral("Exit Kestrune"))),
            &QAction::triggered, qApp, &QCoreApplication::quit);

    // A tray host may show the menu through its own menu service, where
    // the window is never shown to the wording pass: it is worded here.
    ui::_fix_menu(menu.get());
    // QSystemTrayIcon does not take ownership of the menu. The new one is set before the old one
    // is given up, so the icon never refers to a deleted menu.
    m_tray->setContextMenu(menu.get());
    // The old menu may be open right now (a language change while it is
    // shown); it goes once control is back in the event loop.
    if (m_tray_menu)
        m_tray_menu.release()->deleteLater();
    // The release above left m_tray_menu null, so this assignment deletes nothing on the spot.
    m_tray_menu = std::move(menu);

    if (!m_tray->isVisible())
        m_tray->show();
}

void KestruneApp::_show_update_dialog()
{
    if (!m_options.update_dialog)
        return;
    // exec runs a nested event loop in which the dialog can be destroyed; QPointer then turns null
    // and the deleteLater below is skipped.
    QPointer<QDialog> dialog = m_options.update_dialog(canvas());
    if (!dialog)
        return;
    dialog->exec();
    if (dialog)
        dialog->deleteLater();
}

void KestruneApp::_show_about_dialog()
{
    QPointer<ui::AboutKestruneDialog> dialog = new ui::AboutKestruneDialog(canvas(), m_db_manager.get());
    dialog->exec();
    if (dialog)
        dialog->deleteLater();
}

void KestruneApp::_on_store_update_available()
{
    if (!m_tray || !m_tray->supportsMessages())
        return;
    // The 8000 is a display time in milliseconds, which the platform may treat as a hint.
    m_tray->showMessage(
        core::t(QStringLiteral("update.store_available_title"), QStringLiteral("Microsoft Store Update Available")),
        core::t(QStringLiteral("update.store_tray_body"),
                QStringLiteral("A new Kestrune update is ready in the Microsoft Store. Click Update on the dock to "
                               "download & install it.")),
        QSystemTrayIcon::Information, 8000);
}

} // namespace kestrune::app
