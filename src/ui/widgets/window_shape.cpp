/*
 * Cuts a window to the outline it reports while compositing is off, and leaves it uncut otherwise.
 * A keeper object, made once per window as its child, watches the window's events and the
 * compositor signal, and both lead to the same apply step. Explicit reshape requests find that
 * keeper by its object name and run the step directly.
 */
#include "ui/widgets/window_shape.h"

#include "base/entry_guard.h"
#include "platform/linux/compositor.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QPolygon>
#include <QRegion>
#include <QWidget>

Q_LOGGING_CATEGORY(lcWindowShape, "kestrune.ui.window_shape")

namespace kestrune::ui {

namespace {

const char kKeeperName[] = "kestruneWindowShapeKeeper";

class WindowShapeKeeper final : public QObject
{
public:
    explicit WindowShapeKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        // Without this name keeper_of() finds nothing: repeated calls would stack up keepers and
        // reshape_window() would do nothing.
        setObjectName(QLatin1StringView(kKeeperName));
        window->installEventFilter(this);
        if (platform::CompositorState *state = platform::CompositorState::instance()) {
            connect(state, &platform::CompositorState::compositing_changed, this,
                    core::guard_entry(lcWindowShape(), "compositor change", [this](bool) {
                        apply();
                        // Cached pictures with or without their shadow are
                        // painted anew.
                        m_window->update();
                    }));
        }
    }

    void apply()
    {
        if (platform::is_compositing()) {
            if (!m_window->mask().isEmpty())
                m_window->clearMask();
            return;
        }
        // A window that is no ShapedWindow gives null here, hence an empty path and no mask.
        const auto *shaped = dynamic_cast<const ShapedWindow *>(m_window);
        const QPainterPath body = shaped ? shaped->window_body() : QPainterPath();
        if (body.isEmpty()) {
            m_window->clearMask();
            return;
        }
        // Points round to whole pixels: a corner at (10.4, 20.6) becomes (10, 21).
        const QRegion region(body.toFillPolygon().toPolygon(), Qt::WindingFill);
        // An unchanged region is not set again, so repeated layout requests cost no new mask.
        if (region != m_window->mask())
            m_window->setMask(region);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A layout request comes after the children were placed anew.
        const QEvent::Type type = event->type();
        if (watched == m_window
            && (type == QEvent::Resize || type == QEvent::Show || type == QEvent::LayoutRequest))
            core::guarded(lcWindowShape(), "window shape", [this] { apply(); });
        // The event is only observed; the window still handles it.
        return false;
    }

private:
    QWidget *m_window;
};

WindowShapeKeeper *keeper_of(QWidget *window)
{
    // Found by name: only keep_window_shaped makes an object of that name.
    QObject *found = window ? window->findChild<QObject *>(QLatin1StringView(kKeeperName), Qt::FindDirectChildrenOnly)
                            : nullptr;
    return static_cast<WindowShapeKeeper *>(found);
}

} // namespace

void keep_window_shaped(QWidget *window)
{
    if (!window || keeper_of(window))
        return;
    // Nothing is cut yet: the first resize, show or layout request does that.
    new WindowShapeKeeper(window);
}

void reshape_window(QWidget *window)
{
    if (WindowShapeKeeper *keeper = keeper_of(window))
        keeper->apply();
}

bool window_shadows_shown()
{
    return platform::is_compositing();
}

} // namespace kestrune::ui
