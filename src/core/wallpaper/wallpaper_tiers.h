#pragma once

// Screen tiers ("small" or "big": which size of a catalog picture the
// attached screens call for), the per-user wallpaper cache folder, and the
// local copy of the content server's wallpaper folder that a development
// checkout may hold.

#include <QString>

#include <optional>

namespace kestrune::core {

struct ScreenFacts;

// A screen is big when its pixel width reaches 2560, its pixel height 1440,
// its pixel ratio 1.5 or its diagonal 21.5 inches (each limit included).
bool is_big_screen(const ScreenFacts &screen);

// "big" when any attached screen is big or nothing is known; "small" only
// when at least one screen is attached and none is big. Never fails: a
// failed screen query is logged at debug level and gives "big".
QString detect_screen_tier();

// "small" or "big" for a tier setting: those two words (any case, blanks
// around allowed) name themselves; everything else, an empty setting
// included, asks detect_screen_tier() anew.
QString resolve_effective_tier(const QString &tier_setting = QStringLiteral("auto"));

// <data folder>/wallpapers, created with its parents on every call. Throws
// std::filesystem::filesystem_error when it cannot be created.
QString get_user_wallpapers_cache_dir();

// The development fallback folder, or nothing. A packaged build never looks.
// Throws std::filesystem::filesystem_error when the working folder is gone.
std::optional<QString> get_local_webhost_fallback_dir();

// The same search from given folders: `<working>/webhost_upload/_kz_cdn/w`,
// `<source>/webhost_upload/_kz_cdn/w`, `<working>/webhost_upload/wallpapers`,
// `<source>/webhost_upload/wallpapers`; the first existing folder wins.
std::optional<QString> find_local_webhost_fallback_dir(bool packaged, const QString &workingFolder,
                                                       const QString &sourceRoot);

} // namespace kestrune::core
