#pragma once

// An icon that holds one image and turns it into pixmaps only when it is
// drawn. The platform object builds icons from shell images in the core
// library, where no GUI application may exist yet (tests, worker set-up);
// a pixmap-backed QIcon would need one at construction.

#include <optional>

class QIcon;
class QImage;
class QString;

namespace kestrune::platform {

// A null image gives a null icon. Asked for a size, the icon answers the
// image scaled down to fit, never up, as an icon of one pixmap does.
QIcon icon_from_image(const QImage &image);

// The icon in a picture file; nothing when the file is missing or holds no
// picture Qt can read.
std::optional<QIcon> icon_file(const QString &path);

} // namespace kestrune::platform
