// Switching workspaces and bringing the canvas's icons and fences in line
// with the database.
//
// Icons are compared by item id (icon_pool.cpp): an unchanged item keeps
// its widget, a changed one is updated in place, and widgets of items that
// went serve new items. A fence whose item and folder did not change is kept
// and reads its entries again; every other fence is rebuilt. Reloads run
// inside the handlers of the very widgets they change (an icon's rename, a
// fence's menu) and inside the nested loops of modal windows, so a widget
// that is retired is hidden and detached at once but deleted only once
// control is back in the main loop (retired_widgets.h); an icon busy with
// an event is never reused.

#include "ui/desktop/canvas/items/workspace_reload.h"

#include "ui/desktop/canvas/wallpaper/canvas_wallpaper.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/shared/fence_canvas.h"
#include "ui/desktop/canvas/items/fence_coordinator.h"
#include "ui/desktop/canvas/items/icon_grid.h"
#include "ui/desktop/canvas/items/icon_places.h"
#include "ui/desktop/canvas/items/icon_pool.h"
#include "ui/desktop/canvas/shared/retired_widgets.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_painter.h"
#include "ui/desktop/canvas/shared/window_fit.h"
#include "ui/desktop/canvas/editing/workspace_sorter.h"
#include "ui/desktop/canvas/shared/canvas_file_changes.h"

#include "ui/desktop/screens.h"
#include "ui/desktop/canvas/editing/workspace_seeder.h"

#include "core/storage/database.h"
#include "ui/desktop/canvas/items/place_writer.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/icon/desktop_icon_caption_ahead.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"
#include "core/storage/item_schemes.h"
#include "core/wallpaper/large_buffers.h"

#include <QHash>
#include <QRubberBand>
#include <QSet>
#include <QTimer>

#include <algorithm>

using namespace kestrune;

namespace {

const QLatin1String kVirtualFolderType("VIRTUAL_FOLDER");

// Switches a widget's repainting off for a scope and on again however the
// scope ends, so a failed rebuild never leaves the canvas frozen.
class RepaintPause
{
public:
    explicit RepaintPause(QWidget *widget)
        : m_widget(widget)
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~RepaintPause() { m_widget->setUpdatesEnabled(true); }
    RepaintPause(const RepaintPause &) = delete;
    RepaintPause &operator=(const RepaintPause &) = delete;

private:
    QWidget *m_widget;
};

// The folder a desktop item shows, when it is a folder reference: 0 for a
// reference whose id does not read as a number (it matches no folder).
std::optional<qint64> referenced_folder_id(const core::DesktopItem &item)
{
    if (item.item_type != kVirtualFolderType || !item.target_path.startsWith(core::VIRTUAL_PREFIX))
        return std::nullopt;
    QString rest = item.target_path;
    rest.remove(core::VIRTUAL_PREFIX);
    return ui::desktop::parse_item_id(rest).value_or(0);
}

} // namespace

