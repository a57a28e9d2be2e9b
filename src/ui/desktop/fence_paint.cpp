// The fence's frame: the translucent box, the header band, the separator
// and the resize grip.

#include "ui/desktop/fence.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrune::ui::desktop {

namespace {

// The least fill alpha of a fence that is a drop target, so it stands out
// even at a low opacity.
constexpr int kDropFillAlpha = 214;

// std::nearbyint rounds in the current mode, to nearest with halves to even
// unless someone changed it; the alpha table relies on the halves.
int nearest_even(double value)
{
    return int(std::nearbyint(value));
}

} // namespace

FenceAlphas fence_alphas(int pct)
{
    const int fill = nearest_even(255 * (pct / 100.0));
    return {fill, std::min(248, fill + 24), std::max(32, std::min(80, nearest_even(fill * 0.25)))};
}

void DesktopFenceWidget::paintEvent(QPaintEvent *)
{
    // The whole frame every time; it is a few shapes, and the children
    // paint over it.
    const int w = width();
    const int h = height();
    const FenceAlphas alphas = fence_alphas(m_opacity_pct);
    const QColor fill = m_is_drop_hovered ? QColor(24, 38, 68, std::max(alphas.fill, kDropFillAlpha))
                                          : QColor(15, 19, 31, alphas.fill);
    const QPen border = m_is_drop_hovered ? QPen(QColor(59, 130, 246, 230), 2.0)
                                          : QPen(QColor(255, 255, 255, alphas.border), 1.2);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(1.0, 1.0, w - 2, h - 2);
    painter.setBrush(fill);
    painter.setPen(border);
    painter.drawRoundedRect(frame, 14.0, 14.0);

    // The band follows the box's rounded top and stays inside the border.
    QPainterPath inside;
    inside.addRoundedRect(frame.adjusted(0.6, 0.6, -0.6, -0.6), 13.4, 13.4);
    painter.save();
    painter.setClipPath(inside);
    painter.fillRect(QRectF(1.0, 1.0, w - 2, HEADER_HEIGHT - 1), QColor(24, 31, 48, alphas.header));
    painter.restore();

    painter.setPen(QPen(QColor(255, 255, 255, 26), 1.0));
    painter.drawLine(QPoint(8, HEADER_HEIGHT), QPoint(w - 8, HEADER_HEIGHT));

    painter.setPen(QPen(QColor(148, 163, 184, 150), 1.4));
    painter.drawLine(QPoint(w - 13, h - 5), QPoint(w - 5, h - 13));
    painter.drawLine(QPoint(w - 9, h - 5), QPoint(w - 5, h - 9));
}

void DesktopFenceWidget::set_drop_hovered(bool hovered)
{
    // Called on every drag move; only a change repaints.
    if (hovered == m_is_drop_hovered)
        return;
    m_is_drop_hovered = hovered;
    update();
}

} // namespace kestrune::ui::desktop
