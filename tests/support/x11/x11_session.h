#pragma once

// A private X server with a window manager for the tests that need a real
// desktop: Xvfb on a display it picks itself, with openbox on top. Both are
// started by absolute path; when either is not installed the session does
// not start and says why, so those tests skip.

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

private:
    void start();
    bool start_server();
    bool wait_for_window_manager();
    void stop(QProcess &process);

    QProcess m_server;
    QProcess m_window_manager;
    QByteArray m_display;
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
