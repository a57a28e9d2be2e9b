#include "platform/wallpaper_sources.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace kestrune::platform {

namespace {

// Set before main() and read by the picture grids' worker threads.
struct Installed
{
    std::mutex mutex;
    WallpaperSources sources;
};

Installed &installed()
{
    static Installed instance;
    return instance;
}

} // namespace

void set_wallpaper_sources(WallpaperSources sources)
{
    const std::lock_guard lock(installed().mutex);
    installed().sources = std::move(sources);
}

WallpaperSources wallpaper_sources()
{
    const std::lock_guard lock(installed().mutex);
    return installed().sources;
}

} // namespace kestrune::platform
