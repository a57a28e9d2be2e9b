#pragma once

// Small wallpaper facts that the paint, the resolution and the reload share.

#include "core/models.h"

#include <QString>

namespace kestrune::ui::desktop {

// Whether the workspace shows a picture (type "IMAGE", any letter case).
bool is_image(const core::Workspace &workspace);

// The file's modification time in seconds; the paint and the pre-warm both
// build picture keys with it, so their keys compare equal.
double modified_seconds(const QString &path);

} // namespace kestrune::ui::desktop
