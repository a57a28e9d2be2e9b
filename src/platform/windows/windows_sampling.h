#pragma once

// The Windows half of the window scan: binding the window functions and
// turning one window handle into a WindowSample. Declared apart from
// window_occlusion.h so that only the scan and its tests see the native
// interfaces.

#include "platform/window_occlusion.h"

#include <QHash>

#include <memory>
#include <optional>

namespace kestrune::platform::native {
class User32Windows;
class Kernel32Processes;
class DwmWindows;
} // namespace kestrune::platform::native

namespace kestrune::platform::window_occlusion {

// The bound libraries; dwmapi is null when it could not be loaded, and
// every DWM query is then skipped.
struct Win32WindowApis
{
    std::shared_ptr<native::User32Windows> user32;
    std::shared_ptr<native::Kernel32Processes> kernel32;
    std::shared_ptr<native::DwmWindows> dwmapi;
};

// Process id -> executable file name for one scan; failures are kept as ""
// so that no process is opened twice in a scan.
using PidCache = QHash<std::uint32_t, QString>;

// Binds afresh on every call. Throws native::NativeError when user32 or
// kernel32 cannot be loaded.
Win32WindowApis _setup_win32_apis();

// The executable's file name of a process ("" when it cannot be read).
QString _resolve_process_basename(std::uint32_t pid, native::Kernel32Processes &kernel32, PidCache &cache);

// Absent when the handle is no window or its rectangle cannot be read; a
// query that fails otherwise leaves its field at the default.
std::optional<WindowSample> _sample_hwnd(WindowHandle hwnd, const Win32WindowApis &apis, PidCache &pid_cache);

} // namespace kestrune::platform::window_occlusion
