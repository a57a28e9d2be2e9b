// The looks of a history card's painted parts.

#include "ui/desktop/changes/file_change_card_looks.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace kestrune::ui::desktop::card_looks {

namespace {

// The font comes in by value, so the caller's base font is not changed.
QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

QFont sized(QFont font, int pixels)
{
    // A pixel size replaces whatever size the base font had, in points or pixels.
    font.setPixelSize(pixels);
    return font;
}

// An alpha given as a fraction, cut to a whole step as the style sheets
// that first gave these colours cut it.
QColor with_alpha(int r, int g, int b, double fraction)
{
    // For example 0.09 * 255 is 22.95 and gives 22, where rounding would give 23. The fraction is
    // expected to be between 0 and 1.
    return QColor(r, g, b, int(fraction * 255.0));
}

// One colour as a gradient brush: Qt's raster engine blends the
// antialiased edge of a path many times faster through a gradient than in
// a solid colour, and a gradient whose stops are all one colour lands the
// same pixels.
QBrush flat_brush(const QColor &colour)
{
    // The gradient is one unit long; Qt's default spread carries the end colours on past it, so a
    // box of any size is covered.
    QLinearGradient flat(0, 0, 0, 1);
    flat.setColorAt(0.0, colour);
    flat.setColorAt(1.0, colour);
    return QBrush(flat);
}

} // namespace

// The layout measures with these same font functions that the painting uses. A weight or size
// changed here therefore moves both together.
QFont title_font(const QFont &base)
{
    return weighted(base, QFont::Bold);
}

QFont age_font(const QFont &base)
{
    return weighted(base, QFont::Medium);
}

QFont message_font(const QFont &base)
{
    // Fixed at 12 px: a larger base font makes the title grow but not the message.
    return sized(base, 12);
}

QFont chip_font(const QFont &base)
{
    return weighted(sized(base, 10), QFont::DemiBold);
}

QFont button_font(const QFont &base)
{
    return weighted(base, QFont::DemiBold);
}

BoxLook location_chip()
{
    // In the order of BoxLook's fields: fill, border, ink, radius, padding, indented.
    return {with_alpha(255, 255, 255, 0.09), with_alpha(255, 255, 255, 0.14), QColor(0xCB, 0xD5, 0xE1), 5,
            QMargins(7, 1, 7, 1), true};
}

BoxLook resolved_tag()
{
    return {with_alpha(16, 185, 129, 0.16), with_alpha(52, 211, 153, 0.32), QColor(0x6E, 0xE7, 0xB7), 5,
            QMargins(6, 1, 6, 1), true};
}

// The resting look is set first, then hover changes it, then the press. A press replaces the fill
// alone, so a button pressed under the pointer keeps its hover border and ink. Padding follows the
// role and not the state, which lets sizeHint() ask for the resting look and keeps the button from
// changing size.
BoxLook button(const QString &role, bool hovered, bool pressed)
{
    const QColor white(0xFF, 0xFF, 0xFF);
    BoxLook look;
    look.radius = 7;
    if (role == QLatin1String("primary")) {
        look.padding = QMargins(12, 5, 12, 5);
        look.fill = QColor(0x25, 0x63, 0xEB);
        look.border = with_alpha(147, 197, 253, 0.45);
        look.ink = white;
        if (hovered) {
            look.fill = QColor(0x3B, 0x82, 0xF6);
            look.border = with_alpha(191, 219, 254, 0.65);
        }
        if (pressed)
            look.fill = QColor(0x1D, 0x4E, 0xD8);
        return look;
    }
    // Shared by "danger" and by the last look below, which any other role gets.
    look.padding = QMargins(11, 5, 11, 5);
    if (role == QLatin1String("danger")) {
        look.fill = with_alpha(239, 68, 68, 0.16);
        look.border = with_alpha(248, 113, 113, 0.38);
        look.ink = QColor(0xFC, 0xA5, 0xA5);
        if (hovered) {
            look.fill = with_alpha(239, 68, 68, 0.30);
            look.border = with_alpha(248, 113, 113, 0.65);
            look.ink = white;
        }
        if (pressed)
            look.fill = with_alpha(220, 38, 38, 0.38);
        return look;
    }
    look.fill = with_alpha(255, 255, 255, 0.09);
    look.border = with_alpha(255, 255, 255, 0.16);
    look.ink = QColor(0xE2, 0xE8, 0xF0);
    if (hovered) {
        look.fill = with_alpha(255, 255, 255, 0.18);
        look.border = with_alpha(255, 255, 255, 0.30);
        look.ink = white;
    }
    if (pressed)
        look.fill = with_alpha(255, 255, 255, 0.12);
    return look;
}

// Must agree with paint_box(), which takes the same padding and outline off again. A location chip
// with text 40 x 12 and an "x" 6 wide comes to 40 + 6 + 14 + 2 = 62 by 12 + 2 + 2 = 16.
QSize box_size(const BoxLook &look, const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    // The area is only a generous bound; without a wrap flag the text stays on its line.
    QSize inner = metrics.boundingRect(0, 0, 2000, 2000, Qt::TextExpandTabs, text).size();
    if (look.indented)
        inner.rwidth() += metrics.horizontalAdvance(QLatin1Char('x'));
    return inner + QSize(look.padding.left() + look.padding.right() + 2, look.padding.top() + look.padding.bottom() + 2);
}

void paint_box(QPainter &painter, const QRect &rect, const BoxLook &look, const QFont &font, const QString &text,
               int text_flags)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal radius = look.radius;
    // The body fills inside the outline, which lies over what is behind.
    QPainterPath body;
    // The radius shrinks with the inset so that the curves stay parallel: a radius of 8 gives 7
    // for the body and 7.5 for the middle of the outline.
    body.addRoundedRect(QRectF(rect).adjusted(1.0, 1.0, -1.0, -1.0), radius - 1.0, radius - 1.0);
    painter.fillPath(body, flat_brush(look.fill));
    // The one-pixel outline inside the box's edge.
    QPainterPath edge;
    edge.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(flat_brush(look.border), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
    painter.restore();
    // Text starts from the caller's painter state again, without the outline's pen and brush; the
    // second restore then hides the font and ink from the caller.
    painter.save();
    painter.setFont(font);
    painter.setPen(look.ink);
    QRect inside = rect.marginsRemoved(look.padding + QMargins(1, 1, 1, 1));
    // box_size() added a whole "x"; half of it goes before the text and the rest stays behind it.
    // With an "x" 7 wide that is 3 and 4.
    if (look.indented)
        inside.setLeft(inside.left() + QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2);
    painter.drawText(inside, text_flags, text);
    painter.restore();
}

QColor parse_colour(const QString &text)
{
    // Static, so the pattern is built once and shared by later calls; cards parse their chip
    // colours each time their picture is painted.
    static const QRegularExpression rgba(
        QStringLiteral(R"(^\s*rgba\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*([0-9.]+)\s*\)\s*$)"));
    const QRegularExpressionMatch match = rgba.match(text);
    if (match.hasMatch()) {
        // "rgba(255, 255, 255, 0.5)" gives an alpha of 127, cut as in the built-in looks.
        return with_alpha(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                          match.captured(4).toDouble());
    }
    // QColor also knows colour names, so "red" works as well as "#RRGGBB".
    const QColor plain = QColor::fromString(text.trimmed());
    return plain.isValid() ? plain : QColor(Qt::black);
}

} // namespace kestrune::ui::desktop::card_looks
