#pragma once

// Small wallpaper facts that the paint, the resolution, the pre-warm and the
// reload share.

#include "base/models.h"

#include <QString>

#include <optional>
#include <tuple>

namespace kestrune::ui::desktop {

// A canvas-sized picture: (local file, its modification time in seconds,
// canvas width, canvas height). The same file at another size, or after it
// changed on disk, is another picture.
using PictureKey = std::tuple<QString, double, int, int>;

// Whether the workspace shows a picture (type "IMAGE", any letter case).
bool is_image(const core::Workspace &workspace);

// Whether the value is a catalog reference ("builtin://", any letter case).
bool is_builtin_reference(const QString &value);

// The file's modification time in seconds, with the precision the file
// system keeps; no value when the file cannot be examined. The paint and
// the pre-warm both build picture keys with it, so their keys compare equal.
std::optional<double> modified_seconds(const QString &path);

// Whether a local file exists at `path`.
bool wallpaper_file_exists(const QString &path);

// The picture key of `path` for a canvas of w x h; no value when the file's
// modification time cannot be read.
std::optional<PictureKey> picture_key(const QString &path, int w, int h);

// How many times the two file tests above ran in this process. A wallpaper
// on another machine must be painted without any of them.
int wallpaper_file_probes();

} // namespace kestrune::ui::desktop
