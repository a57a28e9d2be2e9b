#include "ui/desktop/canvas/items/icon_layer.h"

#include "ui/desktop/canvas/items/icon_pool.h"
#include "ui/desktop/canvas/items/selection_band.h"
#include "ui/desktop/icon/desktop_icon.h"

#include <QRect>

#include <algorithm>

namespace kestrune::ui::desktop {

namespace {

// Manhattan length the pointer must travel from the press before a band
// shows; shorter moves are a plain click.
constexpr int kRubberThreshold = 4;
// Repainted around the band's last place when it goes, so no trace of its
// rim is left behind.
constexpr int kBandRepaintMargin = 4;

// The band between the press point and the pointer, both corners inside
// whichever way it was drawn. (QRect::normalized() would not do: for a
// rectangle drawn up or to the left it moves both edges one pixel inwards,
// so a band drawn backwards would miss icons the same band drawn forwards
// touches.)
QRect band_between(const QPoint &a, const QPoint &b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

bool adds_to_selection(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

CanvasIconLayer::CanvasIconLayer(QWidget &canvas, IconPool &icons)
    : m_canvas(canvas)
    , m_icons(icons)
    // Draws its own rim and fill: styles ignore a style sheet's look here.
    , m_band(new SelectionBand(&canvas))
{
    m_band->hide();
}

QList<DraggableDesktopIcon *> CanvasIconLayer::selected_icons() const
{
    return m_icons.selected_icons();
}

QList<core::DesktopItem> CanvasIconLayer::selected_items() const
{
    return m_icons.selected_items();
}

void CanvasIconLayer::deselect_all(DraggableDesktopIcon *except_icon)
{
    // Icons not selected are left alone: no restyle for them.
    const bool keep = except_icon && except_icon->_is_selected();
    m_icons.deselect_all(except_icon ? except_icon->item().id : std::nullopt);
    if (keep)
        except_icon->set_selected(true);
}

void CanvasIconLayer::select_all()
{
    m_icons.select_all();
}

void CanvasIconLayer::note_selected(const DraggableDesktopIcon &icon)
{
    m_icons.note_selected(icon);
}

void CanvasIconLayer::press_band(const QPoint &at, Qt::KeyboardModifiers modifiers)
{
    if (!adds_to_selection(modifiers))
        deselect_all(nullptr);
    m_origin = at;
    m_press_active = true;
    m_drag_started = false;
    m_banding = false;
}

void CanvasIconLayer::drag_band(const QPoint &to, Qt::KeyboardModifiers modifiers)
{
    if (!m_press_active)
        return;
    if (!m_drag_started && (to - m_origin).manhattanLength() >= kRubberThreshold) {
        m_drag_started = true;
        m_banding = true;
        m_band->setGeometry(QRect(m_origin, QSize(0, 0)));
        m_band->show();
    }
    if (!m_banding)
        return;
    const QRect band = band_between(m_origin, to);
    m_band->setGeometry(band);
    // Read on every move, so Control pressed during the drag changes the
    // rule from the next move on.
    const bool keep_others = adds_to_selection(modifiers);
    // Over the items' places, so an item is chosen whether or not it has a
    // widget now.
    m_icons.select_by([&band, keep_others](const QRect &tile, bool selected) {
        return band.intersects(tile) || (keep_others && selected);
    });
}

void CanvasIconLayer::cancel_band()
{
    m_press_active = false;
    m_banding = false;
    m_drag_started = false;
    // Shown, even while the canvas itself is hidden: the band must not come
    // back with the canvas.
    if (m_band->isHidden())
        return;
    const QRect last = m_band->geometry().adjusted(-kBandRepaintMargin, -kBandRepaintMargin, kBandRepaintMargin,
                                                   kBandRepaintMargin);
    m_band->hide();
    m_band->setGeometry(QRect(0, 0, 0, 0));
    // Only the band's former area: a full repaint of the wallpaper would
    // cost a frame for nothing.
    m_canvas.update(last);
}

} // namespace kestrune::ui::desktop
