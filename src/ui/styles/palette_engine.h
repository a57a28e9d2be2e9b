#pragma once

// Shared between the theme table and the recolouring: a theme resolved to its
// transform once per call, so a long sheet asks the platform only once.

#include "ui/styles/palette.h"

namespace kestrune::ui::styles::engine {

enum class Transform { none, smoke, mica, oled, liquid };

// The transform `theme` stands for under the current profile.
Transform transform_of(QAnyStringView theme);

// `_map_rgba` with the theme already resolved.
MappedColor map_with(Transform transform, Rgb rgb);

} // namespace kestrune::ui::styles::engine
