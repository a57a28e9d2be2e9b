// Moving and resizing a fence with the mouse.
//
// No mouse grab is taken: Qt keeps sending the moves and the release to the
// widget that got the press, which may be the fence, its header, the tile
// viewport or the grid container. The handlers and the event filter share
// one hit test and one set of gesture steps, and every placement is worked
// out from the press state and the total travel in global coordinates, so a
// gesture behaves the same whichever of them carries it.

#include "ui/desktop/fence/fence_geometry.h"

#include "base/entry_guard.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_log.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace kestrune::ui::desktop {

namespace {

using Fence = DesktopFenceWidget;

// The move band: the header and 5 px below it.
constexpr int kMoveBandBottom = Fence::HEADER_HEIGHT + 5;
// The top corner zones are shallower than the bottom ones.
constexpr int kTopCornerDepth = Fence::EDGE_MARGIN + 4;
// Within this many px of the border a button does not block the zones.
constexpr int kButtonBorder = 5;
constexpr int kLeastX = 10;
constexpr int kLeastY = 60;
constexpr int kCanvasGap = 10;

bool is_mouse_route(QEvent::Type type)
{
    return type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
}

} // namespace

FenceBounds fence_bounds(const QWidget *parent)
{
    if (!parent)
        return {};
    return {parent->width() - kCanvasGap, parent->height() - kCanvasGap};
}

std::optional<QString> fence_hit_zone(int x, int y, int w, int h, bool over_button)
{
    if (over_button && kButtonBorder < x && x < w - kButtonBorder && kButtonBorder < y && y < h - kButtonBorder)
        return std::nullopt;
    const int grip = Fence::EDGE_GRIP;
    const int margin = Fence::EDGE_MARGIN;
    if (x <= grip && y <= kTopCornerDepth)
        return QStringLiteral("top_left");
    if (x >= w - grip && y <= kTopCornerDepth)
        return QStringLiteral("top_right");
    if (x <= grip && y >= h - grip)
        return QStringLiteral("bottom_left");
    if (x >= w - grip && y >= h - grip)
        return QStringLiteral("bottom_right");
    if (x <= margin)
        return QStringLiteral("left");
    if (x >= w - margin)
        return QStringLiteral("right");
    if (y <= margin)
        return QStringLiteral("top");
    if (y >= h - margin)
        return QStringLiteral("bottom");
    return std::nullopt;
}

QPoint fence_move_target(const QRect &g, const QPoint &d, const FenceBounds &bounds)
{
    // The least corner wins over the far bounds on a canvas too small.
    const int x = std::max(kLeastX, std::min(g.x() + d.x(), std::max(kLeastX, bounds.max_x - g.width())));
    const int y = std::max(kLeastY, std::min(g.y() + d.y(), std::max(kLeastY, bounds.max_y - g.height())));
    return {x, y};
}

QRect fence_resize_target(const QString &mode, const QRect &g, const QPoint &d, const FenceBounds &bounds)
{
    // R and B are one past the last column and row, so R - L is the width.
    int left = g.x();
    int top = g.y();
    int right = g.x() + g.width();
    int bottom = g.y() + g.height();
    // The order matters: the right edge is bounded by the left one as just
    // placed, the bottom by the top.
    if (mode.contains(QLatin1String("left")))
        left = std::max(std::max(kLeastX, right - Fence::MAX_W), std::min(right - Fence::MIN_W, g.x() + d.x()));
    if (mode.contains(QLatin1String("right")))
        right = std::max(left + Fence::MIN_W,
                         std::min(std::min(bounds.max_x, left + Fence::MAX_W), g.x() + g.width() + d.x()));
    if (mode.contains(QLatin1String("top")))
        top = std::max(std::max(kLeastY, bottom - Fence::MAX_H), std::min(bottom - Fence::MIN_H, g.y() + d.y()));
    if (mode.contains(QLatin1String("bottom")))
        bottom = std::max(top + Fence::MIN_H,
                          std::min(std::min(bounds.max_y, top + Fence::MAX_H), g.y() + g.height() + d.y()));
    return {left, top, right - left, bottom - top};
}

std::optional<QString> DesktopFenceWidget::_resize_hit_test(const QPoint &pos) const
{
    const bool over_button = qobject_cast<QPushButton *>(childAt(pos)) != nullptr;
    return fence_hit_zone(pos.x(), pos.y(), width(), height(), over_button);
}

