// The dock's placement arithmetic over made-up usable areas: the centred
// place, saved positions held inside the area, damaged saved text, the top
// an expanding dock returns to, and the repaint after a move.

#include "ui/desktop/dock/shared/dock_geometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

namespace geo = ui::dock_geometry;

// A 25 px menu bar on a 1440 x 900 screen.
constexpr QRect kArea{0, 25, 1440, 875};
constexpr int kGlassHeight = 62;

// Rows fill the fields by position, so the two with defaults stay last. Empty braces for a saved
// value mean nothing was saved, while "" is saved text without a number; both must give the same
// place.
struct PlaceCase
{
    const char *name;
    QRect area;
    int width;
    bool collapsed;
    bool lock_center;
    std::optional<QString> saved_x;
    std::optional<QString> saved_y;
    // As x, y, width, height. An 800 px dock centred in kArea has x = (1440 - 800) / 2 = 320 and y
    // = 25 + 8 = 33; collapsed, it is 22 px high and sits at 25.
    QRect expected;
    // Bounds a saved top directly, but the default top keeps at least 8 px: with a gap of 4, a
    // saved 0 gives 25 + 4 = 29, while nothing saved still gives 33.
    int gap = geo::MIN_TOP_GAP;
    int expanded_height = kGlassHeight;
};

// GoogleTest finds this through the struct's namespace and prints the name instead of raw bytes.
void PrintTo(const PlaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class Place : public ::testing::TestWithParam<PlaceCase>
{
};

// A saved x left of the 10 px margin moves to the margin, so 5 becomes 10, but one past the right
// margin is dropped and the dock is centred. At 800 px wide, 630 ends at 1430 = 1440 - 10 and is
// kept; 631 gives 320.
TEST_P(Place, PutsTheDockWhereTheRulesSay)
{
    const PlaceCase &c = GetParam();
    geo::PlacementInput in;
    in.area = c.area;
    in.width = c.width;
    in.expanded_height = c.expanded_height;
    in.gap = c.gap;
    in.collapsed = c.collapsed;
    in.lock_center = c.lock_center;
    // Damaged text reaches place() as no value, and each axis stands alone: x "100" with y "top"
    // gives (100, 33).
    in.saved_x = geo::parse_saved_coordinate(c.saved_x);
    in.saved_y = geo::parse_saved_coordinate(c.saved_y);
    EXPECT_EQ(geo::place(in), c.expected);
}

// A saved y stops 50 px above the area's bottom: 2000 becomes 25 + 875 - 50 = 850. In the 40 px
// high area that limit is 15, higher up than the top limit of 33, so 33 wins. A 1500 px dock would
// centre at x = -30 and moves to 10, its width unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, Place,
    ::testing::Values(
        PlaceCase{"locked_expanded_under_glass", kArea, 800, false, true, {}, {}, {320, 33, 800, 62}},
        PlaceCase{"locked_collapsed_flush_with_the_area", kArea, 800, true, true, {}, {}, {320, 25, 800, 22}},
        PlaceCase{"locked_ignores_saved_values", kArea, 800, false, true, "100", "300", {320, 33, 800, 62}},
        PlaceCase{"wider_than_the_area_keeps_the_side_margin", kArea, 1500, false, true, {}, {}, {10, 33, 1500, 62}},
        PlaceCase{"plain_theme_height", kArea, 800, false, true, {}, {}, {320, 33, 800, 48}, geo::MIN_TOP_GAP, 48},
        PlaceCase{"no_screen_fallback_area", geo::FALLBACK_AREA, 800, false, true, {}, {}, {560, 8, 800, 62}},
        PlaceCase{"unlocked_nothing_saved_is_centred", kArea, 800, false, false, {}, {}, {320, 33, 800, 62}},
        PlaceCase{"unlocked_empty_texts_are_absent", kArea, 800, false, false, "", " ", {320, 33, 800, 62}},
        PlaceCase{"saved_x_5_held_at_the_margin", kArea, 800, false, false, "5", {}, {10, 33, 800, 62}},
        PlaceCase{"saved_x_negative_held_at_the_margin", kArea, 800, false, false, "-200", {}, {10, 33, 800, 62}},
        PlaceCase{"saved_x_700_reaches_the_right_margin", kArea, 800, false, false, "700", {}, {320, 33, 800, 62}},
        PlaceCase{"saved_x_touching_the_right_margin_kept", kArea, 800, false, false, "630", {}, {630, 33, 800, 62}},
        PlaceCase{"saved_x_one_past_the_right_margin", kArea, 800, false, false, "631", {}, {320, 33, 800, 62}},
        PlaceCase{"saved_x_measured_from_the_area_left", {100, 25, 1440, 875}, 800, false, false, "50", {},
                  {110, 33, 800, 62}},
        PlaceCase{"saved_y_0_below_the_menu_bar", kArea, 800, false, false, {}, "0", {320, 33, 800, 62}},
        PlaceCase{"saved_y_2000_50_above_the_bottom", kArea, 800, false, false, {}, "2000", {320, 850, 800, 62}},
        PlaceCase{"saved_y_inside_the_area_kept", kArea, 800, false, false, {}, "300", {320, 300, 800, 62}},
        PlaceCase{"both_saved", kArea, 800, false, false, "100", "300", {100, 300, 800, 62}},
        PlaceCase{"collapsed_keeps_saved_x_but_sits_at_the_top", kArea, 800, true, false, "100", "300",
                  {100, 25, 800, 22}},
        PlaceCase{"crossing_limits_the_top_wins", {0, 25, 1440, 40}, 800, false, false, {}, "500", {320, 33, 800, 62}},
        PlaceCase{"saved_y_limit_uses_the_gap_itself", kArea, 800, false, false, {}, "0", {320, 29, 800, 62}, 4},
        PlaceCase{"default_top_keeps_at_least_8", kArea, 800, false, false, {}, {}, {320, 33, 800, 62}, 4},
        PlaceCase{"damaged_y_12_5_is_centred", kArea, 800, false, false, {}, "12.5", {320, 33, 800, 62}},
        PlaceCase{"damaged_x_12_5_is_centred", kArea, 800, false, false, "12.5", "300", {320, 300, 800, 62}},
        PlaceCase{"damaged_y_keeps_a_good_x", kArea, 800, false, false, "100", "top", {100, 33, 800, 62}}),
    [](const ::testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.name); });

