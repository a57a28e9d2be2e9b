// Hands the platform layer what it asks of the core library through its
// hooks: the shipped pictures and the catalogue copy for the built-in
// wallpaper lists.
//
// This object is linked into every program that links the core library as an
// object of its own, not picked from the archive (src/CMakeLists.txt), so the
// hooks are set before main() in the program, the tests and the benchmarks
// alike, and the platform layer never names the core library.

#include "core/wallpaper/assets.h"
#include "core/wallpaper/wallpaper_catalog_fetch.h"
#include "platform/wallpaper_sources.h"

#include <nlohmann/json.hpp>

namespace kestrune::core {

namespace {

platform::WallpaperSources core_wallpaper_sources()
{
    platform::WallpaperSources sources;
    sources.builtin_picture_path = [](const QString &file_name) { return get_builtin_wallpaper_path(file_name); };
    sources.offline_catalogue = [] {
        CatalogFetchOptions options;
        options.allow_network = false;
        return fetch_online_catalog(options);
    };
    sources.cached_thumbnail = [](const QString &file_name) {
        ThumbnailOptions options;
        options.allow_network = false;
        return ensure_thumbnail_cached(file_name, options);
    };
    return sources;
}

// Runs during static initialisation; set_wallpaper_sources keeps its state in
// a function-local static, so the order against other objects does not matter.
[[maybe_unused]] const bool kInstalled = [] {
    platform::set_wallpaper_sources(core_wallpaper_sources());
    return true;
}();

} // namespace

} // namespace kestrune::core
