#include "ui/desktop/dock/shared/dock_width_fit.h"

#include <algorithm>
#include <numeric>

namespace kestrune::ui::dock_fit {

namespace {

// The 4 px the bar keeps beside its content's hint.
constexpr int kSlack = 4;
// The least room the rest of the bar is taken to need.
constexpr int kMinChrome = 120;
// The refit after a change count keeps a wider margin and its own floors.
constexpr int kBellSlack = 24;
constexpr int kBellStandardFloor = 660;
constexpr int kBellIconOnlyFloor = 240;
// A dock wider than its cap still leaves this much of the screen free.
constexpr int kScreenMargin = 8;

int ceil_div(int a, int b)
{
    return a / b + (a % b > 0 ? 1 : 0);
}

int screen_or_fallback(std::optional<int> screen_width)
{
    return screen_width.value_or(FALLBACK_SCREEN_WIDTH);
}

// Every button at `target_w`, the leftmost ones a pixel wider so the
// buttons fill the room exactly; below the caption minimum (or in icon-only
// density) every button is an icon of one shared width.
std::vector<ButtonFit> narrowed(int target_w, int room, std::size_t n, bool icon_only)
{
    const int count = int(n);
    const int rem = target_w >= CAPTION_MIN_WIDTH ? std::max(0, room - target_w * count) : 0;
    std::vector<ButtonFit> fits(n);
    if (!icon_only && target_w >= CAPTION_MIN_WIDTH) {
        for (int i = 0; i < count; ++i)
            fits[std::size_t(i)] = {target_w + (i < rem ? 1 : 0), false};
        return fits;
    }
    const int compact_w = std::max(ICON_MIN_WIDTH, std::min(ICON_MAX_WIDTH, target_w));
    std::fill(fits.begin(), fits.end(), ButtonFit{compact_w, true});
    return fits;
}

int sum_widths(const std::vector<ButtonFit> &fits)
{
    return std::accumulate(fits.begin(), fits.end(), 0, [](int sum, const ButtonFit &fit) { return sum + fit.width; });
}

} // namespace

int ButtonSize::effective() const
{
    return std::max(min, std::min(max, hint));
}

int max_dock_width(std::optional<int> screen_width)
{
    return std::max(480, screen_or_fallback(screen_width) - 24);
}

FitResult fit_dock(const FitInput &input)
{
    FitResult result;
    result.max_dock_w = max_dock_width(input.screen_width);
    const int max_dock_w = result.max_dock_w;
    const int base_min = input.icon_only ? ICON_ONLY_MIN_WIDTH : STANDARD_MIN_WIDTH;
    const std::size_t n = input.buttons.size();
    const int ws_eff_sum = std::accumulate(input.buttons.begin(), input.buttons.end(), 0,
                                           [](int sum, const ButtonSize &b) { return sum + b.effective(); });
    const int needed_w = input.rest_width + ws_eff_sum + kSlack;
    result.content_w = input.rest_width + ws_eff_sum;

    const bool did_clamp_screen = needed_w > max_dock_w && n > 0;
    if (did_clamp_screen) {
        const int chrome_w = std::max(kMinChrome, needed_w - ws_eff_sum);
        const int room = max_dock_w - chrome_w;
        const int avail_per_btn = std::max(ICON_MIN_WIDTH, room / int(n));
        result.buttons = narrowed(avail_per_btn, room, n, input.icon_only);
        const int actual_needed = input.rest_width + sum_widths(result.buttons) + kSlack;
        if (actual_needed > max_dock_w) {
            const int excess = actual_needed - max_dock_w;
            const int tighter_w = std::max(ICON_MIN_WIDTH, avail_per_btn - ceil_div(excess, int(n)));
            result.buttons = narrowed(tighter_w, room, n, input.icon_only);
        }
        result.content_w = input.rest_width + sum_widths(result.buttons);
    }

    const int min_layout_w = result.content_w;
    int dock_w = std::min(std::max(min_layout_w + kSlack, std::min(base_min, max_dock_w)), max_dock_w);
    if (did_clamp_screen && min_layout_w + kSlack <= max_dock_w)
        dock_w = max_dock_w;
    if (dock_w < min_layout_w)
        dock_w = std::min(min_layout_w + kSlack, screen_or_fallback(input.screen_width) - kScreenMargin);
    result.dock_w = dock_w;
    return result;
}

int bell_refit_width(int layout_hint, bool icon_only, std::optional<int> screen_width)
{
    const int floor = icon_only ? kBellIconOnlyFloor : kBellStandardFloor;
    const int wanted = std::max(layout_hint + kBellSlack, floor);
    // Held to what a rebuild allows, which the floor alone would pass on a
    // narrow screen; the next rebuild narrows the buttons if it must.
    const int width = std::min(wanted, max_dock_width(screen_width));
    // The least cap is 480 px, more than the narrowest screens have.
    return std::max(1, std::min(width, screen_or_fallback(screen_width) - kScreenMargin));
}

} // namespace kestrune::ui::dock_fit
