// A history card's own painting: body, strip and outline, then its icon
// chip, texts, dot, tag and chips; its buttons, its tool tip and hover.

#include "ui/desktop/changes/file_change_card_looks.h"
#include "ui/desktop/changes/file_change_ui.h"

#include "ui/icons/icons.h"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QStyle>
#include <QToolTip>

namespace kestrune::ui::desktop {

namespace {

using namespace card_looks;

// A line of the user's text, placed as a label places it.
int text_flags(const QString &text, int more = 0)
{
    // Direction is read from each string itself and then forced, so a right-to-left message and a
    // left-to-right path can stand on one card.
    const bool rtl = text.isRightToLeft();
    return (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextExpandTabs
           | (rtl ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight) | more;
}

void paint_text(QPainter &painter, const QRect &rect, const QFont &font, const QColor &ink, const QString &text,
                int more = 0)
{
    // Parts the layout left out have no rectangle, and a narrow card can squeeze the path to width
    // 0; both stop here.
    if (rect.isEmpty() || text.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(rect, text_flags(text, more), text);
}

} // namespace

EventCard::EventCard(const CardStyleSpec &spec, QWidget *parent)
    : QFrame(parent)
    , m_spec(spec)
{
    setObjectName(QStringLiteral("EventCard"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells layouts to ask heightForWidth(), since the wrapped message makes the card taller as it
    // gets narrower.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The icon depends on the spec alone, so it is rendered once here and new content leaves it as
    // it is.
    m_icon = render_svg_icon(spec.icon_name, spec.icon_fg, ICON_GLYPH).pixmap(ICON_GLYPH, ICON_GLYPH);
}

void EventCard::set_content(const EventCardContent &content)
{
    m_content = content;
    // Kept measures are checked only against the font and kept places only against the width.
    // Neither notices new text, so both are dropped by hand once the new content is stored.
    _forget_measures();
    // paintEvent() compares size, ratio and hover but not content; without this, new text on a
    // card of the same size would show the old picture.
    m_picture = QPixmap();
    // What a screen reader says of the card: its title, then its message.
    setAccessibleName(content.title);
    setAccessibleDescription(content.path_line.isEmpty() ? content.message
                                                         : content.message + QLatin1Char('\n') + content.full_path);
    updateGeometry();
    update();
}

// Adds a button at the end of the button row. The card is its parent and so deletes it; the caller
// gets the pointer to work with.
CardActionButton *EventCard::add_action(const QString &label, const QString &role)
{
    auto *button = new CardActionButton(label, role, this);
    m_buttons << button;
    // The button must be in the list before the places are worked out again, so that the last
    // rectangle is its own. Earlier buttons keep their places because the row fills from the left.
    // The text measures stay valid, as they hold nothing of the buttons.
    m_parts.reset();
    const Parts &placed = parts();
    button->setGeometry(placed.buttons.constLast());
    updateGeometry();
    return button;
}

bool EventCard::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The whole path, over its shortened line.
        auto *help = static_cast<QHelpEvent *>(event);
        const QRect path = parts().path;
        // The tip is bound to the path's rectangle, so it goes away when the pointer leaves that
        // row. The conversion from plain text keeps a "<" or "&" in a path from being read as
        // markup.
        if (!m_content.full_path.isEmpty() && path.contains(help->pos()))
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(m_content.full_path), this, path);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::FontChange) {
        // Only places and picture are dropped: _measures() compares the font itself. The picture
        // has to go because a new font need not change the card's size.
        m_parts.reset();
        m_picture = QPixmap();
        updateGeometry();
    }
    return QFrame::event(event);
}

void EventCard::enterEvent(QEnterEvent *event)
{
    // The changed flag makes the kept picture stale at the next paint. Moving on to one of the
    // card's own buttons sends the card no leave event, so it stays lit there.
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

void EventCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // parts() works the places out again if the width changed; a change of height alone reuses
    // them.
    const QList<QRect> places = parts().buttons;
    for (int i = 0; i < m_buttons.size() && i < places.size(); ++i)
        m_buttons.at(i)->setGeometry(places.at(i));
}

// Paints the card into a kept pixmap and copies that to the screen, so repaints that change
// nothing skip the text and path drawing. The buttons are child widgets and are not in the
// picture.
void EventCard::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // The size is rounded before it is compared because fractional ratios do not divide evenly: a
    // width of 301 at 1.25 gives 376 pixels, which is 300.8 back and rounds to 301. Compared
    // unrounded, such a card would be painted anew each time.
    const bool stale = m_picture.isNull() || m_picture.deviceIndependentSize().toSize() != size()
                       || !qFuzzyCompare(m_picture.devicePixelRatio(), ratio) || m_picture_hovered != m_hovered;
    if (stale) {
        QPixmap picture((QSizeF(size()) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        // A new pixmap's pixels are undefined; clearing them also leaves the corners outside the
        // outline see-through.
        picture.fill(Qt::transparent);
        QPainter into(&picture);
        _paint_body(into);
        _paint_parts(into, parts());
        // The painter lets go of the pixmap before it is copied into the member.
        into.end();
        m_picture = picture;
        m_picture_hovered = m_hovered;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void EventCard::_paint_body(QPainter &painter) const
{
    painter.save();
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
    // Ends the clip before the outline is drawn, as it would cut off the outer half of the 1 px
    // line.
    painter.restore();

    painter.setPen(QPen(border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

void EventCard::_paint_parts(QPainter &painter, const Parts &parts) const
{
    const QFont base = font();
    // The ink can stay unset because this box is painted with an empty text.
    const BoxLook chip_box{parse_colour(m_spec.icon_bg), parse_colour(m_spec.icon_bd), QColor(), 8, QMargins()};
    paint_box(painter, parts.icon, chip_box, base, QString(), 0);
    // Centred inside the chip's outline: 28 px less 1 on each side is 26, so a 15 px glyph starts
    // 13 - 7 = 6 px further in, 7 px from the chip's edge.
    const QRect glyph = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                            m_icon.deviceIndependentSize().toSize(), parts.icon.adjusted(1, 1, -1, -1));
    painter.drawPixmap(glyph.topLeft(), m_icon);

    paint_text(painter, parts.title, title_font(base), TITLE_INK, m_content.title);
    if (m_content.unread_dot && !parts.dot.isEmpty()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_content.unread_dot);
        painter.drawEllipse(QRectF(parts.dot));
        painter.restore();
    }
    const QFont chip = chip_font(base);
    // Unlike paint_text(), paint_box() does not test for an empty rectangle, so a card without a
    // tag is sorted out here.
    if (!parts.tag.isEmpty())
        paint_box(painter, parts.tag, resolved_tag(), chip, m_content.resolved_tag, text_flags(m_content.resolved_tag));
    paint_text(painter, parts.age, age_font(base), AGE_INK, m_content.age);
    // Font and word wrap must match those _message_height() measures with, or the lines will not
    // fit the height kept for them.
    paint_text(painter, parts.message, message_font(base), MESSAGE_INK, m_content.message, Qt::TextWordWrap);
    paint_text(painter, parts.path, base, PATH_INK, m_content.path_line);
    // The layout places two chips at most, so with five locations only the first two are painted.
    for (int i = 0; i < parts.chips.size() && i < m_content.locations.size(); ++i)
        paint_box(painter, parts.chips.at(i), location_chip(), chip, m_content.locations.at(i),
                  text_flags(m_content.locations.at(i)));
}

} // namespace kestrune::ui::desktop
