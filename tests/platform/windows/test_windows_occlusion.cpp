/*
 * Pins down how classify_occluding_windows judges windows lying over a desktop or a dock, and how
 * _rect_intersection_area measures overlap, on hand-built samples without a live window. Small
 * helpers take a WindowSample by value and return a changed copy, so table rows can nest them
 * around window(). Two parameterised suites run the tables, one row per test; the plain tests
 * after them cover what needs several windows or other arguments, such as order, ignored handles
 * and a flat desktop. The tests share nothing but constants, so their order does not matter.
 */
#include "platform/window_occlusion.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::platform::window_occlusion;

namespace {

// Rectangles are left, top, right, bottom. The area is 1,000,000 pixels, so expected ratios can be
// read off: the default 500 x 500 window covers 250,000 of them, which gives 0.25.
const Rect kDesktop{0, 0, 1000, 1000};
// A 200 x 50 strip at the lower edge. The default window ends at y = 600 and does not reach it, so
// passing this dock alone does not turn covers_dock on.
const Rect kDock{400, 950, 600, 1000};
constexpr std::uint32_t kOtherPid = 4242;

// A visible, opaque 500 x 500 window of another process over the desktop.
WindowSample window(WindowHandle hwnd = 0x100)
{
    WindowSample sample;
    sample.hwnd = hwnd;
    sample.pid = kOtherPid;
    sample.process_name = QStringLiteral("editor.exe");
    sample.class_name = QStringLiteral("EditorMain");
    sample.rect = {100, 100, 600, 600};
    sample.is_visible = true;
    return sample;
}

// Sets the boolean and the style bit together, as a consistent layered sample has both. Alpha is
// optional so that a row can carry LWA_ALPHA without a value, which must count as opaque.
WindowSample layered(WindowSample sample, std::optional<int> alpha, std::uint32_t flags)
{
    sample.is_layered = true;
    sample.ex_style |= WS_EX_LAYERED;
    sample.layered_alpha = alpha;
    sample.layered_flags = flags;
    return sample;
}

WindowSample with_rect(WindowSample sample, Rect rect)
{
    sample.rect = rect;
    return sample;
}

// Samples that skip this helper keep the default frame, and the rows expect that default to give
// no hint of a blocker. An empty or inverted frame passed here does.
WindowSample with_frame(WindowSample sample, Rect frame)
{
    sample.extended_frame_rect = frame;
    return sample;
}

struct AreaRow
{
    const char *name;
    Rect a;
    Rect b;
    // Has to be 64 bits wide: the largest row is 4,000,000,000 x 2,000,000,000 = 8e18, just below
    // the signed 64-bit limit of about 9.22e18, and its width alone already exceeds 32 bits.
    std::int64_t area;
};

class RectIntersection : public ::testing::TestWithParam<AreaRow>
{
};

TEST_P(RectIntersection, Area)
{
    // Both argument orders are checked, because the area must not depend on which rectangle comes
    // first.
    EXPECT_EQ(_rect_intersection_area(GetParam().a, GetParam().b), GetParam().area);
    EXPECT_EQ(_rect_intersection_area(GetParam().b, GetParam().a), GetParam().area);
}

// "overlap" shares x 5 to 10 and y 5 to 10, hence 25; "contained" is 20 x 40 = 800. Touching edges
// or corners count as 0, since right and bottom are exclusive. The row names become test names, so
// they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, RectIntersection,
    ::testing::Values(AreaRow{"overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, 25},
                      AreaRow{"contained", {0, 0, 100, 100}, {10, 20, 30, 60}, 800},
                      AreaRow{"shared_edge", {0, 0, 10, 10}, {10, 0, 20, 10}, 0},
                      AreaRow{"shared_corner", {0, 0, 10, 10}, {10, 10, 20, 20}, 0},
                      AreaRow{"apart", {0, 0, 10, 10}, {50, 50, 60, 60}, 0},
                      AreaRow{"negative_coordinates", {-100, -100, 0, 0}, {-50, -50, 50, 50}, 2500},
                      AreaRow{"huge_no_overflow", {-2000000000, -2000000000, 2000000000, 0},
                              {-2000000000, -2000000000, 2000000000, 0}, 8000000000000000000LL}),
    [](const auto &info) { return std::string(info.param.name); });

// One window, one call: whether it is found and, if so, what it is.
struct ClassRow
{
    const char *name;
    WindowSample sample;
    std::optional<Rect> dock;
    bool found;
    // The defaults from here on describe a plain opaque window away from the dock. Rows with found
    // = false leave them alone, because the test returns before it reads them.
    double ratio = 0.0;
    bool covers_dock = false;
    bool blocker = false;
    const char *reason = "opaque_cover";
};

class Classification : public ::testing::TestWithParam<ClassRow>
{
};

TEST_P(Classification, OneWindow)
{
    const ClassRow &row = GetParam();
    // Process id 0 switches off the own-process filter, so a row's result depends on its sample
    // and dock alone.
    const QList<OcclusionFinding> findings =
        classify_occluding_windows({row.sample}, kDesktop, row.dock, std::uint32_t(0));
    // Must be an ASSERT: after a wrong count the test has to stop, as front() on an empty list is
    // undefined.
    ASSERT_EQ(findings.size(), row.found ? 1 : 0);
    if (!row.found)
        return;
    const OcclusionFinding &finding = findings.front();
    EXPECT_EQ(finding.window, row.sample);
    // Ratios such as 0.0004 have no exact binary form, so the comparison allows for the last few
    // bits.
    EXPECT_DOUBLE_EQ(finding.desktop_overlap_ratio, row.ratio);
    EXPECT_EQ(finding.covers_dock, row.covers_dock);
    EXPECT_EQ(finding.is_invisible_blocker, row.blocker);
    EXPECT_EQ(finding.reason, QString::fromLatin1(row.reason));
}

WindowSample invisible()
{
    WindowSample s = window();
    s.is_visible = false;
    return s;
}

WindowSample minimized()
{
    WindowSample s = window();
    s.is_minimized = true;
    return s;
}

WindowSample cloaked()
{
    WindowSample s = window();
    s.is_cloaked = true;
    return s;
}

WindowSample click_through()
{
    WindowSample s = window();
    // Replaces the whole extended style and leaves is_layered off, so the row shows that
    // WS_EX_TRANSPARENT by itself is enough to leave a window out.
    s.ex_style = WS_EX_TRANSPARENT;
    return s;
}

WindowSample of_class(const char *name)
{
    WindowSample s = window();
    s.class_name = QString::fromLatin1(name);
    return s;
}

// 1 percent of the desktop: 100 x 100.
const Rect kOnePercent{0, 0, 100, 100};
// Exactly 2 percent: 200 x 100.
const Rect kTwoPercent{0, 0, 200, 100};

// The rows sit on both sides of each limit. A side of 20 pixels is kept, 19 is not. Alpha 15 makes
// a blocker, 16 does not. An almost transparent window needs 2 percent of the desktop, unless it
// covers the dock: "dock_only_zero_alpha_blocks" has ratio 0.0 and still blocks. An empty frame on
// a 40 x 40 window over the dock blocks, on 39 x 40 it does not. When both signs are present, the
// alpha reason is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Rows, Classification,
    ::testing::Values(
        ClassRow{"opaque_window", window(), std::nullopt, true, 0.25},
        ClassRow{"invisible_left_out", invisible(), std::nullopt, false},
        ClassRow{"minimized_left_out", minimized(), std::nullopt, false},
        ClassRow{"cloaked_left_out", cloaked(), std::nullopt, false},
        ClassRow{"click_through_left_out", click_through(), std::nullopt, false},
        ClassRow{"taskbar_left_out", of_class("Shell_TrayWnd"), std::nullopt, false},
        ClassRow{"desktop_left_out", of_class("Progman"), std::nullopt, false},
        ClassRow{"flyout_left_out", of_class("ApplicationManager_DesktopShellWindow"), std::nullopt, false},
        ClassRow{"chrome_class_other_case_kept", of_class("shell_traywnd"), std::nullopt, true, 0.25},
        ClassRow{"twenty_pixels_kept", with_rect(window(), {0, 0, 20, 20}), std::nullopt, true, 0.0004},
        ClassRow{"nineteen_wide_left_out", with_rect(window(), {0, 0, 19, 20}), std::nullopt, false},
        ClassRow{"nineteen_high_left_out", with_rect(window(), {0, 0, 20, 19}), std::nullopt, false},
        ClassRow{"off_desktop_left_out", with_rect(window(), {2000, 2000, 2500, 2500}), std::nullopt, false},
        ClassRow{"edge_only_left_out", with_rect(window(), {1000, 0, 1200, 500}), kDock, false},
        ClassRow{"dock_only", with_rect(window(), {400, 1000, 600, 1100}), Rect{400, 1000, 600, 1100}, true, 0.0,
                 true},
        ClassRow{"dock_only_zero_alpha_blocks",
                 layered(with_rect(window(), {400, 1000, 600, 1100}), 0, LWA_ALPHA), Rect{400, 1000, 600, 1100},
                 true, 0.0, true, true, "layered_zero_alpha"},
        ClassRow{"over_desktop_and_dock", window(), Rect{500, 500, 700, 700}, true, 0.25, true},
        ClassRow{"small_zero_alpha_not_blocker", layered(with_rect(window(), kOnePercent), 0, LWA_ALPHA),
                 std::nullopt, true, 0.01},
        ClassRow{"two_percent_zero_alpha_blocker", layered(with_rect(window(), kTwoPercent), 0, LWA_ALPHA),
                 std::nullopt, true, 0.02, false, true, "layered_zero_alpha"},
        ClassRow{"alpha_15_blocker", layered(window(), 15, LWA_ALPHA), std::nullopt, true, 0.25, false, true,
                 "layered_zero_alpha"},
        ClassRow{"alpha_16_opaque", layered(window(), 16, LWA_ALPHA), std::nullopt, true, 0.25},
        ClassRow{"alpha_16_empty_frame", with_frame(layered(window(), 16, LWA_ALPHA), {0, 0, 0, 0}), std::nullopt,
                 true, 0.25, false, true, "empty_dwm_frame"},
        ClassRow{"flags_without_alpha_flag", layered(window(), 0, LWA_COLORKEY), std::nullopt, true, 0.25},
        ClassRow{"alpha_absent", layered(window(), std::nullopt, LWA_ALPHA), std::nullopt, true, 0.25},
        ClassRow{"layered_flag_off", [] {
                     // Built in place because the helpers can switch layering on but not off. The
                     // style bit, the alpha of 0 and LWA_ALPHA all stay, so the row proves that
                     // is_layered decides whether they are looked at.
                     WindowSample s = layered(window(), 0, LWA_ALPHA);
                     s.is_layered = false;
                     return s;
                 }(),
                 std::nullopt, true, 0.25},
        ClassRow{"empty_frame_40_pixels", with_frame(with_rect(window(), {0, 0, 40, 40}), {10, 10, 10, 30}), Rect{0, 0, 40, 40},
                 true, 0.0016, true, true, "empty_dwm_frame"},
        ClassRow{"empty_frame_39_wide", with_frame(with_rect(window(), {0, 0, 39, 40}), {10, 10, 10, 30}), Rect{0, 0, 40, 40},
                 true, 0.00156, true},
        ClassRow{"frame_zero_height", with_frame(window(), {100, 300, 600, 300}), std::nullopt, true, 0.25, false,
                 true, "empty_dwm_frame"},
        ClassRow{"frame_inverted", with_frame(window(), {600, 100, 100, 600}), std::nullopt, true, 0.25, false,
                 true, "empty_dwm_frame"},
        ClassRow{"real_frame", with_frame(window(), {107, 100, 593, 593}), std::nullopt, true, 0.25},
        ClassRow{"small_empty_frame_not_blocker", with_frame(with_rect(window(), kOnePercent), {0, 0, 0, 0}),
                 std::nullopt, true, 0.01},
        ClassRow{"both_conditions_alpha_wins", with_frame(layered(window(), 0, LWA_ALPHA), {0, 0, 0, 0}),
                 std::nullopt, true, 0.25, false, true, "layered_zero_alpha"}),
    [](const auto &info) { return std::string(info.param.name); });

