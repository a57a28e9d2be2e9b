#pragma once

// A tile's caption kept laid out. QPainter::drawText lays a text out and
// shapes it afresh on every call, which is most of what painting a tile
// costs; a caption is the same text in the same box every time. This lays
// it out once as drawText does (the same lines, at the same places, with
// the same glyphs) and draws the kept lines through the same line drawing,
// so the pixels are drawText's. It takes only what a tile paints with: a
// plain-text caption centred in its box, tabs and carriage returns shown
// as blanks (centred text does not expand tabs), and a forced direction.
// GUI thread only; made and drawn by the tiles (fence_tile.cpp).

#include <QFont>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

#include <memory>

class QPainter;
class QRect;
class QTextLayout;

namespace kestrune::ui::desktop {

class KeptCaption
{
public:
    KeptCaption();
    ~KeptCaption();
    KeptCaption(const KeptCaption &) = delete;
    KeptCaption &operator=(const KeptCaption &) = delete;

    // Draws `text` with the painter's pen and font as
    // drawText(box, Qt::AlignCenter | Qt::TextExpandTabs | <direction>, text)
    // does, laying it out first when the text, the font, the box's size or
    // the direction differ from the last time.
    void draw(QPainter &painter, const QRect &box, const QString &text, Qt::LayoutDirection direction);

private:
    bool holds(const QPainter &painter, const QRect &box, const QString &text, Qt::LayoutDirection direction) const;
    void lay_out(const QPainter &painter, const QRect &box, const QString &text, Qt::LayoutDirection direction);

    QString m_text;
    QFont m_font;
    int m_dpi = 0;
    QSize m_box;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    std::unique_ptr<QTextLayout> m_layout;
    // Where each line is drawn, from the box's top left.
    QList<QPointF> m_line_at;
    // Whether the lines reach out of the box, which then clips them.
    bool m_clipped = false;
};

} // namespace kestrune::ui::desktop
