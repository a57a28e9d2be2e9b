#pragma once

// The canvas window's set-up and its fitting to the primary screen: the
// frameless flags, the geometry taken from the screens it was made with,
// and the screens' signals that make it fit itself again.

#include <QObject>
#include <QRect>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kestrune::ui::desktop {

class CanvasScreens;

// The edge (0 left, 1 top, 2 right, 3 bottom) of an auto-hidden Windows
// taskbar; nothing when there is none or it cannot be found. Only the
// windows profile asks, and there the stand-in knows of no taskbar.
std::optional<int> win32_get_taskbar_autohide_edge();

// The canvas rectangle on Windows: `avail` with one pixel trimmed at the
// edge of an auto-hidden taskbar, so the taskbar can still be revealed.
QRect compute_win32_canvas_geometry(const QRect &avail, const QRect &full, std::optional<int> autohide_edge);


class WindowFit : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        // Makes the window's native window (QWidget::create).
        std::function<void()> create_native_window;
        std::function<void()> pin_to_desktop_layer;
    };

    WindowFit(QWidget &window, Hooks hooks);
    ~WindowFit() override;

    void configure_window();
    // The height of the icon area: the window's, less what a system dock
    // or panel at the bottom of the screen takes.
    int icon_area_height() const;
    void fit_to_screen();
    // A screen is a QScreen, or a test's stand-in (see ui/desktop/screens.h).
    void watch_screen(QObject *screen);
    void schedule_fit_to_screen();
    void on_primary_screen_changed(QObject *screen);

    // The screens the canvas fits itself to, taken at its set-up; null
    // before.
    const std::shared_ptr<CanvasScreens> &screens() const { return m_screens; }
    bool screen_signals_connected() const { return m_screen_signals_connected; }
    // Screens whose geometry signals reach the window, by identity.
    const QSet<const QObject *> &watched_screens() const { return m_watched_screens; }

private Q_SLOTS:
    // Receives a watched screen's geometry signals, which are connected by
    // name because a stand-in screen is no QScreen.
    void on_screen_geometry_signal();

private:
    QWidget &m_window;
    Hooks m_hooks;
    std::shared_ptr<CanvasScreens> m_screens;
    QSet<const QObject *> m_watched_screens;
    bool m_screen_signals_connected = false;
};

} // namespace kestrune::ui::desktop