Qt::CursorShape DesktopFenceWidget::_cursor_for_hit(const std::optional<QString> &hit, const QPoint &pos) const
{
    if (!hit)
        return pos.y() <= kMoveBandBottom ? Qt::OpenHandCursor : Qt::ArrowCursor;
    if (*hit == QLatin1String("top_left") || *hit == QLatin1String("bottom_right"))
        return Qt::SizeFDiagCursor;
    if (*hit == QLatin1String("top_right") || *hit == QLatin1String("bottom_left"))
        return Qt::SizeBDiagCursor;
    if (*hit == QLatin1String("left") || *hit == QLatin1String("right"))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

void DesktopFenceWidget::_begin_drag_or_resize(const QString &mode, QMouseEvent *event)
{
    raise_with_toast();
    _cancel_parent_marquee();
    m_drag_mode = mode;
    m_drag_start_global = event->globalPosition().toPoint();
    m_orig_geom = geometry();
    event->accept();
}

void DesktopFenceWidget::_apply_drag_or_resize(QMouseEvent *event)
{
    const QPoint travel = event->globalPosition().toPoint() - m_drag_start_global;
    const FenceBounds bounds = fence_bounds(parentWidget());
    if (m_drag_mode == QLatin1String("move")) {
        move(fence_move_target(m_orig_geom, travel, bounds));
    } else if (m_drag_mode) {
        setGeometry(fence_resize_target(*m_drag_mode, m_orig_geom, travel, bounds));
        _reflow_grid(false);
    }
    event->accept();
}

void DesktopFenceWidget::_finish_drag_or_resize()
{
    if (!m_drag_mode)
        return;
    const QString mode = *std::exchange(m_drag_mode, std::nullopt);
    if (mode == QLatin1String("move"))
        setCursor(Qt::OpenHandCursor);
    // Read before emitting: a slot may reload the canvas, which retires this
    // fence only later, so the size comparison still runs on a live object.
    const QRect now = geometry();
    const qint64 item_id = m_desktop_item.id.value_or(0);
    if (now.topLeft() != m_orig_geom.topLeft() && item_id != 0) {
        m_desktop_item.pos_x = now.x();
        m_desktop_item.pos_y = now.y();
        Q_EMIT moved(item_id, now.x(), now.y());
    }
    if (now.size() != m_orig_geom.size())
        Q_EMIT resized(m_folder_id, now.width(), now.height());
}

void DesktopFenceWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    core::guarded(lcFence(), "fence press", [&] {
        _cancel_parent_marquee();
        raise_with_toast();
        const QPoint p = event->position().toPoint();
        if (const std::optional<QString> hit = _resize_hit_test(p))
            _begin_drag_or_resize(*hit, event);
        else if (p.y() <= kMoveBandBottom)
            _begin_drag_or_resize(QStringLiteral("move"), event);
        else
            event->accept();
    });
}

void DesktopFenceWidget::mouseMoveEvent(QMouseEvent *event)
{
    core::guarded(lcFence(), "fence move", [&] {
        if (m_drag_mode) {
            _apply_drag_or_resize(event);
            return;
        }
        const QPoint p = event->position().toPoint();
        setCursor(_cursor_for_hit(_resize_hit_test(p), p));
        event->accept();
    });
}

void DesktopFenceWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_drag_mode) {
        core::guarded(lcFence(), "fence release", [&] { _finish_drag_or_resize(); });
        event->accept();
    } else if (event->button() == Qt::LeftButton) {
        event->accept();
    } else {
        QFrame::mouseReleaseEvent(event);
    }
}

void DesktopFenceWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Never handed to the base class, which would treat it as another press.
    event->accept();
    if (event->button() == Qt::LeftButton && event->position().toPoint().y() <= kMoveBandBottom)
        Q_EMIT open_window_requested(m_folder_id, m_folder_name);
}

bool DesktopFenceWidget::eventFilter(QObject *obj, QEvent *event)
{
    bool consumed = false;
    const bool handled = core::guarded(lcFence(), "fence event filter", [&] {
        // The scroll area is looked at only for a resize: while it is being
        // destroyed, its children's last events still pass through here.
        if (event->type() == QEvent::Resize) {
            const QScrollArea *scroll = m_scroll_area.data();
            if (scroll && obj == scroll->viewport()) {
                // The viewport still handles its own resize.
                _reflow_grid(false);
                return;
            }
        }
        auto *mouse = dynamic_cast<QMouseEvent *>(event);
        if (!mouse || !is_mouse_route(event->type())) {
            consumed = QFrame::eventFilter(obj, event);
            return;
        }
        const QPoint p = mapFromGlobal(mouse->globalPosition().toPoint());
        if (event->type() == QEvent::MouseMove && !m_drag_mode) {
            const std::optional<QString> hit = _resize_hit_test(p);
            if (hit || obj == m_header_widget)
                setCursor(_cursor_for_hit(hit, p));
            else
                setCursor(Qt::ArrowCursor);
            return;
        }
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            _cancel_parent_marquee();
            if (const std::optional<QString> hit = _resize_hit_test(p)) {
                _begin_drag_or_resize(*hit, mouse);
                consumed = true;
                return;
            }
            const QScrollArea *scroll = m_scroll_area.data();
            const bool tile_area = (scroll && obj == scroll->viewport()) || obj == m_grid_container;
            if (tile_area) {
                // The empty tile area only brings the fence to the front:
                // no move, no rubber band, and the toast stays where it is.
                raise();
                mouse->accept();
                consumed = true;
                return;
            }
        }
        if (m_drag_mode && event->type() == QEvent::MouseMove) {
            _apply_drag_or_resize(mouse);
            consumed = true;
        } else if (m_drag_mode && event->type() == QEvent::MouseButtonRelease) {
            _finish_drag_or_resize();
            consumed = true;
        } else {
            consumed = QFrame::eventFilter(obj, event);
        }
    });
    return handled && consumed;
}

} // namespace kestrune::ui::desktop
