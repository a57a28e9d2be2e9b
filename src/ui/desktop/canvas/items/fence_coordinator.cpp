// The fences' list, their making and the steps a reload takes with them.
//
// A fence whose item and folder did not change is kept through a reload and
// reads its entries again; on a switch a fence of the last workspace may
// show a folder of the new one; every other fence is rebuilt. Fences leave
// through the canvas's retirement: hidden and detached at once, deleted once
// control is back in the main loop.

#include "ui/desktop/canvas/items/fence_coordinator.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/shared/fence_canvas.h"
#include "ui/desktop/fence/fence.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace kestrune::ui::desktop {

namespace {

// A fence is kept this far from the canvas's left, right and bottom edges,
// and no higher than this from its top, when it is shown.
constexpr int kFenceSideMargin = 10;
constexpr int kFenceTopMargin = 60;
// Below these canvas sizes (a canvas not fitted to a screen yet) fences
// are left where they are stored.
constexpr int kKeepInsideMinWidth = 300;
constexpr int kKeepInsideMinHeight = 240;

} // namespace

FenceCoordinator::FenceCoordinator(QWidget *canvas, FenceCanvas &host)
    : m_canvas(canvas)
    , m_host(host)
{
}

DesktopFenceWidget *FenceCoordinator::create(const DesktopItem &item, const VirtualFolder &folder)
{
    auto *fence = new DesktopFenceWidget(m_host.db(), m_host.engine(), m_host.win(), item, folder, m_canvas);
    keep_inside(fence);
    m_host.connect_fence(fence);
    forget_when_destroyed(fence);
    fence->show();
    m_widgets << fence;
    sync_order_buttons();
    m_host._restack_canvas_layers();
    return fence;
}

void FenceCoordinator::forget_when_destroyed(DesktopFenceWidget *fence)
{
    // The list is emptied by every reload, but a fence destroyed by any
    // other road must not stay behind in it as a dangling pointer. Retiring
    // a fence cuts this link (the canvas's retire_widgets).
    QObject::connect(fence, &QObject::destroyed, m_canvas, [this, fence] { m_widgets.removeAll(fence); });
}

QList<DesktopFenceWidget *> FenceCoordinator::take_all()
{
    QList<DesktopFenceWidget *> fences = std::exchange(m_widgets, {});
    // Other fences of this canvas (one made outside the list) are retired.
    QList<QWidget *> strays;
    for (DesktopFenceWidget *fence : m_canvas->findChildren<DesktopFenceWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!fences.contains(fence)) {
            fence->cleanup_signals();
            strays << fence;
        }
    }
    m_host.retire_widgets(strays);
    return fences;
}

QHash<qint64, DesktopFenceWidget *> FenceCoordinator::keep_unchanged(
    const QList<DesktopFenceWidget *> &previous, const QList<std::pair<DesktopItem, VirtualFolder>> &fence_items,
    qint64 shown_workspace, QList<DesktopFenceWidget *> &spare)
{
    // A switch shows other folders in the fences built for the last
    // workspace: their frames, headers and tiles stay and only what they
    // show changes. A reload of the same workspace builds a changed fence
    // anew, as ever.
    QHash<qint64, std::pair<DesktopItem, VirtualFolder>> wanted;
    for (const auto &entry : fence_items)
        wanted.insert(*entry.second.id, entry);
    QHash<qint64, DesktopFenceWidget *> kept;
    QList<QWidget *> retiring;
    for (DesktopFenceWidget *fence : previous) {
        const auto match = wanted.constFind(fence->folder_id());
        const bool same = match != wanted.cend() && !kept.contains(fence->folder_id()) &&
                          fence->desktop_item() == match->first && fence->virtual_folder() == match->second;
        if (same) {
            kept.insert(fence->folder_id(), fence);
        } else if (fence->desktop_item().workspace_id != shown_workspace && fence->can_show_another_folder()) {
            spare << fence;
        } else {
            fence->cleanup_signals();
            retiring << fence;
        }
    }
    m_host.retire_widgets(retiring);
    return kept;
}