struct ParseCase
{
    std::optional<QString> text;
    std::optional<int> expected;
};

// After trimming, the whole text must be one base 10 integer, so "007" is 7 and "12px" is nothing.
// Negatives pass, since place() does the limiting.
TEST(SavedCoordinate, ReadsOnlyDecimalIntegerText)
{
    const ParseCase cases[] = {
        {"312", 312},
        {" 312\t", 312},
        {"-5", -5},
        {"+5", 5},
        {"007", 7},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12.5", std::nullopt},
        {"abc", std::nullopt},
        {"1_000", std::nullopt},
        {"0x10", std::nullopt},
        {"1 2", std::nullopt},
        {"1e3", std::nullopt},
        {"12px", std::nullopt},
        // Beyond any screen and beyond int: no usable position.
        {"99999999999", std::nullopt},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text ? c.text->toStdString() : std::string("<absent>"));
        EXPECT_EQ(geo::parse_saved_coordinate(c.text), c.expected);
    }
}

// A step counts only if it is positive, and an unbounded maximum is skipped. A target of 800 is
// not cut by a maximum of 700; with no usable step the width is 640.
TEST(PlacementWidth, TargetThenMaximumThenCurrentThenDefault)
{
    struct Case
    {
        std::optional<int> target;
        int maximum;
        int current;
        int expected;
    } const cases[] = {
        {800, 700, 600, 800},
        {0, 700, 600, 700},
        {-3, 700, 600, 700},
        {std::nullopt, geo::UNBOUNDED_WIDTH, 600, 600},
        {std::nullopt, 0, 600, 600},
        {0, geo::UNBOUNDED_WIDTH, 0, 640},
        {-1, geo::UNBOUNDED_WIDTH, -5, 640},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.value_or(-999) << " " << c.maximum << " " << c.current);
        EXPECT_EQ(geo::choose_width(c.target, c.maximum, c.current), c.expected);
    }
}

// The result is the larger of the saved top and the area's top plus 8: with the area at 25, a
// saved 33 or less gives 33 and 34 stays.
TEST(ExpandedTop, SavedTopNeverCloserThanTheGap)
{
    struct Case
    {
        int area_top;
        std::optional<QString> saved;
        int expected;
    } const cases[] = {
        {25, std::nullopt, 33}, {25, "300", 300}, {25, "0", 33}, {25, "33", 33},
        {25, "34", 34},         {0, std::nullopt, 8}, {25, "12.5", 33}, {25, "", 33},
        // No lower limit: a far-down saved top is used unchanged.
        {25, "5000", 5000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.area_top << " " << c.saved.value_or("<absent>").toStdString());
        EXPECT_EQ(geo::expanded_top(c.area_top, geo::parse_saved_coordinate(c.saved)), c.expected);
    }
}

TEST(RepaintRect, CoversBothPlacesWithAMargin)
{
    // The two-corner QRect below takes the last pixel inside as its second corner, so edges 956
    // and 108 are written 955 and 107.
    const QRect now(140, 30, 800, 62);
    // From (100, 30) to (140, 30): left 84, top 14, right 956, bottom 108.
    EXPECT_EQ(geo::repaint_rect(now, QRect(100, 30, 800, 62)), QRect(QPoint(84, 14), QPoint(955, 107)));
    // With no earlier place only the current one grows, by 16 px a side: 140 - 16 = 124 and 800 +
    // 32 = 832. A null QRect must count as no earlier place too.
    EXPECT_EQ(geo::repaint_rect(now, std::nullopt), QRect(124, 14, 832, 94));
    EXPECT_EQ(geo::repaint_rect(now, QRect()), QRect(124, 14, 832, 94));
}

} // namespace
} // namespace kestrune
