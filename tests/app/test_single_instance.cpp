// The single-instance channel with a real local server and real sockets in
// this process: channel names, the private folder, the lock, and the line
// protocol with split, oversized and bad lines.

#include "app/single_instance.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <sys/stat.h>

#include <functional>
#include <memory>

using namespace kestrune;

namespace {

bool pump_until(const std::function<bool()> &done, int timeout_ms = 3000)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void pump_for(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Records every request the server emits, in order, as short texts.
struct Recorder
{
    explicit Recorder(app::SingleInstanceServer &server)
    {
        QObject::connect(&server, &app::SingleInstanceServer::activate_requested, [this] { events << "activate"; });
        QObject::connect(&server, &app::SingleInstanceServer::import_requested,
                         [this](const QString &path) { events << "import:" + path; });
        QObject::connect(&server, &app::SingleInstanceServer::add_item_requested,
                         [this](int id, const QString &path) { events << QStringLiteral("add:%1:%2").arg(id).arg(path); });
    }
    QStringList events;
};

mode_t mode_of(const QString &path)
{
    struct stat info{};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Writes each chunk on its own, letting the server read between chunks so
// that each chunk arrives as a separate read, then closes.
void send_chunks(const QString &socket_path, const QList<QByteArray> &chunks)
{
    QLocalSocket socket;
    socket.connectToServer(socket_path);
    ASSERT_TRUE(socket.waitForConnected(1000));
    for (const QByteArray &chunk : chunks) {
        socket.write(chunk);
        socket.flush();
        socket.waitForBytesWritten(1000);
        pump_for(60);
    }
    socket.disconnectFromServer();
    pump_for(60);
}

} // namespace

TEST(ChannelName, DefaultLoginHashesToKnownName)
{
    EXPECT_EQ(app::ipc_name_for_login(std::nullopt), "Kestrune_SingleInstance_IPC_37a8eec1ce19");
    EXPECT_EQ(app::ipc_name_for_login(QStringLiteral("default")), "Kestrune_SingleInstance_IPC_37a8eec1ce19");
}

TEST(ChannelName, IsFortyCharactersAndDiffersBetweenUsers)
{
    const QString alice = app::ipc_name_for_login(QStringLiteral("alice"));
    const QString bob = app::ipc_name_for_login(QStringLiteral("bob"));
    EXPECT_EQ(alice.size(), 40);
    EXPECT_NE(alice, bob);
    EXPECT_EQ(alice, app::ipc_name_for_login(QStringLiteral("alice")));
    EXPECT_TRUE(alice.startsWith("Kestrune_SingleInstance_IPC_"));
    EXPECT_EQ(alice.mid(28), alice.mid(28).toLower());
}

TEST(ChannelName, LoginNameComesFromTheEnvironmentFirst)
{
    qputenv("LOGNAME", "kestrune-tester");
    EXPECT_EQ(app::current_login_name(), QStringLiteral("kestrune-tester"));
    EXPECT_EQ(app::get_default_ipc_name(), app::ipc_name_for_login(QStringLiteral("kestrune-tester")));
}

TEST(ChannelFolder, IsCreatedPrivateInsideTheRuntimeFolder)
{
    QString error;
    const std::optional<QString> folder = app::ipc_folder(&error);
    ASSERT_TRUE(folder) << error.toStdString();
    EXPECT_TRUE(folder->startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    EXPECT_EQ(mode_of(*folder), 0700u);
    const std::optional<QString> socket = app::ipc_socket_path(QStringLiteral("Kestrune_Test_A"));
    ASSERT_TRUE(socket);
    EXPECT_EQ(*socket, QDir(*folder).filePath("Kestrune_Test_A"));
}

TEST(ChannelFolder, FallsBackToTheDataFolderWithoutRuntimeFolder)
{
    qunsetenv("XDG_RUNTIME_DIR");
    const std::optional<QString> folder = app::ipc_folder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    EXPECT_EQ(mode_of(*folder), 0700u);
}

TEST(ChannelFolder, RefusesFoldersOthersCouldEnter)
{
    struct Row
    {
        const char *name;
        std::function<void(const QString &folder)> prepare;
    };
    const QList<Row> rows{
        {"group readable", [](const QString &f) { QDir().mkpath(f); ::chmod(QFile::encodeName(f).constData(), 0750); }},
        {"world writable", [](const QString &f) { QDir().mkpath(f); ::chmod(QFile::encodeName(f).constData(), 0777); }},
        {"a link to a private folder",
         [](const QString &f) {
             const QString target = test::makeTempDir("elsewhere");
             ::chmod(QFile::encodeName(target).constData(), 0700);
             QFile::link(target, f);
         }},
        {"a plain file", [](const QString &f) { test::writeFile(f, "x"); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString runtime = test::makeTempDir("runtime");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        row.prepare(runtime + "/kestrune-ipc");
        QString error;
        EXPECT_FALSE(app::ipc_folder(&error));
        EXPECT_FALSE(error.isEmpty());
        app::SingleInstanceServer server(QStringLiteral("Kestrune_Test_Refused"));
        QString listen_error;
        EXPECT_FALSE(server.listen(&listen_error));
        EXPECT_FALSE(listen_error.isEmpty());
        EXPECT_FALSE(app::send_to_running_instance("ACTIVATE\n", 200, QStringLiteral("Kestrune_Test_Refused")));
    }
}

TEST(ChannelFolder, RefusesNamesThatLeaveTheFolder)
{
    for (const char *name : {"../escape", "a/b", "..", ""}) {
        SCOPED_TRACE(name);
        if (*name == '\0')
            continue; // empty means the default name
        EXPECT_FALSE(app::ipc_socket_path(QString::fromLatin1(name)));
    }
}

TEST(ChannelServer, LockDecidesTheFirstInstance)
{
    const QString name = QStringLiteral("Kestrune_Test_Lock");
    auto first = std::make_unique<app::SingleInstanceServer>(name);
    QString error;
    ASSERT_TRUE(first->listen(&error)) << error.toStdString();
    EXPECT_EQ(mode_of(first->socket_path()) & 077, 0u);

    app::SingleInstanceServer second(name);
    EXPECT_FALSE(second.listen(&error));
    EXPECT_TRUE(error.contains("another instance")) << error.toStdString();
    EXPECT_TRUE(first->is_listening());

    first.reset();
    app::SingleInstanceServer third(name);
    EXPECT_TRUE(third.listen(&error)) << error.toStdString();
}

TEST(ChannelServer, LockHolderRemovesAStaleSocketFile)
{
    const QString name = QStringLiteral("Kestrune_Test_Stale");
    const std::optional<QString> path = app::ipc_socket_path(name);
    ASSERT_TRUE(path);
    ASSERT_TRUE(test::writeFile(*path, "left behind"));
    app::SingleInstanceServer server(name);
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();
    Recorder recorder(server);
    ASSERT_TRUE(app::send_to_running_instance("ACTIVATE\n", 1000, name));
    EXPECT_TRUE(pump_until([&] { return recorder.events.size() == 1; }));
}

TEST(ChannelServer, HandlesWholeLines)
{
    struct Row
    {
        const char *name;
        QList<QByteArray> chunks;
        QStringList events;
        bool read_error;
    };
    const QList<Row> rows{
        {"activate", {"ACTIVATE\n"}, {"activate"}, false},
        {"small letters are no command", {"activate\n"}, {}, false},
        {"carriage return and line feed", {"ACTIVATE\r\n"}, {"activate"}, false},
        {"no line feed before the peer closes", {"ACTIVATE"}, {"activate"}, false},
        {"two lines in one arrival", {"ACTIVATE\nIMPORT|/tmp/a b.kestrune\n"}, {"activate", "import:/tmp/a b.kestrune"}, false},
        {"import path trimmed, bar kept", {"IMPORT|  /x/a|b.kestrune  \n"}, {"import:/x/a|b.kestrune"}, false},
        {"import with nothing after it", {"IMPORT|\n"}, {"import:"}, false},
        {"add item with bar in path", {"ADD_ITEM| 7 |/p/a|b\n"}, {"add:7:/p/a|b"}, false},
        {"add item after leading blanks", {"   ADD_ITEM|-3|/p\n"}, {"add:-3:/p"}, false},
        {"add item without path is ignored", {"ADD_ITEM|3\n"}, {}, false},
        {"unknown line is ignored", {"HELLO|1|2\n"}, {}, false},
        {"bad id does not drop the next line", {"ADD_ITEM|x|/p\nACTIVATE\n"}, {"activate"}, true},
        {"invalid UTF-8 does not drop the next line", {"IMPORT|\xff\xfe\nACTIVATE\n"}, {"activate"}, true},
        {"a line split over two reads is one line", {"IMPORT|/a/b", "c.kestrune\n"}, {"import:/a/bc.kestrune"}, false},
        {"split in the middle of a character", {"IMPORT|/a/\xc3", "\xa9.kestrune\n"}, {QString::fromUtf8("import:/a/\xc3\xa9.kestrune")}, false},
        {"network import refused", {"IMPORT|\\\\server\\share\\w.kestrune\n"}, {}, false},
        {"network item refused", {"ADD_ITEM|1|//server/share/f.txt\nACTIVATE\n"}, {"activate"}, false},
    };
    const QString name = QStringLiteral("Kestrune_Test_Lines");
    app::SingleInstanceServer server(name);
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Recorder recorder(server);
        testing::internal::CaptureStdout();
        send_chunks(server.socket_path(), row.chunks);
        pump_until([&] { return recorder.events.size() >= row.events.size(); }, 1000);
        pump_for(50);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(recorder.events, row.events);
        EXPECT_EQ(out.find("[Kestrune] IPC read error: ") != std::string::npos, row.read_error) << out;
        QObject::disconnect(&server, nullptr, nullptr, nullptr);
    }
}

TEST(ChannelServer, OversizedLineDropsOnlyThatConnection)
{
    const QString name = QStringLiteral("Kestrune_Test_Oversize");
    app::SingleInstanceServer server(name);
    ASSERT_TRUE(server.listen());
    Recorder recorder(server);

    QLocalSocket greedy;
    greedy.connectToServer(server.socket_path());
    ASSERT_TRUE(greedy.waitForConnected(1000));
    QLocalSocket polite;
    polite.connectToServer(server.socket_path());
    ASSERT_TRUE(polite.waitForConnected(1000));
    pump_for(50);

    const QByteArray huge = "IMPORT|" + QByteArray(app::MAX_IPC_LINE_BYTES + 10, 'a');
    greedy.write(huge);
    greedy.flush();
    EXPECT_TRUE(pump_until([&] {
        greedy.waitForBytesWritten(10);
        return greedy.state() == QLocalSocket::UnconnectedState;
    }));

    polite.write("ACTIVATE\n");
    polite.flush();
    EXPECT_TRUE(pump_until([&] { return recorder.events == QStringList{"activate"}; }));
    greedy.write("\nACTIVATE\n");
    pump_for(100);
    EXPECT_EQ(recorder.events, QStringList{"activate"});
}

TEST(ChannelServer, OversizedLineWithItsLineFeedIsDroppedToo)
{
    app::SingleInstanceServer server(QStringLiteral("Kestrune_Test_Oversize2"));
    ASSERT_TRUE(server.listen());
    Recorder recorder(server);
    QLocalSocket socket;
    socket.connectToServer(server.socket_path());
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write("IMPORT|" + QByteArray(app::MAX_IPC_LINE_BYTES + 10, 'b') + "\nACTIVATE\n");
    socket.flush();
    EXPECT_TRUE(pump_until([&] {
        socket.waitForBytesWritten(10);
        return socket.state() == QLocalSocket::UnconnectedState;
    }));
    EXPECT_TRUE(recorder.events.isEmpty());
}

TEST(ChannelProbe, ReportsWhetherAnInstanceListens)
{
    const QString name = QStringLiteral("Kestrune_Test_Probe");
    EXPECT_FALSE(app::check_already_running(name, false));
    EXPECT_FALSE(app::check_already_running(name, true));

    app::SingleInstanceServer server(name);
    ASSERT_TRUE(server.listen());
    Recorder recorder(server);
    EXPECT_TRUE(app::check_already_running(name, false));
    pump_for(100);
    EXPECT_TRUE(recorder.events.isEmpty());

    EXPECT_TRUE(app::check_already_running(name, true));
    EXPECT_TRUE(pump_until([&] { return recorder.events == QStringList{"activate"}; }));
}

TEST(ChannelClient, ReportsSuccessOnlyWhenSomeoneTookTheLine)
{
    const QString name = QStringLiteral("Kestrune_Test_Client");
    EXPECT_FALSE(app::send_to_running_instance("ADD_ITEM|1|/x\n", 200, name));

    app::SingleInstanceServer server(name);
    ASSERT_TRUE(server.listen());
    Recorder recorder(server);
    EXPECT_TRUE(app::send_to_running_instance("ADD_ITEM|1|/x\n", 1000, name));
    EXPECT_TRUE(pump_until([&] { return recorder.events == QStringList{"add:1:/x"}; }));
}
