#pragma once

// The online wallpaper catalog and the thumbnails of its pictures.
//
// The content server publishes `catalog.json` below the wallpaper base
// address; the last catalog we accepted is kept, byte for byte, as
// `catalog_cache.json` in the wallpaper cache folder so that the program
// knows its pictures without a network. Thumbnails live in `thumbs/` of the
// same folder. Neither function keeps anything in memory.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace kestrune::core {

// One element of the catalog's "wallpapers" array, exactly as the server
// sent it (readers check its shape themselves). Kept as JSON so that 900
// and 900.0 stay different: only the first counts as a size.
using WallpaperCatalogItem = nlohmann::ordered_json;

inline constexpr auto CATALOG_CACHE_FILE_NAME = "catalog_cache.json";
inline constexpr auto THUMBNAILS_FOLDER_NAME = "thumbs";
// A cached thumbnail counts only when it is larger than this.
inline constexpr qint64 THUMBNAIL_MIN_BYTES = 512;

struct CatalogFetchOptions {
    // The wallpaper base address; absent: DEFAULT_WALLPAPER_BASE_URL().
    std::optional<QString> base_url;
    std::chrono::milliseconds timeout{4000};
    // False reads only the cached catalog.
    bool allow_network = true;
};

// The live catalog's items, else the cached catalog's items, else nothing.
// A live catalog is accepted (and cached) only when its "wallpapers" array
// has at least one element. Network and content failures never escape;
// throws std::filesystem::filesystem_error when the wallpaper cache folder
// cannot be created.
std::vector<WallpaperCatalogItem> fetch_online_catalog(const CatalogFetchOptions &options = {});

struct ThumbnailOptions {
    std::optional<QString> base_url; // absent: DEFAULT_WALLPAPER_BASE_URL()
    bool allow_network = true;
};

// The path of a local thumbnail of the catalog picture `filename`: the
// cached one, a freshly downloaded one, or the one shipped beside the
// program's own picture of that name (or that picture itself). Nothing for
// a name the name guard refuses, and nothing when no thumbnail is found.
// Throws std::filesystem::filesystem_error when the thumbnail folder cannot
// be created or a path cannot be resolved.
std::optional<QString> ensure_thumbnail_cached(const QString &filename, const ThumbnailOptions &options = {});

// <wallpaper cache folder>/catalog_cache.json (the folder is created).
QString catalog_cache_file_path();
// <wallpaper cache folder>/thumbs (not created).
QString thumbnails_folder_path();

} // namespace kestrune::core
