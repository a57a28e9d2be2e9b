#pragma once

// The real program on this test's X server, and what another client can see
// of it there: the windows the window manager manages for it, found by the
// process that owns them, their titles and kinds, and the menus it pops up
// past the window manager. The tests wait on the server without running
// their own event loop: the program under test is another process.
//
// A test program that includes this is built with KESTRUNE_PROGRAM_PATH
// (tests/CMakeLists.txt); without it the program path is empty.

#include "platform/linux/x11_connection.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace kestrune::test {

inline QString program_path()
{
#ifdef KESTRUNE_PROGRAM_PATH
    return QStringLiteral(KESTRUNE_PROGRAM_PATH);
#else
    return QString();
#endif
}

// Polls `done` until it holds or `timeout_ms` have passed.
inline bool wait_for(const std::function<bool()> &done, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The raw value of a window's property, of any type.
inline QByteArray property_of(xcb_window_t window, const char *name)
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    const auto atom = platform::native::x11::intern_atoms(connection, {name});
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom[0], XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    QByteArray value;
    if (reply)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

inline std::vector<xcb_window_t> window_list(const QByteArray &ids)
{
    std::vector<xcb_window_t> windows(std::size_t(ids.size()) / sizeof(xcb_window_t));
    if (!windows.empty()) // an empty vector's data() may be null, which memcpy must not get
        std::memcpy(windows.data(), ids.constData(), windows.size() * sizeof(xcb_window_t));
    return windows;
}

inline xcb_window_t root_window()
{
    return xcb_setup_roots_iterator(xcb_get_setup(platform::native::x11::qt_x11_connection())).data->root;
}

// The windows the window manager manages, as it lists them on the root.
inline std::vector<xcb_window_t> managed_windows()
{
    return window_list(property_of(root_window(), "_NET_CLIENT_LIST"));
}

// The window that has the keyboard, as the window manager says.
inline xcb_window_t active_window()
{
    const std::vector<xcb_window_t> active = window_list(property_of(root_window(), "_NET_ACTIVE_WINDOW"));
    return active.empty() ? xcb_window_t(XCB_WINDOW_NONE) : active.front();
}

inline qint64 owner_of(xcb_window_t window)
{
    const QByteArray pid = property_of(window, "_NET_WM_PID");
    return pid.size() == 4 ? qint64(*reinterpret_cast<const std::uint32_t *>(pid.constData())) : -1;
}

inline QString title_of(xcb_window_t window)
{
    const QByteArray name = property_of(window, "_NET_WM_NAME");
    return QString::fromUtf8(name.isEmpty() ? property_of(window, "WM_NAME") : name);
}

// Whether `type` (say "_NET_WM_WINDOW_TYPE_DIALOG") is among the kinds the
// window gives itself.
inline bool has_window_type(xcb_window_t window, const char *type)
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    const auto atom = platform::native::x11::intern_atoms(connection, {type});
    const std::vector<std::uint32_t> types = window_list(property_of(window, "_NET_WM_WINDOW_TYPE"));
    return std::find(types.begin(), types.end(), atom[0]) != types.end();
}

// The managed windows of process `pid`; with a title, only those it
// starts with (a display name may follow it); with a type, only those of
// that kind.
inline std::vector<xcb_window_t> windows_of(qint64 pid, const QString &title = QString(), const char *type = nullptr)
{
    std::vector<xcb_window_t> found;
    for (const xcb_window_t window : managed_windows()) {
        if (owner_of(window) == pid && title_of(window).startsWith(title) && (!type || has_window_type(window, type)))
            found.push_back(window);
    }
    return found;
}

// The menus process `pid` shows now: windows of its own on the root that
// the window manager does not manage, mapped, other than tooltips.
inline std::vector<xcb_window_t> popups_of(qint64 pid)
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root_window()), nullptr);
    std::vector<xcb_window_t> found;
    if (!tree)
        return found;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int index = 0; index < xcb_query_tree_children_length(tree); ++index) {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[index]), nullptr);
        const bool shown =
            attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (shown && owner_of(children[index]) == pid
            && !has_window_type(children[index], "_NET_WM_WINDOW_TYPE_TOOLTIP"))
            found.push_back(children[index]);
    }
    std::free(tree);
    return found;
}

// The program on this test's X server, in this test's sandbox; ended with
// the test. A running instance writes to this test's output; a launch that
// is to end at once has its output kept.
class Program
{
public:
    enum class Output { Shown, Kept };

    explicit Program(const QStringList &args, Output output = Output::Shown)
        : Program(args, QProcessEnvironment::systemEnvironment(), output)
    {
    }
    // With `env` in place of this process's environment.
    Program(const QStringList &args, QProcessEnvironment env, Output output = Output::Shown)
    {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(output == Output::Shown ? QProcess::ForwardedChannels
                                                                : QProcess::MergedChannels);
        m_process.start(program_path(), args);
        m_process.waitForStarted(10000);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    qint64 pid() const { return m_process.processId(); }
    // Asked of the process itself: its end is noticed without an event loop.
    bool running()
    {
        m_process.waitForFinished(0);
        return m_process.state() == QProcess::Running;
    }
    // Asks the program to quit as the desktop does at log-out.
    void terminate() { m_process.terminate(); }
    // Waits for the process to end, reading what it prints meanwhile.
    bool finished(int timeout_ms) { return m_process.waitForFinished(timeout_ms); }
    int exit_code() const { return m_process.exitCode(); }
    QByteArray out() { return m_out += m_process.readAll(); }

private:
    QProcess m_process;
    QByteArray m_out;
};

} // namespace kestrune::test
