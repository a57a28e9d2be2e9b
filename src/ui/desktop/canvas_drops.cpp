// Drops onto the canvas: files and web addresses from other programs, and
// fence tiles dragged out of a fence.

#include "ui/desktop/canvas.h"

#include "core/engine.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

using namespace kestrune;

std::optional<std::pair<qint64, qint64>> KestruneCanvas::_parse_fence_tile_mime(const QMimeData *) const
{
    // Fence tiles are dragged once fences have tiles.
    return std::nullopt;
}

void KestruneCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    // Drops arrive with the drop feature; nothing is accepted until then.
    event->ignore();
}

void KestruneCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
}

void KestruneCanvas::dropEvent(QDropEvent *event)
{
    event->ignore();
}
