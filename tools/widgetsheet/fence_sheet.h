#pragma once

#include <QImage>
#include <QString>

namespace kestrune::tools {

// Fences at three opacities over a wallpaper, hovered wide and narrow,
// drop-hovered and empty; tiles at rest, hovered, as the drop slot, missing
// and as a web link without its favicon; the opacity popover, the fence's
// menu, a tile's menu and the add menu. Under the given theme.
QImage fence_panel(const QString &theme);

} // namespace kestrune::tools
