// The session bus where none runs: the program asks libdbus for none that
// libdbus would have to start itself (each start would leave a dbus-launch
// and a dbus-daemon behind), and the programs it starts see the environment
// it was given.

#include "platform/native/session_bus.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::native::NO_SESSION_BUS_ADDRESS;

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

        // A started program finds the variable as the program found it,
        // except that it is not set where it was empty.
        const QProcessEnvironment child = platform::native::child_process_environment();
        const bool passed_on = row.address && !row.address->isEmpty();
        EXPECT_EQ(child.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), passed_on);
        if (passed_on)
            EXPECT_EQ(child.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).toUtf8(), *row.address);
        EXPECT_EQ(child.value(QStringLiteral("XDG_RUNTIME_DIR")), row.runtime_dir);
    }
}

} // namespace KESTRUNE_TEST_FILE
