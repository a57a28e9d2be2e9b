#include "platform/window_occlusion.h"

#include <QCoreApplication>

#include <algorithm>

namespace kestrune::platform::window_occlusion {

namespace {

// Below this side length a window cannot hide anything worth reporting.
constexpr std::int64_t kMinSide = 20;
// A window over 2 percent of the desktop (or over the dock) matters.
constexpr double kSignificantRatio = 0.02;
// Constant alpha at or below this is as good as invisible.
constexpr int kInvisibleAlpha = 15;
// The empty-frame test is only trusted for windows at least this big.
constexpr std::int64_t kMinFrameTestSide = 40;

bool left_out(const WindowSample &sample, const QSet<WindowHandle> &ignored, std::uint32_t own_pid)
{
    return ignored.contains(sample.hwnd) || (own_pid != 0 && sample.pid == own_pid) || !sample.is_visible
        || sample.is_minimized || sample.is_cloaked || (sample.ex_style & WS_EX_TRANSPARENT) != 0
        || SHELL_CHROME_CLASSES().contains(sample.class_name) || sample.rect.width() < kMinSide
        || sample.rect.height() < kMinSide;
}

} // namespace

const QSet<QString> &SHELL_CHROME_CLASSES()
{
    static const QSet<QString> classes{
        QStringLiteral("Progman"),
        QStringLiteral("WorkerW"),
        QStringLiteral("Shell_TrayWnd"),
        QStringLiteral("Shell_SecondaryTrayWnd"),
        QStringLiteral("NotifyIconOverflowWindow"),
        QStringLiteral("TaskListThumbnailWnd"),
        QStringLiteral("DummyDWMListenerWindow"),
        QStringLiteral("EdgeUiInputTopWndClass"),
        QStringLiteral("ForegroundStaging"),
        QStringLiteral("ApplicationManager_DesktopShellWindow"),
    };
    return classes;
}

std::int64_t _rect_intersection_area(const Rect &a, const Rect &b)
{
    const std::int64_t left = std::max(a.left, b.left);
    const std::int64_t top = std::max(a.top, b.top);
    const std::int64_t right = std::min(a.right, b.right);
    const std::int64_t bottom = std::min(a.bottom, b.bottom);
    if (right <= left || bottom <= top)
        return 0;
    return (right - left) * (bottom - top);
}

QList<OcclusionFinding> classify_occluding_windows(const QList<WindowSample> &windows, const Rect &desktop_rect,
                                                   const std::optional<Rect> &dock_rect,
                                                   std::optional<std::uint32_t> own_pid,
                                                   const QList<WindowHandle> &ignore_hwnds)
{
    const std::int64_t desktop_area =
        std::max<std::int64_t>(1, std::max<std::int64_t>(0, desktop_rect.width())
                                      * std::max<std::int64_t>(0, desktop_rect.height()));
    QSet<WindowHandle> ignored;
    for (const WindowHandle hwnd : ignore_hwnds) {
        if (hwnd != 0)
            ignored.insert(hwnd);
    }
    const std::uint32_t skipped_pid = own_pid.value_or(std::uint32_t(QCoreApplication::applicationPid()));

    QList<OcclusionFinding> findings;
    for (const WindowSample &sample : windows) {
        if (left_out(sample, ignored, skipped_pid))
            continue;
        const std::int64_t desktop_overlap = _rect_intersection_area(sample.rect, desktop_rect);
        const std::int64_t dock_overlap = dock_rect ? _rect_intersection_area(sample.rect, *dock_rect) : 0;
        if (desktop_overlap <= 0 && dock_overlap <= 0)
            continue;

        OcclusionFinding finding{sample, double(desktop_overlap) / double(desktop_area), dock_overlap > 0, false,
                                 QStringLiteral("opaque_cover")};
        const bool significant = finding.desktop_overlap_ratio >= kSignificantRatio || finding.covers_dock;
        if (significant && sample.is_layered && (sample.layered_flags & LWA_ALPHA) != 0 && sample.layered_alpha
            && *sample.layered_alpha <= kInvisibleAlpha) {
            finding.is_invisible_blocker = true;
            finding.reason = QStringLiteral("layered_zero_alpha");
        } else if (significant && sample.extended_frame_rect && sample.rect.width() >= kMinFrameTestSide
                   && sample.rect.height() >= kMinFrameTestSide
                   && (sample.extended_frame_rect->width() <= 0 || sample.extended_frame_rect->height() <= 0)) {
            finding.is_invisible_blocker = true;
            finding.reason = QStringLiteral("empty_dwm_frame");
        }
        findings.append(finding);
    }
    return findings;
}

} // namespace kestrune::platform::window_occlusion
