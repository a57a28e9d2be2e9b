/*
 * Defines the logging category once; the header only declares it.
 */
#include "core/wallpaper/wallpaper_log.h"

namespace kestrune::core {

Q_LOGGING_CATEGORY(lcWallpaperCatalog, "kestrune.core.wallpaper_catalog")

} // namespace kestrune::core
