#pragma once

// The wallpaper catalog's one logger. It writes at debug level only (failed
// downloads and fetches, a failed screen detection, a failed background
// sync), so normal runs show nothing.

#include <QLoggingCategory>

namespace kestrune::core {

Q_DECLARE_LOGGING_CATEGORY(lcWallpaperCatalog)

} // namespace kestrune::core
