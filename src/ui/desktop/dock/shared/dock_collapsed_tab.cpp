#include "ui/desktop/dock/shared/dock_collapsed_tab.h"

#include "base/entry_guard.h"
#include "ui/desktop/dock/shared/dock_log.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kestrune::ui {

namespace {

// Opaque on purpose: the tab is the dock's only mark at the screen edge and
// must read the same over any wallpaper.
const QColor kOutline(0x3B, 0x82, 0xF6);
const QColor kFillHovered(0x1D, 0x4E, 0xD8);
const QColor kFill(0x25, 0x63, 0xEB);

} // namespace

QPainterPath DockCollapsedTab::shape_path(const QRectF &widget_rect)
{
    // The half pixels put the 1 px outline on pixel centres; the top edge
    // sits one pixel above the widget so its outline is clipped away and the
    // tab hangs from the screen edge.
    const QRectF rect = widget_rect.adjusted(0.5, -1.0, -0.5, -0.5);
    const qreal r = std::min<qreal>(12.0, rect.height());
    const qreal d = 2.0 * r;
    QPainterPath path;
    path.moveTo(rect.left(), rect.top());
    path.lineTo(rect.right(), rect.top());
    path.lineTo(rect.right(), rect.bottom() - r);
    path.arcTo(QRectF(rect.right() - d, rect.bottom() - d, d, d), 0.0, -90.0);
    path.lineTo(rect.left() + r, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - d, d, d), 270.0, -90.0);
    path.closeSubpath();
    return path;
}

void DockCollapsedTab::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kOutline, 1.0));
    painter.setBrush(underMouse() ? kFillHovered : kFill);
    painter.drawPath(shape_path(QRectF(rect())));
}

void DockCollapsedTab::enterEvent(QEnterEvent *event)
{
    update();
    QFrame::enterEvent(event);
}

void DockCollapsedTab::leaveEvent(QEvent *event)
{
    update();
    QFrame::leaveEvent(event);
}

void DockCollapsedTab::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (m_on_press)
        core::guarded(lcDock(), "DockCollapsedTab press", m_on_press);
}

} // namespace kestrune::ui
