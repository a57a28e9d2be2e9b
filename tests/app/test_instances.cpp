// Two real program processes: the first runs as the instance, the second
// hands it a request over the channel and ends. The first instance's
// channel log lines (switched on through Qt's own logging rules) and its
// database show what it received.

#include "app/single_instance.h"

#include "core/config.h"
#include "core/database.h"
#include "core/engine.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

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

    bool wait_until_listening()
    {
        return wait_for([] { return app::check_already_running(QString(), false); }, 30000);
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
        ASSERT_TRUE(m_first->wait_until_listening()) << m_first->log().toStdString();
    }

    std::unique_ptr<FirstInstance> m_first;
};

TEST_F(TwoInstances, SendToWorkspaceReachesTheRunningInstance)
{
    const QString file = test::makeTempDir("files") + "/handed-over.txt";
    ASSERT_TRUE(test::writeFile(file, "x"));
    auto db = std::make_shared<core::DatabaseManager>(config::get_default_db_path());
    const qint64 workspace = *core::VirtualEngine(db).list_workspaces().first().id;

    const Launch second = launch_second({"--send-to-workspace", QString::number(workspace), file});
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_LT(second.elapsed_ms, 5000);
    EXPECT_TRUE(second.out.contains(
        QStringLiteral("[Kestrune] Sent '%1' to active workspace %2.").arg(file).arg(workspace).toUtf8()))
        << second.out.toStdString();
    EXPECT_TRUE(m_first->log_contains("Received channel request: ADD_ITEM")) << m_first->log().toStdString();

    const QString resolved = QFileInfo(file).canonicalFilePath();
    EXPECT_TRUE(wait_for(
        [&] {
            for (const core::DesktopItem &item : core::VirtualEngine(db).get_desktop_items(workspace)) {
                if (item.target_path == resolved || item.target_path == file)
                    return true;
            }
            return false;
        },
        5000));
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
