#pragma once

namespace kestrune::core {

// Prefix of a stored wallpaper value that names a picture shipped with the
// program: "builtin://" followed by the picture's file name.
inline constexpr auto BUILTIN_WALLPAPER_SCHEME = "builtin://";

} // namespace kestrune::core
