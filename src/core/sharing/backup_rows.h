#pragma once

// Incoming rows made safe to store here. A row was written on another
// machine or at another time: its tracking state (fingerprint, file
// identity, tracking id and shortcut) means nothing here and is dropped,
// a new file record needs a name and an extension, and a fence's size must
// fit the limits the engine keeps. None of these touch their argument.

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace kestrune::core {

inline constexpr std::array<const char *, 6> PRIVATE_TRACKING_FIELDS{
    "dna", "vol_serial", "file_index", "item_uuid", "source_lnk_path", "missing_silenced_path"};

struct FenceDims
{
    int is_expanded = 0;
    qint64 fence_width = 360;
    qint64 fence_height = 270;
    bool operator==(const FenceDims &) const = default;
};

nlohmann::ordered_json _strip_private_tracking_fields(const nlohmann::ordered_json &d);
// The file name and the extension of a new file record for `orig_path`.
std::pair<QString, QString> _derive_indexed_file_meta(const nlohmann::ordered_json &orig_path,
                                                      const nlohmann::ordered_json &explicit_name = nullptr);
FenceDims _normalize_fence_dims(const nlohmann::ordered_json &vf);

} // namespace kestrune::core
