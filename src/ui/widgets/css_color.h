#pragma once

// Reading a colour the way the program's style sheets write it.

#include <QColor>

#include <optional>

class QString;

namespace kestrune::ui {

// The colour a CSS colour text names, or nothing. Empty text, "none" and
// "transparent" (any case, white space around them allowed) give nothing.
// A whole "rgb(...)"/"rgba(...)" form (lower-case name, three numbers and an
// optional fourth) gives red, green and blue cut to whole numbers and an
// alpha read as a fraction when it is at most 1, else on the 0..255 scale,
// rounded half to even; components outside 0..255 name no colour. Anything
// else goes to QColor's own reading ("#" forms and colour names).
std::optional<QColor> css_color(const QString &value);
std::optional<QColor> css_color(const std::optional<QString> &value);

} // namespace kestrune::ui
