#pragma once

// Switching the shown workspace and bringing the canvas's icons and fences
// in line with the database: the full rebuild (workspace_reload.cpp), and
// the icons of added items shown a slice at a time without one
// (workspace_reload_added.cpp).
//
// It is handed the canvas's parts a rebuild passes through (the sorter, the
// seeder's canvas, the fences, the desktop states, the painter), and holds
// the icon pool and the list of icons on show, which it refills.

#include "base/models.h"

#include <QList>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <optional>
#include <set>
#include <utility>

class QWidget;

namespace kestrune::core {
class VirtualEngine;
struct DesktopItemMove;
}

namespace kestrune::ui::desktop {

class CanvasFileChanges;
class DesktopStates;
class DraggableDesktopIcon;
class EditingCanvas;
class FenceCanvas;
class FenceCoordinator;
class IconGrid;
class IconPool;
class IconPoolHost;
class FreeSlotWalk;
class OutsideItems;
class PlaceWriter;
class RetiredWidgets;
class WallpaperPainter;
class WindowFit;
class WorkspaceSorter;

class WorkspaceReload
{
public:
    using Positions = std::set<std::pair<int, int>>;

    // The canvas's parts a switch and a rebuild pass through; all of it
    // outlives this. `window` is the canvas: whether it is shown, its
    // repaints, the icons among its children and the context of the
    // deferred calls. The desktop states and the window fit are made
    // after this part, so they are asked when needed.
    struct Wiring
    {
        QWidget &window;
        EditingCanvas &canvas;
        // The layers' order after new icons and fences.
        FenceCanvas &layers;
        const std::unique_ptr<DesktopStates> &states;
        const std::unique_ptr<WindowFit> &window_fit;
        WallpaperPainter &painter;
        FenceCoordinator &fences;
        WorkspaceSorter &sorter;
        const IconGrid &grid;
        CanvasFileChanges &changes;
        const OutsideItems &outside_items;
        // Stores the places a rebuild moved icons to, off this thread.
        PlaceWriter &place_writer;
    };

    // `workspace` is the canvas's active workspace, which a switch replaces;
    // `icons` the icons on show, which the pool fills on each rebuild.
    WorkspaceReload(Wiring wiring, IconPoolHost &icon_factory, core::Workspace &workspace, IconPool &pool,
                    QList<DraggableDesktopIcon *> &icons, RetiredWidgets &retired);
    WorkspaceReload(const WorkspaceReload &) = delete;
    WorkspaceReload &operator=(const WorkspaceReload &) = delete;

    void switch_workspace(qint64 workspace_id);
    void load_workspace_icons(bool sync_watcher = true);
    // Retires every icon and fence widget of the last load.
    void clear_icon_widgets();
    // A shown, connected icon for an item outside any reload.
    DraggableDesktopIcon *_create_icon_widget(const core::DesktopItem &item, int missing_child_count = 0);

    // Shows newly stored items of the shown workspace as new icons without
    // rebuilding the others: a slice now, the rest a slice per pass of the
    // event loop (a reload under automatic sorting). Items already shown,
    // or of another workspace, are passed over; items off the canvas's area
    // join the list without a widget.
    void show_added_items(const QList<core::DesktopItem> &items);
    // A canvas of another size shows other items: their widgets follow,
    // once control is back in the event loop.
    void refit_icons_to_area();

    // How many times the icons and fences were brought in line with the
    // database (a widget kept through a reload no longer tells).
    int _rebuild_count() const { return m_rebuild_count; }

private:
    // The rebuild itself: everything a reload does with repainting off.
    void rebuild_workspace_widgets();
    // Moves an icon stored on top of an earlier one to the first free slot
    // (`free_slots` walks them for the whole rebuild) and notes the move.
    void place_clear_of_earlier_icons(core::DesktopItem &item, const Positions &occupied, FreeSlotWalk &free_slots,
                                      QList<core::DesktopItemMove> &moves) const;
    static QList<core::DesktopItem> read_items(const core::VirtualEngine &engine, qint64 workspace_id,
                                               bool &placed_only);
    static void read_fences_whole(const core::VirtualEngine &engine,
                                  QList<std::pair<core::DesktopItem, core::VirtualFolder>> &fence_items);
    // Makes widgets for the next added items, for one slice of time.
    void show_next_added_items();

    Wiring m_wiring;
    IconPoolHost &m_icon_factory;
    core::Workspace &m_workspace;
    IconPool &m_pool;
    QList<DraggableDesktopIcon *> &m_icons;
    RetiredWidgets &m_retired;
    // The workspace the icon widgets were last built for: a reload of that
    // same workspace repaints only what changed.
    std::optional<qint64> m_icons_workspace;
    // Added items still waiting for their icons (show_added_items); a
    // reload shows them all and empties this.
    QList<core::DesktopItem> m_added_items_to_show;
    bool m_added_items_pending = false;
    bool m_icons_reload_pending = false;
    int m_rebuild_count = 0;
    // Lays out the captions of the icons a rebuild put on show while this
    // thread goes on to paint them.
    QThreadPool m_caption_worker;
    // A while after the icons of another workspace stand (the start's first
    // load too), the memory the burst freed goes back to the system, on a
    // worker of its own: the trim walks the heap. Declared last, so it is
    // joined before anything else goes.
    QTimer m_memory_trim;
    QThreadPool m_trim_worker;
};

} // namespace kestrune::ui::desktop
