// Fence columns: the move-up and move-down order within a column and the
// move to the right edge.

#include "ui/desktop/canvas.h"

#include "ui/desktop/fence.h"

using namespace kestrune;

void KestruneCanvas::_on_fence_send_to_right(qint64)
{
    // Arrives with the fence feature.
}

std::pair<QList<KestruneCanvas::DesktopFenceWidget *>, bool> KestruneCanvas::_fence_order_group(
    DesktopFenceWidget *fence) const
{
    // Fence columns arrive with the fence feature: each fence is its own group.
    return {{fence}, false};
}

void KestruneCanvas::_sync_fence_order_buttons()
{
    // Arrives with the fence feature.
}

void KestruneCanvas::_on_fence_move_order(qint64, int)
{
    // Arrives with the fence feature.
}
