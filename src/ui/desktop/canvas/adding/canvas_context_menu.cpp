// The context menu of the canvas background.
//
// The menu is built afresh for every request from the state of that moment
// (the undo stack, the sort settings, the icons whose targets are missing)
// and only dispatches: each entry calls one operation of the canvas or of
// its dock. An entry may reload the canvas while the menu's loop still runs,
// so no entry holds an icon or a fence; they hold the canvas's parts, the
// clicked point or the workspace id read when the menu was built.

#include "ui/desktop/canvas/adding/canvas_context_menu.h"

#include "ui/desktop/canvas/items/icon_pool.h"

#include "core/storage/database.h"
#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "ui/common.h"
#include "ui/language_direction.h"
#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/adding/item_pickers.h"
#include "ui/desktop/canvas/adding/outside_items.h"
#include "ui/desktop/canvas/editing/workspace_sorter.h"
#include "ui/desktop/canvas/editing/workspace_undo.h"
#include "ui/desktop/canvas/shared/canvas_file_changes.h"
#include "ui/desktop/dock/shared/dock_host.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/dock/dock.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_menu.h"

#include <QAction>
#include <QPointer>
#include <QScopeGuard>

#include <memory>

using namespace kestrune;

namespace {

// All four panels of the menu share this sheet.
constexpr auto kCanvasMenuStyle = "QMenu { background-color: #1A1C28; color: #F3F4F6; border: 1px solid #374151;"
                                  " border-radius: 8px; padding: 6px; font-size: 13px; }"
                                  " QMenu::item { padding: 8px 24px; border-radius: 4px; }"
                                  " QMenu::item:selected { background-color: #2563EB; }";
// Names the platform's standard undo keys, which the canvas registers itself.
constexpr auto kUndoSuffix = "  [⌘Z]";
constexpr auto kCheckPrefix = "✓ ";
// The workspace the sort entries read when the canvas shows none.
constexpr qint64 kFallbackWorkspaceId = 1;

QIcon menu_icon(const char *key, const char *color)
{
    return ui::render_svg_icon(QString::fromLatin1(key), QString::fromLatin1(color), ui::MENU_ICON_SIZE);
}

QString text_of(const char *key, const char *default_text)
{
    return core::t(QString::fromLatin1(key), QString::fromUtf8(default_text));
}

// A submenu with the canvas menu's look. It is given the caller's sheet,
// not the applied one: that is already recoloured by the theme, and would be
// recoloured a second time.
ui::SmoothMenu *add_submenu(ui::SmoothMenu *menu, const QIcon &icon, const QString &title)
{
    ui::SmoothMenu *sub = menu->addMenu(icon, title);
    sub->setStyleSheet(QString::fromLatin1(kCanvasMenuStyle));
    return sub;
}

} // namespace

