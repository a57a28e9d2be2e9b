#pragma once

// The user32, kernel32 and dwmapi calls behind the scan of top-level
// windows, as three small interfaces and a loader that binds them. The
// program is built on Linux, where none of the three libraries exists: the
// default loader fails for user32 and kernel32 and has no dwmapi. Tests
// install an in-process stand-in (window_enum_standin.h).

#include "platform/native/shell/gdi.h"
#include "platform/native/shell/shell_links.h"

#include <QString>

#include <functional>
#include <memory>

namespace kestrune::platform::native {

struct WinRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

inline constexpr int kGWL_STYLE = -16;
inline constexpr int kGWL_EXSTYLE = -20;

class User32Windows
{
public:
    virtual ~User32Windows() = default;

    // EnumWindows: every top-level window in z-order, top first, until the
    // callback answers false.
    virtual bool enum_windows(const std::function<bool(Handle)> &callback) = 0;
    virtual bool is_window(Handle hwnd) = 0;
    virtual bool is_window_visible(Handle hwnd) = 0;
    virtual bool is_iconic(Handle hwnd) = 0;
    virtual bool get_window_rect(Handle hwnd, WinRect *rect) = 0;
    // GetClassNameW into a buffer of `buffer_chars` characters: the count
    // copied, 0 on failure; `text` receives the buffer's text.
    virtual int get_class_name(Handle hwnd, QString *text, int buffer_chars) = 0;
    // GetWindowLongPtrW; a null result is 0.
    virtual std::uintptr_t get_window_long_ptr(Handle hwnd, int index) = 0;
    // GetWindowThreadProcessId: the thread id; `pid` receives the process id.
    virtual std::uint32_t get_window_thread_process_id(Handle hwnd, std::uint32_t *pid) = 0;
    virtual bool get_layered_window_attributes(Handle hwnd, std::uint32_t *color_key, std::uint8_t *alpha,
                                               std::uint32_t *flags) = 0;
    virtual Handle window_from_point(int x, int y) = 0;
    virtual Handle get_ancestor(Handle hwnd, unsigned flags) = 0;
};

class Kernel32Processes
{
public:
    virtual ~Kernel32Processes() = default;

    virtual Handle open_process(std::uint32_t access, bool inherit_handle, std::uint32_t pid) = 0;
    // QueryFullProcessImageNameW into a buffer of `*size` characters; on
    // success `*size` is the length written and `path` the text.
    virtual bool query_full_process_image_name(Handle process, std::uint32_t flags, QString *path,
                                               std::uint32_t *size) = 0;
    virtual bool close_handle(Handle handle) = 0;
};

class DwmWindows
{
public:
    virtual ~DwmWindows() = default;

    // DwmGetWindowAttribute into `size` bytes at `value`.
    virtual HResult get_window_attribute(Handle hwnd, std::uint32_t attribute, void *value, std::uint32_t size) = 0;
};

// Binds the libraries. user32 and kernel32 throw NativeError when they
// cannot be loaded; dwmapi may throw or answer nullptr.
class WindowApiLoader
{
public:
    virtual ~WindowApiLoader() = default;

    virtual std::shared_ptr<User32Windows> load_user32() = 0;
    virtual std::shared_ptr<Kernel32Processes> load_kernel32() = 0;
    virtual std::shared_ptr<DwmWindows> load_dwmapi() = 0;
};

// The loader in use; nullptr restores the default. Safe from any thread.
std::shared_ptr<WindowApiLoader> window_api_loader();
void set_window_api_loader(std::shared_ptr<WindowApiLoader> loader);

} // namespace kestrune::platform::native
