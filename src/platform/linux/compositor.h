#pragma once

// Whether the desktop blends translucent windows over what lies below them.
// Without a compositing manager an X server shows the clear pixels of a
// translucent window as black, so such windows then shape themselves to
// their body and leave their shadow out (ui/widgets/window_shape.h). Every desktop
// but a bare X session composites, and so does "offscreen".

#include <QObject>

#include <memory>
#include <optional>

namespace kestrune::platform {

namespace native::x11 {
class X11CompositorWatch;
}

class CompositorState final : public QObject
{
    Q_OBJECT

public:
    // The application's one state, made on first use on the GUI thread and
    // owned by the application object. Null before there is one.
    static CompositorState *instance();

    bool is_compositing() const;

    // A fixed answer in place of the desktop's, for tests and stand-ins;
    // nothing follows the desktop again. Reports a change like the desktop.
    void set_override(std::optional<bool> compositing);

Q_SIGNALS:
    void compositing_changed(bool compositing);

private:
    explicit CompositorState(QObject *parent);
    void report_if_changed(bool before);

    native::x11::X11CompositorWatch *m_watch = nullptr;
    std::optional<bool> m_override;
};

// Shorthand for CompositorState::instance()->is_compositing(); true where
// there is no application object yet.
bool is_compositing();

} // namespace kestrune::platform
