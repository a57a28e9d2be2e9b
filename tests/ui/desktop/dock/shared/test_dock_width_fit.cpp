// The dock's width fit as plain arithmetic: a screen, a density, the room
// the rest of the bar takes and what each workspace button wants, in; the
// dock's width and each button's narrowed width, out.

#include "ui/desktop/dock/shared/dock_width_fit.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dock_fit::ButtonFit;
using ui::dock_fit::ButtonSize;
using ui::dock_fit::FitInput;
using ui::dock_fit::FitResult;

// `n` captioned buttons that want `hint` px, held between 64 and 140.
std::vector<ButtonSize> captioned(int n, int hint = 140)
{
    return std::vector<ButtonSize>(std::size_t(n), ButtonSize{hint, 64, 140});
}

std::vector<ButtonSize> icons(int n)
{
    return std::vector<ButtonSize>(std::size_t(n), ButtonSize{38, 38, 38});
}

struct FitRow
{
    const char *name;
    std::optional<int> screen;
    bool icon_only;
    int rest;
    std::vector<ButtonSize> buttons;
    int max_dock_w;
    int dock_w;
    int content_w;
    // Expected narrowed widths, leftmost first, as runs of (count, width);
    // empty when the buttons keep their own sizes.
    std::vector<std::pair<int, int>> runs;
    bool compact;
};

void PrintTo(const FitRow &row, std::ostream *os)
{
    *os << row.name;
}

std::vector<ButtonFit> expand(const std::vector<std::pair<int, int>> &runs, bool compact)
{
    std::vector<ButtonFit> fits;
    for (const auto &[count, width] : runs)
        fits.insert(fits.end(), std::size_t(count), ButtonFit{width, compact});
    return fits;
}

class DockWidthFit : public ::testing::TestWithParam<FitRow>
{
};

TEST_P(DockWidthFit, GivesTheDockAndEachButtonItsWidth)
{
    const FitRow &row = GetParam();
    const FitResult fit = ui::dock_fit::fit_dock(FitInput{row.screen, row.icon_only, row.rest, row.buttons});

    EXPECT_EQ(fit.max_dock_w, row.max_dock_w);
    EXPECT_EQ(fit.dock_w, row.dock_w);
    EXPECT_EQ(fit.content_w, row.content_w);
    const std::vector<ButtonFit> expected = expand(row.runs, row.compact);
    ASSERT_EQ(fit.buttons.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fit.buttons[i].width, expected[i].width) << "button " << i;
        EXPECT_EQ(fit.buttons[i].compact, expected[i].compact) << "button " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, DockWidthFit,
    ::testing::Values(
        // Twelve buttons at 140 on a 1440 px screen: 1016 px of room, 84 each
        // and the 8 left over go one each to the leftmost eight.
        FitRow{"twelve_on_1440", 1440, false, 396, captioned(12), 1416, 1416, 1412, {{8, 85}, {4, 84}}, false},
        // Forty on 1280: 21 px each is below the 28 px floor, so 28 px icons;
        // the bar needs 1520 and the dock takes what the screen leaves.
        FitRow{"forty_on_1280", 1280, false, 396, captioned(40), 1256, 1272, 1516, {{40, 28}}, true},
        // Twenty on 1280: 42 px is below the caption minimum, so 38 px icons,
        // and a narrowed bar takes the full allowed width.
        FitRow{"twenty_on_1280", 1280, false, 396, captioned(20), 1256, 1256, 1156, {{20, 38}}, true},
        FitRow{"few_standard_floor", 1440, false, 150, captioned(2, 80), 1416, 360, 310, {}, false},
        FitRow{"few_icon_only_floor", 1440, true, 150, icons(2), 1416, 240, 226, {}, false},
        FitRow{"fits_as_it_is", 1440, false, 396, captioned(5), 1416, 1100, 1096, {}, false},
        // A button's hint below its minimum counts at the minimum.
        FitRow{"hint_below_minimum", 1440, false, 396, captioned(3, 10), 1416, 592, 588, {}, false},
        FitRow{"narrow_screen_keeps_480", 400, false, 150, captioned(2, 80), 480, 360, 310, {}, false},
        FitRow{"screen_of_503", 503, false, 150, captioned(2, 80), 480, 360, 310, {}, false},
        FitRow{"screen_of_504", 504, false, 150, captioned(2, 80), 480, 360, 310, {}, false},
        FitRow{"screen_of_505", 505, false, 150, captioned(2, 80), 481, 360, 310, {}, false},
        FitRow{"no_screen_is_1920", std::nullopt, false, 150, captioned(2, 80), 1896, 360, 310, {}, false},
        FitRow{"no_screen_narrows_at_1896", std::nullopt, false, 396, captioned(14), 1896, 1896, 1892,
               {{12, 107}, {2, 106}}, false},
        // Icon-only density: the icons only shrink, and only below 38.
        FitRow{"icon_only_many", 1280, true, 396, icons(30), 1256, 1256, 1236, {{30, 28}}, true},
        FitRow{"icon_only_shrinks_to_32", 1280, true, 396, icons(27), 1256, 1256, 1233, {{27, 31}}, true},
        // At 48 px the caption stays; below it goes.
        FitRow{"target_of_48_keeps_captions", 1000, false, 396, captioned(12), 976, 976, 972, {{12, 48}}, false},
        FitRow{"target_below_48_makes_icons", 1000, false, 396, captioned(13), 976, 976, 890, {{13, 38}}, true},
        // Icons at their 28 px floor still too wide: the dock takes the
        // content's width, but leaves 8 px of the screen.
        FitRow{"floor_icons_past_the_cap", 700, true, 500, icons(10), 676, 692, 780, {{10, 28}}, true},
        // No workspace at all: nothing to narrow, the content alone counts.
        FitRow{"no_buttons_too_wide", 600, false, 700, {}, 576, 592, 700, {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Width of the dock after a change of the file-change count: the hint plus
// 24, a floor of 660 (240 icon-only), capped by what a rebuild allows.
struct RefitRow
{
    const char *name;
    int hint;
    bool icon_only;
    std::optional<int> screen;
    int width;
};

void PrintTo(const RefitRow &row, std::ostream *os)
{
    *os << row.name;
}

class BellRefit : public ::testing::TestWithParam<RefitRow>
{
};

TEST_P(BellRefit, StaysWithinWhatTheRebuildAllows)
{
    const RefitRow &row = GetParam();
    EXPECT_EQ(ui::dock_fit::bell_refit_width(row.hint, row.icon_only, row.screen), row.width);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, BellRefit,
    ::testing::Values(RefitRow{"standard_floor", 500, false, 1440, 660}, RefitRow{"icon_only_floor", 200, true, 1440, 240},
                      RefitRow{"above_floor", 700, false, 1440, 724}, RefitRow{"no_screen", 700, false, std::nullopt, 724},
                      // A 1000 px screen allows 976: the 984 asked for is cut there.
                      RefitRow{"capped_by_max_dock_w", 960, false, 1000, 976},
                      // On a 600 px screen the 660 floor would pass the screen.
                      RefitRow{"floor_capped_on_narrow_screen", 500, false, 600, 576},
                      // 480 is the least cap, but the screen itself is narrower.
                      RefitRow{"never_wider_than_the_screen", 300, false, 400, 392},
                      // Content wider than the cap: the cap still holds.
                      RefitRow{"content_past_cap", 590, false, 600, 576}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
