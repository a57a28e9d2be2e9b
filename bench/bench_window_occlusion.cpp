// The desktop check's cost: classifying a crowded desktop of sampled
// windows, a full scan (sampling through the stand-in window system, with
// the per-scan process cache), and converting a large shell bitmap.

#include "platform/native/shell/gdi_standin.h"
#include "platform/native/win32/window_enum_standin.h"
#include "base/profile.h"
#include "platform/window_occlusion.h"
#include "platform/windows/windows_gdi.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kestrune::platform;
using namespace kestrune::platform::window_occlusion;

WindowSample sample(int i)
{
    WindowSample s;
    s.hwnd = WindowHandle(0x1000 + i);
    s.pid = std::uint32_t(100 + i % 40);
    s.class_name = i % 17 == 0 ? QStringLiteral("WorkerW") : QStringLiteral("AppWindow");
    // Every window is 300 by 200, and its position wraps at 1800 and 1000. Sample 21 starts at
    // 777, 1113 % 1000 = 113 and so ends at 1077, 313.
    s.rect = {(i * 37) % 1800, (i * 53) % 1000, (i * 37) % 1800 + 300, (i * 53) % 1000 + 200};
    s.is_visible = i % 5 != 0;
    s.is_layered = i % 3 == 0;
    s.layered_flags = s.is_layered ? LWA_ALPHA : 0;
    // The alpha is set for layered samples only, so code that dereferences it must check
    // is_layered first, as the scan benchmark does. Values run from 0 to 254.
    if (s.is_layered)
        s.layered_alpha = i % 255;
    // Each seventh sample gets a frame of zero height, because its bottom equals its top; the
    // others repeat the window rectangle.
    s.extended_frame_rect = Rect{s.rect.left, s.rect.top, s.rect.right, i % 7 == 0 ? s.rect.top : s.rect.bottom};
    return s;
}

void BM_ClassifyWindows(benchmark::State &state)
{
    QList<WindowSample> samples;
    for (int i = 0; i < state.range(0); ++i)
        samples.append(sample(i));
    const Rect desktop{0, 0, 1920, 1040};
    const Rect dock{660, 980, 1260, 1040};
    // Process id 0 belongs to no sample, as theirs run from 100 to 139, whereas handle 0x1003 is
    // that of sample 3.
    for (auto _ : state)
        benchmark::DoNotOptimize(classify_occluding_windows(samples, desktop, dock, std::uint32_t(0), {0x1003}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClassifyWindows)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ScanDesktop(benchmark::State &state)
{
    const ScopedProfile profile(PlatformProfile::windows);
    auto system = std::make_shared<native::StandInWindowSystem>();
    for (int i = 0; i < state.range(0); ++i) {
        const WindowSample s = sample(i);
        native::StandInWindow w;
        w.hwnd = s.hwnd;
        w.class_name = s.class_name;
        w.rect = native::WinRect{s.rect.left, s.rect.top, s.rect.right, s.rect.bottom};
        w.pid = s.pid;
        w.visible = s.is_visible;
        w.ex_style = s.is_layered ? WS_EX_LAYERED : 0;
        if (s.is_layered)
            w.layered = native::StandInLayered{0, std::uint8_t(*s.layered_alpha), LWA_ALPHA};
        system->add_window(w);
    }
    // These are exactly the 40 process ids that sample() hands out. With 200 windows, each process
    // owns five, so a scan meets the same process repeatedly.
    for (std::uint32_t pid = 100; pid < 140; ++pid)
        system->set_process(pid, {true, QStringLiteral("C:\\Program Files\\App\\app%1.exe").arg(pid)});
    native::set_window_api_loader(system);
    for (auto _ : state)
        benchmark::DoNotOptimize(scan_desktop_occlusion({0, 0, 1920, 1040}, Rect{660, 980, 1260, 1040}));
    native::set_window_api_loader(nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanDesktop)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_BitmapToImage(benchmark::State &state)
{
    auto gdi = std::make_shared<native::StandInGdiApi>();
    const int side = int(state.range(0));
    native::StandInBitmap bitmap;
    bitmap.width = side;
    bitmap.height = side;
    // Four equal bytes per pixel, rows without padding. The alpha runs through 0 to 255
    // repeatedly: a side of 48 gives 2 304 pixels, nine full cycles.
    for (int i = 0; i < side * side; ++i) {
        const char alpha = char(i % 256);
        bitmap.bits.append(alpha).append(alpha).append(alpha).append(alpha); // premultiplied all the way
    }
    native::set_gdi_api(gdi);
    // The bitmap is registered once, so the loop times only the conversion of the same handle.
    const native::Handle handle = gdi->add_bitmap(bitmap);
    for (auto _ : state)
        benchmark::DoNotOptimize(windows::_hbitmap_to_qimage(handle));
    native::set_gdi_api(nullptr);
}
BENCHMARK(BM_BitmapToImage)->Arg(48)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
