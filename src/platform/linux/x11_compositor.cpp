#include "platform/linux/x11_compositor.h"

#include "platform/linux/x11_connection.h"

#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>

namespace kestrune::platform::native::x11 {

namespace {

struct CompositorReplyFree
{
    void operator()(void *pointer) const { std::free(pointer); }
};

// The screen the program's connection opened: the one DISPLAY names.
int display_screen()
{
    int screen = 0;
    char *host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    std::free(host);
    return screen;
}

std::uint32_t root_of_screen(xcb_connection_t *connection, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; it.rem > 0; xcb_screen_next(&it), ++index) {
        if (index == number)
            return it.data->root;
    }
    return 0;
}

// XFixes must be asked for its version once per connection before its
// requests are used; the reply also says the server has it at all.
bool xfixes_ready(xcb_connection_t *connection, std::uint8_t &event_base)
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return false;
    std::unique_ptr<xcb_xfixes_query_version_reply_t, CompositorReplyFree> version(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    if (!version)
        return false;
    event_base = extension->first_event;
    return true;
}

} // namespace

X11CompositorWatch::X11CompositorWatch(QObject *parent)
    : QObject(parent)
{
    xcb_connection_t *connection = qt_x11_connection();
    if (!connection)
        return;
    const int screen = display_screen();
    const std::uint32_t root = root_of_screen(connection, screen);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const std::vector<std::uint32_t> atoms = intern_atoms(connection, {name.constData()});
    if (!root || atoms.empty() || !atoms.front() || !xfixes_ready(connection, m_xfixes_event_base))
        return;
    m_connection = connection;
    m_selection = atoms.front();
    xcb_xfixes_select_selection_input(m_connection, root, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(m_connection);
    // Asked after the selection is watched, so an arrival in between is
    // reported by an event rather than lost.
    m_active = ask_owner();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11CompositorWatch::~X11CompositorWatch()
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11CompositorWatch::ask_owner() const
{
    std::unique_ptr<xcb_get_selection_owner_reply_t, CompositorReplyFree> reply(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    return reply && reply->owner != XCB_NONE;
}

bool X11CompositorWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != m_xfixes_event_base + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    if (notify->selection != m_selection)
        return false;
    // A manager that goes away is reported by the destruction of its window
    // or the close of its connection; only a new owner means one runs.
    set_active(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE);
    // Qt watches selections of its own: the event is left for it.
    return false;
}

void X11CompositorWatch::set_active(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT active_changed(active);
}

} // namespace kestrune::platform::native::x11
