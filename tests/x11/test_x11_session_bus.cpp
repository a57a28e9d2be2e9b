// The real program started again and again on a real X server where no
// session bus is announced: neither it nor any tool it runs for its own
// answers (gsettings for the desktop picture and the icon theme) starts a
// bus, which would outlive them all. A dbus-launch that only records its
// calls stands first in PATH, where libdbus and GIO would find it.

#include "support/bus_launch_recorder.h"
#include "support/test_env.h"
#include "support/x11/x11_program.h"
#include "support/x11/x11_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace kestrune {
namespace {

using test::Program;
using test::wait_for;
using test::windows_of;

const QString kProgram = test::program_path();
constexpr int kStarts = 30;

// The environment of a desktop session without a bus: none by address,
// none in a fresh runtime folder, the recorder first in PATH, and a dconf
// database, so the program asks gsettings for the icon theme too.
QProcessEnvironment busless_session(const test::BusLaunchRecorder &recorder)
{
    QProcessEnvironment env = recorder.first_in_path(QProcessEnvironment::systemEnvironment());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const QString runtime = test::makeTempDir(QStringLiteral("runtime-without-bus"));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString dconf = env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/dconf");
    QDir().mkpath(dconf);
    test::writeFile(dconf + QStringLiteral("/user"), QByteArray());
    return env;
}

// Whether a GIO client started in `env` would reach the recorder: the
// environment is one in which a careless child starts a bus.
bool gio_would_start_a_bus(const QProcessEnvironment &env, const test::BusLaunchRecorder &recorder)
{
    QProcess client;
    client.setProcessEnvironment(env);
    client.start(QStringLiteral("/usr/bin/gdbus"),
                 {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                  QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                  QStringLiteral("org.freedesktop.DBus.GetId")});
    const bool called = client.waitForFinished(30000) && !recorder.calls().isEmpty();
    recorder.forget();
    return called;
}

TEST(X11SessionBus, NoStartOfTheProgramTriesToStartABus)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    if (kProgram.isEmpty())
        GTEST_SKIP() << "built without the program";
    if (!QFileInfo(QStringLiteral("/usr/bin/gdbus")).isExecutable())
        GTEST_SKIP() << "gdbus is not installed";
    const test::BusLaunchRecorder recorder;
    ASSERT_TRUE(recorder.ready());
    const QProcessEnvironment env = busless_session(recorder);
    if (!gio_would_start_a_bus(env, recorder))
        GTEST_SKIP() << "GIO starts no bus on this machine (it needs a machine id)";

    for (int start = 1; start <= kStarts; ++start) {
        SCOPED_TRACE(start);
        Program program({}, env);
        ASSERT_TRUE(wait_for([&] { return !windows_of(program.pid()).empty(); }, 60000))
            << "the program showed no window";
        program.terminate();
        ASSERT_TRUE(program.finished(30000)) << "the program did not quit";
        ASSERT_TRUE(recorder.calls().isEmpty()) << "a bus was asked to start: dbus-launch "
                                                 << recorder.calls().toStdString();
    }
}

} // namespace
} // namespace kestrune
