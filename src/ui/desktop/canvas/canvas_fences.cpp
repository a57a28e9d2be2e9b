// Where each fence's requests go: to the fence coordinator, to the fence
// events (fence_events.h) and to the canvas's other parts.

#include "ui/desktop/canvas/canvas.h"

#include "base/entry_guard.h"
#include "ui/desktop/fence/fence.h"

using namespace kestrune;

// Wires one fence's signals to the canvas parts that carry them out; no handler touches the fence
// itself, only the ids and values the signal brings. Call it once per fence: the slots are
// lambdas, which Qt cannot recognise as duplicates, so a second call would run each handler twice
// per signal. With the canvas as context object, Qt drops the connections when either the canvas
// or the fence is destroyed, so the captured pointer is not used after that.
void KestruneCanvas::connect_fence(DesktopFenceWidget *fence)
{
    using Fence = DesktopFenceWidget;
    const QLoggingCategory &log = lcCanvas();
    connect(fence, &Fence::collapse_requested, this,
            core::guard_entry(log, "fence collapse", [this](qint64 id) { m_fences.collapse(id); }));
    connect(fence, &Fence::open_window_requested, this,
            core::guard_entry(log, "fence folder window",
                              [this](qint64 id, const QString &name) { _open_virtual_folder_window(id, name); }));
    connect(fence, &Fence::send_to_right_requested, this,
            core::guard_entry(log, "fence send to right", [this](qint64 id) { m_fences.send_to_right(id); }));
    connect(fence, &Fence::move_order_requested, this,
            core::guard_entry(log, "fence order",
                              [this](qint64 id, int direction) { m_fences.move_order(id, direction); }));
    connect(fence, &Fence::moved, this,
            core::guard_entry(log, "fence moved",
                              [this](qint64 id, int x, int y) { m_fence_events._on_item_moved(id, x, y); }));
    connect(fence, &Fence::resized, this,
            core::guard_entry(log, "fence resized",
                              [this](qint64 id, int w, int h) { m_fences.store_size(id, w, h); }));
    // Goes straight to the removal by id, whereas the folder deletion below also passes the name
    // and takes the path with a confirmation.
    connect(fence, &Fence::deleted, this,
            core::guard_entry(log, "fence deleted", [this](qint64 id) { m_removal._on_item_deleted(id); }));
    connect(fence, &Fence::delete_folder_requested, this,
            core::guard_entry(log, "fence delete folder", [this](qint64 id, const QString &name) {
                m_removal.delete_virtual_folder_with_confirm(id, name);
            }));
    // Both ids are qint64, so swapping them would still compile; the folder comes first, then the
    // file, here and in the handler.
    connect(fence, &Fence::move_out_requested, this,
            core::guard_entry(log, "fence move out",
                              [this](qint64 folder_id, qint64 file_id, const QString &name, const QString &path,
                                     const QString &extension) {
                                  m_fence_events._on_fence_move_out(folder_id, file_id, name, path, extension);
                              }));
    // Target sync hears of the fence's new entries even before the watcher
    // has started; the hand-over never fails to its caller.
    connect(fence, &Fence::items_changed, this,
            core::guard_entry(log, "fence entries changed", [this](qint64) { m_changes._sync_target_watcher(); }));
    // Opacity comes without a fence id, so the handler cannot tell which fence sent it. This
    // signal only applies the value; storing it is left to the commit below.
    connect(fence, &Fence::opacity_changed, this,
            core::guard_entry(log, "fence opacity preview", [this](int pct) { m_fences.apply_opacity(pct); }));
    connect(fence, &Fence::opacity_committed, this,
            core::guard_entry(log, "fence opacity commit", [this](int pct) { m_fences.persist_opacity(pct); }));
}

