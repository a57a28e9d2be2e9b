// The session bus where none runs: the program asks libdbus for none that
// libdbus would have to start itself (each start would leave a dbus-launch
// and a dbus-daemon behind), nor do the tools it runs for its own answers;
// what the user opens sees the environment the program was given.

#include "platform/native/command_runner.h"
#include "platform/native/session_bus.h"

#include "support/bus_launch_recorder.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::native::NO_SESSION_BUS_ADDRESS;

const QString kAddress = QStringLiteral("DBUS_SESSION_BUS_ADDRESS");

namespace {

// A runtime folder with a listening socket at bus, one with a plain file
// there and one with nothing.
class RuntimeFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(m_with_socket));
        ASSERT_TRUE(QDir().mkpath(m_with_file));
        ASSERT_TRUE(QDir().mkpath(m_empty));
        ASSERT_TRUE(test::writeFile(m_with_file + QStringLiteral("/bus"), "not a socket"));
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(m_socket, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(m_with_socket + QStringLiteral("/bus"));
        ASSERT_LT(path.size(), qsizetype(sizeof(address.sun_path)));
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    }
    void TearDown() override
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }

    const QString m_root = test::makeTempDir(QStringLiteral("runtime"));
    const QString m_with_socket = m_root + QStringLiteral("/socket");
    const QString m_with_file = m_root + QStringLiteral("/file");
    const QString m_empty = m_root + QStringLiteral("/empty");
    int m_socket = -1;
};

} // namespace

TEST_F(RuntimeFolders, ABusIsAnnouncedByItsAddressOrByTheUserBusSocket)
{
    struct Row
    {
        const char *name;
        QByteArray address;
        QString runtime_dir;
        bool announced;
    };
    const Row rows[] = {
        {"an address", "unix:path=/run/user/1000/bus", m_empty, true},
        {"an address, no runtime folder", "unix:path=/run/user/1000/bus", QString(), true},
        {"the user bus socket", QByteArray(), m_with_socket, true},
        {"a plain file where the socket would be", QByteArray(), m_with_file, false},
        {"nothing in the runtime folder", QByteArray(), m_empty, false},
        {"no runtime folder", QByteArray(), QString(), false},
        {"a relative runtime folder", QByteArray(), QDir(m_root).relativeFilePath(m_with_socket), false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(platform::native::session_bus_announced(row.address, row.runtime_dir), row.announced) << row.name;
}

TEST_F(RuntimeFolders, WithoutABusTheAddressIsOneNoBusAnswersAndChildrenDoNotSeeIt)
{
    struct Row
    {
        const char *name;
        std::optional<QByteArray> address;
        QString runtime_dir;
        std::optional<QByteArray> set; // what the variable holds afterwards
    };
    const Row rows[] = {
        {"no bus", std::nullopt, m_empty, QByteArray(NO_SESSION_BUS_ADDRESS)},
        {"an empty address", QByteArray(), m_empty, QByteArray(NO_SESSION_BUS_ADDRESS)},
        {"a bus by address", QByteArray("unix:path=/run/user/1000/bus"), m_empty,
         QByteArray("unix:path=/run/user/1000/bus")},
        {"the user bus", std::nullopt, m_with_socket, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", row.address);
        const test::ScopedEnv runtime("XDG_RUNTIME_DIR", row.runtime_dir.toUtf8());
        EXPECT_EQ(platform::native::do_without_unannounced_session_bus(), row.set == QByteArray(NO_SESSION_BUS_ADDRESS));
        EXPECT_EQ(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), row.set.has_value());
        if (row.set)
            EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), *row.set);

        // What the user opens finds the variable as the program found it,
        // except that it is not set where it was empty.
        const QProcessEnvironment opened = platform::native::opened_program_environment();
        const bool passed_on = row.address && !row.address->isEmpty();
        EXPECT_EQ(opened.contains(kAddress), passed_on);
        if (passed_on)
            EXPECT_EQ(opened.value(kAddress).toUtf8(), *row.address);
        EXPECT_EQ(opened.value(QStringLiteral("XDG_RUNTIME_DIR")), row.runtime_dir);

        // A tool the program runs for itself finds no bus where the program
        // found none.
        const QProcessEnvironment tool = platform::native::tool_process_environment();
        EXPECT_EQ(tool.contains(kAddress), row.set.has_value());
        if (row.set)
            EXPECT_EQ(tool.value(kAddress).toUtf8(), *row.set);
    }
}

// GIO, as libdbus, starts a bus for the display (dbus-launch --autolaunch)
// when it finds none announced. gdbus asks for the bus at once, so what it
// does shows what gsettings, which asks as it goes, may do.
TEST_F(RuntimeFolders, TheProgramsOwnQueriesStartNoBusWhereWhatTheUserOpensMay)
{
    const QString gdbus = QStringLiteral("/usr/bin/gdbus");
    if (!QFileInfo(gdbus).isExecutable())
        GTEST_SKIP() << "gdbus is not installed";
    const test::BusLaunchRecorder recorder;
    ASSERT_TRUE(recorder.ready());
    const test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", m_empty.toUtf8());
    const test::ScopedEnv display("DISPLAY", QByteArray(":97"));
    const test::ScopedEnv path("PATH", recorder.first_in_path(QProcessEnvironment::systemEnvironment())
                                           .value(QStringLiteral("PATH"))
                                           .toUtf8());
    ASSERT_TRUE(platform::native::do_without_unannounced_session_bus());
    const QStringList ask_for_the_bus{QStringLiteral("call"), QStringLiteral("--session"),
                                      QStringLiteral("--dest"), QStringLiteral("org.freedesktop.DBus"),
                                      QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/DBus"),
                                      QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.GetId")};

    QProcess opened;
    opened.setProcessEnvironment(platform::native::opened_program_environment());
    opened.start(gdbus, ask_for_the_bus);
    ASSERT_TRUE(opened.waitForFinished(30000));
    if (recorder.calls().isEmpty())
        GTEST_SKIP() << "GIO starts no bus on this machine (it needs a machine id): "
                     << opened.readAllStandardError().toStdString();
    EXPECT_TRUE(recorder.calls().startsWith("--autolaunch=")) << recorder.calls().toStdString();
    recorder.forget();

    using namespace std::chrono_literals;
    const platform::native::CommandResult asked =
        platform::native::command_runner_api()->run(gdbus, ask_for_the_bus, 30s);
    EXPECT_TRUE(asked.finished);
    EXPECT_NE(asked.exit_code, 0) << "no bus answers";
    EXPECT_TRUE(recorder.calls().isEmpty()) << "the query tried to start a bus: dbus-launch "
                                             << recorder.calls().toStdString();
}

} // namespace KESTRUNE_TEST_FILE
