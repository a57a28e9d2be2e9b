// The close button with its menu, and the dock's theme switch, which the
// dock menu and the canvas's theme entries share with the live preview of
// the settings window.

#include "ui/desktop/dock/dock.h"
#include "ui/tray_presence.h"

#include "core/storage/database.h"
#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_button.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/styles/palette.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScopeGuard>

namespace kestrune::ui {

namespace {

constexpr auto kCloseMenuStyle = "QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151;"
                                 " border-radius: 8px; padding: 4px; }"
                                 " QMenu::item { padding: 6px 20px; border-radius: 4px; }"
                                 " QMenu::item:selected { background-color: #2563EB; color: #FFFFFF; }";

} // namespace

void KestruneDock::_on_close_clicked()
{
    Q_EMIT close_requested();
}

void KestruneDock::_show_close_menu(const QPoint &pos)
{
    const QPointer<SmoothMenu> menu = new SmoothMenu(this);
    // Also when showing fails; a menu that went with the dock is gone.
    const auto release = qScopeGuard([menu] {
        if (menu)
            menu->deleteLater();
    });
    menu->setStyleSheet(QString::fromLatin1(kCloseMenuStyle));
    // Without a tray there is nothing to minimise into: the close button
    // already shows the native desktop with the dock kept on screen.
    if (system_tray_available()) {
        QAction *to_tray = menu->addAction(
            render_svg_icon(QStringLiteral("chevron_down"), QStringLiteral("#9CA3AF"), MENU_ICON_SIZE),
            core::t(QStringLiteral("dock.minimize_tray"), QStringLiteral("Minimize to System Tray")));
        connect(to_tray, &QAction::triggered, this,
                core::guard_entry(lcDock(), "close menu to tray", [this] { Q_EMIT close_requested(); }));
        menu->addSeparator();
    }
    QAction *quit = menu->addAction(render_svg_icon(QStringLiteral("close"), QStringLiteral("#EF4444"), MENU_ICON_SIZE),
                                    core::t(QStringLiteral("dock.exit"), QStringLiteral("Exit Kestrune Completely")));
    connect(quit, &QAction::triggered, this, [] { QCoreApplication::quit(); });

    // The button may be gone when the bar was rebuilt meanwhile.
    const QWidget *from = m_btn_close ? static_cast<QWidget *>(m_btn_close) : this;
    const QPoint at = from->mapToGlobal(pos);
    const DockNestedLoop nested(this);
    menu->exec(at);
}

void KestruneDock::_apply_dock_theme_from_menu(const QString &theme_key)
{
    m_db->set_setting(QStringLiteral("dock_theme"), theme_key);
    m_dock_theme = theme_key;
    switch_dock_theme(theme_key);
}

void KestruneDock::switch_dock_theme(const QString &theme_key)
{
    m_capsule->set_theme(theme_key);
    if (styles::set_active_theme(theme_key))
        retheme_all();
    // A collapsed dock keeps its tab's height; the next expand applies it.
    if (!m_is_collapsed) {
        _apply_shadow_space();
        setFixedHeight(_expanded_height());
    }
    _update_glass_mode();
    update();
}

} // namespace kestrune::ui
