#pragma once

// A private X server with a window manager for the tests that need a real
// desktop: Xvfb on a display it picks itself, with openbox on top. Both are
// started by absolute path; when either is not installed the session does
// not start and says why, so those tests skip.
//
// The session has a D-Bus session bus of its own too (dbus-daemon, where
// installed), named in this process's DBUS_SESSION_BUS_ADDRESS so that the
// test process and every program it starts use it. Without one, libdbus
// would start a bus for the X server (dbus-launch, where installed) with
// each program that asks for one, and those buses outlive the programs and
// the session.

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace kestrune::test {

class X11Session
{
public:
    X11Session();
    ~X11Session();
    X11Session(const X11Session &) = delete;
    X11Session &operator=(const X11Session &) = delete;

    bool running() const { return m_skip_reason.isEmpty() && m_failure.isEmpty(); }
    // Set when a program the session needs is not installed.
    const QString &skip_reason() const { return m_skip_reason; }
    // Set when the programs are there but the session did not come up.
    const QString &failure() const { return m_failure; }
    // ":<n>"
    const QByteArray &display() const { return m_display; }
    // The address of the session's bus; empty without dbus-daemon.
    const QByteArray &bus_address() const { return m_bus_address; }

private:
    void start();
    bool start_server();
    bool start_bus();
    bool wait_for_window_manager();
    void stop(QProcess &process);

    QProcess m_server;
    QProcess m_window_manager;
    QProcess m_bus;
    QByteArray m_display;
    QByteArray m_bus_address;
    QString m_skip_reason;
    QString m_failure;
};

// The session of this test process (null while tests are only listed).
X11Session *x11_session();
void set_x11_session(X11Session *session);

} // namespace kestrune::test

// Skips the test when the session's programs are missing and fails it when
// the session did not start.
#define KESTRUNE_REQUIRE_X11_SESSION()                                                                    \
    do {                                                                                                  \
        ASSERT_NE(::kestrune::test::x11_session(), nullptr);                                              \
        if (!::kestrune::test::x11_session()->skip_reason().isEmpty())                                    \
            GTEST_SKIP() << ::kestrune::test::x11_session()->skip_reason().toStdString();                 \
        ASSERT_TRUE(::kestrune::test::x11_session()->failure().isEmpty())                                 \
            << ::kestrune::test::x11_session()->failure().toStdString();                                  \
    } while (false)