namespace kestrune::ui::desktop {

WorkspaceReload::WorkspaceReload(Wiring wiring, IconPoolHost &icon_factory, core::Workspace &workspace,
                                 IconPool &pool, QList<DraggableDesktopIcon *> &icons, RetiredWidgets &retired)
    : m_wiring(wiring)
    , m_icon_factory(icon_factory)
    , m_workspace(workspace)
    , m_pool(pool)
    , m_icons(icons)
    , m_retired(retired)
{
    // Long enough for the start's reconcile and watch set, which run on
    // workers after the first load.
    constexpr int kTrimAfterMs = 3000;
    m_memory_trim.setSingleShot(true);
    m_memory_trim.setInterval(kTrimAfterMs);
    m_trim_worker.setMaxThreadCount(1);
    m_caption_worker.setMaxThreadCount(1);
    QObject::connect(&m_memory_trim, &QTimer::timeout, &m_wiring.window,
                     core::guard_entry(lcCanvas(), "memory trim", [this] {
                         m_trim_worker.start([] {
                             core::guarded(lcCanvas(), "memory trim",
                                           [] { core::return_freed_memory_to_the_system(); });
                         });
                     }));
}

// ---- switching ---------------------------------------------------------------

void WorkspaceReload::switch_workspace(qint64 workspace_id)
{
    // From the native desktop or the tray the canvas first comes back; that
    // return shows the workspace itself.
    DesktopStates &states = *m_wiring.states;
    if (!states.virtual_desktop_active() || !m_wiring.window.isVisible()) {
        states.switch_to_virtual_desktop(workspace_id);
        return;
    }
    if (std::optional<core::Workspace> workspace = m_wiring.canvas.engine()->get_workspace(workspace_id)) {
        m_workspace = std::move(*workspace);
        // The next paint chooses and scales the new workspace's picture, and
        // a catalog picture whose fetch failed for another workspace may be
        // fetched again at once.
        m_wiring.painter.forget_picture(true);
        m_wiring.painter.wallpaper().forget_failed_fetches();
        load_workspace_icons(false);
        m_wiring.window.update();
    }
    states.pin_canvas_and_dock();
}

// ---- the rebuild -----------------------------------------------------------

void WorkspaceReload::load_workspace_icons(bool sync_watcher)
{
    const std::optional<qint64> workspace = m_workspace.id;
    if (workspace != m_icons_workspace) {
        // Another workspace changes nearly every widget: the old ones stay
        // on screen until the new set is complete; then the canvas repaints
        // once. A failure ends the rebuild here and goes on to the caller,
        // with repainting on again.
        const RepaintPause pause(&m_wiring.window);
        rebuild_workspace_widgets();
        m_icons_workspace = workspace;
        m_memory_trim.start();
    } else {
        // The same workspace again: each widget that changed repaints its
        // own rectangle, so one renamed icon repaints that icon and not the
        // whole canvas with every other icon over it. Nothing is painted
        // before the rebuild returns to the event loop either way.
        rebuild_workspace_widgets();
    }
    CanvasFileChanges &changes = m_wiring.changes;
    if (sync_watcher && changes._watcher_started())
        changes._sync_target_watcher();
    // Re-linking the dock to a withdrawn canvas (a reload on the way back
    // from the native desktop or the tray) restacks it against an unmapped
    // sibling, and the window manager then leaves the canvas unmanaged
    // when it is mapped again; the way back pins both windows once the
    // canvas is shown.
    const KestruneDock *dock = m_wiring.canvas.dock();
    if (dock && !dock->is_always_on_top() && m_wiring.window.isVisible())
        m_wiring.states->link_dock_owner(true);
}

void WorkspaceReload::rebuild_workspace_widgets()
{
    ++m_rebuild_count;
    // Added items still waiting for an icon are shown by the rebuild.
    m_added_items_to_show.clear();
    if (!m_workspace.id) {
        clear_icon_widgets();
        return;
    }
    // Fences go first, as they always did: the placing of icons below
    // looks past them, and they come back from their items once the icons
    // stand. A fence whose item and folder are as stored is kept aside and
    // comes back as it is, with its entries brought up to date.
    FenceCoordinator &fences = m_wiring.fences;
    core::VirtualEngine &engine = *m_wiring.canvas.engine();
    WorkspaceSorter &sorter = m_wiring.sorter;
    QList<DesktopFenceWidget *> previous_fences = fences.take_all();
    const qint64 ws = *m_workspace.id;
    bool placed_only = false;
    QList<core::DesktopItem> items = read_items(engine, ws, placed_only);
    items = WorkspaceSeeder(m_wiring.canvas)._seed_on_first_load(items);
    if (sorter.is_workspace_auto_sort_enabled(ws)
        && sorter._compute_and_persist_sorted_positions(ws, sorter.get_workspace_sort_by(ws)))
        items = read_items(engine, ws, placed_only);

    QHash<qint64, core::VirtualFolder> folders;
    for (const core::VirtualFolder &folder : engine.get_virtual_folders(ws)) {
        if (folder.id)
            folders.insert(*folder.id, folder);
    }

    // An item whose folder is open as a fence is shown as that fence; every
    // other item, a collapsed or foreign folder reference too, as an icon.
    QList<core::DesktopItem> icon_items;
    QList<std::pair<core::DesktopItem, core::VirtualFolder>> fence_items;
    icon_items.reserve(items.size());
    for (core::DesktopItem &item : items) {
        const std::optional<qint64> folder_id = referenced_folder_id(item);
        const auto folder = folder_id ? folders.constFind(*folder_id) : folders.cend();
        if (folder != folders.cend() && folder->is_expanded)
            fence_items.emplaceBack(std::move(item), *folder);
        else
            icon_items << std::move(item);
    }
    // Whole before they are compared with the fences on show.
    if (placed_only)
        read_fences_whole(engine, fence_items);

    QList<DesktopFenceWidget *> spare_fences;
    QHash<qint64, DesktopFenceWidget *> kept_fences =
        fences.keep_unchanged(previous_fences, fence_items, ws, spare_fences);

    // One walk over the free slots for the whole load: a hundred thousand
    // icons stored on top of each other (another machine's grid) move in one
    // pass, and their new places are stored on the worker in one block.
    Positions occupied;
    FreeSlotWalk free_slots(m_wiring.grid.icon_places());
    QList<core::DesktopItemMove> moves;
    for (core::DesktopItem &item : icon_items) {
        place_clear_of_earlier_icons(item, occupied, free_slots, moves);
        occupied.emplace(int(item.pos_x), int(item.pos_y));
    }
    // Shown at their new places from the first frame; stored meanwhile.
    m_wiring.place_writer.store(m_wiring.canvas.db(), std::move(moves), &m_wiring.window);
    // Every item joins the pool's list; those on the canvas's area get a
    // widget.
    const WindowFit &fit = *m_wiring.window_fit;
    m_pool.sync(std::move(icon_items), fit.screens() ? fit.screens() : canvas_screens(),
                placed_only ? IconPool::Records::PlacesOnly : IconPool::Records::Whole);
    QStringList names;
    names.reserve(m_icons.size());
    for (const DraggableDesktopIcon *icon : std::as_const(m_icons))
        names << icon->item().name;
    prelay_captions(m_caption_worker, names, m_wiring.window.devicePixelRatioF());
    for (const auto &[item, folder] : std::as_const(fence_items)) {
        if (DesktopFenceWidget *fence = kept_fences.take(*folder.id))
            fences.bring_back(fence);
        else if (!spare_fences.isEmpty())
            fences.reuse(spare_fences.takeFirst(), item, folder);
        else
            fences.create(item, folder);
    }
    for (DesktopFenceWidget *fence : std::as_const(spare_fences))
        fence->cleanup_signals();
    m_retired.retire({spare_fences.cbegin(), spare_fences.cend()});
    fences.sync_order_buttons();
    m_wiring.layers._restack_canvas_layers();
}

// A workspace of more items than get widgets (an import can bring 100 000)
// is read in two steps: every item's place first, enough to lay them out,
// then the whole record of the few the canvas shows. Reading
// every column of every row made most of a switch's time.
QList<core::DesktopItem> WorkspaceReload::read_items(const core::VirtualEngine &engine, qint64 workspace_id,
                                                     bool &placed_only)
{
    placed_only = engine.count_desktop_items(workspace_id) > IconPool::MAX_WIDGETS;
    if (!placed_only)
        return engine.get_desktop_items(workspace_id);
    const QList<core::DesktopItemPlace> places = engine.get_desktop_item_places(workspace_id);
    QList<core::DesktopItem> items;
    items.reserve(places.size());
    for (const core::DesktopItemPlace &place : places) {
        core::DesktopItem item;
        item.id = place.id;
        item.workspace_id = workspace_id;
        item.item_type = place.item_type;
        item.target_path = place.target_path;
        item.pos_x = place.pos_x;
        item.pos_y = place.pos_y;
        items << std::move(item);
    }
    return items;
}

// The whole records of the fences' items, read from their places alone; an
// item deleted meanwhile is left out. The icons' records the pool reads
// itself, for the items that get a widget.
void WorkspaceReload::read_fences_whole(const core::VirtualEngine &engine,
                                        QList<std::pair<core::DesktopItem, core::VirtualFolder>> &fence_items)
{
    if (fence_items.isEmpty())
        return;
    QList<qint64> ids;
    ids.reserve(fence_items.size());
    for (const auto &[item, folder] : std::as_const(fence_items))
        ids << item.id.value_or(0);
    QHash<qint64, core::DesktopItem> whole;
    for (core::DesktopItem &item : engine.get_desktop_items_by_ids(ids))
        whole.insert(item.id.value_or(0), std::move(item));
    QList<std::pair<core::DesktopItem, core::VirtualFolder>> fences_whole;
    for (const auto &[placed, folder] : std::as_const(fence_items)) {
        const auto found = whole.constFind(placed.id.value_or(0));
        if (found != whole.cend())
            fences_whole.emplaceBack(*found, folder);
    }
    fence_items = std::move(fences_whole);
}

void WorkspaceReload::place_clear_of_earlier_icons(core::DesktopItem &item, const Positions &occupied,
                                                   FreeSlotWalk &free_slots, QList<core::DesktopItemMove> &moves) const
{
    // Of two icons stored on top of each other the earlier (lower id) keeps
    // its place. Free places are never snapped to the grid.
    if (!m_wiring.grid.is_slot_occupied(int(item.pos_x), int(item.pos_y), occupied))
        return;
    // The set only grows during a load, so the walk answers as a search
    // from the first slot would.
    const auto [x, y] = free_slots.next(occupied);
    if (item.id && *item.id != 0)
        moves.append(core::DesktopItemMove{*item.id, item.pos_x, item.pos_y, x, y});
    item.pos_x = x;
    item.pos_y = y;
}

// ---- retiring the widgets of the last load --------------------------------

void WorkspaceReload::clear_icon_widgets()
{
    // A reload may run inside an icon's own handler, or inside a menu or a
    // message box that an icon opened; the icon's method is then still on
    // the stack and must find its object alive when the nested loop ends.
    QList<QWidget *> retiring;
    for (DraggableDesktopIcon *icon : m_pool.clear())
        retiring << icon;
    // Other icons of this canvas (one made outside the list) go the same way.
    for (DraggableDesktopIcon *icon : m_wiring.window.findChildren<DraggableDesktopIcon *>(Qt::FindDirectChildrenOnly)) {
        if (!retiring.contains(icon))
            retiring << icon;
    }
    m_retired.retire(retiring);
    m_wiring.fences.retire_all();
}

// ---- the icon factory -----------------------------------------------

DraggableDesktopIcon *WorkspaceReload::_create_icon_widget(const core::DesktopItem &item, int missing_child_count)
{
    // The item joins the workspace's list, so walks and the selection see it.
    m_pool.add(item);
    DraggableDesktopIcon *icon = m_icon_factory.make_icon_widget(item, missing_child_count);
    icon->show();
    m_icons << icon;
    // A new icon never covers a fence.
    if (!m_wiring.fences.widgets().isEmpty())
        m_wiring.layers._restack_canvas_layers();
    return icon;
}

} // namespace kestrune::ui::desktop

