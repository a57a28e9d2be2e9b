// The Windows canvas rectangle: one pixel kept free at the edge of an
// auto-hidden taskbar, only where the available area reaches that edge.

#include "base/profile.h"
#include "ui/desktop/canvas/canvas.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::desktop::compute_win32_canvas_geometry;

// Feeds a table of screen rectangles to compute_win32_canvas_geometry and checks that the canvas
// gives up one pixel row or column, or none. A row holds the two inputs, an optional edge number
// and the expected rectangle; the parameterised test runs the rows, and a separate test asks for
// the taskbar edge under the Windows profile.
struct GeometryRow
{
    const char *name;
    QRect avail;
    QRect full;
    // In the rows 0 means left, 1 top and 2 right, while 3, 7 and -1 all come out as bottom. Empty
    // means no edge was reported; the bottom row is then trimmed only if the area reaches the
    // bottom of the screen.
    std::optional<int> edge;
    QRect expected;
};

void PrintTo(const GeometryRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasGeometry : public ::testing::TestWithParam<GeometryRow>
{
};

TEST_P(CanvasGeometry, TrimsOnePixelAtTheTaskbarEdge)
{
    const GeometryRow &row = GetParam();
    const QRect avail = row.avail, full = row.full;
    EXPECT_EQ(compute_win32_canvas_geometry(avail, full, row.edge), row.expected);
    EXPECT_EQ(avail, row.avail);
    EXPECT_EQ(full, row.full);
}

const QRect kFull(0, 0, 1920, 1080);

// Trimming left or top moves the origin and shrinks the size, so the far side stays put: edge 0
// gives x 1 and width 1919, still ending at 1920. Right and bottom only shrink the size. An area
// two pixels across in the trimmed direction is left whole.
INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasGeometry,
    ::testing::Values(
        GeometryRow{"no_edge_full_screen_is_bottom", kFull, kFull, std::nullopt, QRect(0, 0, 1920, 1079)},
        GeometryRow{"no_edge_visible_taskbar_unchanged", QRect(0, 0, 1920, 1040), kFull, std::nullopt,
                    QRect(0, 0, 1920, 1040)},
        GeometryRow{"left", kFull, kFull, 0, QRect(1, 0, 1919, 1080)},
        GeometryRow{"top", kFull, kFull, 1, QRect(0, 1, 1920, 1079)},
        GeometryRow{"right", kFull, kFull, 2, QRect(0, 0, 1919, 1080)},
        GeometryRow{"bottom", kFull, kFull, 3, QRect(0, 0, 1920, 1079)},
        GeometryRow{"edge_7_is_bottom", kFull, kFull, 7, QRect(0, 0, 1920, 1079)},
        GeometryRow{"edge_minus_1_is_bottom", kFull, kFull, -1, QRect(0, 0, 1920, 1079)},
        GeometryRow{"left_not_reaching_the_screen_edge", QRect(40, 0, 1880, 1080), kFull, 0,
                    QRect(40, 0, 1880, 1080)},
        GeometryRow{"given_edge_trims_a_smaller_area", QRect(0, 0, 1920, 1040), kFull, 1, QRect(0, 1, 1920, 1039)},
        GeometryRow{"two_pixels_high_unchanged", QRect(0, 0, 1920, 2), kFull, 3, QRect(0, 0, 1920, 2)},
        GeometryRow{"two_pixels_wide_unchanged", QRect(0, 0, 2, 1080), kFull, 0, QRect(0, 0, 2, 1080)},
        GeometryRow{"two_pixels_without_edge", QRect(0, 0, 1920, 2), kFull, std::nullopt, QRect(0, 0, 1920, 2)},
        GeometryRow{"negative_coordinates", QRect(-1920, 0, 1920, 1080), QRect(-1920, 0, 1920, 1080), std::nullopt,
                    QRect(-1920, 0, 1920, 1079)},
        GeometryRow{"negative_coordinates_right", QRect(-1920, 0, 1920, 1080), QRect(-1920, 0, 1920, 1080), 2,
                    QRect(-1920, 0, 1919, 1080)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CanvasGeometryQuestion, TheStandInKnowsNoAutoHidingTaskbar)
{
    // A named object lives to the end of the test; an unnamed temporary would be gone before the
    // query runs.
    platform::ScopedProfile windows(platform::PlatformProfile::windows);
    EXPECT_EQ(ui::desktop::win32_get_taskbar_autohide_edge(), std::nullopt);
}

} // namespace
} // namespace kestrune
