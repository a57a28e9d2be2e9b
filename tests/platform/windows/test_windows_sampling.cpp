#include "platform/native/win32/window_enum_standin.h"
#include "base/profile.h"
#include "platform/windows/windows_sampling.h"

#include <gtest/gtest.h>

#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::platform;
using namespace kestrune::platform::window_occlusion;
namespace native = kestrune::platform::native;

namespace {

constexpr std::uint32_t kEditorPid = 700;
constexpr std::uint32_t kLockedPid = 701;
constexpr std::uint32_t kBrokenPid = 702;

// The windows profile with a scripted window system.
struct Windows
{
    Windows()
        : profile(PlatformProfile::windows)
        , system(std::make_shared<native::StandInWindowSystem>())
    {
        system->set_process(kEditorPid, {true, QStringLiteral("C:\\Program Files\\Editor\\editor.exe")});
        system->set_process(kLockedPid, {false, std::nullopt});
        system->set_process(kBrokenPid, {true, std::nullopt});
        native::set_window_api_loader(system);
    }
    ~Windows() { native::set_window_api_loader(nullptr); }

    Win32WindowApis apis() const { return _setup_win32_apis(); }

    ScopedProfile profile;
    std::shared_ptr<native::StandInWindowSystem> system;
};

native::StandInWindow editor(native::Handle hwnd = 0x10)
{
    native::StandInWindow w;
    w.hwnd = hwnd;
    w.class_name = QStringLiteral("EditorMain");
    w.rect = native::WinRect{10, 20, 810, 620};
    w.pid = kEditorPid;
    w.style = 0x14CF0000;
    w.frame_result = native::kS_OK;
    w.frame = {17, 20, 803, 613};
    return w;
}

TEST(WindowSampling, FullSampleOfAWindow)
{
    Windows env;
    native::StandInWindow w = editor();
    w.ex_style = 0x100;
    env.system->add_window(w);
    PidCache cache;
    const std::optional<WindowSample> sample = _sample_hwnd(0x10, env.apis(), cache);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->hwnd, WindowHandle(0x10));
    EXPECT_EQ(sample->pid, kEditorPid);
    EXPECT_EQ(sample->process_name, QStringLiteral("editor.exe"));
    EXPECT_EQ(sample->class_name, QStringLiteral("EditorMain"));
    EXPECT_EQ(sample->rect, (Rect{10, 20, 810, 620}));
    EXPECT_EQ(sample->style, 0x14CF0000u);
    EXPECT_EQ(sample->ex_style, 0x100u);
    EXPECT_TRUE(sample->is_visible);
    EXPECT_FALSE(sample->is_minimized);
    EXPECT_FALSE(sample->is_cloaked);
    EXPECT_FALSE(sample->is_layered);
    EXPECT_EQ(sample->layered_alpha, std::nullopt);
    EXPECT_EQ(sample->layered_flags, 0u);
    EXPECT_EQ(sample->extended_frame_rect, (Rect{17, 20, 803, 613}));
    EXPECT_EQ(env.system->open_handles(), 0);
}

// One window, one field that differs from a plain window.
struct SampleRow
{
    const char *name;
    native::StandInWindow window;
    bool dwmapi = true;
    std::function<void(const std::optional<WindowSample> &)> check;
};

class SampleOfOneWindow : public ::testing::TestWithParam<SampleRow>
{
};

TEST_P(SampleOfOneWindow, Fields)
{
    Windows env;
    env.system->set_dwmapi_loadable(GetParam().dwmapi);
    env.system->add_window(GetParam().window);
    PidCache cache;
    GetParam().check(_sample_hwnd(GetParam().window.hwnd, env.apis(), cache));
    EXPECT_EQ(env.system->open_handles(), 0);
}