namespace kestrune::ui::desktop {

QMenu *CanvasContextMenu::_build_canvas_context_menu(const QPoint &pos)
{
    // Held until it is handed over, so a failing read while building leaves
    // no hidden menu behind on the canvas.
    auto owned = std::make_unique<ui::SmoothMenu>(&m_wiring.window);
    ui::SmoothMenu *menu = owned.get();
    menu->setStyleSheet(QString::fromLatin1(kCanvasMenuStyle));

    // Connects an entry to its operation; nothing an operation throws may
    // leave the menu's loop.
    const auto on_trigger = [this](QAction *action, const char *where, auto body) {
        QObject::connect(action, &QAction::triggered, &m_wiring.window, core::guard_entry(lcCanvas(), where, std::move(body)));
    };

    ui::SmoothMenu *add_menu = add_submenu(menu, menu_icon("add", "#60A5FA"), text_of("canvas.add_submenu", "Add"));

    if (m_wiring.undo.can_undo_workspace_action()) {
        // The label carries an item name, whose ampersands must show as such.
        const QString label = ui::escape_mnemonic(m_wiring.undo.get_undo_action_label()) + QString::fromUtf8(kUndoSuffix);
        on_trigger(menu->addAction(menu_icon("refresh", "#38BDF8"), label), "menu undo",
                   [this] { m_wiring.undo.undo_last_workspace_action(); });
        menu->addSeparator();
    }

    on_trigger(add_menu->addAction(menu_icon("search", "#60A5FA"),
                                   text_of("canvas.add_files_or_folders", "Add files or folders from PC")),
               "menu search and add", [this] { m_wiring.pickers._open_search_add_dialog(); });
    on_trigger(add_menu->addAction(menu_icon("folder_new", "#FBBF24"),
                                   text_of("canvas.new_virtual_folder", "New Virtual folder")),
               "menu new virtual folder", [this, pos] { m_wiring.pickers._add_virtual_folder(pos); });
    on_trigger(add_menu->addAction(menu_icon("globe_wire", "#38BDF8"),
                                   text_of("canvas.add_website_shortcut", "Add Website Shortcut…")),
               "menu website shortcut", [this, pos] { m_wiring.pickers._open_add_web_folder_dialog(pos); });
    add_menu->addSeparator();
    on_trigger(add_menu->addAction(menu_icon("grid_apps", "#38BDF8"),
                                   text_of("canvas.add_installed_app", "Add installed application")),
               "menu installed apps", [this] { m_wiring.pickers._open_installed_apps_dialog(); });
    on_trigger(add_menu->addAction(menu_icon("system_pc", "#A78BFA"),
                                   text_of("canvas.add_system_icons_mac", "Add macOS system icons")),
               "menu system icons", [this] { m_wiring.pickers._open_system_icons_dialog(); });
    on_trigger(add_menu->addAction(menu_icon("browse_app", "#34D399"), text_of("canvas.add_shortcut", "Add shortcut")),
               "menu app shortcut", [this, pos] { m_wiring.pickers._add_app_shortcut(pos); });

    menu->addSeparator();
    ui::SmoothMenu *sort_menu =
        add_submenu(menu, menu_icon("grid_align", "#9CA3AF"), text_of("canvas.sort_by", "Sort by"));

    const qint64 workspace_id = m_wiring.canvas.active_workspace().id.value_or(kFallbackWorkspaceId);
    const bool auto_sort = m_wiring.sorter.is_workspace_auto_sort_enabled(workspace_id);
    const QString sort_key = m_wiring.sorter.get_workspace_sort_by(workspace_id);
    const auto sort_label = [&](const QString &text, QLatin1StringView key) {
        return auto_sort && key == sort_key ? QString::fromUtf8(kCheckPrefix) + text : text;
    };
    const struct
    {
        const char *text_key;
        const char *default_text;
        QLatin1StringView sort_by;
    } sort_entries[] = {
        {"canvas.sort_name", "Name", QLatin1StringView("NAME")},
        {"canvas.sort_size", "Size", QLatin1StringView("SIZE")},
        {"canvas.sort_type", "Item type", QLatin1StringView("TYPE")},
        {"canvas.sort_date", "Date modified", QLatin1StringView("DATE")},
    };
    for (const auto &entry : sort_entries) {
        // The sort acts on the workspace shown when it is chosen.
        on_trigger(sort_menu->addAction(sort_label(text_of(entry.text_key, entry.default_text), entry.sort_by)),
                   "menu sort", [this, sort_by = QString(entry.sort_by)] { m_wiring.sorter._align_icons_to_grid(sort_by); });
    }
    sort_menu->addSeparator();
    const QString auto_text = text_of("canvas.auto_sort", "Auto-sort");
    on_trigger(sort_menu->addAction(auto_sort ? QString::fromUtf8(kCheckPrefix) + auto_text : auto_text),
               "menu auto-sort", [this, workspace_id] { m_wiring.sorter.toggle_workspace_auto_sort(workspace_id); });

    menu->addSeparator();
    ui::SmoothMenu *theme_menu =
        add_submenu(menu, menu_icon("wallpaper", "#EC4899"), text_of("canvas.desktop_theme", "Desktop Theme"));
    on_trigger(theme_menu->addAction(menu_icon("wallpaper", "#EC4899"),
                                     text_of("canvas.change_wallpaper", "Change Wallpaper")),
               "menu wallpaper", [this] { m_wiring.pickers._open_wallpaper_dialog(); });
    on_trigger(theme_menu->addAction(menu_icon("import_desktop", "#60A5FA"),
                                     text_of("canvas.import_native_icons", "Import Native desktop icons")),
               "menu native import", [this] { m_wiring.outside_items.import_native_desktop_icons(); });

    on_trigger(menu->addAction(menu_icon("sliders", "#60A5FA"), text_of("app.settings_menu", "Kestrune Settings…")),
               "menu settings", [this] {
                   if (m_wiring.canvas.dock())
                       m_wiring.canvas.dock()->_open_dock_settings();
               });
    menu->addSeparator();
    on_trigger(menu->addAction(menu_icon("desktop_switch", "#38BDF8"),
                               text_of("canvas.show_native_desktop", "Show Native Windows Desktop")),
               "menu native desktop", [this] { m_wiring.desktop.switch_to_native_desktop(); });
    on_trigger(menu->addAction(menu_icon("refresh", "#10B981"),
                               core::t(QStringLiteral("canvas.restart_kestrune"),
                                       QStringLiteral("Restart Kestrune  [{keys}]"),
                                       {{QStringLiteral("keys"), ui::shown_keys(QStringLiteral("Ctrl+Shift+F5"))}})),
               "menu restart", [this] { m_wiring.desktop.restart_application(); });

    // The icons whose targets were missing when they were made, and the
    // items without a widget as the disk says; fences and other workspaces
    // have no icon here.
    const qsizetype missing = m_wiring.canvas.icon_pool().missing_count();
    if (missing > 0) {
        menu->addSeparator();
        on_trigger(menu->addAction(menu_icon("broom", "#F59E0B"),
                                   core::t(QStringLiteral("canvas.remove_missing_shortcuts"),
                                           QStringLiteral("Remove Missing Shortcuts ({count})"),
                                           {{QStringLiteral("count"), static_cast<int>(missing)}})),
                   "menu missing clean-up", [this] { m_wiring.changes._cleanup_missing_items_in_workspace(); });
    }

    menu->addSeparator();
    on_trigger(menu->addAction(menu_icon("sparkle", "#38BDF8"), text_of("canvas.about_app", "About Kestrune...")),
               "menu about", [this] {
                   if (m_wiring.canvas.dock())
                       m_wiring.canvas.dock()->_open_about_dialog();
               });
    return owned.release();
}

void CanvasContextMenu::_apply_dock_theme(const QString &theme_key)
{
    if (m_wiring.canvas.dock()) {
        m_wiring.canvas.dock()->_apply_dock_theme_from_menu(theme_key);
        return;
    }
    m_wiring.canvas.db()->set_setting(QStringLiteral("dock_theme"), theme_key);
}

void CanvasContextMenu::_show_canvas_context_menu(const QPoint &pos)
{
    const QPointer<QMenu> menu = _build_canvas_context_menu(pos);
    // Goes also when showing fails; the failure itself goes on to the caller.
    const auto dispose = qScopeGuard([&menu] {
        if (menu)
            menu->deleteLater();
    });
    menu->exec(m_wiring.window.mapToGlobal(pos));
}

} // namespace kestrune::ui::desktop
