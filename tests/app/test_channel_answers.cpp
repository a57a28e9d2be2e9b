// What the running application answers to a later launch's requests: a
// real application object with its channel, a real database file, and the
// launch's request on a thread of its own while this thread serves.

#include "app/kestrune_app.h"
#include "app/single_instance.h"

#include "app/channel_test_helpers.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <memory>

using namespace kestrune;
using Status = app::ChannelAnswer::Status;

namespace {

// Each test sends a request through add() and then counts the stored rows with a separate engine,
// so the reply and the database are checked independently. The server and the requests must use
// this same name, or a launch would not reach the application under test.
const QString kChannel = QStringLiteral("Kestrune_Test_Answers");

class ChannelAnswers : public testing::Test
{
protected:
    void SetUp() override
    {
        m_db = std::make_shared<core::DatabaseManager>(test::makeTempDir("app") + "/kestrune.db");
        app::KestruneApp::Options options;
        options.packaged = false;
        options.tray_available = [] { return false; };
        options.ipc_name = kChannel;
        m_app = std::make_unique<app::KestruneApp>(m_db, options);
        // A fatal failure here makes gtest skip the test body, so no request is sent to a channel
        // that does not listen.
        ASSERT_TRUE(m_app->ipc_server()->is_listening());
        // Needs at least one workspace with its id set: neither last() nor the dereference handles
        // an empty value.
        m_workspace = *core::VirtualEngine(m_db).list_workspaces().last().id;
        m_files = test::makeTempDir("files");
    }

    app::ChannelAnswer add(qint64 workspace, const QString &path)
    {
        const QByteArray line = "ADD_ITEM|" + QByteArray::number(workspace) + "|" + path.toUtf8() + "\n";
        app::ChannelTimings timings;
        timings.retry_window_ms = 500;
        return test::request_off_thread(line, kChannel, timings);
    }

    qsizetype items(qint64 workspace) const { return core::VirtualEngine(m_db).get_desktop_items(workspace).size(); }

    std::shared_ptr<core::DatabaseManager> m_db;
    // Declared after the database, so it is destroyed first, while the fixture still holds its
    // share of the database.
    std::unique_ptr<app::KestruneApp> m_app;
    qint64 m_workspace = 0;
    QString m_files;
};

TEST_F(ChannelAnswers, AddItemIsAnsweredWithWhatHappened)
{
    // The bar in the name is also the request's separator: the third row passes only if everything
    // after the second bar is taken as the path.
    const QString file = m_files + "/report|v2.txt";
    ASSERT_TRUE(test::writeFile(file, "x"));
    struct Row
    {
        const char *name;
        qint64 workspace;
        QString path;
        bool ok;
        QString reason;
        qsizetype items_after;
    };
    // The order matters, since the rows share one database: the third stores the file, so the
    // fourth meets a duplicate and the count stays at 1.
    const QList<Row> rows{
        {"a workspace that does not exist", 9999, file, false, "workspace 9999 does not exist", 0},
        {"a file that does not exist", m_workspace, m_files + "/missing.txt", false,
         QStringLiteral("'%1/missing.txt' does not exist").arg(m_files), 0},
        {"a file that exists", m_workspace, file, true, QString(), 1},
        {"the same file again", m_workspace, file, false,
         QStringLiteral("'%1' is already in workspace %2").arg(file).arg(m_workspace), 1},
        // Names another machine, though resolving it locally would find the file.
        {"a network spelling of the file", m_workspace, "/" + file, false, "network paths are not accepted", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const app::ChannelAnswer answer = add(row.workspace, row.path);
        EXPECT_EQ(answer.status, Status::Answered);
        EXPECT_EQ(answer.ok, row.ok);
        EXPECT_EQ(answer.reason, row.reason);
        EXPECT_EQ(items(m_workspace), row.items_after);
    }
    EXPECT_EQ(items(9999), 0);
}

TEST_F(ChannelAnswers, AFailedWriteIsAnsweredAndTheChannelGoesOn)
{
    const QString file = m_files + "/a.txt";
    ASSERT_TRUE(test::writeFile(file, "x"));
    // The database refuses every write from here on.
    m_db->transaction([](core::Connection &conn) {
        // RAISE(ABORT) fails the inserting statement and undoes its changes; reads still work, as
        // does the rest of the database.
        conn.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON workspace_desktop_items "
                                    "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"));
    });
    const app::ChannelAnswer refused = add(m_workspace, file);
    // The status says that a reply came, ok what it said: a refusal is still Answered.
    EXPECT_EQ(refused.status, Status::Answered);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason, "the item could not be saved");
    EXPECT_TRUE(test::request_off_thread("ACTIVATE\n", kChannel).ok);
}

} // namespace
