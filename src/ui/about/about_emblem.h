#pragma once

// The two painted pieces of the About window: the hairline rule between its
// sections and the brand emblem at its top. Both paint fixed colours; the
// theme does not reach them.

#include <QWidget>

#include <optional>

class QPixmap;
class QSize;

namespace kestrune::ui {

// A rule one logical pixel high that fades in from transparent at its left
// end to a pale sky blue in its middle and out again at its right end; as
// wide as its layout makes it.
class HairlineDivider : public QWidget
{
public:
    explicit HairlineDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The emblem's canvas in logical pixels.
inline constexpr int kEmblemLogicalWidth = 152;
inline constexpr int kEmblemLogicalHeight = 124;

// The pixel ratio the emblem is painted at: `dpr` when given, else
// `screen_ratio` (the primary screen's), else 2.0; never below 2.0 so the
// emblem stays crisp when a window moves to a denser screen.
double _emblem_ratio(std::optional<double> dpr, std::optional<double> screen_ratio);

// The emblem's size in device pixels at `ratio`, each side rounded half to
// even (124 x 2.375 = 294.5 gives 294).
QSize _emblem_device_size(double ratio);

// A new transparent pixmap holding the emblem: a dark rounded tile with a
// halo over its top edge, glows, shadow, sheen, gradient border and the
// brand mark. Its device pixel ratio is set, so it lays out at 152 x 124.
QPixmap _render_hero_brand_emblem(std::optional<double> dpr = std::nullopt);

} // namespace kestrune::ui
