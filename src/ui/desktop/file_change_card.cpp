// A history card's own painting: body, strip and outline.

#include "ui/desktop/file_change_ui.h"

#include <QEnterEvent>
#include <QPainter>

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
    // TODO(card): body, strip and outline.
}

} // namespace kestrune::ui::desktop
