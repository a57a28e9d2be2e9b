// The canvas window's set-up and its fitting to the primary screen.

#include "ui/desktop/canvas.h"

#include "core/blackbox.h"
#include "core/database.h"
#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/target_sync.h"
#include "core/watcher.h"
#include "platform/mac_window.h"
#include "platform/native/process_launcher.h"
#include "platform/native/x11_window_layer.h"
#include "platform/profile.h"
#include "platform/windows.h"
#include "ui/desktop/canvas_toast.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/desktop/dock.h"
#include "ui/desktop/fence.h"
#include "ui/desktop/file_change_ui.h"
#include "ui/desktop/restart_watchdog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using namespace kestrune;

void KestruneCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The painted wallpaper is fitted to the size; the next paint asks anew.
    if (!m_cached_pixmap.isNull() && m_cached_pixmap.deviceIndependentSize().toSize() != size()) {
        // The check compares device-independent pixels, the unit of size(); on a scaled screen raw
        // pixels would differ and drop the picture on each resize event.
        m_cached_pixmap = QPixmap();
        update();
    }
}

void KestruneCanvas::_configure_window()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("Kestrune"));
    _fit_to_screen();
    // The desktop layer's hints go on before the first show, while the
    // window manager still reads them as the window's type.
    if (platform::native::x11::window_layer_available()) {
        // Creates the native window without showing it, so that the pinning has a window to work
        // on.
        create();
        _pin_to_desktop_layer();
    }
    if (!m_screen_signals_connected) {
        // Keeps a repeated call from connecting the application's signal a second time.
        m_screen_signals_connected = true;
        connect(qApp, &QGuiApplication::primaryScreenChanged, this,
                core::guard_entry(lcCanvas(), "primary screen change",
                                  [this](QScreen *screen) { _on_primary_screen_changed(screen); }));
        if (QScreen *screen = QGuiApplication::primaryScreen())
            _watch_screen(screen);
    }
}

// KestruneToast::reposition() takes the bottom of this area as its lower limit; here it is the
// whole canvas.
int KestruneCanvas::_icon_area_height() const
{
    return height();
}

void KestruneCanvas::_fit_to_screen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect target = screen->geometry();
    // Elsewhere the canvas covers the full screen; on Windows the available area and the edge of
    // an auto-hiding taskbar also count.
    if (platform::current_profile() == platform::PlatformProfile::windows)
        target = ui::desktop::compute_win32_canvas_geometry(screen->availableGeometry(), screen->geometry(),
                                                            ui::desktop::win32_get_taskbar_autohide_edge());
    if (geometry() != target)
        setGeometry(target);
}

// Accepts null and a screen already watched, so callers need not check either.
void KestruneCanvas::_watch_screen(QScreen *screen)
{
    if (!screen || m_watched_screens.contains(screen))
        return;
    m_watched_screens.insert(screen);
    connect(screen, &QScreen::geometryChanged, this,
            core::guard_entry(lcCanvas(), "screen geometry change", [this] { _schedule_fit_to_screen(); }));
    // The pointer serves only as a set key here and is not followed. Without the removal, a new
    // screen at the same address would pass for a watched one.
    connect(screen, &QObject::destroyed, this, [this, screen] { m_watched_screens.remove(screen); });
}

void KestruneCanvas::_schedule_fit_to_screen()
{
    // A burst of screen changes ends in one fit.
    if (m_fit_pending)
        return;
    m_fit_pending = true;
    // A zero timer fires once control is back in the event loop, so three signals handled before
    // then share one fit.
    QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "screen fit", [this] {
                           // Cleared before fitting, so a change reported during the fit can
                           // schedule another.
                           m_fit_pending = false;
                           _fit_to_screen();
                       }));
}

// Earlier screens stay watched. That does no harm to the result, since the fit asks for the
// primary screen anew and leaves a matching geometry alone.
void KestruneCanvas::_on_primary_screen_changed(QScreen *screen)
{
    _watch_screen(screen);
    _schedule_fit_to_screen();
}
