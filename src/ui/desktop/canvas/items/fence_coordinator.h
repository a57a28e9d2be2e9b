#pragma once

// FenceCoordinator: the fences the canvas shows. It makes them, keeps the
// list every other part reads, hands a reload the fences it may keep or
// reuse, sets their shared opacity and answers their requests to fold up,
// resize, change places within a column or go to the right edge.
//
// The list holds the fences in the order they were shown; the later one
// lies over the earlier. A fence destroyed by any other road leaves the
// list by itself. Everything runs on the GUI thread.
//
// fence_coordinator.cpp holds the list, the making and the reload steps;
// fence_coordinator_columns.cpp the order within a column and the move to
// the right edge.

#include "base/models.h"

#include <QHash>
#include <QList>
#include <QPoint>

#include <utility>

class QWidget;

namespace kestrune::ui::desktop {

class DesktopFenceWidget;
class FenceCanvas;

class FenceCoordinator
{
public:
    using DesktopItem = kestrune::core::DesktopItem;
    using VirtualFolder = kestrune::core::VirtualFolder;

    // `canvas` is the fences' parent widget and `host` what they ask of it;
    // both are the canvas, which owns this coordinator.
    FenceCoordinator(QWidget *canvas, FenceCanvas &host);
    FenceCoordinator(const FenceCoordinator &) = delete;
    FenceCoordinator &operator=(const FenceCoordinator &) = delete;

    const QList<DesktopFenceWidget *> &widgets() const { return m_widgets; }
    // A new fence on show, connected, kept inside the canvas and on top.
    DesktopFenceWidget *create(const DesktopItem &item, const VirtualFolder &folder);

    // ---- the steps of a reload -----------------------------------------------
    // The fences of the last load, out of the list; a fence of the canvas
    // outside the list is retired.
    QList<DesktopFenceWidget *> take_all();
    // Of `previous`, the fences whose item and folder are those of
    // `fence_items`, by folder id. A fence of another workspace than
    // `shown_workspace` that may show another folder goes to `spare` (a
    // switch); every other one is retired.
    QHash<qint64, DesktopFenceWidget *> keep_unchanged(const QList<DesktopFenceWidget *> &previous,
                                                       const QList<std::pair<DesktopItem, VirtualFolder>> &fence_items,
                                                       qint64 shown_workspace, QList<DesktopFenceWidget *> &spare);
    // A kept fence back in the list, its look and entries read again.
    void bring_back(DesktopFenceWidget *fence);
    // A spare fence back in the list, showing `item` and `folder`.
    void reuse(DesktopFenceWidget *fence, const DesktopItem &item, const VirtualFolder &folder);
    // Every fence of the canvas retired, the list empty.
    void retire_all();

    // ---- drops over fences ----------------------------------------------------
    // The shown fence under `pos` (canvas coordinates); where fences overlap,
    // the one on top.
    DesktopFenceWidget *fence_at(const QPoint &pos) const;
    // Marks `target` as the fence a drop would go into and no other; null
    // marks none.
    void show_drop_target(const DesktopFenceWidget *target);

    // ---- the fences' requests ------------------------------------------------
    void collapse(qint64 folder_id);
    void store_size(qint64 folder_id, int width, int height);
    // The percent on every fence; `persist_opacity` stores it first.
    void apply_opacity(int pct);
    void persist_opacity(int pct);
    // Every fence that shows the folder reads its entries again.
    void refresh_if_open(qint64 folder_id);

    // ---- columns (fence_coordinator_columns.cpp) -----------------------------
    void send_to_right(qint64 folder_id);
    // The fences that change places with `fence`, top to bottom, and
    // whether they form a column.
    std::pair<QList<DesktopFenceWidget *>, bool> order_group(DesktopFenceWidget *fence) const;
    void sync_order_buttons();
    void move_order(qint64 folder_id, int direction);

private:
    // The first listed fence showing the folder, or null.
    DesktopFenceWidget *of_folder(qint64 folder_id) const;
    // Moves the fence and its item there and stores the place when the item
    // has a row.
    void place(DesktopFenceWidget *fence, const QPoint &to);
    void keep_inside(DesktopFenceWidget *fence) const;
    void forget_when_destroyed(DesktopFenceWidget *fence);

    QWidget *m_canvas;
    FenceCanvas &m_host;
    QList<DesktopFenceWidget *> m_widgets;
};

} // namespace kestrune::ui::desktop
