#pragma once

// The fence's frame as painted: the translucent rounded box with its rim,
// the header band inside the box's rounded top, the separator under the
// band and the resize grip.
//
// Every fence paints its frame on every repaint of the canvas under it,
// and the box's outline and the band's rounded clip cost far more to
// rasterise than the pixels they cover. Once a frame has been painted
// twice at one place on one surface, each of its shapes is kept as the
// picture it leaves on a clear surface; drawn one after another they blend
// onto the canvas with the very arithmetic of the shapes themselves, so
// the result is the same to the bit. Only painters that blend that way use
// them: the raster engine on a 32-bit surface, at a whole-pixel offset,
// without scaling, opacity or a clip of their own. Anything else is
// painted afresh.

#include <QColor>
#include <QPen>
#include <QSize>

class QPainter;

namespace kestrune::ui::desktop {

struct FenceFrameLook
{
    QSize size;
    QColor fill;
    QPen border;
    QColor header;

    bool operator==(const FenceFrameLook &other) const
    {
        return size == other.size && fill == other.fill && border == other.border && header == other.header;
    }
};

// Paints the frame of `look` at the painter's origin, from the kept
// pictures where they give the same pixels.
void paint_fence_frame(QPainter &painter, const FenceFrameLook &look);

// Paints every shape of the frame afresh.
void paint_fence_frame_afresh(QPainter &painter, const FenceFrameLook &look);

// Whether the pictures of `look` are kept now.
bool fence_frame_look_kept(const FenceFrameLook &look);

} // namespace kestrune::ui::desktop
