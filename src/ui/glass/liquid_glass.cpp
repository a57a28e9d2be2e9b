// Window glass: every themed window is hooked once; it asks for the system's
// own translucent backdrop each time it is shown and whenever the theme
// changes, and while that backdrop is on the hook paints the window's base.

#include "ui/glass/liquid_glass.h"

#include "base/entry_guard.h"
#include "ui/glass/liquid_glass_internal.h"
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

// Clears the window to transparent while glass is wanted, so the system
// backdrop shows through; otherwise gives it the opaque themed base.
void paint_window_base(QWidget *window)
{
    QPainter painter(window);
    if (_glass_wanted()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(window->rect(), Qt::transparent);
    } else {
        painter.fillRect(window->rect(), styles::theme_qcolor(QColor(QLatin1StringView(WINDOW_BACKGROUND))));
    }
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
        core::guarded(lcLiquidGlass(), "window glass filter", [this, window, event] { handle(window, event->type()); });
        return false;
    }

private:
    void handle(QWidget *window, QEvent::Type type)
    {
        if (type == QEvent::Show) {
            // The native window must exist and be mapped before the system
            // accepts a backdrop, so the request waits one turn; by then the
            // window may be hidden again or gone.
            QPointer<QWidget> target(window);
            QTimer::singleShot(0, this, core::guard_entry(lcLiquidGlass(), "window glass on show", [target] {
                                   if (target && target->isVisible())
                                       set_window_glass(target, _glass_wanted());
                               }));
        } else if (type == QEvent::Paint && window->property(WINDOW_GLASS_PROP).toBool()) {
            paint_window_base(window);
        }
    }
};

QPointer<WindowGlassHook> &hook_slot()
{
    static QPointer<WindowGlassHook> hook;
    return hook;
}

WindowGlassHook *shared_hook()
{
    // One hook serves every window and ends with the application, so no
    // filter outlives the objects Qt tears down with it; a window that goes
    // away simply stops sending it events.
    QPointer<WindowGlassHook> &hook = hook_slot();
    if (!hook) {
        hook = new WindowGlassHook(QCoreApplication::instance());
        hook->setObjectName(QStringLiteral("_window_glass_hook"));
    }
    return hook;
}

} // namespace

bool _glass_wanted()
{
    return styles::active_theme() == THEME_KEY;
}

QObject *_window_glass_hook()
{
    return hook_slot().data();
}

void set_window_glass_switch(WindowGlassSwitch glassSwitch)
{
    glass_switch() = std::move(glassSwitch);
}

void set_window_glass(QWidget *window, bool on)
{
    // Only Windows 11 draws a system backdrop; under the mac and linux
    // profiles the window is left exactly as it was.
    if (!window || !styles::windows_glass_supported())
        return;
    const WindowGlassSwitch toggle = glass_switch();
    if (toggle)
        toggle(window, on);
}

void refresh_window_glass()
{
    if (!QApplication::instance())
        return;
    const bool on = _glass_wanted();
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->property(WINDOW_GLASS_HOOKED_PROP).toBool() && window->isVisible())
            set_window_glass(window, on);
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
