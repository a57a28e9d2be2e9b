#pragma once

// The one grid of every icon place the program picks by itself:
// x = 40 + 112 c, y = 80 + 116 r, walked column by column. The searches of
// the canvas, sorting and the starter items of a new workspace all lay
// icons out on it.

#include "base/textnum.h"

#include <algorithm>

namespace kestrune::core::icon_grid {

inline constexpr int ORIGIN_X = 40;
inline constexpr int ORIGIN_Y = 80;
inline constexpr int PITCH_X = 112;
inline constexpr int PITCH_Y = 116;
// Kept free below the last row (and right of the last column that fits).
inline constexpr int MARGIN = 40;
// The icon widget's fixed size.
inline constexpr int ICON_W = 102;
inline constexpr int ICON_H = 108;

inline int column_x(long long column)
{
    return int(ORIGIN_X + PITCH_X * column);
}

inline int row_y(long long row)
{
    return int(ORIGIN_Y + PITCH_Y * row);
}

// The rows of slots that fit a usable height, at least one. Floor division:
// a height below the first row and its margin still gives one row.
inline int rows_for_height(int height)
{
    return int(std::max<long long>(1, textnum::floor_div(height - ORIGIN_Y - MARGIN, PITCH_Y)));
}

} // namespace kestrune::core::icon_grid
