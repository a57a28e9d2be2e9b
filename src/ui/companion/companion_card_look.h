#pragma once

// How a companion file card looks, worked out once instead of per card.
// The look stays written as the card's style sheets, on one hidden sample
// card per window: the sample lays out each entry's icon and name, and its
// painting is recorded stroke by stroke and rasterised once per icon frame,
// hover state and pixel ratio. Painting a card is then a few pixmap copies,
// its icon and its name, where the styled frame with two styled labels
// used to fill and stroke six rounded outlines anew on every frame.

#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QString;
class QWidget;

namespace kestrune::ui {

// Where a card's parts stand, in card coordinates.
struct CompanionCardParts
{
    // The icon's own rounded frame, and the pixmap inside it.
    QRect icon_frame;
    QRect icon;
    // The name's box: its text is centred and wrapped in it, and cut to it.
    QRect name;
};

// The hover states a card shows: the whole card under the pointer, and
// the pointer over its icon's frame as well.
enum class CompanionCardHover : quint8 { None, Card, CardAndIcon };

class CompanionCardLook
{
public:
    CompanionCardLook();
    ~CompanionCardLook();
    CompanionCardLook(const CompanionCardLook &) = delete;
    CompanionCardLook &operator=(const CompanionCardLook &) = delete;

    // Lays out an entry's icon and name as the sample card's layout does.
    CompanionCardParts parts(const QPixmap &icon, const QString &name);

    // The card's rounded body and outline, and the icon's frame of `size`,
    // as pixmaps to copy in order onto the card's origin and then onto the
    // frame's. Strokes that cover the same pixel sit in different pixmaps,
    // in the order they were painted, so copying them one after the other
    // blends each pixel in the same order as painting the strokes did. The
    // icon's frame only covers the card's body, never its outline, so the
    // card's pixmaps all go first.
    const std::vector<QPixmap> &card_background(bool hovered, qreal ratio);
    const std::vector<QPixmap> &icon_frame_background(const QSize &size, bool hovered, qreal ratio);

    const QFont &name_font() const;
    const QPalette &name_palette() const;

private:
    struct BackgroundKey
    {
        QSize size;
        bool hovered = false;
        qreal ratio = 1;
        friend bool operator==(const BackgroundKey &, const BackgroundKey &) = default;
    };
    struct Background
    {
        BackgroundKey key;
        std::vector<QPixmap> layers;
    };
    // A handful of sizes and states: a list beats a hash.
    static const std::vector<QPixmap> &cached(std::vector<Background> &backgrounds, const BackgroundKey &key,
                                              const std::function<std::vector<QPixmap>()> &make);

    struct Sample;
    std::unique_ptr<Sample> m_sample;
    std::vector<Background> m_card_backgrounds;
    std::vector<Background> m_icon_frame_backgrounds;
};

} // namespace kestrune::ui
