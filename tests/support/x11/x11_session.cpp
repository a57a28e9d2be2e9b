#include "support/x11/x11_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <xcb/xcb.h>

#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace kestrune::test {

namespace {

const QString SERVER_PROGRAM = QStringLiteral("/usr/bin/Xvfb");
const QString WINDOW_MANAGER_PROGRAM = QStringLiteral("/usr/bin/openbox");
const QString BUS_PROGRAM = QStringLiteral("/usr/bin/dbus-daemon");
constexpr int START_TIMEOUT_MS = 20000;

X11Session *current_session = nullptr;

// The manager has announced itself before its event loop runs; a window
// mapped now is taken on only once it does. Maps a probe window and waits
// until the manager has taken it on (ICCCM's WM_STATE appears).
bool probe_window_managed(xcb_connection_t *connection, xcb_window_t root)
{
    const char *name = "WM_STATE";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t wm_state = atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(atom);
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection, probe);
    xcb_flush(connection);
    bool managed = false;
    const QDeadlineTimer deadline(5000);
    while (!managed && !deadline.hasExpired()) {
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, probe, wm_state, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
        managed = property && property->type != XCB_ATOM_NONE;
        std::free(property);
        if (!managed)
            QThread::msleep(20);
    }
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
    return managed;
}

// Whether an EWMH window manager has announced itself on the display.
bool window_manager_ready(const QByteArray &display)
{
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    bool ready = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const char *name = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t *property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            ready = property && xcb_get_property_value_length(property) == 4;
            std::free(property);
        }
        std::free(atom);
        if (ready)
            ready = probe_window_managed(connection, root);
    }
    xcb_disconnect(connection);
    return ready;
}

} // namespace

X11Session::X11Session()
{
    start();
}

X11Session::~X11Session()
{
    stop(m_window_manager);
    stop(m_bus);
    stop(m_server);
}

void X11Session::start()
{
    for (const QString &program : {SERVER_PROGRAM, WINDOW_MANAGER_PROGRAM}) {
        if (!QFileInfo(program).isExecutable()) {
            m_skip_reason = program + QStringLiteral(" is not installed; the X11 tests need Xvfb and openbox");
            return;
        }
    }
    if (!start_server() || !start_bus())
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    m_window_manager.setProcessEnvironment(environment);
    // Its few lines of output are kept to explain a failed start.
    m_window_manager.setProcessChannelMode(QProcess::MergedChannels);
    m_window_manager.start(WINDOW_MANAGER_PROGRAM, {QStringLiteral("--sm-disable")});
    if (!m_window_manager.waitForStarted(START_TIMEOUT_MS)) {
        m_failure = QStringLiteral("openbox did not start: ") + m_window_manager.errorString();
        return;
    }
    if (!wait_for_window_manager())
        m_failure = QStringLiteral("openbox did not take over display ") + QString::fromLatin1(m_display) +
                    QStringLiteral(" (server running: %1; openbox said: %2)")
                        .arg(m_server.state() == QProcess::Running ? QStringLiteral("yes") : QStringLiteral("no"),
                             QString::fromLocal8Bit(m_window_manager.readAll()).trimmed());
}

bool X11Session::start_server()
{
    // Displays far from the usual :0 and :99, different per process, so
    // parallel tests and other servers on the machine are left alone; a
    // display in use makes the server exit, and the next one is tried.
    // With -displayfd the server writes the number once it accepts clients.
    // -noreset: by default the server resets when its last client leaves,
    // and a client connecting during that reset is turned away; the
    // readiness probes below come and go while openbox is still connecting.
    const qint64 base = QCoreApplication::applicationPid();
    // A test program that checks placement on a given screen names its size.
    const QString screen = qEnvironmentVariable("KESTRUNE_X11_SCREEN", QStringLiteral("1280x800")) + QStringLiteral("x24");
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QByteArray display = QByteArray::number(200 + (base * 7 + attempt * 131) % 3000);
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(SERVER_PROGRAM, {QStringLiteral(":") + QString::fromLatin1(display), QStringLiteral("-displayfd"),
                                        QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                        screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                        QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(START_TIMEOUT_MS)) {
            m_failure = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
            return false;
        }
        QByteArray output;
        const QDeadlineTimer deadline(START_TIMEOUT_MS);
        while (!output.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
            if (m_server.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                output += m_server.readAllStandardOutput();
        }
        if (output.trimmed() == display && m_server.state() == QProcess::Running) {
            m_display = ':' + display;
            return true;
        }
        stop(m_server);
    }
    m_failure = QStringLiteral("Xvfb found no free display");
    return false;
}

bool X11Session::start_bus()
{
    // Without dbus-daemon there is no dbus-launch either (it needs the
    // daemon), so nothing would start a bus behind the tests' back.
    if (!QFileInfo(BUS_PROGRAM).isExecutable())
        return true;
    // The bus ends with this process even when it is killed.
    m_bus.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_bus.setStandardErrorFile(QProcess::nullDevice());
    m_bus.start(BUS_PROGRAM, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                              QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(START_TIMEOUT_MS)) {
        m_failure = QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
        return false;
    }
    QByteArray output;
    const QDeadlineTimer deadline(START_TIMEOUT_MS);
    while (!output.contains('\n') && !deadline.hasExpired() && m_bus.state() == QProcess::Running) {
        if (m_bus.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            output += m_bus.readAllStandardOutput();
    }
    m_bus_address = output.trimmed();
    if (m_bus_address.isEmpty()) {
        m_failure = QStringLiteral("dbus-daemon gave no address");
        stop(m_bus);
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus_address);
    return true;
}

bool X11Session::wait_for_window_manager()
{
    const QDeadlineTimer deadline(START_TIMEOUT_MS);
    while (!deadline.hasExpired() && m_window_manager.state() == QProcess::Running) {
        if (window_manager_ready(m_display))
            return true;
        // Waits on the process rather than sleeping, so an early exit is
        // seen at once.
        m_window_manager.waitForFinished(20);
    }
    return false;
}

void X11Session::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

X11Session *x11_session()
{
    return current_session;
}

void set_x11_session(X11Session *session)
{
    current_session = session;
}

} // namespace kestrune::test
