// Two real program processes: the first runs as the instance, the second
// hands it a request over the channel and ends. The first instance's
// channel log lines (switched on through Qt's own logging rules), its
// database and the second's exit status and output show what happened.

#include "app/single_instance.h"

#include "app/channel_test_helpers.h"
#include "base/config.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

using namespace kestrune;

namespace {

#ifdef KESTRUNE_PROGRAM_PATH
const QString kProgram = QStringLiteral(KESTRUNE_PROGRAM_PATH);
#else
const QString kProgram;
#endif

bool wait_for(const std::function<bool()> &done, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The file-handle limit a desktop session commonly gives a program; the
// first instance runs with it whatever this test process has.
constexpr rlim_t kDesktopHandleLimit = 1024;

// The first instance, started in this test's sandbox (the child inherits
// HOME and the XDG folders) with the offscreen platform.
class FirstInstance
{
public:
    FirstInstance()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "kestrune.app.single_instance.info=true");
        m_process.setProcessEnvironment(env);
        m_process.setProgram(kProgram);
        m_process.setChildProcessModifier([] {
            rlimit limit{};
            if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur > kDesktopHandleLimit) {
                limit.rlim_cur = kDesktopHandleLimit;
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
        });
        m_process.start();
    }
    ~FirstInstance()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Until the instance answers a request. It listens before its first
    // load and answers once that is done and its event loop runs, so the
    // database is then as the start left it. The request is one it refuses
    // without doing or logging anything: an import without a path.
    bool wait_until_answering()
    {
        return wait_for(
            [] {
                return app::request_running_instance("IMPORT|\n", app::ChannelTimings(), QString()).status
                       == app::ChannelAnswer::Status::Answered;
            },
            30000);
    }

    bool log_contains(const QByteArray &text, int timeout_ms = 5000)
    {
        return wait_for(
            [&] {
                m_process.waitForReadyRead(20);
                m_log += m_process.readAllStandardError();
                return m_log.contains(text);
            },
            timeout_ms);
    }

    QByteArray log() const { return m_log; }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
    QByteArray m_log;
};

struct Launch
{
    int exit_code = -1;
    qint64 elapsed_ms = 0;
    QByteArray out;
};

Launch launch_second(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(kProgram, args);
    Launch launch;
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return launch;
    }
    launch.elapsed_ms = timer.elapsed();
    launch.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    launch.out = process.readAllStandardOutput();
    return launch;
}

} // namespace

class TwoInstances : public testing::Test
{
protected:
    void SetUp() override
    {
        if (kProgram.isEmpty() || !QFileInfo(kProgram).isExecutable())
            GTEST_SKIP() << "the program is not built";
        m_first = std::make_unique<FirstInstance>();
        ASSERT_TRUE(m_first->wait_until_answering()) << m_first->log().toStdString();
    }

    std::unique_ptr<FirstInstance> m_first;
};

TEST_F(TwoInstances, SendToWorkspaceReportsWhatTheRunningInstanceDid)
{
    const QString file = test::makeTempDir("files") + "/handed-over.txt";
    ASSERT_TRUE(test::writeFile(file, "x"));
    auto db = std::make_shared<core::DatabaseManager>(config::get_default_db_path());
    const QList<core::Workspace> workspaces = core::VirtualEngine(db).list_workspaces();
    ASSERT_FALSE(workspaces.isEmpty());
    const qint64 workspace = *workspaces.first().id;

    const Launch missing = launch_second({"--send-to-workspace", "9999", file});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_TRUE(missing.out.contains("workspace 9999 does not exist")) << missing.out.toStdString();
    EXPECT_FALSE(missing.out.contains("Sent ")) << missing.out.toStdString();
    EXPECT_TRUE(core::VirtualEngine(db).get_desktop_items(9999).isEmpty());

    // The instance goes on serving.
    const Launch second = launch_second({"--send-to-workspace", QString::number(workspace), file});
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_LT(second.elapsed_ms, 5000);
    EXPECT_TRUE(second.out.contains(
        QStringLiteral("[Kestrune] Sent '%1' to active workspace %2.").arg(file).arg(workspace).toUtf8()))
        << second.out.toStdString();
    EXPECT_TRUE(m_first->log_contains("Received channel request: ADD_ITEM")) << m_first->log().toStdString();

    // The answer came after the write: the row is there when the launch ends.
    const QString resolved = QFileInfo(file).canonicalFilePath();
    bool found = false;
    for (const core::DesktopItem &item : core::VirtualEngine(db).get_desktop_items(workspace))
        found = found || item.target_path == resolved;
    EXPECT_TRUE(found);
    EXPECT_TRUE(m_first->running());
}