native::StandInWindow with(std::function<void(native::StandInWindow &)> change)
{
    native::StandInWindow w = editor();
    change(w);
    return w;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SampleOfOneWindow,
    ::testing::Values(
        SampleRow{"dead_handle", with([](auto &w) { w.alive = false; }), true,
                  [](const auto &s) { EXPECT_FALSE(s); }},
        SampleRow{"rect_unreadable", with([](auto &w) { w.rect.reset(); }), true,
                  [](const auto &s) { EXPECT_FALSE(s); }},
        SampleRow{"class_unreadable", with([](auto &w) { w.class_name.clear(); }), true,
                  [](const auto &s) {
                      ASSERT_TRUE(s);
                      EXPECT_TRUE(s->class_name.isEmpty());
                  }},
        SampleRow{"class_name_cut_to_buffer", with([](auto &w) { w.class_name = QString(300, u'K'); }), true,
                  [](const auto &s) {
                      ASSERT_TRUE(s);
                      EXPECT_EQ(s->class_name, QString(255, u'K'));
                  }},
        SampleRow{"no_process_id", with([](auto &w) { w.pid = 0; }), true,
                  [](const auto &s) {
                      ASSERT_TRUE(s);
                      EXPECT_EQ(s->pid, 0u);
                      EXPECT_TRUE(s->process_name.isEmpty());
                  }},
        SampleRow{"hidden_and_minimized", with([](auto &w) { w.visible = false; w.iconic = true; }), true,
                  [](const auto &s) {
                      ASSERT_TRUE(s);
                      EXPECT_FALSE(s->is_visible);
                      EXPECT_TRUE(s->is_minimized);
                  }},
        SampleRow{"layered_with_alpha_zero",
                  with([](auto &w) {
                      w.ex_style = WS_EX_LAYERED;
                      w.layered = native::StandInLayered{0x00FF00, 0, LWA_ALPHA | LWA_COLORKEY};
                  }),
                  true,
                  [](const auto &s) {
                      ASSERT_TRUE(s);
                      EXPECT_TRUE(s->is_layered);
                      EXPECT_EQ(s->layered_alpha, 0);
                      EXPECT_EQ(s->layered_flags, LWA_ALPHA | LWA_COLORKEY);
                  }},
        SampleRow{"layered_colour_key_only",
                  with([](auto &w) {
                      w.ex_style = WS_EX_LAYERED;
                      w.layered = native::StandInLayered{0x00FF00, 200, LWA_COLORKEY};
                  }),
                  true,
                  [](const auto &s) {
                      ASSERT_TRUE(s);
                      EXPECT_TRUE(s->is_layered);
                      EXPECT_EQ(s->layered_alpha, std::nullopt);
                      EXPECT_EQ(s->layered_flags, LWA_COLORKEY);
                  }},
        SampleRow{"layered_query_fails", with([](auto &w) { w.ex_style = WS_EX_LAYERED; }), true,
                  [](const auto &s) {
                      ASSERT_TRUE(s);
                      EXPECT_TRUE(s->is_layered);
                      EXPECT_EQ(s->layered_alpha, std::nullopt);
                      EXPECT_EQ(s->layered_flags, 0u);
                  }},
        SampleRow{"not_layered_not_queried",
                  with([](auto &w) { w.layered = native::StandInLayered{0, 0, LWA_ALPHA}; }), true,
                  [](const auto &s) {
                      ASSERT_TRUE(s);
                      EXPECT_FALSE(s->is_layered);
                      EXPECT_EQ(s->layered_alpha, std::nullopt);
                      EXPECT_EQ(s->layered_flags, 0u);
                  }},
        SampleRow{"cloaked", with([](auto &w) { w.cloaked = 2; }), true,
                  [](const auto &s) {
                      ASSERT_TRUE(s);
                      EXPECT_TRUE(s->is_cloaked);
                  }},
        SampleRow{"cloak_query_fails_frame_still_read",
                  with([](auto &w) {
                      w.cloaked = 1;
                      w.cloak_result = native::kE_FAIL;
                  }),
                  true,
                  [](const auto &s) {
                      ASSERT_TRUE(s);
                      EXPECT_FALSE(s->is_cloaked);
                      EXPECT_EQ(s->extended_frame_rect, (Rect{17, 20, 803, 613}));
                  }},
        SampleRow{"cloak_answer_not_s_ok_ignored",
                  with([](auto &w) {
                      w.cloaked = 1;
                      w.cloak_result = native::kS_FALSE;
                      w.frame_result = native::kS_FALSE;
                  }),
                  true,
                  [](const auto &s) {
                      ASSERT_TRUE(s);
                      EXPECT_FALSE(s->is_cloaked);
                      EXPECT_EQ(s->extended_frame_rect, std::nullopt);
                  }},
        SampleRow{"without_dwmapi", with([](auto &w) { w.cloaked = 1; }), false,
                  [](const auto &s) {
                      ASSERT_TRUE(s);
                      EXPECT_FALSE(s->is_cloaked);
                      EXPECT_EQ(s->extended_frame_rect, std::nullopt);
                  }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProcessNames, EachProcessOpenedOncePerScanFailuresIncluded)
{
    Windows env;
    const Win32WindowApis apis = env.apis();
    PidCache cache;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(_resolve_process_basename(kEditorPid, *apis.kernel32, cache), QStringLiteral("editor.exe"));
        EXPECT_EQ(_resolve_process_basename(kLockedPid, *apis.kernel32, cache), QString());
        EXPECT_EQ(_resolve_process_basename(kBrokenPid, *apis.kernel32, cache), QString());
    }
    EXPECT_EQ(env.system->open_count(kEditorPid), 1);
    EXPECT_EQ(env.system->open_count(kLockedPid), 1);
    EXPECT_EQ(env.system->open_count(kBrokenPid), 1);
    EXPECT_EQ(cache.value(kLockedPid, QStringLiteral("absent")), QString());
    EXPECT_EQ(env.system->open_handles(), 0);

    PidCache fresh;
    _resolve_process_basename(kLockedPid, *apis.kernel32, fresh);
    EXPECT_EQ(env.system->open_count(kLockedPid), 2);
}

TEST(ProcessNames, ProcessIdZeroIsNotCachedOrOpened)
{
    Windows env;
    PidCache cache;
    EXPECT_EQ(_resolve_process_basename(0, *env.apis().kernel32, cache), QString());
    EXPECT_TRUE(cache.isEmpty());
    EXPECT_EQ(env.system->open_count(0), 0);
}

TEST(ProcessNames, SlashAndBackslashPathsGiveTheFileName)
{
    Windows env;
    env.system->set_process(800, {true, QStringLiteral("C:/Tools/run.exe")});
    PidCache cache;
    EXPECT_EQ(_resolve_process_basename(800, *env.apis().kernel32, cache), QStringLiteral("run.exe"));
}

TEST(ScanDesktopOcclusion, SamplesEveryWindowAndClassifies)
{
    Windows env;
    env.system->add_window(editor(0x10));
    native::StandInWindow taskbar = editor(0x20);
    taskbar.class_name = QStringLiteral("Shell_TrayWnd");
    env.system->add_window(taskbar);
    native::StandInWindow dead = editor(0x30);
    dead.alive = false;
    env.system->add_window(dead);
    native::StandInWindow overlay = editor(0x40);
    overlay.ex_style = WS_EX_LAYERED;
    overlay.layered = native::StandInLayered{0, 0, LWA_ALPHA};
    env.system->add_window(overlay);
    env.system->add_window(editor(0x50));

    const QList<OcclusionFinding> findings = scan_desktop_occlusion({0, 0, 1000, 1000}, std::nullopt, {0x50});
    ASSERT_EQ(findings.size(), 2);
    EXPECT_EQ(findings[0].window.hwnd, WindowHandle(0x10));
    EXPECT_EQ(findings[0].reason, QStringLiteral("opaque_cover"));
    EXPECT_EQ(findings[1].window.hwnd, WindowHandle(0x40));
    EXPECT_EQ(findings[1].reason, QStringLiteral("layered_zero_alpha"));
    EXPECT_EQ(env.system->open_count(kEditorPid), 1);
    EXPECT_EQ(env.system->open_handles(), 0);
}

TEST(ScanDesktopOcclusion, FailedSetUpGivesNothing)
{
    Windows env;
    env.system->add_window(editor());
    env.system->set_user32_loadable(false);
    EXPECT_THROW(_setup_win32_apis(), native::NativeError);
    EXPECT_TRUE(scan_desktop_occlusion({0, 0, 1000, 1000}).isEmpty());
    EXPECT_EQ(describe_window_at_point(5, 5), std::nullopt);
}

TEST(ScanDesktopOcclusion, OutsideWindowsNothingIsAsked)
{
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        auto system = std::make_shared<native::StandInWindowSystem>();
        system->add_window(editor());
        system->set_window_at_point(0x10);
        native::set_window_api_loader(system);
        const ScopedProfile scoped(profile);
        EXPECT_TRUE(scan_desktop_occlusion({0, 0, 1000, 1000}, Rect{0, 0, 10, 10}, {1}).isEmpty());
        EXPECT_EQ(describe_window_at_point(20, 30), std::nullopt);
        EXPECT_EQ(system->open_count(kEditorPid), 0);
        native::set_window_api_loader(nullptr);
    }
}

