#pragma once

// Which top-level windows lie over the desktop area or the dock, hiding the
// desktop or catching the clicks meant for it. The records and the rule that
// classifies them are plain computation and run everywhere; the sampling of
// real windows (windows_sampling.cpp) reaches the system through
// native/window_enum.h and answers only under the windows profile.

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace kestrune::platform::window_occlusion {

// (left, top, right, bottom) in screen pixels; right and bottom lie outside.
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    std::int64_t width() const { return std::int64_t(right) - left; }
    std::int64_t height() const { return std::int64_t(bottom) - top; }
    bool operator==(const Rect &) const = default;
};

using WindowHandle = std::uintptr_t;

inline constexpr std::uint64_t WS_EX_TRANSPARENT = 0x20;
inline constexpr std::uint64_t WS_EX_LAYERED = 0x80000;
inline constexpr std::uint32_t LWA_COLORKEY = 1;
inline constexpr std::uint32_t LWA_ALPHA = 2;
inline constexpr std::uint32_t DWMWA_EXTENDED_FRAME_BOUNDS = 9;
inline constexpr std::uint32_t DWMWA_CLOAKED = 14;
inline constexpr unsigned GA_ROOT = 2;
inline constexpr std::uint32_t PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;

// Window classes of the Windows shell itself (desktop, taskbars, flyouts);
// never findings. Membership is exact and case-sensitive.
const QSet<QString> &SHELL_CHROME_CLASSES();

// One sampled top-level window.
struct WindowSample
{
    WindowHandle hwnd = 0;
    std::uint32_t pid = 0;         // 0: not read
    QString process_name;          // executable's file name; empty: not read
    QString class_name;            // empty: not read
    Rect rect;
    std::uint64_t style = 0;
    std::uint64_t ex_style = 0;
    bool is_visible = false;
    bool is_minimized = false;
    bool is_cloaked = false;
    bool is_layered = false;
    std::optional<int> layered_alpha;  // constant alpha, when one is in use
    std::uint32_t layered_flags = 0;   // 0: not read
    std::optional<Rect> extended_frame_rect;

    bool operator==(const WindowSample &) const = default;
};

// One window found over the desktop or the dock.
struct OcclusionFinding
{
    WindowSample window;
    double desktop_overlap_ratio = 0.0; // intersection with the desktop / desktop area
    bool covers_dock = false;
    bool is_invisible_blocker = false;
    QString reason;                     // "layered_zero_alpha", "empty_dwm_frame" or "opaque_cover"

    bool operator==(const OcclusionFinding &) const = default;
};

// Area of the intersection; 0 when the rectangles only share an edge or do
// not meet.
std::int64_t _rect_intersection_area(const Rect &a, const Rect &b);

// One finding per window that overlaps the desktop or the dock, in the order
// given. `own_pid` absent stands for this process (its windows are left
// out); 0 leaves no process out. Zero entries of `ignore_hwnds` are dropped.
QList<OcclusionFinding> classify_occluding_windows(const QList<WindowSample> &windows, const Rect &desktop_rect,
                                                   const std::optional<Rect> &dock_rect = std::nullopt,
                                                   std::optional<std::uint32_t> own_pid = std::nullopt,
                                                   const QList<WindowHandle> &ignore_hwnds = {});

// The top-level windows over the desktop or the dock, now. Always empty
// outside the windows profile, and when the window functions cannot be set up.
QList<OcclusionFinding> scan_desktop_occlusion(const Rect &desktop_rect,
                                               const std::optional<Rect> &dock_rect = std::nullopt,
                                               const QList<WindowHandle> &ignore_hwnds = {});

// What is known about the top-level window under a screen point, keyed by
// the sample's field names plus "hwnd_at_point"; absent outside the windows
// profile or when no window can be sampled there.
std::optional<QVariantMap> describe_window_at_point(int x, int y);

} // namespace kestrune::platform::window_occlusion
