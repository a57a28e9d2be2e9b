// The canvas window's set-up and its fitting to the primary screen.

#include "ui/desktop/canvas/canvas.h"

#include "base/entry_guard.h"
#include "platform/native/x11_window_layer.h"
#include "base/profile.h"
#include "ui/desktop/canvas/canvas_screens.h"
#include "ui/desktop/canvas/canvas_toast.h"
#include "ui/desktop/dock/dock.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

using namespace kestrune;

void KestruneCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    core::guarded(lcCanvas(), "canvas resize", [this] {
        // The painted wallpaper was scaled to the old size; the next paint
        // scales it again.
        m_painter.forget_picture();
        // A resize during construction comes before the dock and the toast.
        if (m_dock)
            m_dock->reposition_in_parent();
        if (m_toast && m_toast->isVisible())
            m_toast->reposition();
        reload_if_more_shows();
    });
}

void KestruneCanvas::_configure_window()
{
    if (!m_screens)
        m_screens = ui::desktop::canvas_screens();
    // Only before the first show: on a shown window new flags unmap it.
    if (!isVisible())
        setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("Kestrune"));
    QObject *primary = m_screens->primary();
    _fit_to_screen();
    // The desktop layer's hints go on before the first show, while the
    // window manager still reads them as the window's type.
    if (!isVisible() && platform::native::x11::window_layer_available()) {
        create();
        _pin_to_desktop_layer();
    }
    if (!m_screens->has_application() || m_screen_signals_connected)
        return;
    m_screen_signals_connected = true;
    connect(m_screens.get(), &ui::desktop::CanvasScreens::primary_changed, this,
            core::guard_entry(lcCanvas(), "primary screen change",
                              [this](QObject *screen) { _on_primary_screen_changed(screen); }));
    if (primary)
        _watch_screen(primary);
}

int KestruneCanvas::_icon_area_height() const
{
    QObject *screen = m_screens ? m_screens->primary() : nullptr;
    if (!screen)
        return height();
    // The first row below the available area: the icon area ends above a
    // system dock or panel at the bottom of the screen.
    const QRect available = m_screens->available_geometry(screen);
    const int lower_edge = available.y() + available.height();
    return std::clamp(lower_edge - geometry().y(), 0, std::max(0, height()));
}

void KestruneCanvas::_fit_to_screen()
{
    // While the program or a display goes away there is nothing to fit to.
    if (QCoreApplication::closingDown() || !m_screens)
        return;
    QObject *screen = m_screens->primary();
    if (!screen)
        return;
    QRect target = m_screens->geometry(screen);
    if (platform::current_profile() == platform::PlatformProfile::windows)
        target = ui::desktop::compute_win32_canvas_geometry(m_screens->available_geometry(screen), target,
                                                            ui::desktop::win32_get_taskbar_autohide_edge());
    // Comparing first keeps the many repeated fits free: no resize, no
    // repaint, no dropped wallpaper unless the geometry really changed.
    if (target.width() > 0 && target.height() > 0 && geometry() != target)
        setGeometry(target);
}

void KestruneCanvas::_watch_screen(QObject *screen)
{
    if (!screen || m_watched_screens.contains(screen))
        return;
    m_watched_screens.insert(screen);
    // A screen the system removes takes its identity with it, so a new
    // screen that reuses the address is watched again.
    connect(screen, &QObject::destroyed, this, [this, screen] { m_watched_screens.remove(screen); });
    const QMetaObject *meta = screen->metaObject();
    for (const char *signal : {"geometryChanged(QRect)", "availableGeometryChanged(QRect)"}) {
        const int index = meta->indexOfSignal(signal);
        if (index < 0)
            continue;
        const int slot = metaObject()->indexOfSlot("_on_screen_geometry_signal()");
        QObject::connect(screen, meta->method(index), this, metaObject()->method(slot));
    }
}

void KestruneCanvas::_on_screen_geometry_signal()
{
    core::guarded(lcCanvas(), "screen geometry change", [this] { _schedule_fit_to_screen(); });
}

void KestruneCanvas::_schedule_fit_to_screen()
{
    // Not merged: every signal queues its own fit, and a fit that finds the
    // geometry right does nothing.
    QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "screen fit", [this] { _fit_to_screen(); }));
}

void KestruneCanvas::_on_primary_screen_changed(QObject *screen)
{
    if (screen)
        _watch_screen(screen);
    QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "screen fit", [this] { _fit_to_screen(); }));
}