TEST(ScanDesktopOcclusion, TheLinuxDesktopHasNoWindowFunctions)
{
    const ScopedProfile profile(PlatformProfile::windows);
    EXPECT_TRUE(scan_desktop_occlusion({0, 0, 1000, 1000}).isEmpty());
}

TEST(DescribeWindowAtPoint, DescribesTheRootWindowUnderThePoint)
{
    Windows env;
    env.system->add_window(editor(0x10));
    native::StandInWindow child = editor(0x11);
    child.root = 0x10;
    child.class_name = QStringLiteral("Edit");
    env.system->add_window(child);
    env.system->set_window_at_point(0x11);

    const std::optional<QVariantMap> description = describe_window_at_point(100, 100);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->value(QStringLiteral("hwnd")).toULongLong(), 0x10u);
    EXPECT_EQ(description->value(QStringLiteral("hwnd_at_point")).toULongLong(), 0x11u);
    EXPECT_EQ(description->value(QStringLiteral("class_name")).toString(), QStringLiteral("EditorMain"));
    EXPECT_EQ(description->value(QStringLiteral("process_name")).toString(), QStringLiteral("editor.exe"));
    EXPECT_EQ(description->value(QStringLiteral("rect")).toList(), (QVariantList{10, 20, 810, 620}));
    EXPECT_TRUE(description->value(QStringLiteral("layered_alpha")).isNull());
    EXPECT_EQ(env.system->open_handles(), 0);
}

TEST(DescribeWindowAtPoint, NoWindowThereGivesNothing)
{
    Windows env;
    EXPECT_EQ(describe_window_at_point(1, 1), std::nullopt);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
