// A history card's own painting: body, strip and outline.

#include "ui/desktop/file_change_ui.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace kestrune::ui::desktop {

EventCard::EventCard(const CardStyleSpec &spec, QWidget *parent)
    : QFrame(parent)
    , m_spec(spec)
{
    setObjectName(QStringLiteral("EventCard"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
}

void EventCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QFrame::enterEvent(event);
}

void EventCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QFrame::leaveEvent(event);
}

void EventCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset puts the 1 px outline on pixel centres.
    const QRectF rect(0.5, 0.5, width() - 1.0, height() - 1.0);
    QPainterPath outline;
    outline.addRoundedRect(rect, RADIUS, RADIUS);
    const QColor fill = m_hovered ? m_spec.fill_hover : m_spec.fill;
    const QColor border = m_hovered ? m_spec.border_hover : m_spec.border;

    painter.save();
    // Clipped to the outline, the strip takes the card's left corners.
    painter.setClipPath(outline);
    painter.fillPath(outline, fill);
    painter.fillRect(QRectF(rect.left(), rect.top(), STRIP_WIDTH, rect.height()), m_spec.strip);
    painter.restore();

    painter.setPen(QPen(border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.end();
}

} // namespace kestrune::ui::desktop