// Three forms of the process argument: left out it means the running process, 0 means no process
// is filtered, and another id filters that process instead.
TEST(ClassifyOccludingWindows, OwnProcessLeftOutByDefaultAndKeptWithZero)
{
    WindowSample own = window();
    own.pid = std::uint32_t(QCoreApplication::applicationPid());
    EXPECT_TRUE(classify_occluding_windows({own}, kDesktop).isEmpty());
    EXPECT_EQ(classify_occluding_windows({own}, kDesktop, std::nullopt, std::uint32_t(0)).size(), 1);
    EXPECT_TRUE(classify_occluding_windows({window()}, kDesktop, std::nullopt, kOtherPid).isEmpty());
}

TEST(ClassifyOccludingWindows, IgnoredHandlesLeftOutAndZeroEntriesDropped)
{
    const QList<WindowSample> samples{window(0x100), window(0x200)};
    // The 0 beside 0x200 must neither match nor upset the other entry.
    const auto findings = classify_occluding_windows(samples, kDesktop, std::nullopt, std::uint32_t(0), {0x200, 0});
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings.front().window.hwnd, WindowHandle(0x100));

    // A sample whose own handle is 0 is still found, since 0 in the ignore list is dropped rather
    // than compared.
    WindowSample zero_handle = window(0);
    EXPECT_EQ(classify_occluding_windows({zero_handle}, kDesktop, std::nullopt, std::uint32_t(0), {0}).size(), 1);
}

