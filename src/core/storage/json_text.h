#pragma once

// The JSON style the stored lists and payloads use: ", " between elements,
// ": " after keys, characters outside ASCII as themselves.

#include <QString>

#include <nlohmann/json.hpp>

namespace kestrune::core {

QString spaced_json_text(const nlohmann::ordered_json &value);

} // namespace kestrune::core