void FenceCoordinator::bring_back(DesktopFenceWidget *fence)
{
    // The look that is stored apart from the fence's own item may have
    // changed since it was made.
    const std::optional<QString> stored =
        m_host.db()->get_setting(QStringLiteral("fence_opacity"), QString::number(DEFAULT_FENCE_OPACITY));
    fence->set_opacity_pct(clamp_fence_opacity(stored ? QVariant(*stored) : QVariant()));
    fence->reload_items();
    keep_inside(fence);
    m_widgets << fence;
}

void FenceCoordinator::reuse(DesktopFenceWidget *fence, const DesktopItem &item, const VirtualFolder &folder)
{
    fence->show_folder(item, folder);
    keep_inside(fence);
    m_widgets << fence;
}

void FenceCoordinator::retire_all()
{
    // A fence first lets go of its popover, timers and the favicon hub.
    QList<DesktopFenceWidget *> fences = std::exchange(m_widgets, {});
    for (DesktopFenceWidget *fence : m_canvas->findChildren<DesktopFenceWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!fences.contains(fence))
            fences << fence;
    }
    QList<QWidget *> retiring;
    for (DesktopFenceWidget *fence : std::as_const(fences)) {
        fence->cleanup_signals();
        retiring << fence;
    }
    m_host.retire_widgets(retiring);
}

void FenceCoordinator::keep_inside(DesktopFenceWidget *fence) const
{
    // Only shown there: the stored place stays until the fence is next
    // moved, so a smaller screen for a while loses nothing.
    const int canvas_w = m_canvas->width();
    const int canvas_h = m_canvas->height();
    if (canvas_w <= kKeepInsideMinWidth || canvas_h <= kKeepInsideMinHeight)
        return;
    const QRect geometry = fence->geometry();
    const int right_most = std::max(kFenceSideMargin, canvas_w - geometry.width() - kFenceSideMargin);
    const int lowest = std::max(kFenceTopMargin, canvas_h - geometry.height() - kFenceSideMargin);
    const int x = std::max(kFenceSideMargin, std::min(geometry.x(), right_most));
    const int y = std::max(kFenceTopMargin, std::min(geometry.y(), lowest));
    if (x != geometry.x() || y != geometry.y())
        fence->move(x, y);
}

// ---- drops over fences ------------------------------------------------------------

DesktopFenceWidget *FenceCoordinator::fence_at(const QPoint &pos) const
{
    // Where fences overlap, the one made last lies on top and wins.
    for (auto it = m_widgets.crbegin(); it != m_widgets.crend(); ++it) {
        DesktopFenceWidget *fence = *it;
        if (fence && fence->isVisible() && fence->geometry().contains(pos))
            return fence;
    }
    return nullptr;
}

void FenceCoordinator::show_drop_target(const DesktopFenceWidget *target)
{
    for (DesktopFenceWidget *fence : std::as_const(m_widgets)) {
        if (fence)
            fence->set_drop_hovered(fence == target);
    }
}

// ---- the fences' requests ------------------------------------------------------

void FenceCoordinator::collapse(qint64 folder_id)
{
    // The stored size stays, so the fence opens again as it was.
    if (m_host.engine()->set_virtual_folder_fence_state(folder_id, false))
        m_host.load_workspace_icons();
}

void FenceCoordinator::store_size(qint64 folder_id, int width, int height)
{
    // The fence already has its new size; only the store is missing. The
    // engine keeps the size within the fence's limits.
    m_host.engine()->set_virtual_folder_fence_state(folder_id, std::nullopt, width, height);
}

void FenceCoordinator::apply_opacity(int pct)
{
    const int value = clamp_fence_opacity(pct);
    for (DesktopFenceWidget *fence : m_widgets) {
        if (fence)
            fence->set_opacity_pct(value);
    }
}

void FenceCoordinator::persist_opacity(int pct)
{
    const int value = clamp_fence_opacity(pct);
    m_host.db()->set_setting(QStringLiteral("fence_opacity"), QString::number(value));
    apply_opacity(value);
}

void FenceCoordinator::refresh_if_open(qint64 folder_id)
{
    for (DesktopFenceWidget *fence : m_widgets) {
        if (fence && fence->folder_id() == folder_id)
            fence->reload_items();
    }
}

} // namespace kestrune::ui::desktop