TEST_F(TwoInstances, ANameHoldingALineSeparatorArrivesWholeAndRunsNothingElse)
{
    auto db = std::make_shared<core::DatabaseManager>(config::get_default_db_path());
    const QList<core::Workspace> workspaces = core::VirtualEngine(db).list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    const qint64 workspace = *workspaces.first().id;
    const qint64 other_workspace = *workspaces.last().id;
    // What an injected second command would add, were the name split.
    const QString dir = test::makeTempDir("files");
    const QString other = dir + "/other-file";
    ASSERT_TRUE(test::writeFile(other, "x"));

    const qsizetype items_before = core::VirtualEngine(db).get_desktop_items(workspace).size();
    const qsizetype other_before = core::VirtualEngine(db).get_desktop_items(other_workspace).size();
    const QList<std::pair<const char *, QString>> separators{
        {"vertical tab", QStringLiteral("\x0b")},   {"form feed", QStringLiteral("\x0c")},
        {"file separator", QStringLiteral("\x1c")}, {"group separator", QStringLiteral("\x1d")},
        {"record separator", QStringLiteral("\x1e")}, {"next line", QString(QChar(0x85))},
        {"line separator", QString(QChar(0x2028))}, {"paragraph separator", QString(QChar(0x2029))},
    };
    for (const auto &[name, separator] : separators) {
        SCOPED_TRACE(name);
        const QString file = dir + "/a" + separator + QStringLiteral("ADD_ITEM|%1|%2").arg(other_workspace).arg(other);
        // A name with a slash in it cannot exist; the injected path sits in
        // a folder of that name instead.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(test::writeFile(file, "x"));
        const Launch launch = launch_second({"--send-to-workspace", QString::number(workspace), file});
        EXPECT_EQ(launch.exit_code, 0) << launch.out.toStdString();
        bool whole = false;
        for (const core::DesktopItem &item : core::VirtualEngine(db).get_desktop_items(workspace))
            whole = whole || item.target_path == file;
        EXPECT_TRUE(whole);
    }
    EXPECT_EQ(core::VirtualEngine(db).get_desktop_items(other_workspace).size(), other_before);
    EXPECT_EQ(core::VirtualEngine(db).get_desktop_items(workspace).size(), items_before + separators.size());
}

TEST_F(TwoInstances, AThousandIdleConnectionsDoNotTakeTheChannelDown)
{
    // Enough handles in this process for all the connections it holds.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < 1300) {
        limit.rlim_cur = limit.rlim_max;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    if (limit.rlim_cur < 1300)
        GTEST_SKIP() << "this process may not hold 1 100 connections";
    const std::optional<QString> socket_path = app::ipc_socket_path();
    ASSERT_TRUE(socket_path);

    QList<int> idle;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 1100 && clock.elapsed() < 30000; ++i) {
        const int fd = test::raw_connect(*socket_path);
        if (fd >= 0)
            idle << fd;
    }
    EXPECT_EQ(idle.size(), 1100);
    EXPECT_TRUE(QFileInfo::exists(*socket_path));

    const QString file = test::makeTempDir("files") + "/after-the-flood.txt";
    ASSERT_TRUE(test::writeFile(file, "x"));
    auto db = std::make_shared<core::DatabaseManager>(config::get_default_db_path());
    const qint64 workspace = *core::VirtualEngine(db).list_workspaces().first().id;
    const qsizetype items_before = core::VirtualEngine(db).get_desktop_items(workspace).size();
    const Launch send = launch_second({"--send-to-workspace", QString::number(workspace), file});
    EXPECT_EQ(send.exit_code, 0) << send.out.toStdString();
    EXPECT_EQ(core::VirtualEngine(db).get_desktop_items(workspace).size(), items_before + 1);

    // A plain launch activates the first instance instead of becoming a
    // second one (it then shows a modal box, so it is ended here).
    QProcess plain;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    plain.setProcessEnvironment(env);
    plain.start(kProgram, QStringList());
    EXPECT_TRUE(m_first->log_contains("Received channel request: ACTIVATE", 15000)) << m_first->log().toStdString();
    QByteArray out;
    EXPECT_TRUE(wait_for(
        [&] {
            plain.waitForReadyRead(20);
            out += plain.readAllStandardOutput();
            return out.contains("already running");
        },
        15000))
        << out.toStdString();
    EXPECT_FALSE(out.contains("Recording flight log")) << out.toStdString();
    plain.kill();
    plain.waitForFinished(5000);
    for (int fd : idle)
        ::close(fd);
    EXPECT_TRUE(m_first->running());
}

