#pragma once

// How wide the dock's bar may be on the primary screen, and how narrow its
// workspace buttons must become to fit. Kept apart from the widgets so the
// arithmetic can be checked on its own: the caller measures the bar, this
// says what to set, the caller sets it.

#include <optional>
#include <vector>

namespace kestrune::ui::dock_fit {

// Without a primary screen the bar is fitted to a 1920 px wide one.
inline constexpr int FALLBACK_SCREEN_WIDTH = 1920;
// A bar never gets narrower than this in standard density...
inline constexpr int STANDARD_MIN_WIDTH = 360;
// ...nor than this in icon-only density.
inline constexpr int ICON_ONLY_MIN_WIDTH = 240;
// Below this target a captioned button turns into an icon.
inline constexpr int CAPTION_MIN_WIDTH = 48;
inline constexpr int ICON_MIN_WIDTH = 28;
inline constexpr int ICON_MAX_WIDTH = 38;

// One workspace button as the layout sees it.
struct ButtonSize
{
    int hint = 0;
    int min = 0;
    int max = 0;

    // What the button takes in the layout: its hint held between its limits.
    int effective() const;
};

struct FitInput
{
    // The available width of the primary screen; nothing without a screen.
    std::optional<int> screen_width;
    bool icon_only = false;
    // The layout's width hint for everything but the workspace buttons:
    // margins, spacings, the handle and every other control.
    int rest_width = 0;
    std::vector<ButtonSize> buttons;
};

// What to set on one workspace button after narrowing.
struct ButtonFit
{
    int width = 0;
    // True: the button becomes its icon, `width` wide, its name the tooltip.
    bool compact = false;
};

struct FitResult
{
    int max_dock_w = 0;
    // The layout's width hint once the result is applied (without the 4 px).
    int content_w = 0;
    int dock_w = 0;
    // Empty when the buttons keep their own sizes; else one per button.
    std::vector<ButtonFit> buttons;
};

// max(480, width - 24) of the screen, or of the fallback screen.
int max_dock_width(std::optional<int> screen_width);

FitResult fit_dock(const FitInput &input);

// The width after the change count changed: the hint plus 24 px, at least
// 660 px (240 px icon-only), but never past what a rebuild allows on that
// screen (max_dock_width) nor wider than the screen less 8 px.
int bell_refit_width(int layout_hint, bool icon_only, std::optional<int> screen_width);

} // namespace kestrune::ui::dock_fit
