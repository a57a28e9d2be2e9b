// The dock's context menu and the placement of every dock menu just below
// the bar.
//
// The menu is built anew for every request, so its check marks, the enabled
// reset entry, the Restart entry and the update entry show the state of
// that moment. An entry may rebuild the bar while the menu's loop still
// runs; no entry holds a widget of the bar, only the dock.

#include "ui/desktop/dock/dock.h"

#include "base/blackbox.h"
#include "core/storage/database.h"
#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "core/update/update_checks.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/language_direction.h"
#include "ui/desktop/dock/shared/dock_host.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/desktop/dock/shared/dock_menu_placement.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/styles/dock_themes.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>

#include <memory>
#include <utility>

namespace kestrune::ui {

namespace {

constexpr auto kDockMenuStyle = "QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151;"
                                " border-radius: 8px; padding: 6px; font-size: 13px; }"
                                " QMenu::item { padding: 6px 20px; border-radius: 4px; }"
                                " QMenu::item:selected { background-color: #2563EB; }";
// The menu's top edge lies this far below the bar, whatever the dock shows.
constexpr int kMenuGapBelowBar = 4;

QString text_of(const char *key, const char *default_text)
{
    return core::t(QString::fromLatin1(key), QString::fromUtf8(default_text));
}

QIcon menu_icon(const char *key, const char *color)
{
    return render_svg_icon(QString::fromLatin1(key), QString::fromLatin1(color), MENU_ICON_SIZE);
}

// An entry running `run` on the dock; a failure is logged, never thrown
// into the menu's loop.
template<class Run>
QAction *add_entry(KestruneDock &dock, SmoothMenu *into, const QIcon &icon, const QString &text, const char *where,
                   Run run)
{
    QAction *action = into->addAction(icon, text);
    QObject::connect(action, &QAction::triggered, &dock, core::guard_entry(lcDock(), where, std::move(run)));
    return action;
}

// A submenu with the main menu's look: the caller's sheet, not the applied
// one, which is already themed.
SmoothMenu *add_submenu(SmoothMenu *into, const QIcon &icon, const QString &title)
{
    SmoothMenu *sub = into->addMenu(icon, title);
    sub->setStyleSheet(QString::fromLatin1(kDockMenuStyle));
    return sub;
}

void add_backup_submenu(KestruneDock &dock, SmoothMenu *menu)
{
    SmoothMenu *sub = add_submenu(menu, menu_icon("cloud_sync", "#34D399"),
                                  escape_mnemonic(text_of("dock.workspaces_backup", "Workspaces & Backup")));
    add_entry(dock, sub, menu_icon("sparkle", "#60A5FA"),
              text_of("dock.workspace_presets", "Choose Predefined Workspaces..."), "dock menu presets",
              [&dock] { dock._open_workspace_presets_dialog(); });
    sub->addSeparator();
    // The triggered flag is no preselection.
    add_entry(dock, sub, menu_icon("cloud_sync", "#34D399"),
              text_of("dock.share_workspaces", "Share / Export Workspaces (.kestrune)..."), "dock menu share",
              [&dock] { dock._export_workspaces_kestrune(); });
    add_entry(dock, sub, menu_icon("folder", "#38BDF8"),
              text_of("dock.import_workspaces", "Import Workspaces (.kestrune)..."), "dock menu import",
              [&dock] { dock._import_workspaces_kestrune(); });
    sub->addSeparator();
    add_entry(dock, sub, menu_icon("cloud_sync", "#FBBF24"),
              escape_mnemonic(text_of("backup.menu_item", "Backup & Restore...")), "dock menu backups",
              [&dock] { dock._open_backup_manager(); });
}

void add_theme_submenu(KestruneDock &dock, SmoothMenu *settings)
{
    SmoothMenu *themes = add_submenu(settings, menu_icon("sparkle", "#38BDF8"),
                                     text_of("canvas.dock_themes", "Dock Themes"));
    const QString stored =
        dock.db()->get_setting(QStringLiteral("dock_theme"), QStringLiteral("liquid_glass")).value_or(QString());
    for (const styles::DockThemeEntry &theme : styles::DOCK_THEMES) {
        const QString key = theme.key;
        const QString name = theme.name;
        // Each entry applies its own key, bound here by value.
        add_entry(dock, themes, QIcon(), dock_menu_entry_text(name, key == stored), "dock menu theme",
                  [&dock, key = key] { dock._apply_dock_theme_from_menu(key); });
    }
}

void add_settings_submenu(KestruneDock &dock, SmoothMenu *menu)
{
    SmoothMenu *settings =
        add_submenu(menu, menu_icon("dock_settings", "#60A5FA"), text_of("canvas.dock_settings", "Dock settings"));
    add_theme_submenu(dock, settings);
    settings->addSeparator();
    const auto add_switch = [&dock, settings](const QIcon &icon, const QString &text, bool on, const char *where,
                                              void (KestruneDock::*toggle)()) {
        return add_entry(dock, settings, icon, dock_menu_entry_text(text, on), where,
                         [&dock, toggle] { (dock.*toggle)(); });
    };
    add_switch(menu_icon("grid_apps", "#34D399"), text_of("dock.icon_only_mode", "Icon-Only Mode"),
               dock.is_icon_only(), "dock menu icon-only", &KestruneDock::_toggle_density_mode);
    add_switch(QIcon(), text_of("dock.autohide_menu", "Auto-Hide Dock"), dock.is_auto_hide_enabled(),
               "dock menu auto-hide", &KestruneDock::_toggle_autohide);
    add_switch(QIcon(), text_of("dock.lock_center_menu", "Lock Dock in Centre"), dock.is_lock_center_enabled(),
               "dock menu lock", &KestruneDock::_toggle_lock_center);
    // A dock inside another window has no level of its own to change.
    if (!dock.parentWidget())
        add_switch(QIcon(), text_of("dock.always_on_top_menu", "Always on Top"), dock.is_always_on_top(),
                   "dock menu always on top", &KestruneDock::_toggle_always_on_top);
    add_switch(QIcon(), text_of("dock.open_at_login_menu", "Open at Login"), dock.win()->is_autostart_enabled(),
               "dock menu open at login", &KestruneDock::_toggle_autostart);
    settings->addSeparator();
    QAction *reset = add_switch(menu_icon("sliders", "#9CA3AF"),
                                text_of("dock.reset_position", "Reset Dock Position to Top-Center"), false,
                                "dock menu reset position", &KestruneDock::_reset_position_center);
    reset->setEnabled(!dock.is_lock_center_enabled());
}

void add_program_entries(KestruneDock &dock, SmoothMenu *menu)
{
    add_entry(dock, menu, menu_icon("sliders", "#60A5FA"), text_of("app.settings_menu", "Kestrune Settings\u2026"),
              "dock menu settings", [&dock] { dock._open_dock_settings(); });
    menu->addSeparator();
    if (dock.canvas()) {
        // The canvas is asked again at the click: it may be gone by then.
        add_entry(dock, menu, menu_icon("refresh", "#10B981"),
                  core::t(QStringLiteral("dock.restart"), QStringLiteral("Restart Kestrune ({keys})"),
                          {{QStringLiteral("keys"), shown_keys(QStringLiteral("Ctrl+Shift+F5"))}}),
                  "dock menu restart", [owner = QPointer<KestruneDock>(&dock)] {
                      if (DockHost *canvas = owner ? owner->canvas() : nullptr)
                          canvas->restart_application();
                  });
        menu->addSeparator();
    }
    const std::optional<QString> version = dock._available_update_version();
    const bool known = version && !version->isEmpty();
    add_entry(dock, menu, known ? menu_icon("cloud_sync", "#34D399") : menu_icon("cloud_sync", "#60A5FA"),
              dock_update_entry_text(core::is_store_managed_updates(), dock._available_store_update(), version),
              "dock menu update", [&dock] { dock._open_update_dialog(); });
    add_entry(dock, menu, menu_icon("sparkle", "#38BDF8"), text_of("dock.about", "About Kestrune..."),
              "dock menu about", [&dock] { dock._open_about_dialog(); });
}

} // namespace

QMenu *KestruneDock::_build_dock_context_menu()
{
    // Held until it is handed over, so a failing read while building leaves
    // no hidden menu behind on the dock.
    auto owned = std::make_unique<SmoothMenu>(this);
    SmoothMenu *menu = owned.get();
    menu->setStyleSheet(QString::fromLatin1(kDockMenuStyle));
    add_backup_submenu(*this, menu);
    add_settings_submenu(*this, menu);
    add_program_entries(*this, menu);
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
                              on ? std::optional<QRect>(on->availableGeometry()) : std::nullopt,
                              menu->layoutDirection());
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
