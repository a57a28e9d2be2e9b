#pragma once

// Sheets of windows whose colours are their own under every theme: each
// colour value is marked so the theme's recolouring passes it by.

#include <QString>

namespace kestrune::ui::dialogs {

// `sheet` with the keep marker after every "#RRGGBB" and "rgba(...)" value
// that ends a declaration.
QString kept_colours(const QString &sheet);
QString kept_colours(const char *sheet);

} // namespace kestrune::ui::dialogs
