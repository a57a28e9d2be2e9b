// The dock's window level: above the canvas's desktop layer, or above every
// window when always on top. The Windows owner and foreground machinery has
// no counterpart on this desktop and answers with fixed results.

#include "ui/desktop/dock/dock.h"

#include "platform/mac/mac_window.h"

#include <QWindow>

namespace kestrune::ui {

qint64 win32_find_desktop_hwnd()
{
    return 0;
}

int _menu_bar_gap()
{
    return 8;
}

void KestruneDock::_setup_native_foreground_hook()
{
}

void KestruneDock::_set_zorder_topmost(bool topmost, std::optional<qint64> behind_hwnd)
{
    Q_UNUSED(topmost);
    Q_UNUSED(behind_hwnd);
}

qint64 KestruneDock::_desktop_layer_owner() const
{
    if (m_is_virtual_desktop_visible && m_canvas_hwnd != 0)
        return m_canvas_hwnd;
    return win32_find_desktop_hwnd();
}

void KestruneDock::_pin_to_desktop_layer()
{
}

bool KestruneDock::_is_pinned_to_desktop() const
{
    return !m_is_always_on_top && !m_is_minimized_to_tray;
}

void KestruneDock::_update_native_desktop_zorder(std::optional<qint64> fg_hwnd)
{
    Q_UNUSED(fg_hwnd);
}

void KestruneDock::_sync_win32_zorder()
{
    // Asking for the native window would create one for a dock never shown.
    if (QWindow *window = windowHandle(); window && isVisible())
        platform::mac_window::configure_floating_panel(window, m_is_always_on_top);
}

} // namespace kestrune::ui
