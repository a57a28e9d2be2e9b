#pragma once

// What the built-in wallpaper lists take from above the platform layer: the
// program's own shipped pictures and the online catalogue's pictures whose
// thumbnails are already on disk. Both belong to the core library, which
// hands its look-ups in before main() (core/wallpaper/platform_hooks.cpp); a program
// built without the core library lists neither.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kestrune::platform {

struct WallpaperSources
{
    // The path a shipped picture has, or would have, by its file name
    // ("thumbs/<name>" for its thumbnail).
    std::function<QString(const QString &file_name)> builtin_picture_path;
    // The items of the catalogue copy on disk, never from the network; may
    // throw when the copy cannot be read.
    std::function<std::vector<nlohmann::ordered_json>()> offline_catalogue;
    // The thumbnail of a catalogue picture already on disk, never fetched;
    // may throw when its folder cannot be read.
    std::function<std::optional<QString>(const QString &file_name)> cached_thumbnail;
};

// Each member left empty lists nothing of its kind.
void set_wallpaper_sources(WallpaperSources sources);
WallpaperSources wallpaper_sources();

} // namespace kestrune::platform
