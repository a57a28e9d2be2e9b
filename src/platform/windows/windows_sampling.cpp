#include "platform/windows/windows_sampling.h"

#include "platform/native/win32/window_enum.h"
#include "base/profile.h"

#include <QLoggingCategory>
#include <QVariantList>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcWindowOcclusion, "kestrune.platform.window_occlusion")

namespace kestrune::platform::window_occlusion {

namespace {

constexpr int kClassNameChars = 256;
constexpr std::uint32_t kImagePathChars = 512;

// Closes the process handle on every way out once it was opened.
struct OpenProcess
{
    native::Kernel32Processes &kernel32;
    native::Handle handle;
    ~OpenProcess()
    {
        if (handle)
            kernel32.close_handle(handle);
    }
};

Rect to_rect(const native::WinRect &r)
{
    return {r.left, r.top, r.right, r.bottom};
}

void read_layered(native::User32Windows &user32, WindowHandle hwnd, WindowSample &sample)
{
    std::uint32_t key = 0;
    std::uint8_t alpha = 0;
    std::uint32_t flags = 0;
    if (!user32.get_layered_window_attributes(hwnd, &key, &alpha, &flags))
        return;
    sample.layered_flags = flags;
    if (flags & LWA_ALPHA)
        sample.layered_alpha = alpha;
}

void read_dwm(native::DwmWindows &dwm, WindowHandle hwnd, WindowSample &sample)
{
    std::uint32_t cloaked = 0;
    if (dwm.get_window_attribute(hwnd, DWMWA_CLOAKED, &cloaked, sizeof cloaked) == native::kS_OK)
        sample.is_cloaked = cloaked != 0;
    native::WinRect frame;
    if (dwm.get_window_attribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame) == native::kS_OK)
        sample.extended_frame_rect = to_rect(frame);
}

QVariantList rect_value(const Rect &rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

QVariantMap describe(const WindowSample &sample)
{
    return {
        {QStringLiteral("hwnd"), QVariant::fromValue<qulonglong>(sample.hwnd)},
        {QStringLiteral("pid"), sample.pid},
        {QStringLiteral("process_name"), sample.process_name},
        {QStringLiteral("class_name"), sample.class_name},
        {QStringLiteral("rect"), rect_value(sample.rect)},
        {QStringLiteral("style"), QVariant::fromValue<qulonglong>(sample.style)},
        {QStringLiteral("ex_style"), QVariant::fromValue<qulonglong>(sample.ex_style)},
        {QStringLiteral("is_visible"), sample.is_visible},
        {QStringLiteral("is_minimized"), sample.is_minimized},
        {QStringLiteral("is_cloaked"), sample.is_cloaked},
        {QStringLiteral("is_layered"), sample.is_layered},
        {QStringLiteral("layered_alpha"), sample.layered_alpha ? QVariant(*sample.layered_alpha) : QVariant()},
        {QStringLiteral("layered_flags"), sample.layered_flags},
        {QStringLiteral("extended_frame_rect"),
         sample.extended_frame_rect ? QVariant(rect_value(*sample.extended_frame_rect)) : QVariant()},
    };
}

} // namespace

Win32WindowApis _setup_win32_apis()
{
    const auto loader = native::window_api_loader();
    Win32WindowApis apis{loader->load_user32(), loader->load_kernel32(), nullptr};
    try {
        apis.dwmapi = loader->load_dwmapi();
    } catch (const std::exception &) {
        // Without dwmapi the samples keep their DWM defaults.
    }
    return apis;
}

QString _resolve_process_basename(std::uint32_t pid, native::Kernel32Processes &kernel32, PidCache &cache)
{
    if (pid == 0)
        return {};
    const auto cached = cache.constFind(pid);
    if (cached != cache.constEnd())
        return *cached;
    QString name;
    const OpenProcess process{kernel32, kernel32.open_process(PROCESS_QUERY_LIMITED_INFORMATION, false, pid)};
    if (process.handle) {
        QString path;
        std::uint32_t size = kImagePathChars;
        if (kernel32.query_full_process_image_name(process.handle, 0, &path, &size) && !path.isEmpty())
            name = path.mid(std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))) + 1);
    }
    cache.insert(pid, name);
    return name;
}

std::optional<WindowSample> _sample_hwnd(WindowHandle hwnd, const Win32WindowApis &apis, PidCache &pid_cache)
{
    native::User32Windows &user32 = *apis.user32;
    if (!user32.is_window(hwnd))
        return std::nullopt;
    WindowSample sample;
    sample.hwnd = hwnd;

    QString class_text;
    const int class_chars = user32.get_class_name(hwnd, &class_text, kClassNameChars);
    if (class_chars > 0)
        sample.class_name = class_text.left(class_chars);

    native::WinRect rect;
    if (!user32.get_window_rect(hwnd, &rect))
        return std::nullopt;
    sample.rect = to_rect(rect);

    std::uint32_t pid = 0;
    user32.get_window_thread_process_id(hwnd, &pid);
    sample.pid = pid;
    sample.process_name = _resolve_process_basename(pid, *apis.kernel32, pid_cache);

    sample.style = user32.get_window_long_ptr(hwnd, native::kGWL_STYLE);
    sample.ex_style = user32.get_window_long_ptr(hwnd, native::kGWL_EXSTYLE);
    sample.is_visible = user32.is_window_visible(hwnd);
    sample.is_minimized = user32.is_iconic(hwnd);
    sample.is_layered = (sample.ex_style & WS_EX_LAYERED) != 0;
    if (sample.is_layered)
        read_layered(user32, hwnd, sample);
    if (apis.dwmapi)
        read_dwm(*apis.dwmapi, hwnd, sample);
    return sample;
}

QList<OcclusionFinding> scan_desktop_occlusion(const Rect &desktop_rect, const std::optional<Rect> &dock_rect,
                                               const QList<WindowHandle> &ignore_hwnds)
{
    if (!is_windows_profile())
        return {};
    try {
        const Win32WindowApis apis = _setup_win32_apis();
        PidCache pid_cache;
        QList<WindowSample> samples;
        apis.user32->enum_windows([&](native::Handle hwnd) {
            if (std::optional<WindowSample> sample = _sample_hwnd(hwnd, apis, pid_cache))
                samples.append(*sample);
            return true;
        });
        return classify_occluding_windows(samples, desktop_rect, dock_rect, std::nullopt, ignore_hwnds);
    } catch (const std::exception &e) {
        qCDebug(lcWindowOcclusion) << "Desktop occlusion scan unavailable:" << e.what();
        return {};
    }
}

std::optional<QVariantMap> describe_window_at_point(int x, int y)
{
    if (!is_windows_profile())
        return std::nullopt;
    try {
        const Win32WindowApis apis = _setup_win32_apis();
        const native::Handle hit = apis.user32->window_from_point(x, y);
        if (!hit)
            return std::nullopt;
        const native::Handle root = apis.user32->get_ancestor(hit, GA_ROOT);
        PidCache pid_cache;
        const std::optional<WindowSample> sample = _sample_hwnd(root ? root : hit, apis, pid_cache);
        if (!sample)
            return std::nullopt;
        QVariantMap description = describe(*sample);
        description.insert(QStringLiteral("hwnd_at_point"), QVariant::fromValue<qulonglong>(hit));
        return description;
    } catch (const std::exception &e) {
        qCDebug(lcWindowOcclusion) << "Window description unavailable:" << e.what();
        return std::nullopt;
    }
}

} // namespace kestrune::platform::window_occlusion
