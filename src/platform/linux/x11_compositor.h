#pragma once

// Whether a compositing manager runs on the X screen the program shows on,
// and when one arrives or leaves. A manager owns the selection
// _NET_WM_CM_S<screen> while it runs; XFixes reports every change of that
// owner, so nothing is polled. Only Qt's X11 platform ("xcb") has a
// connection; elsewhere the watch is idle and reports a compositor, since
// every other desktop blends translucent windows itself.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

struct xcb_connection_t;

namespace kestrune::platform::native::x11 {

class X11CompositorWatch final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit X11CompositorWatch(QObject *parent = nullptr);
    ~X11CompositorWatch() override;
    X11CompositorWatch(const X11CompositorWatch &) = delete;
    X11CompositorWatch &operator=(const X11CompositorWatch &) = delete;

    // True while the watch follows an X server's selection.
    bool watching() const { return m_connection != nullptr; }
    bool active() const { return m_active; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void active_changed(bool active);

private:
    bool ask_owner() const;
    void set_active(bool active);

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_selection = 0;
    std::uint8_t m_xfixes_event_base = 0;
    bool m_active = true;
};

} // namespace kestrune::platform::native::x11
