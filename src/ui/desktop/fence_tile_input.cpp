// A tile's answers to the mouse: the drag of its entry, opening it, and its
// context menu.

#include "ui/desktop/fence.h"

#include "ui/desktop/drop_plan.h"

#include <QMimeData>
#include <QMouseEvent>

namespace kestrune::ui::desktop {

// Carries a tile's identity through a drag as bytes, folder id first, then a colon and the file
// id. Reading starts with a check for the tile format, so null mime data or a drag without that
// format gives nullopt and the payload parser is not called.
std::optional<std::pair<qint64, qint64>> parse_fence_tile_mime(const QMimeData *md)
{
    const QString format = QString::fromLatin1(FENCE_TILE_MIME);
    if (!md || !md->hasFormat(format))
        return std::nullopt;
    return parse_fence_tile_payload(md->data(format));
}
// Both ids are written in decimal: folder 12 and file 345 give "12:345". The order must match what
// parse_fence_tile_payload expects.
QByteArray fence_tile_payload(qint64 folder_id, qint64 file_id)
{
    return QByteArray::number(folder_id) + ':' + QByteArray::number(file_id);
}

void FenceItemTile::_show_context_menu(const QPoint &) {}
void FenceItemTile::mousePressEvent(QMouseEvent *event) { QFrame::mousePressEvent(event); }
void FenceItemTile::mouseMoveEvent(QMouseEvent *event) { QFrame::mouseMoveEvent(event); }
void FenceItemTile::mouseReleaseEvent(QMouseEvent *event) { QFrame::mouseReleaseEvent(event); }
void FenceItemTile::mouseDoubleClickEvent(QMouseEvent *event) { QFrame::mouseDoubleClickEvent(event); }
void FenceItemTile::_start_drag() {}

} // namespace kestrune::ui::desktop
