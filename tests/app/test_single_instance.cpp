// The single-instance channel with a real server and real sockets in this
// process: channel names, the private folder and its repair, the lock, the
// line protocol with its answers, and the limits that keep the channel up.

#include "app/single_instance.h"

#include "app/channel_test_helpers.h"
#include "support/logs/category_log.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <QElapsedTimer>
#include <QLockFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <utility>

using namespace kestrune;
using test::pump_until;
using test::Recorder;
using Status = app::ChannelAnswer::Status;

namespace {

mode_t mode_of(const QString &path)
{
    struct stat info{};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

bool is_real_private_folder(const QString &path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

// Whether the server holds a connection and has taken in everything sent
// on its connections: nothing waits for it in the system, nor in a
// socket's buffer.
bool server_read_everything(const app::SingleInstanceServer &server)
{
    const QList<QLocalSocket *> sockets = server.findChildren<QLocalSocket *>();
    if (sockets.isEmpty())
        return false;
    for (const QLocalSocket *socket : sockets) {
        int waiting = 0;
        if (::ioctl(int(socket->socketDescriptor()), FIONREAD, &waiting) != 0 || waiting > 0
            || socket->bytesAvailable() > 0)
            return false;
    }
    return true;
}

// Writes each chunk on its own and waits for the server to read it before
// the next, so that each chunk arrives as a separate read; then reads
// `answers` answer lines (when the last chunk ends a line), closes and
// waits for the server to see the connection end, every line handled.
QList<QByteArray> send_chunks(const app::SingleInstanceServer &server, const QList<QByteArray> &chunks,
                              qsizetype answers)
{
    QLocalSocket socket;
    socket.connectToServer(server.socket_path());
    if (!socket.waitForConnected(1000))
        return {"not connected"};
    for (const QByteArray &chunk : chunks) {
        socket.write(chunk);
        socket.flush();
        socket.waitForBytesWritten(1000);
        if (!pump_until([&] { return server_read_everything(server); }))
            return {"the server did not read a chunk"};
    }
    QList<QByteArray> lines;
    pump_until([&] {
        while (socket.canReadLine())
            lines << socket.readLine().trimmed();
        return lines.size() >= answers;
    }, 1000);
    socket.disconnectFromServer();
    if (!pump_until([&] { return server.connection_count() == 0; }))
        lines << "the server kept the connection";
    return lines;
}

// Connects, waits for the server to take the connection, then writes
// `bytes` in one write and closes without reading an answer; waits for the
// server to see the connection end. Gives what went wrong, if anything.
QList<QByteArray> send_and_close(const app::SingleInstanceServer &server, const QByteArray &bytes)
{
    const int fd = test::raw_connect(server.socket_path());
    if (fd < 0)
        return {"not connected"};
    if (!pump_until([&] { return server.connection_count() == 1; })) {
        ::close(fd);
        return {"the server did not take the connection"};
    }
    const ssize_t sent = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    ::close(fd);
    if (sent != bytes.size())
        return {"the request was not written whole"};
    if (!pump_until([&] { return server.connection_count() == 0; }))
        return {"the server kept the connection"};
    return {};
}

// Whether `path` is a socket (not a file put in its place).
bool is_socket(const QString &path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Fast time-outs for a launch in these tests.
app::ChannelTimings quick(int retry_window_ms = 500)
{
    app::ChannelTimings timings;
    timings.connect_ms = 200;
    timings.answer_ms = 2000;
    timings.retry_window_ms = retry_window_ms;
    timings.retry_pause_ms = 50;
    return timings;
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
    const test::ScopedEnv login("LOGNAME", QByteArray("kestrune-tester"));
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
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    const std::optional<QString> folder = app::ipc_folder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    EXPECT_EQ(mode_of(*folder), 0700u);
}

TEST(ChannelFolder, AFolderThatIsNotOursIsReplacedAndTheChannelWorks)
{
    struct Row
    {
        const char *name;
        bool needs_root;
        std::function<void(const QString &folder)> prepare;
    };
    const QString elsewhere = test::makeTempDir("elsewhere");
    const QList<Row> rows{
        {"group readable", false,
         [](const QString &f) { QDir().mkpath(f); ::chmod(QFile::encodeName(f).constData(), 0750); }},
        {"world writable", false,
         [](const QString &f) { QDir().mkpath(f); ::chmod(QFile::encodeName(f).constData(), 0777); }},
        {"a link to a private folder", false,
         [&](const QString &f) {
             ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
             test::writeFile(elsewhere + "/keep.txt", "x");
             QFile::link(elsewhere, f);
         }},
        {"a plain file", false, [](const QString &f) { test::writeFile(f, "x"); }},
        {"a folder of another user", true,
         [](const QString &f) {
             QDir().mkpath(f);
             ::chmod(QFile::encodeName(f).constData(), 0700);
             [[maybe_unused]] const int r = ::chown(QFile::encodeName(f).constData(), 65534, 65534);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needs_root && ::geteuid() != 0)
            continue; // only root can give a folder away
        const QString runtime = test::makeTempDir("runtime");
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        const test::ScopedEnv runtime_env("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const QString folder = runtime + "/kestrune-ipc";
        row.prepare(folder);

        app::SingleInstanceServer server(QStringLiteral("Kestrune_Test_Replaced"));
        QString error;
        ASSERT_TRUE(server.listen(&error)) << error.toStdString();
        EXPECT_TRUE(is_real_private_folder(folder));
        EXPECT_EQ(QFileInfo(server.socket_path()).path(), folder);
        Recorder recorder(server);
        const app::ChannelAnswer answer =
            test::request_off_thread("ACTIVATE\n", QStringLiteral("Kestrune_Test_Replaced"), quick());
        EXPECT_EQ(answer.status, Status::Answered);
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(recorder.events, QStringList{"activate"});
    }
    // The folder a link pointed at is left alone.
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/keep.txt"));
}

TEST(ChannelFolder, OpeningTheFolderOfARunningInstanceDoesNotLoseIt)
{
    // The folder of a live instance is closed again in place: its socket and
    // lock stay, so the next launch still reaches it and never takes the
    // lock for a second instance.
    const QString name = QStringLiteral("Kestrune_Test_Reopened");
    app::SingleInstanceServer server(name);
    ASSERT_TRUE(server.listen());
    Recorder recorder(server);
    const QString folder = QFileInfo(server.socket_path()).path();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);

    EXPECT_TRUE(app::channel_lock_held(name));
    const app::ChannelAnswer answer = test::request_off_thread("ACTIVATE\n", name, quick());
    EXPECT_EQ(answer.status, Status::Answered);
    EXPECT_EQ(recorder.events, QStringList{"activate"});
    EXPECT_EQ(mode_of(folder), 0700u);
    app::SingleInstanceServer second(name);
    EXPECT_FALSE(second.listen());
}

TEST(ChannelFolder, ATooLongPathFallsBackToAShortPrivateFolder)
{
    QString runtime = test::makeTempDir("runtime");
    while (runtime.size() < 120)
        runtime += "/deeper-and-deeper";
    QDir().mkpath(runtime);
    const test::ScopedEnv runtime_env("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QString temp = test::makeTempDir("t");
    const test::ScopedEnv temp_env("TMPDIR", QFile::encodeName(temp));

    const QString name = QStringLiteral("Kestrune_Test_Long");
    const std::optional<QString> path = app::ipc_socket_path(name);
    ASSERT_TRUE(path);
    const QString expected_folder = temp + QStringLiteral("/kestrune-ipc-%1").arg(::geteuid());
    EXPECT_EQ(*path, expected_folder + "/" + name);
    EXPECT_TRUE(is_real_private_folder(expected_folder));
    EXPECT_EQ(app::ipc_socket_path(name), path); // both sides agree

    // Our own stale link in the short folder's place is replaced as well.
    QDir(expected_folder).removeRecursively();
    QFile::link(test::makeTempDir("decoy"), expected_folder);

    app::SingleInstanceServer server(name);
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();
    EXPECT_EQ(server.socket_path(), *path);
    EXPECT_TRUE(is_real_private_folder(expected_folder));
    Recorder recorder(server);
    EXPECT_TRUE(test::request_off_thread("ACTIVATE\n", name, quick()).ok);
    EXPECT_EQ(recorder.events, QStringList{"activate"});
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

// A launch tests the lock by taking it and letting go at once. An instance
// starting in that moment gave up at once and ran without its channel, and
// a start took the test for a running instance and ended.
TEST(ChannelServer, ALockTakenForAMomentByAnotherLaunchIsNotAnInstance)
{
    const QString name = QStringLiteral("Kestrune_Test_Probed_Lock");
    const std::optional<QString> path = app::ipc_socket_path(name);
    ASSERT_TRUE(path);
    struct Row
    {
        const char *name;
        std::function<bool()> tried_while_probed; // true: the instance's view is right
    };
    std::unique_ptr<app::SingleInstanceServer> server;
    const QList<Row> rows{
        {"an instance starts listening", [&] {
             server = std::make_unique<app::SingleInstanceServer>(name);
             QString error;
             const bool listening = server->listen(&error);
             EXPECT_TRUE(listening) << error.toStdString();
             return listening;
         }},
        {"a start tests for a running instance", [&] { return !app::channel_lock_held(name); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.reset();
        QLockFile probe(*path + QStringLiteral(".lock"));
        ASSERT_TRUE(probe.tryLock(0));
        // The other launch lets go as soon as this side has met its lock:
        // refused, it opens the lock file to read whose it is. Letting go
        // after a fixed pause could come before this side even tried.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(*path + QStringLiteral(".lock")).constData(), IN_OPEN),
                  0);
        bool met = false;
        std::unique_ptr<QThread> release(QThread::create([&probe, &met, watch] {
            pollfd opened{watch, POLLIN, 0};
            met = ::poll(&opened, 1, 10000) == 1;
            probe.unlock();
        }));
        release->start();
        EXPECT_TRUE(row.tried_while_probed());
        release->wait();
        ::close(watch);
        EXPECT_TRUE(met) << "the lock was let go before this side met it";
    }
}

// A process killed between making the lock file and writing its name into
// it leaves an empty file. Counted as held for good, it turned every later
// launch away with "does not answer"; it holds only for a moment.
TEST(ChannelServer, ALockFileThatNamesNoHolderIsTakenOverAfterAMoment)
{
    const QString name = QStringLiteral("Kestrune_Test_Unnamed_Lock");
    const std::optional<QString> path = app::ipc_socket_path(name);
    ASSERT_TRUE(path);
    const QString lock_path = *path + QStringLiteral(".lock");
    ASSERT_TRUE(test::writeFile(lock_path, QByteArray()));
    EXPECT_TRUE(app::channel_lock_held(name)) << "a lock being made right now is respected";

    QFile lock_file(lock_path);
    ASSERT_TRUE(lock_file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock_file.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
    lock_file.close();
    EXPECT_FALSE(app::channel_lock_held(name));

    ASSERT_TRUE(test::writeFile(lock_path, QByteArray()));
    ASSERT_TRUE(lock_file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock_file.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
    lock_file.close();
    app::SingleInstanceServer server(name);
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();
    Recorder recorder(server);
    EXPECT_TRUE(test::request_off_thread("ACTIVATE\n", name, quick()).ok);
    EXPECT_EQ(recorder.events, QStringList{"activate"});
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
    EXPECT_TRUE(test::request_off_thread("ACTIVATE\n", name, quick()).ok);
    EXPECT_EQ(recorder.events, QStringList{"activate"});
}

TEST(ChannelServer, HandlesWholeLinesAndAnswersEach)
{
    // Each of these separates lines for some readers; here they are part of
    // the path, and the command after them is never run.
    const QList<std::pair<const char *, QString>> separators{
        {"vertical tab", QStringLiteral("\x0b")},   {"form feed", QStringLiteral("\x0c")},
        {"file separator", QStringLiteral("\x1c")}, {"group separator", QStringLiteral("\x1d")},
        {"record separator", QStringLiteral("\x1e")}, {"next line", QString(QChar(0x85))},
        {"line separator", QString(QChar(0x2028))}, {"paragraph separator", QString(QChar(0x2029))},
    };
    // A sender that closes unread writes its one chunk in one write and
    // closes before the server has read it; it reads no answer.
    enum class Sender { Reads, ClosesUnread };
    struct Row
    {
        QString name;
        QList<QByteArray> chunks;
        QStringList events;
        QList<QByteArray> answers;
        bool read_error;
        Sender sender = Sender::Reads;
    };
    QList<Row> rows{
        {"activate", {"ACTIVATE\n"}, {"activate"}, {"OK"}, false},
        {"small letters are no command", {"activate\n"}, {}, {"ERR|unknown request"}, false},
        {"carriage return and line feed", {"ACTIVATE\r\n"}, {"activate"}, {"OK"}, false},
        {"activate takes no fields", {"ACTIVATE|x\n"}, {}, {"ERR|unknown request"}, false},
        {"no line feed before the peer closes", {"ACTIVATE"}, {"activate"}, {}, false},
        {"blank lines are no request", {"\n  \nACTIVATE\n"}, {"activate"}, {"OK"}, false},
        {"two lines in one arrival", {"ACTIVATE\nIMPORT|/tmp/a b.kestrune\n"},
         {"activate", "import:/tmp/a b.kestrune"}, {"OK", "OK"}, false},
        {"import path kept whole, blanks and bar too", {"IMPORT|  /x/a|b.kestrune  \n"},
         {"import:  /x/a|b.kestrune  "}, {"OK"}, false},
        {"import with nothing after it", {"IMPORT|\n"}, {}, {"ERR|IMPORT needs a path"}, false},
        {"import line ended by CR LF", {"IMPORT|/x/w.kestrune\r\nADD_ITEM|2|/p\r\n"},
         {"import:/x/w.kestrune", "add:2:/p"}, {"OK", "OK"}, false},
        {"add item with bar in path", {"ADD_ITEM| 7 |/p/a|b\n"}, {"add:7:/p/a|b"}, {"OK"}, false},
        {"add item after leading blanks", {"   ADD_ITEM|-3|/p\n"}, {"add:-3:/p"}, {"OK"}, false},
        {"add item without path", {"ADD_ITEM|3\n"}, {}, {"ERR|ADD_ITEM needs a workspace id and a path"}, false},
        {"add item with an empty path", {"ADD_ITEM|3|\n"}, {}, {"ERR|ADD_ITEM needs a path"}, false},
        {"unknown line", {"HELLO|1|2\n"}, {}, {"ERR|unknown request"}, false},
        {"bad id does not drop the next line", {"ADD_ITEM|x|/p\nACTIVATE\n"}, {"activate"},
         {"ERR|invalid workspace id 'x'", "OK"}, true},
        {"invalid UTF-8 does not drop the next line", {"IMPORT|\xff\xfe\nACTIVATE\n"}, {"activate"},
         {"ERR|the request is not valid UTF-8", "OK"}, true},
        {"a line split over two reads is one line", {"IMPORT|/a/b", "c.kestrune\n"}, {"import:/a/bc.kestrune"},
         {"OK"}, false},
        {"split in the middle of a character", {"IMPORT|/a/\xc3", "\xa9.kestrune\n"},
         {QString::fromUtf8("import:/a/\xc3\xa9.kestrune")}, {"OK"}, false},
        {"network import refused", {"IMPORT|\\\\server\\share\\w.kestrune\n"}, {},
         {"ERR|network paths are not accepted"}, false},
        {"network item refused", {"ADD_ITEM|1|//server/share/f.txt\nACTIVATE\n"}, {"activate"},
         {"ERR|network paths are not accepted", "OK"}, false},
        {"two CR LF lines, closed unread", {"ACTIVATE\r\nIMPORT|/x/w.kestrune\r\n"},
         {"activate", "import:/x/w.kestrune"}, {}, false, Sender::ClosesUnread},
        {"two items, closed unread", {"ADD_ITEM|2|/p/a\nADD_ITEM|2|/p/b\n"}, {"add:2:/p/a", "add:2:/p/b"}, {},
         false, Sender::ClosesUnread},
        {"three lines, closed unread", {"ACTIVATE\nADD_ITEM|2|/p/a\nIMPORT|/x/w.kestrune\n"},
         {"activate", "add:2:/p/a", "import:/x/w.kestrune"}, {}, false, Sender::ClosesUnread},
        {"three CR LF lines, closed unread", {"ADD_ITEM|2|/p/a\r\nADD_ITEM|2|/p/b\r\nACTIVATE\r\n"},
         {"add:2:/p/a", "add:2:/p/b", "activate"}, {}, false, Sender::ClosesUnread},
        {"the last of three lines without its line end, closed unread",
         {"ACTIVATE\nADD_ITEM|2|/p/a\nIMPORT|/x/w.kestrune"}, {"activate", "add:2:/p/a", "import:/x/w.kestrune"},
         {}, false, Sender::ClosesUnread},
        {"the last line without its line feed after CR, closed unread", {"ACTIVATE\r\nIMPORT|/x/w.kestrune\r"},
         {"activate", "import:/x/w.kestrune"}, {}, false, Sender::ClosesUnread},
        {"a withdrawn item after another line, closed unread", {"ACTIVATE\nADD_ITEM|2|/p/a\nWITHDRAW\n"},
         {"activate"}, {}, false, Sender::ClosesUnread},
    };
    for (const auto &[name, separator] : separators) {
        const QString path = "/f/a" + separator + "ADD_ITEM|3|/other/file";
        rows.append({QStringLiteral("a path holding a %1").arg(QLatin1String(name)),
                     {"ADD_ITEM|5|" + path.toUtf8() + "\n"}, {"add:5:" + path}, {"OK"}, false});
    }
    const QString name = QStringLiteral("Kestrune_Test_Lines");
    app::SingleInstanceServer server(name);
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        Recorder recorder(server);
        testing::internal::CaptureStdout();
        const QList<QByteArray> answers = row.sender == Sender::Reads
                                              ? send_chunks(server, row.chunks, row.answers.size())
                                              : send_and_close(server, row.chunks.join());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(recorder.events, row.events);
        EXPECT_EQ(answers, row.answers);
        EXPECT_EQ(out.find("[Kestrune] IPC read error: ") != std::string::npos, row.read_error) << out;
        QObject::disconnect(&server, nullptr, nullptr, nullptr);
    }
}

// The sender's later line reaches the system while the first is handled,
// and the sender closes before the first answer is written: that answer's
// write finds the peer gone, and the later line is still carried out.
TEST(ChannelServer, ALineThatArrivesWhileTheFirstIsHandledOutlivesTheFirstAnswer)
{
    app::SingleInstanceServer server(QStringLiteral("Kestrune_Test_Late_Line"));
    ASSERT_TRUE(server.listen());
    Recorder recorder(server);
    const int fd = test::raw_connect(server.socket_path());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(pump_until([&] { return server.connection_count() == 1; }));
    bool sent = false;
    QObject::connect(&server, &app::SingleInstanceServer::activate_requested, [&] {
        if (std::exchange(sent, true))
            return;
        const QByteArray line = "IMPORT|/x/w.kestrune\n";
        ASSERT_EQ(::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL), line.size());
        ::close(fd);
    });
    const QByteArray first = "ACTIVATE\n";
    ASSERT_EQ(::send(fd, first.constData(), size_t(first.size()), MSG_NOSIGNAL), first.size());
    EXPECT_TRUE(pump_until([&] { return server.connection_count() == 0; }));
    EXPECT_EQ(recorder.events, (QStringList{"activate", "import:/x/w.kestrune"}));
}

// A handler that runs an event loop of its own: the next line of its
// connection arrives (and the peer may close) meanwhile, and waits until
// the handler is done, then no longer: the idle time-out, which would read
// it at last, is far off.
TEST(ChannelServer, ALineNeverStartsWhileAnEarlierOneOfItsConnectionIsHandled)
{
    app::ChannelLimits limits;
    limits.idle_timeout_ms = 60000;
    app::SingleInstanceServer server(QStringLiteral("Kestrune_Test_Nested"), nullptr, limits);
    ASSERT_TRUE(server.listen());
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "the peer closes meanwhile" : "the peer stays");
        Recorder recorder(server);
        const int fd = test::raw_connect(server.socket_path());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(pump_until([&] { return server.connection_count() == 1; }));
        QObject::connect(&server, &app::SingleInstanceServer::activate_requested, [&] {
            const QByteArray line = "IMPORT|/x/w.kestrune\n";
            ASSERT_EQ(::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL), line.size());
            if (closes)
                ::close(fd);
            // Until the server has taken the next line from the system, or
            // seen the end.
            pump_until([&] {
                const QList<QLocalSocket *> sockets = server.findChildren<QLocalSocket *>();
                int waiting = 0;
                return sockets.isEmpty() || sockets.first()->state() != QLocalSocket::ConnectedState
                    || (::ioctl(int(sockets.first()->socketDescriptor()), FIONREAD, &waiting) == 0 && waiting == 0);
            });
            recorder.events << "activate done";
        });
        const QByteArray first = "ACTIVATE\n";
        ASSERT_EQ(::send(fd, first.constData(), size_t(first.size()), MSG_NOSIGNAL), first.size());
        EXPECT_TRUE(pump_until([&] { return recorder.events.size() == 3; }));
        EXPECT_EQ(recorder.events, (QStringList{"activate", "activate done", "import:/x/w.kestrune"}));
        if (!closes)
            ::close(fd);
        EXPECT_TRUE(pump_until([&] { return server.connection_count() == 0; }));
        QObject::disconnect(&server, nullptr, nullptr, nullptr);
    }
}

TEST(ChannelServer, AHandlerThatThrowsIsAnsweredAsFailedAndTheNextLineRuns)
{
    app::SingleInstanceServer server(QStringLiteral("Kestrune_Test_Throw"));
    ASSERT_TRUE(server.listen());
    Recorder recorder(server);
    QObject::connect(&server, &app::SingleInstanceServer::add_item_requested,
                     [](int, const QString &) { throw std::runtime_error("FOREIGN KEY constraint failed"); });
    const QList<QByteArray> answers = send_chunks(server, {"ADD_ITEM|9999|/p\nACTIVATE\n"}, 2);
    EXPECT_EQ(answers, (QList<QByteArray>{"ERR|the request failed in the running instance", "OK"}));
    EXPECT_EQ(recorder.events, (QStringList{"add:9999:/p", "activate"}));
}

TEST(ChannelServer, AHandlersRefusalIsTheAnswer)
{
    const QString name = QStringLiteral("Kestrune_Test_Refusal");
    app::SingleInstanceServer server(name);
    ASSERT_TRUE(server.listen());
    QObject::connect(&server, &app::SingleInstanceServer::add_item_requested,
                     [](int id, const QString &, app::ChannelReply *reply) {
                         if (id == 9999)
                             reply->refuse(QStringLiteral("workspace 9999 does not exist"));
                     });
    app::ChannelAnswer answer = test::request_off_thread("ADD_ITEM|9999|/p\n", name, quick());
    EXPECT_EQ(answer.status, Status::Answered);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.reason, "workspace 9999 does not exist");
    answer = test::request_off_thread("ADD_ITEM|1|/p\n", name, quick());
    EXPECT_TRUE(answer.ok);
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
    ASSERT_TRUE(pump_until([&] { return server.connection_count() == 2; }));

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
    EXPECT_EQ(polite.state(), QLocalSocket::ConnectedState);
    EXPECT_EQ(server.connection_count(), 1);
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

TEST(ChannelServer, ConnectionsBeyondTheCapAreToldBusyAndIdleOnesClosed)
{
    app::ChannelLimits limits;
    limits.max_connections = 4;
    limits.idle_timeout_ms = 300;
    const QString name = QStringLiteral("Kestrune_Test_Cap");
    app::SingleInstanceServer server(name, nullptr, limits);
    ASSERT_TRUE(server.listen());
    Recorder recorder(server);

    QElapsedTimer clock;
    clock.start();
    QList<int> idle;
    for (int i = 0; i < 10; ++i) {
        idle << test::raw_connect(server.socket_path());
        ASSERT_GE(idle.last(), 0);
    }
    // The ones over the cap are answered at once and closed; the others
    // are kept.
    QList<int> busy;
    EXPECT_TRUE(pump_until([&] {
        for (int fd : idle) {
            char buffer[64] = {};
            if (!busy.contains(fd) && ::recv(fd, buffer, sizeof(buffer) - 1, MSG_DONTWAIT) > 0
                && QByteArray(buffer) == "ERR|busy\n")
                busy << fd;
        }
        return busy.size() == 6;
    }));
    EXPECT_EQ(server.connection_count(), 4);

    // A launch that meets a full channel tries again until a place is free.
    const app::ChannelAnswer answer = test::request_off_thread("ACTIVATE\n", name, quick(3000));
    EXPECT_EQ(answer.status, Status::Answered);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(recorder.events, QStringList{"activate"});
    // It got in only once the idle ones had timed out.
    EXPECT_GE(clock.elapsed(), limits.idle_timeout_ms);
    // A peer that trickles bytes without ever ending a line is closed too.
    const int trickle = test::raw_connect(server.socket_path());
    ASSERT_TRUE(pump_until([&] { return server.connection_count() == 1; }));
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [trickle] {
        [[maybe_unused]] const ssize_t n = ::send(trickle, "I", 1, MSG_NOSIGNAL);
    });
    drip.start(limits.idle_timeout_ms / 6);
    // Closed while it was still trickling: bytes alone do not keep it.
    EXPECT_TRUE(pump_until([&] { return server.connection_count() == 0; }));
    drip.stop();
    for (int fd : idle)
        ::close(fd);
    ::close(trickle);
}

TEST(ChannelServer, KeepsListeningWhenAcceptRunsOutOfFileHandles)
{
    const QString name = QStringLiteral("Kestrune_Test_Handles");
    app::ChannelLimits limits;
    limits.accept_pause_ms = 50;
    app::SingleInstanceServer server(name, nullptr, limits);
    ASSERT_TRUE(server.listen());
    Recorder recorder(server);

    // Client sockets made while handles are free, connected once none are
    // left: the server's accept() then fails with EMFILE.
    QList<int> clients;
    for (int i = 0; i < 3; ++i)
        clients << ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    for (int fd = 0; fd < 4096; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            highest = fd;
    }
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(highest + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The handles closed below the highest open one would still be free.
    QList<int> fillers;
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        fillers << fd;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(server.socket_path());
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()) + 1);
    test::CategoryLog log("kestrune.app.single_instance");
    for (int fd : clients)
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    // Until the server has tried to take a connection and found no handle.
    EXPECT_TRUE(pump_until([&] {
        return log.captured().join(u'\n').contains(QStringLiteral("Accepting a channel connection failed"));
    }));
    EXPECT_TRUE(server.is_listening());
    EXPECT_TRUE(QFileInfo::exists(server.socket_path()));
    for (int fd : fillers)
        ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    // The queued connections are taken once handles are free again.
    for (int fd : clients)
        ::send(fd, "ACTIVATE\n", 9, MSG_NOSIGNAL);
    EXPECT_TRUE(pump_until([&] { return recorder.events.size() == 3; }));
    for (int fd : clients)
        ::close(fd);
    EXPECT_TRUE(test::request_off_thread("ACTIVATE\n", name, quick()).ok);
}

TEST(ChannelServer, ASenderThatDoesNotReadTheAnswerStillHasItsRequestCarriedOut)
{
    const QString name = QStringLiteral("Kestrune_Test_OldSender");
    app::SingleInstanceServer server(name);
    ASSERT_TRUE(server.listen());
    Recorder recorder(server);
    for (int i = 0; i < 3; ++i) {
        const int fd = test::raw_connect(server.socket_path());
        ASSERT_GE(fd, 0);
        ::send(fd, "ADD_ITEM|2|/p\n", 14, MSG_NOSIGNAL);
        ::close(fd);
    }
    EXPECT_TRUE(pump_until([&] { return recorder.events.size() == 3; }));
    EXPECT_TRUE(test::request_off_thread("ACTIVATE\n", name, quick()).ok);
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

    // The probe without activation asked for nothing: the one request the
    // server carries out is the activation that follows it.
    EXPECT_TRUE(test::off_thread([&] { return app::check_already_running(name, true, quick()); }));
    EXPECT_EQ(recorder.events, QStringList{"activate"});
}

TEST(ChannelClient, TellsNoInstanceFromOneThatDoesNotAnswer)
{
    const QString name = QStringLiteral("Kestrune_Test_Client");
    EXPECT_FALSE(app::channel_lock_held(name));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(app::request_running_instance("ADD_ITEM|1|/x\n", quick(5000), name).status, Status::NotRunning);
    EXPECT_LT(clock.elapsed(), 2000); // no instance: no waiting

    // A live process (this one) holds the lock but nobody listens.
    const std::optional<QString> path = app::ipc_socket_path(name);
    ASSERT_TRUE(path);
    QLockFile lock(*path + ".lock");
    ASSERT_TRUE(lock.tryLock(0));
    EXPECT_TRUE(app::channel_lock_held(name));
    clock.restart();
    const app::ChannelAnswer answer = app::request_running_instance("ADD_ITEM|1|/x\n", quick(400), name);
    EXPECT_EQ(answer.status, Status::NoAnswer);
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_FALSE(app::check_already_running(name, true, quick(200)));
    lock.unlock();
    EXPECT_FALSE(app::channel_lock_held(name));
}

TEST(ChannelClient, ASocketThatTakesTheLineButNeverAnswersIsNoAnswer)
{
    const QString name = QStringLiteral("Kestrune_Test_Silent");
    const std::optional<QString> path = app::ipc_socket_path(name);
    ASSERT_TRUE(path);
    // A listener that accepts and reads but never answers (an instance
    // stuck in a long task).
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(*path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()) + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    app::ChannelTimings timings = quick();
    timings.answer_ms = 300;
    const app::ChannelAnswer answer = app::request_running_instance("ACTIVATE\n", timings, name);
    EXPECT_EQ(answer.status, Status::NoAnswer);
    ::close(listener);
    ::unlink(encoded.constData());
}

TEST(ChannelServer, ARemovedSocketFileOrFolderIsMadeAgain)
{
    struct Row
    {
        const char *name;
        std::function<void(const QString &socket)> remove;
    };
    const QList<Row> rows{
        {"the socket file", [](const QString &socket) { QFile::remove(socket); }},
        {"the socket file, with a plain file put in its place",
         [](const QString &socket) {
             QFile::remove(socket);
             test::writeFile(socket, "x");
         }},
        {"the whole folder", [](const QString &socket) { QDir(QFileInfo(socket).path()).removeRecursively(); }},
    };
    const QString name = QStringLiteral("Kestrune_Test_Removed");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        app::ChannelLimits limits;
        limits.socket_check_ms = 100;
        app::SingleInstanceServer server(name, nullptr, limits);
        ASSERT_TRUE(server.listen());
        Recorder recorder(server);
        row.remove(server.socket_path());
        EXPECT_TRUE(pump_until([&] { return is_socket(server.socket_path()); }));
        EXPECT_TRUE(app::channel_lock_held(name));
        EXPECT_TRUE(test::request_off_thread("ACTIVATE\n", name, quick()).ok);
        EXPECT_EQ(recorder.events, QStringList{"activate"});
    }
    // The last server took its socket file and lock with it.
    EXPECT_FALSE(app::channel_lock_held(name));
}
