// The real program on a real X server given a workspace file from outside:
// named on its command line at start, and handed by a second launch to the
// instance that runs. The review is found on the server as the window
// manager lists it, by its title and the process that owns it.

#include "platform/native/x11_connection.h"
#include "support/test_env.h"
#include "support/workspace_file.h"
#include "support/x11_session.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace kestrune {
namespace {

#ifdef KESTRUNE_PROGRAM_PATH
const QString kProgram = QStringLiteral(KESTRUNE_PROGRAM_PATH);
#else
const QString kProgram;
#endif

const QString kReviewTitle = QStringLiteral("Import Workspaces (.kestrune)");

// Waits without running this process's event loop: the program under test
// is another process, and the server is asked directly.
bool wait_for(const std::function<bool()> &done, int timeout_ms)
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
QByteArray property_of(xcb_window_t window, const char *name)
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

// The windows the window manager manages, as it lists them on the root.
std::vector<xcb_window_t> managed_windows()
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QByteArray ids = property_of(root, "_NET_CLIENT_LIST");
    std::vector<xcb_window_t> windows(std::size_t(ids.size()) / sizeof(xcb_window_t));
    std::memcpy(windows.data(), ids.constData(), windows.size() * sizeof(xcb_window_t));
    return windows;
}

qint64 owner_of(xcb_window_t window)
{
    const QByteArray pid = property_of(window, "_NET_WM_PID");
    return pid.size() == 4 ? qint64(*reinterpret_cast<const std::uint32_t *>(pid.constData())) : -1;
}

QString title_of(xcb_window_t window)
{
    const QByteArray name = property_of(window, "_NET_WM_NAME");
    return QString::fromUtf8(name.isEmpty() ? property_of(window, "WM_NAME") : name);
}

// The managed windows of process `pid`; with a title, only those it
// starts with (a display name may follow it).
std::vector<xcb_window_t> windows_of(qint64 pid, const QString &title = QString())
{
    std::vector<xcb_window_t> found;
    for (const xcb_window_t window : managed_windows()) {
        if (owner_of(window) == pid && title_of(window).startsWith(title))
            found.push_back(window);
    }
    return found;
}

// A workspace file of another installation, in a folder of this test.
QString shared_file()
{
    const QString dir = test::makeTempDir(QStringLiteral("shared"));
    const QString path = dir + QStringLiteral("/team set.kestrune");
    EXPECT_TRUE(test::write_workspace_file(path, QStringLiteral("5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9"),
                                           QStringLiteral("Team Set"), dir));
    return QFileInfo(path).canonicalFilePath();
}

// The program on this test's X server, in this test's sandbox; ended with
// the test. A running instance writes to this test's output; a launch that
// is to end at once has its output kept.
class Program
{
public:
    enum class Output { Shown, Kept };

    explicit Program(const QStringList &args, Output output = Output::Shown)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(output == Output::Shown ? QProcess::ForwardedChannels
                                                                : QProcess::MergedChannels);
        m_process.start(kProgram, args);
        m_process.waitForStarted(10000);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Waits for the process to end, reading what it prints meanwhile.
    bool finished(int timeout_ms) { return m_process.waitForFinished(timeout_ms); }
    int exit_code() const { return m_process.exitCode(); }
    QByteArray out() { return m_out += m_process.readAll(); }

private:
    QProcess m_process;
    QByteArray m_out;
};

TEST(X11ImportRoads, AFileNamedAtStartOpensItsReviewWindow)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    if (kProgram.isEmpty())
        GTEST_SKIP() << "built without the program";
    const QString file = shared_file();

    Program program({file});
    ASSERT_TRUE(program.running());
    EXPECT_TRUE(wait_for([&] { return windows_of(program.pid(), kReviewTitle).size() == 1; }, 60000))
        << "no review window";
    EXPECT_TRUE(program.running());
}

TEST(X11ImportRoads, ASecondLaunchWithAFileOpensTheReviewInTheRunningInstance)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    if (kProgram.isEmpty())
        GTEST_SKIP() << "built without the program";
    const QString file = shared_file();

    Program first({});
    ASSERT_TRUE(first.running());
    ASSERT_TRUE(wait_for([&] { return !windows_of(first.pid()).empty(); }, 60000))
        << "the first instance showed no window";
    EXPECT_TRUE(windows_of(first.pid(), kReviewTitle).empty());

    Program second({file}, Program::Output::Kept);
    ASSERT_TRUE(second.finished(30000)) << "the second launch did not end";
    EXPECT_EQ(second.exit_code(), 0);
    EXPECT_TRUE(second.out().contains(
        QStringLiteral("[Kestrune] Forwarded '%1' to running instance for import.").arg(file).toUtf8()))
        << second.out().constData();

    EXPECT_TRUE(wait_for([&] { return windows_of(first.pid(), kReviewTitle).size() == 1; }, 30000))
        << "no review window in the running instance";
    EXPECT_TRUE(first.running());
}

} // namespace
} // namespace kestrune
