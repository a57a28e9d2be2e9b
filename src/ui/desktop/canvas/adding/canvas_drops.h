#pragma once

// CanvasDrops: what is dropped onto the canvas: files and web addresses
// from other programs, and fence tiles dragged out of a fence
// (canvas_drops.cpp). The canvas hands its drag and drop events here.
//
// It answers to the canvas it drops onto through the few parts it is given:
// what lies under the pointer is the fences' and the drop targets', the
// free places the grid's, the relink offers and the watcher hand-over the
// outside items', the new icons the reload's, the toasts the canvas's.
// A drop is placed among the stored places once those a load moved are
// stored.

#include "base/models.h"

#include <QList>

#include <functional>
#include <optional>
#include <utility>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QObject;
class QWidget;

namespace kestrune::ui::desktop {

class DropPreparer;
class EditingCanvas;
class FenceCoordinator;
class IconDropTargets;
class IconGrid;
class OutsideItems;
class PlaceWriter;
class WorkspaceReload;
struct DesktopDropJob;
struct DesktopDropPlan;
struct PreparedDrop;

class CanvasDrops
{
public:
    // What the drops work with; all of it outlives this. `window` is the
    // canvas, the parent of the drop worker and watched across the relink
    // questions' nested loops.
    struct Wiring
    {
        QWidget &window;
        EditingCanvas &canvas;
        const FenceCoordinator &fences;
        const IconDropTargets &drop_targets;
        const IconGrid &grid;
        OutsideItems &outside_items;
        WorkspaceReload &reload;
        // The places the latest load moved icons to, on their way to the
        // database: a drop is placed once they are there.
        const PlaceWriter &place_writer;
    };

    explicit CanvasDrops(Wiring wiring) : m_wiring(wiring) {}
    CanvasDrops(const CanvasDrops &) = delete;
    CanvasDrops &operator=(const CanvasDrops &) = delete;

    void drag_enter(QDragEnterEvent *event);
    void drag_move(QDragMoveEvent *event);
    void drop(QDropEvent *event);

    std::optional<std::pair<qint64, qint64>> _parse_fence_tile_mime(const QMimeData *md) const;
    // The object a drag event came from, read in place of the event's own
    // source: tests stand in for a drag this program started. An empty
    // function puts the event's source back.
    using DragSourceProbe = std::function<QObject *(const QDropEvent *)>;
    static void _set_drag_source_probe(DragSourceProbe probe);
    // The worker that reads drops of files onto the desktop (made on first
    // use), and the GUI-thread half of such a drop once it has been read:
    // the relink questions; the places and the write block follow on the
    // worker, then the new icons.
    DropPreparer *_drop_preparer();
    void _carry_out_desktop_drop(const DesktopDropJob &job, const PreparedDrop &prepared);
    // The end of such a drop once its records are written: the favicons,
    // the new icons, the watcher hand-over and the duplicates' toast.
    void finish_desktop_drop(qint64 workspace_id, const DesktopDropPlan &plan, const QList<core::DesktopItem> &created);
    // A drop this long in reading shows that it is under way.
    static constexpr int DROP_PROGRESS_DELAY_MS = 400;

private:
    Wiring m_wiring;
    // A child of the canvas: joins its worker when the canvas goes.
    DropPreparer *m_drop_preparer = nullptr;
};

} // namespace kestrune::ui::desktop
