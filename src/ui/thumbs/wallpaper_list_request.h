#pragma once

// The built-in wallpaper list for a picture grid without scanning on the
// GUI thread. The platform works the list out once per run (the thumbnail
// pre-warm usually does it at start-up); a grid opened before that would
// otherwise walk every picture folder while the user waits. A list already
// known is answered at once; otherwise one worker scans and every grid
// waiting for it gets the result by a queued call, unless its context is
// gone by then.

#include "ui/thumbs/wallpaper_thumbs.h"

#include <QList>

#include <functional>

class QObject;

namespace kestrune::ui {

using BuiltInWallpapersDone = std::function<void(const QList<BuiltInWallpaper> &)>;

// GUI thread. Calls `done` with the list, at once when it is known, else on
// the GUI thread once the scan ends; never after `context` is destroyed. A
// scan that fails answers with an empty list.
void request_built_in_wallpapers(QObject *context, BuiltInWallpapersDone done);

// Waits for a running scan to end; true when none is left. Tests only.
bool _wait_for_built_in_wallpaper_scan(int timeout_ms);

} // namespace kestrune::ui
