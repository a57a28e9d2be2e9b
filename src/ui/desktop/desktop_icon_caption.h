#pragma once

// The label that holds an icon's caption. It never paints itself on screen:
// the icon hides it (keeping its place in the layout) and draws its picture
// from a cache, because 500 captions shaping their text and filling their
// styled backgrounds on every repaint cost most of a frame. The label stays
// the one source of the caption's text, font, sheet and geometry.

#include <QLabel>

class QPainter;

namespace kestrune::ui::desktop {

class CaptionLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    // Draws what the label would draw on screen, in the label's own
    // coordinates: its styled background, its frame and its text, through
    // the label's own style, palette and font.
    void paint_look(QPainter &painter) const;
};

} // namespace kestrune::ui::desktop
