#pragma once

// ItemPickers: the dialogs the canvas menu opens to add items to the
// active workspace, and what their answers do: search and add
// (item_pickers_search.cpp), system icons (item_pickers_sysicons.cpp),
// installed applications and application files (item_pickers_apps.cpp),
// and the wallpaper, website, virtual folder and workspace shortcuts
// (item_pickers_shortcuts.cpp).
//
// The dialogs are children of the canvas widget, and a dialog's loop may
// outlive the canvas (and this part with it), which the widget's liveness
// tells. The engine, the store, the platform object, the dock and the
// icons' rebuild are reached as a fence reaches them.

#include "base/models.h"
#include "ui/desktop/canvas/shared/fence_canvas.h"
#include "ui/desktop/canvas/items/icon_places.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <tuple>
#include <utility>

class QPoint;
class QWidget;

namespace kestrune::ui::desktop {

class CanvasWallpaper;
class IconGrid;

// The canvas actions the pickers call.
struct ItemPickerCalls
{
    // Offers a missing item the path may stand for; true when it took it.
    std::function<bool(const QString &path)> offer_relink;
    // Drops the painted picture and repaints after a new wallpaper.
    std::function<void()> wallpaper_changed;
};

class ItemPickers
{
public:
    using DesktopItem = core::DesktopItem;
    using Positions = IconPositions;

    // `canvas` parents the dialogs; `active_workspace` is the one shown, into
    // which a new wallpaper is read back.
    ItemPickers(QWidget &canvas, FenceCanvas &host, core::Workspace &active_workspace, const IconGrid &grid,
                CanvasWallpaper &wallpaper, ItemPickerCalls calls)
        : m_canvas(canvas), m_host(host), m_active_workspace(active_workspace), m_grid(grid), m_wallpaper(wallpaper),
          m_calls(std::move(calls))
    {
    }
    ItemPickers(const ItemPickers &) = delete;
    ItemPickers &operator=(const ItemPickers &) = delete;

    // search and add
    void _open_search_add_dialog();
    void _on_search_items_added(const QList<std::tuple<QString, QString, QString>> &items_list);
    void _on_search_item_added(const QString &name, const QString &path_str, const QString &itype);

    // system icons
    void _open_system_icons_dialog();
    void _on_system_icons_updated(const QList<QHash<QString, QString>> &to_add,
                                  const QList<QHash<QString, QString>> &to_remove);
    void _on_system_icons_selected(const QList<QHash<QString, QString>> &selected_items);
    void _add_system_icons_to_desktop(const QList<QHash<QString, QString>> &selected_items);

    // applications
    void _open_installed_apps_dialog();
    void _on_installed_apps_selected(const QList<std::pair<QString, QString>> &selected_apps);
    // `lister` is the platform object that listed the programs: it holds
    // their Start Menu shortcuts.
    void _on_installed_apps_selected(const QList<std::pair<QString, QString>> &selected_apps,
                                     const platform::WindowsIntegration &lister);
    void _add_app_shortcut(const QPoint &pos);

    // wallpaper, website, folder and workspace shortcuts
    void _open_wallpaper_dialog();
    void _apply_wallpaper(const QString &wtype, const QString &wval, bool apply_to_all);
    void _add_virtual_workspace_shortcut(const QPoint &pos);
    void _open_add_web_folder_dialog(const QPoint &pos);
    void _add_virtual_folder(const QPoint &pos);

private:
    void load_workspace_icons() { m_host.load_workspace_icons(); }
    bool _maybe_offer_dna_relink(const QString &path) { return m_calls.offer_relink(path); }

    QWidget &m_canvas;
    FenceCanvas &m_host;
    core::Workspace &m_active_workspace;
    const IconGrid &m_grid;
    CanvasWallpaper &m_wallpaper;
    ItemPickerCalls m_calls;
};

} // namespace kestrune::ui::desktop
