#pragma once

// The caption of a desktop icon: white text of 11 px on a dark rounded
// plate, the plate gone and the text heavier while the icon is selected.
// It used to be a label with a style sheet; it is now measured and drawn
// here, to the same pixels, so that an icon carries no child widget and no
// sheet to polish. The geometry is that of the label in the icon's
// centred column: the caption sits below the 48 px image place, centred
// the way the column's layout centred it.

#include <QRect>
#include <QString>

class QFont;
class QPainter;

namespace kestrune::ui::desktop {

// The caption's font: "Segoe UI" (or its substitute) at 11 px, medium, or
// demi-bold while selected.
QFont caption_font(bool selected);

// The text's size in the look's font plus the plate's padding (4 px left
// and right, 2 px top and bottom), no wider than the column allows.
QSize caption_size(const QString &text, bool selected);

// A caption as an icon shows it and its size in both looks.
struct IconCaption
{
    QString text;
    QSize normal;
    QSize selected;
};

// `text` as it stands, measured in both looks.
IconCaption measured_caption(const QString &text);

// The name cut into at most two lines of the column's width, measured in
// both looks. Text shaping alone: any thread may ask.
IconCaption laid_out_caption(const QString &name);

// The caption of an item called `name`: laid_out_caption, kept by name, as
// switches and reloads show the same names again and again. GUI thread.
IconCaption caption_for_name(const QString &name);

// Whether caption_for_name keeps `name`'s caption already. GUI thread.
bool caption_kept(const QString &name);

// Where the caption and the image sit in a tile for a caption of `size`.
QRect caption_rect_in_tile(const QSize &size);
QRect image_rect_in_tile(const QSize &caption_size);

// Draws the caption into a picture of the caption's own size (0, 0 at its
// top-left corner).
void paint_caption(QPainter &painter, const QSize &size, const QString &text, bool selected, bool enabled);

} // namespace kestrune::ui::desktop
