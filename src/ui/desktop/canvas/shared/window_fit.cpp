// The canvas window's set-up and its fitting to the primary screen.

#include "ui/desktop/canvas/shared/window_fit.h"

#include "base/entry_guard.h"
#include "platform/linux/x11_window_layer.h"
#include "base/profile.h"
#include "ui/desktop/screens.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QTimer>
#include <QWidget>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

namespace kestrune::ui::desktop {

WindowFit::WindowFit(QWidget &window, Hooks hooks)
    : m_window(window)
    , m_hooks(std::move(hooks))
{
}

WindowFit::~WindowFit() = default;

void WindowFit::configure_window()
{
    if (!m_screens)
        m_screens = canvas_screens();
    // Only before the first show: on a shown window new flags unmap it.
    if (!m_window.isVisible())
        m_window.setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    m_window.setAttribute(Qt::WA_OpaquePaintEvent);
    m_window.setWindowTitle(QStringLiteral("Kestrune"));
    QObject *primary = m_screens->primary();
    fit_to_screen();
    // The desktop layer's hints go on before the first show, while the
    // window manager still reads them as the window's type.
    if (!m_window.isVisible() && platform::native::x11::window_layer_available()) {
        m_hooks.create_native_window();
        m_hooks.pin_to_desktop_layer();
    }
    if (!m_screens->has_application() || m_screen_signals_connected)
        return;
    m_screen_signals_connected = true;
    connect(m_screens.get(), &CanvasScreens::primary_changed, this,
            core::guard_entry(lcCanvas(), "primary screen change",
                              [this](QObject *screen) { on_primary_screen_changed(screen); }));
    if (primary)
        watch_screen(primary);
}

int WindowFit::icon_area_height() const
{
    QObject *screen = m_screens ? m_screens->primary() : nullptr;
    if (!screen)
        return m_window.height();
    // The first row below the available area: the icon area ends above a
    // system dock or panel at the bottom of the screen.
    const QRect available = m_screens->available_geometry(screen);
    const int lower_edge = available.y() + available.height();
    return std::clamp(lower_edge - m_window.geometry().y(), 0, std::max(0, m_window.height()));
}

void WindowFit::fit_to_screen()
{
    // While the program or a display goes away there is nothing to fit to.
    if (QCoreApplication::closingDown() || !m_screens)
        return;
    QObject *screen = m_screens->primary();
    if (!screen)
        return;
    QRect target = m_screens->geometry(screen);
    if (platform::current_profile() == platform::PlatformProfile::windows)
        target = compute_win32_canvas_geometry(m_screens->available_geometry(screen), target,
                                               win32_get_taskbar_autohide_edge());
    // Comparing first keeps the many repeated fits free: no resize, no
    // repaint, no dropped wallpaper unless the geometry really changed.
    if (target.width() > 0 && target.height() > 0 && m_window.geometry() != target)
        m_window.setGeometry(target);
}

void WindowFit::watch_screen(QObject *screen)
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
        const int slot = metaObject()->indexOfSlot("on_screen_geometry_signal()");
        QObject::connect(screen, meta->method(index), this, metaObject()->method(slot));
    }
}

void WindowFit::on_screen_geometry_signal()
{
    core::guarded(lcCanvas(), "screen geometry change", [this] { schedule_fit_to_screen(); });
}

void WindowFit::schedule_fit_to_screen()
{
    // Not merged: every signal queues its own fit, and a fit that finds the
    // geometry right does nothing.
    QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "screen fit", [this] { fit_to_screen(); }));
}

void WindowFit::on_primary_screen_changed(QObject *screen)
{
    if (screen)
        watch_screen(screen);
    QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "screen fit", [this] { fit_to_screen(); }));
}

} // namespace kestrune::ui::desktop
