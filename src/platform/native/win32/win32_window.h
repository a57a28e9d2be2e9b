#pragma once

// The Win32 window services the common window helpers use: the desktop
// window manager's attributes (the dark title bar), the window-flash service,
// the root-ancestor query and the alert sound. Windows handles travel as
// plain integers so nothing here needs the Win32 headers.
//
// This desktop has none of these services: its implementation reports every
// call as not available. Tests put a recording stand-in in its place.

#include <QtGlobal>

#include <memory>
#include <optional>

namespace kestrune::platform::native {

// The FLASHWINFO record of the window-flash service, field for field with
// the platform's natural alignment.
struct FlashWindowInfo
{
    quint32 cbSize = sizeof(FlashWindowInfo);
    quintptr hwnd = 0;
    quint32 dwFlags = 0;
    quint32 uCount = 0;
    quint32 dwTimeout = 0;
};

// Flash both the caption and the taskbar entry.
inline constexpr quint32 FLASHW_ALL = 3;

// The root-ancestor flag of the ancestor query.
inline constexpr quint32 GA_ROOT = 2;

class Win32WindowApi
{
public:
    virtual ~Win32WindowApi() = default;

    // DwmSetWindowAttribute with a 32-bit signed value (its size, 4, is
    // implied). The call's result, or nothing when the service is absent.
    virtual std::optional<qint32> dwm_set_window_attribute(quintptr hwnd, quint32 attribute, qint32 value) = 0;

    // FlashWindowEx. False when the service is absent.
    virtual bool flash_window(const FlashWindowInfo &info) = 0;

    // GetAncestor; 0 when there is none or the service is absent.
    virtual quintptr get_ancestor(quintptr hwnd, quint32 flags) = 0;

    // MessageBeep with one of the system's alert types.
    virtual void message_beep(quint32 type) = 0;
};

// The implementation in use; nullptr restores this desktop's own.
std::shared_ptr<Win32WindowApi> win32_window_api();
void set_win32_window_api(std::shared_ptr<Win32WindowApi> api);

} // namespace kestrune::platform::native
