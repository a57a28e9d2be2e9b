#pragma once

// The fence transparency card's swatch: the same slate square at the
// pending fence opacity, so the card shows the value before the fences do.

#include <QString>

namespace kestrune::ui::dialogs {

// The swatch's fill opacity for a percentage: percent / 100, held within
// 0.20 and 0.95 (the fence opacity limits).
double fence_swatch_alpha(double opacity_pct);

// The swatch's sheet; the alpha is written with two decimals and a point in
// every locale, as style sheets read it.
QString fence_swatch_qss(double opacity_pct);

} // namespace kestrune::ui::dialogs
