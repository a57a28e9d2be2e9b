#include "ui/liquid_glass.h"

#include "core/entry_guard.h"
#include "ui/styles/palette.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

Q_LOGGING_CATEGORY(lcLiquidGlass, "kestrune.ui.liquid_glass")

namespace kestrune::ui {

namespace {

WindowGlassSwitch &glass_switch()
{
    static WindowGlassSwitch current;
    return current;
}

// Asks for the native glass of one window, wanted exactly while the active
// theme is the liquid glass; without native glass there is nothing to ask.
void switch_window_glass(QWidget *window)
{
    const WindowGlassSwitch toggle = glass_switch();
    if (!styles::windows_glass_supported() || !toggle)
        return;
    toggle(window, styles::active_theme() == styles::LIQUID_GLASS);
}

class WindowGlassHook final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *obj, QEvent *event) override
    {
        auto *window = qobject_cast<QWidget *>(obj);
        if (!window)
            return false;
        core::guarded(lcLiquidGlass(), "window glass filter", [window, event] { handle(window, event->type()); });
        return false;
    }

private:
    static void handle(QWidget *window, QEvent::Type type)
    {
        if (type == QEvent::Show) {
            // The native window must exist and be mapped before the system
            // accepts a backdrop, so the request waits one turn.
            QTimer::singleShot(0, window, core::guard_entry(lcLiquidGlass(), "window glass on show", [window] {
                                   if (window->isVisible())
                                       switch_window_glass(window);
                               }));
        } else if (type == QEvent::Paint && window->property(WINDOW_GLASS_PROP).toBool()) {
            paint_background(window);
        }
    }

    static void paint_background(QWidget *window)
    {
        QPainter painter(window);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (styles::active_theme() == styles::LIQUID_GLASS)
            painter.fillRect(window->rect(), Qt::transparent);
        else
            painter.fillRect(window->rect(), styles::theme_qcolor(QColor(QLatin1StringView(WINDOW_BACKGROUND))));
    }
};

WindowGlassHook *shared_hook()
{
    // One hook serves every window and ends with the application; a window
    // that goes away simply stops sending it events.
    static QPointer<WindowGlassHook> hook;
    if (!hook)
        hook = new WindowGlassHook(QCoreApplication::instance());
    return hook;
}

} // namespace

void set_window_glass_switch(WindowGlassSwitch glassSwitch)
{
    glass_switch() = std::move(glassSwitch);
}

void refresh_window_glass()
{
    if (!QApplication::instance())
        return;
    // Without native glass (macOS, Linux, older Windows) the switch could
    // only ever do nothing, so the windows are not even looked at.
    const WindowGlassSwitch toggle = glass_switch();
    if (!styles::windows_glass_supported() || !toggle)
        return;
    const bool on = styles::active_theme() == styles::LIQUID_GLASS;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && window->property(WINDOW_GLASS_HOOKED_PROP).toBool())
            toggle(window, on);
    }
}

void install_window_glass(QWidget *window)
{
    if (!window)
        return;
    WindowGlassHook *hook = shared_hook();
    window->setProperty(WINDOW_GLASS_HOOKED_PROP, true);
    // Qt moves a filter installed twice to the front instead of adding it
    // again, so a second installation is harmless.
    window->installEventFilter(hook);
}

} // namespace kestrune::ui