TEST(ClassifyOccludingWindows, FindingsKeepTheOrderOfTheSamples)
{
    QList<WindowSample> samples;
    // Neither ascending nor descending, so sorting by handle in either direction would be noticed.
    for (WindowHandle hwnd : {0x500, 0x100, 0x300, 0x200})
        samples.append(window(hwnd));
    // A window that is filtered out in the middle must not shift or reorder its neighbours.
    samples.insert(2, invisible());
    const auto findings = classify_occluding_windows(samples, kDesktop, kDock, std::uint32_t(0));
    QList<WindowHandle> order;
    for (const OcclusionFinding &finding : findings)
        order.append(finding.window.hwnd);
    EXPECT_EQ(order, (QList<WindowHandle>{0x500, 0x100, 0x300, 0x200}));
}

// The second window spans y 900 to 1000 and would cover kDock if it were passed, so false here
// comes from the missing dock and not from the geometry.
TEST(ClassifyOccludingWindows, WithoutDockNothingCoversIt)
{
    const auto findings =
        classify_occluding_windows({window(), with_rect(window(0x2), {0, 900, 1000, 1000})}, kDesktop);
    ASSERT_EQ(findings.size(), 2);
    for (const OcclusionFinding &finding : findings)
        EXPECT_FALSE(finding.covers_dock);
}

