// The real program restarting itself on a real X server: another client
// presses the restart hot key, the running instance starts its successor
// with "--restart" and quits, and the successor, once the first has gone,
// starts up in full. This process adopts the successor (it is a
// sub-reaper), so it can find it, check its command line and end it.

#include "base/blackbox.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace kestrune {
namespace {

#ifdef KESTRUNE_PROGRAM_PATH
const QString kProgram = QStringLiteral(KESTRUNE_PROGRAM_PATH);
#else
const QString kProgram;
#endif

constexpr std::uint32_t XK_F5 = 0xffc2;
const QString kRegistered = QStringLiteral("macOS global hotkeys registered: 13/13");
const QString kRestartLine = QStringLiteral("User requested application restart (Ctrl+Shift+F5)");

// Waits without running this process's event loop: the program under test
// is another process.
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

int count_in_flight_log(const QString &text)
{
    const QString path = core::BlackboxLogger::get_instance().get_log_paths().value(0);
    return int(QString::fromUtf8(test::readFile(path)).count(text));
}

QStringList command_line(pid_t pid)
{
    QStringList arguments;
    const QByteArray raw = test::readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
    for (const QByteArray &part : raw.split('\0')) {
        if (!part.isEmpty())
            arguments << QString::fromLocal8Bit(part);
    }
    return arguments;
}

// A child of this process (adopted or not) that runs `program`, other than
// `except`.
std::optional<pid_t> child_running(const QString &program, pid_t except)
{
    const QString canonical = QFileInfo(program).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric || pid == except)
            continue;
        const QByteArray stat = test::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // "pid (comm) state ppid ...": the name may hold spaces, so read after
        // the last parenthesis.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields[1].toInt() != getpid())
            continue;
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == canonical)
            return pid;
    }
    return std::nullopt;
}

// Ends an adopted process and reaps it.
void end_adopted(pid_t pid)
{
    ::kill(pid, SIGTERM);
    int status = 0;
    if (!wait_for([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

TEST(X11Restart, TheHotKeyHandsOverToOneNewInstanceThatStartsInFull)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    if (kProgram.isEmpty())
        GTEST_SKIP() << "built without the program";
    // Orphans of our children become ours, as the successor does once the
    // first instance has ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    // Qt acts on "-platform xcb" and leaves it out of the arguments it
    // reports; the successor must be started with it all the same.
    first.start(kProgram, {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--restart")});
    ASSERT_TRUE(first.waitForStarted(10000));
    const pid_t first_pid = pid_t(first.processId());
    ASSERT_TRUE(wait_for([] { return count_in_flight_log(kRegistered) == 1; }, 30000))
        << "the first instance did not finish starting";

    test::OtherClient keyboard(test::x11_session()->display());
    ASSERT_TRUE(keyboard.connected());
    keyboard.press({test::XK_Control_L, test::XK_Shift_L, XK_F5});

    ASSERT_TRUE(first.waitForFinished(20000)) << "the first instance did not go";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    std::optional<pid_t> successor;
    ASSERT_TRUE(wait_for([&] { return (successor = child_running(kProgram, first_pid)).has_value(); }, 10000))
        << "no new instance";
    // Joined with a bar, so a failure shows readable text.
    EXPECT_EQ(command_line(*successor).join(QLatin1Char('|')).toStdString(),
              (kProgram + QStringLiteral("|-platform|xcb|--restart")).toStdString())
        << "the program's own arguments, \"--restart\" once, at the end";
    const bool started = wait_for([] { return count_in_flight_log(kRegistered) == 2; }, 30000);
    const bool still_running = ::kill(*successor, 0) == 0 && ::waitpid(*successor, nullptr, WNOHANG) == 0;
    EXPECT_EQ(count_in_flight_log(kRestartLine), 1);
    end_adopted(*successor);
    EXPECT_TRUE(started) << "the new instance did not finish starting";
    EXPECT_TRUE(still_running) << "the new instance gave up (another instance still answered?)";
}

} // namespace
} // namespace kestrune
