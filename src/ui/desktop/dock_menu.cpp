// The dock's context menu with its behaviour switches, and the dock's own
// Ctrl+Alt+D.
//
// The menu is built anew for every request, so its check marks and the
// enabled reset entry show the state of that moment. A switch may rebuild
// the bar while the menu's loop still runs; no entry holds a widget of the
// bar, only the dock.

#include "ui/desktop/dock.h"

#include "core/blackbox.h"
#include "core/entry_guard.h"
#include "core/i18n.h"
#include "platform/windows.h"
#include "ui/desktop/dock_log.h"
#include "ui/desktop/dock_menu_placement.h"
#include "ui/icons.h"
#include "ui/smooth_menu.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>

#include <memory>

namespace kestrune::ui {

namespace {

constexpr auto kDockMenuStyle = "QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151;"
                                " border-radius: 8px; padding: 6px; font-size: 13px; }"
                                " QMenu::item { padding: 6px 20px; border-radius: 4px; }"
                                " QMenu::item:selected { background-color: #2563EB; }";
constexpr int kMenuIconSize = 16;
// The menu's top edge lies this far below the bar, whatever the dock shows.
constexpr int kMenuGapBelowBar = 4;

QString text_of(const char *key, const char *default_text)
{
    return core::t(QString::fromLatin1(key), QString::fromUtf8(default_text));
}

QIcon menu_icon(const char *key, const char *color)
{
    return render_svg_icon(QString::fromLatin1(key), QString::fromLatin1(color), kMenuIconSize);
}

} // namespace

QMenu *KestruneDock::_build_dock_context_menu()
{
    // Held until it is handed over, so a failing read while building leaves
    // no hidden menu behind on the dock.
    auto owned = std::make_unique<SmoothMenu>(this);
    SmoothMenu *menu = owned.get();
    menu->setStyleSheet(QString::fromLatin1(kDockMenuStyle));

    const auto add_switch = [this](SmoothMenu *into, const QIcon &icon, const QString &text, bool checked,
                                   const char *where, void (KestruneDock::*toggle)()) {
        QAction *action = into->addAction(icon, dock_menu_entry_text(text, checked));
        connect(action, &QAction::triggered, this,
                core::guard_entry(lcDock(), where, [this, toggle] { (this->*toggle)(); }));
        return action;
    };

    SmoothMenu *settings = menu->addMenu(menu_icon("dock_settings", "#60A5FA"),
                                         text_of("canvas.dock_settings", "Dock settings"));
    // The caller's sheet, not the applied one, which is already themed.
    settings->setStyleSheet(QString::fromLatin1(kDockMenuStyle));
    add_switch(settings, menu_icon("grid_apps", "#34D399"), text_of("dock.icon_only_mode", "Icon-Only Mode"),
               m_is_icon_only, "dock menu icon-only", &KestruneDock::_toggle_density_mode);
    add_switch(settings, QIcon(), text_of("dock.autohide_menu", "Auto-Hide Dock"), m_is_auto_hide_enabled,
               "dock menu auto-hide", &KestruneDock::_toggle_autohide);
    add_switch(settings, QIcon(), text_of("dock.lock_center_menu", "Lock Dock in Centre"), m_is_lock_center_enabled,
               "dock menu lock", &KestruneDock::_toggle_lock_center);
    // A dock inside another window has no level of its own to change.
    if (!parentWidget())
        add_switch(settings, QIcon(), text_of("dock.always_on_top_menu", "Always on Top"), m_is_always_on_top,
                   "dock menu always on top", &KestruneDock::_toggle_always_on_top);
    add_switch(settings, QIcon(), text_of("dock.open_at_login_menu", "Open at Login"), m_win->is_autostart_enabled(),
               "dock menu open at login", &KestruneDock::_toggle_autostart);
    settings->addSeparator();
    QAction *reset = add_switch(settings, menu_icon("sliders", "#9CA3AF"),
                                text_of("dock.reset_position", "Reset Dock Position to Top-Center"), false,
                                "dock menu reset position", &KestruneDock::_reset_position_center);
    reset->setEnabled(!m_is_lock_center_enabled);
    return owned.release();
}

void KestruneDock::_show_dock_context_menu(const QPoint &pos)
{
    _exec_menu_below_dock(_build_dock_context_menu(), mapToGlobal(pos).x());
}

void KestruneDock::_exec_menu_below_dock(QMenu *menu, int global_x)
{
    const QPointer<QMenu> guarded_menu(menu);
    // Also when showing fails; a menu that went with the dock is gone.
    const auto release = qScopeGuard([guarded_menu] {
        if (guarded_menu)
            guarded_menu->deleteLater();
    });
    const int y = mapToGlobal(QPoint(0, DOCK_BAR_HEIGHT)).y() + kMenuGapBelowBar;
    const QScreen *on = screen() ? screen() : QGuiApplication::primaryScreen();
    const int x = dock_menu_x(global_x, menu->sizeHint().width(),
                              on ? std::optional<QRect>(on->availableGeometry()) : std::nullopt);
    core::bb_log(core::BB_DOCK, QStringLiteral("_exec_menu_below_dock at (%1, %2)").arg(x).arg(y));
    const DockNestedLoop nested(this);
    menu->exec(QPoint(x, y));
}

void KestruneDock::_toggle_dock_hotkey()
{
    if (m_is_auto_hide_enabled) {
        if (m_is_collapsed)
            expand_dock();
        else
            collapse_dock();
        return;
    }
    _on_toggle_native();
}

} // namespace kestrune::ui