TEST(ClassifyOccludingWindows, DegenerateDesktopReportsOnlyDockWindows)
{
    // Height 0 gives area 0, so a ratio cannot be had by division; 0.0 is expected in its place.
    // The window at 100 to 600 touches neither this desktop nor the dock and drops out.
    const Rect flat{0, 0, 1000, 0};
    const WindowSample over_dock = with_rect(window(0x2), {400, 950, 600, 1000});
    const auto findings =
        classify_occluding_windows({window(0x1), over_dock}, flat, kDock, std::uint32_t(0));
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings.front().window.hwnd, WindowHandle(0x2));
    EXPECT_DOUBLE_EQ(findings.front().desktop_overlap_ratio, 0.0);
    EXPECT_TRUE(findings.front().covers_dock);
}

// The shell's own windows (desktop, taskbars, flyouts) never cover the
// desktop, however they lie over it; the same name in other letters is
// another program's window.
TEST(ClassifyOccludingWindows, TheShellsOwnWindowsAreNoFindings)
{
    for (const char *name : {"Progman", "WorkerW", "Shell_TrayWnd", "Shell_SecondaryTrayWnd", "NotifyIconOverflowWindow",
                             "TaskListThumbnailWnd", "DummyDWMListenerWindow", "EdgeUiInputTopWndClass",
                             "ForegroundStaging", "ApplicationManager_DesktopShellWindow"}) {
        WindowSample shell = window();
        shell.class_name = QString::fromLatin1(name);
        EXPECT_TRUE(classify_occluding_windows({shell}, kDesktop, kDock, std::uint32_t(0)).isEmpty()) << name;
        // Each name holds capitals, so lower case really changes it. This guards the
        // case-sensitive comparison: a matching that ignored case would return nothing here.
        shell.class_name = shell.class_name.toLower();
        EXPECT_EQ(classify_occluding_windows({shell}, kDesktop, kDock, std::uint32_t(0)).size(), 1) << name;
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
