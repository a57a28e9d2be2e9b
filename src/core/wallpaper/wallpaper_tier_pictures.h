#pragma once

// Turns a wallpaper picture value into a local picture file for one screen
// tier. A picture of the user's own is used where it lies; a picture of the
// program's own set is served from the tier folder of the wallpaper cache,
// and when it is not there yet it is downloaded, copied from a development
// checkout's copy of the content server, or prepared from the picture
// shipped with the program. Blocks on the network: worker threads only.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

namespace kestrune::core {

// A cached or copied tier picture is used only when it is larger than this.
inline constexpr qint64 TIER_PICTURE_MIN_BYTES = 1024;
// The size a "small" picture prepared from a shipped one covers.
inline constexpr int SMALL_TIER_WIDTH = 1920;
inline constexpr int SMALL_TIER_HEIGHT = 1080;
inline constexpr int SMALL_TIER_JPEG_QUALITY = 96;

// `filename_or_path`: a "builtin://" reference, a bare file name or a path.
// `tier`: "auto", "small" or "big". `base_url`: absent for
// DEFAULT_WALLPAPER_BASE_URL().
//
// Result: the absolute path of a local picture; "" when the value is
// refused (blank, a ".." component, a program picture name the name guard
// refuses, a destination outside the tier folder) or when a file-system
// error got in the way; `filename_or_path` unchanged when no picture was
// found. Callers test that the result exists before they use it.
QString ensure_wallpaper_for_tier(const QString &filename_or_path, const QString &tier = QStringLiteral("auto"),
                                  const std::optional<QString> &base_url = std::nullopt);

// The byte size the catalog item announces for the tier's picture: the
// member named after the tier holding {"bytes": n}, else "<tier>_bytes".
// Only JSON integers greater than 0 count; the nested form wins whenever it
// holds an integer, even one that does not count.
std::optional<qint64> _catalog_expected_bytes(const nlohmann::ordered_json &item, const QString &tier);

} // namespace kestrune::core
