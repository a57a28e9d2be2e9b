#pragma once

// Paints one wallpaper. Every scene is drawn on a 1920 x 1080 logical canvas
// scaled to the requested size, so the same picture comes out at any size.
// Nothing here reads the clock or a random device: the only source of
// variation is the file name, so a given list always gives the same pixels.

#include <QImage>

class QSize;

namespace kestrune::tools {

struct WallpaperSpec;

// The opaque picture for spec at size (RGB32, ready to encode).
QImage render_wallpaper(const WallpaperSpec &spec, const QSize &size);

} // namespace kestrune::tools
