#pragma once

// The fonts, colours and boxes of a history card's painted parts, kept as
// the popover's style sheet once gave them to child labels: a card is now
// one painted widget, so they live here, beside the code that paints them.

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QRect>
#include <QString>

class QPainter;

namespace kestrune::ui::desktop::card_looks {

// The card's margins around icon and text column, the gap between them,
// and the gaps inside the column.
inline constexpr QMargins CARD_MARGINS{13, 10, 11, 10};
inline constexpr int ICON_SIDE = 28;
inline constexpr int ICON_GLYPH = 15;
inline constexpr int ICON_GAP = 10;
inline constexpr int ROW_GAP = 4;
inline constexpr int ITEM_GAP = 6;
inline constexpr int DOT_SIDE = 6;
// Above the path row and above the button row.
inline constexpr int META_TOP = 1;
inline constexpr int BUTTONS_TOP = 4;

// A rounded box with a one-pixel outline, text inside its padding.
// `indented`: a line of text in a framed box asks the width of an "x"
// more and starts half an "x" in, as a framed label's text does.
struct BoxLook
{
    QColor fill;
    QColor border;
    QColor ink;
    int radius = 0;
    QMargins padding;
    bool indented = false;
};

// The texts' fonts, made from the card's own font.
QFont title_font(const QFont &base);
QFont age_font(const QFont &base);
QFont message_font(const QFont &base);
QFont chip_font(const QFont &base);
QFont button_font(const QFont &base);

inline const QColor TITLE_INK{0xF8, 0xFA, 0xFC};
inline const QColor AGE_INK{0x94, 0xA3, 0xB8};
inline const QColor MESSAGE_INK{0xCB, 0xD5, 0xE1};
inline const QColor PATH_INK{0x94, 0xA3, 0xB8};

BoxLook location_chip();
BoxLook resolved_tag();
// A button of `role` ("primary", "danger", else secondary) in its state.
BoxLook button(const QString &role, bool hovered, bool pressed);

// The size a box needs around a line of text in `font`.
QSize box_size(const BoxLook &look, const QFont &font, const QString &text);
// The box, then its text, in `rect`; `text_flags` place the text inside
// the padding.
void paint_box(QPainter &painter, const QRect &rect, const BoxLook &look, const QFont &font, const QString &text,
               int text_flags);

// A colour written as "#RRGGBB" or "rgba(r, g, b, a)" (a from 0 to 1);
// black when it is neither.
QColor parse_colour(const QString &text);

} // namespace kestrune::ui::desktop::card_looks
