#include "platform/linux/compositor.h"

#include "platform/linux/x11_compositor.h"

#include <QCoreApplication>
#include <QPointer>

namespace kestrune::platform {

CompositorState *CompositorState::instance()
{
    static QPointer<CompositorState> state;
    QCoreApplication *app = QCoreApplication::instance();
    if (!state && app)
        state = new CompositorState(app);
    return state.data();
}

CompositorState::CompositorState(QObject *parent)
    : QObject(parent)
    , m_watch(new native::x11::X11CompositorWatch(this))
{
    connect(m_watch, &native::x11::X11CompositorWatch::active_changed, this, [this](bool active) {
        if (!m_override)
            Q_EMIT compositing_changed(active);
    });
}

bool CompositorState::is_compositing() const
{
    return m_override.value_or(m_watch->active());
}

void CompositorState::set_override(std::optional<bool> compositing)
{
    const bool before = is_compositing();
    m_override = compositing;
    report_if_changed(before);
}

void CompositorState::report_if_changed(bool before)
{
    const bool now = is_compositing();
    if (now != before)
        Q_EMIT compositing_changed(now);
}

bool is_compositing()
{
    const CompositorState *state = CompositorState::instance();
    return !state || state->is_compositing();
}

} // namespace kestrune::platform