TEST_F(TwoInstances, WorkspaceFileIsForwardedForImport)
{
    const QString file = test::makeTempDir("files") + "/shared.kestrune";
    ASSERT_TRUE(test::writeFile(file, "{}"));
    const Launch second = launch_second({file});
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_LT(second.elapsed_ms, 5000);
    EXPECT_TRUE(second.out.contains("[Kestrune] Forwarded '")) << second.out.toStdString();
    EXPECT_TRUE(m_first->log_contains("Received channel request: IMPORT " + QFileInfo(file).canonicalFilePath().toUtf8()))
        << m_first->log().toStdString();
}

TEST_F(TwoInstances, PlainSecondLaunchActivatesTheFirst)
{
    // A plain second launch tells the user with a modal box after handing
    // over "ACTIVATE", so it is ended here once the first has the request.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(kProgram, QStringList());
    EXPECT_TRUE(m_first->log_contains("Received channel request: ACTIVATE", 10000)) << m_first->log().toStdString();
    QByteArray out;
    EXPECT_TRUE(wait_for(
        [&] {
            second.waitForReadyRead(20);
            out += second.readAllStandardOutput();
            return out.contains("already running");
        },
        10000))
        << out.toStdString();
    second.kill();
    second.waitForFinished(5000);
}

// A channel folder left in a state that is not ours is made ours again when
// the first instance starts, and later launches reach it.
TEST(ForeignChannelFolder, IsReplacedAndTheChannelWorks)
{
    if (kProgram.isEmpty() || !QFileInfo(kProgram).isExecutable())
        GTEST_SKIP() << "the program is not built";
    const std::optional<QString> before = app::ipc_folder();
    ASSERT_TRUE(before);
    const QString folder = *before;
    struct Row
    {
        const char *name;
        std::function<void()> prepare;
    };
    const QList<Row> rows{
        {"open to everyone",
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0); }},
        {"a link to another folder",
         [&] {
             QDir(folder).removeRecursively();
             const QString target = test::makeTempDir("link-target");
             ::chmod(QFile::encodeName(target).constData(), 0700);
             ASSERT_TRUE(QFile::link(target, folder));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.prepare();
        FirstInstance first;
        ASSERT_TRUE(first.wait_until_answering()) << first.log().toStdString();
        struct stat info{};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        // Opened again while the instance runs: the next launch still
        // reaches it rather than starting a second instance.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        const QString file = test::makeTempDir("files") + "/x.txt";
        ASSERT_TRUE(test::writeFile(file, "x"));
        auto db = std::make_shared<core::DatabaseManager>(config::get_default_db_path());
        const qint64 workspace = *core::VirtualEngine(db).list_workspaces().first().id;
        const Launch send = launch_second({"--send-to-workspace", QString::number(workspace), file});
        EXPECT_EQ(send.exit_code, 0) << send.out.toStdString();
        EXPECT_TRUE(first.log_contains("Received channel request: ADD_ITEM")) << first.log().toStdString();
    }
}

// A live process holds the lock but nothing answers: a plain launch says so
// and ends with a failing status instead of starting a second instance on
// the same database.
TEST(UnresponsiveInstance, APlainLaunchEndsWithoutStarting)
{
    if (kProgram.isEmpty() || !QFileInfo(kProgram).isExecutable())
        GTEST_SKIP() << "the program is not built";
    const std::optional<QString> path = app::ipc_socket_path();
    ASSERT_TRUE(path);
    QLockFile lock(*path + ".lock");
    ASSERT_TRUE(lock.tryLock(0));
    const Launch plain = launch_second({});
    EXPECT_EQ(plain.exit_code, 3) << plain.out.toStdString();
    EXPECT_TRUE(plain.out.contains("Kestrune is already running but does not answer")) << plain.out.toStdString();
    // The database was never opened: the flight log starts right after.
    EXPECT_FALSE(plain.out.contains("Recording flight log")) << plain.out.toStdString();
}
