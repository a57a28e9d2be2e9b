// A launch made while the instance is still reading a large workspace: the
// channel already holds its lock and listens, so the launch's request waits
// in the socket's queue and is answered once the event loop runs, instead
// of the launch taking the instance for absent and writing the database
// itself.

#include "app/kestrune_app.h"
#include "app/single_instance.h"

#include "app/channel_test_helpers.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/test_env.h"
#include "support/worlds/document_items.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

using namespace kestrune;
using Status = app::ChannelAnswer::Status;

namespace {

const QString kChannel = QStringLiteral("Kestrune_Test_DuringLoad");
// Large enough that the first load takes a noticeable while.
constexpr int kItems = 30000;

// Fills the active workspace with `count` items, all at distinct places.
qint64 fill_active_workspace(const std::shared_ptr<core::DatabaseManager> &db, int count)
{
    core::VirtualEngine engine(db);
    const qint64 workspace = *engine.get_active_workspace().id;
    test::add_document_items(
        engine, workspace, count,
        [](int index) { return QStringLiteral("/nonexistent/kestrune-load/doc%1.txt").arg(index); },
        [](int index) { return QPoint(40 + 112 * (index / 6), 80 + 116 * (index % 6)); });
    return workspace;
}

class ChannelDuringLoad : public testing::Test
{
protected:
    void SetUp() override
    {
        m_db = std::make_shared<core::DatabaseManager>(test::makeTempDir("app") + "/kestrune.db");
        m_workspace = fill_active_workspace(m_db, kItems);
        m_file = test::makeTempDir("files") + "/sent while loading.txt";
        ASSERT_TRUE(test::writeFile(m_file, "x"));
    }
    void TearDown() override
    {
        kestrune::ui::desktop::DesktopSession::set_after_dock_hook(nullptr);
        if (m_launch) {
            m_launch->wait();
            m_launch.reset();
        }
    }

    app::KestruneApp::Options options() const
    {
        app::KestruneApp::Options options;
        options.packaged = false;
        options.tray_available = [] { return false; };
        options.ipc_name = kChannel;
        return options;
    }

    std::shared_ptr<core::DatabaseManager> m_db;
    qint64 m_workspace = 0;
    QString m_file;
    std::unique_ptr<QThread> m_launch;
};

TEST_F(ChannelDuringLoad, ALaunchDuringTheFirstLoadIsAnsweredByTheInstance)
{
    // The hook runs inside the canvas's construction, before it reads the
    // workspace: the launch starts right there, as a second start would.
    std::optional<bool> lock_held_during_load;
    std::atomic_bool answered = false;
    app::ChannelAnswer answer;
    const QByteArray line = "ADD_ITEM|" + QByteArray::number(m_workspace) + "|" + m_file.toUtf8() + "\n";
    kestrune::ui::desktop::DesktopSession::set_after_dock_hook([&](KestruneCanvas &) {
        lock_held_during_load = app::channel_lock_held(kChannel);
        m_launch.reset(QThread::create([&] {
            // The launch's own timings: what a real second start allows.
            answer = app::request_running_instance(line, app::ChannelTimings(), kChannel);
            answered = true;
        }));
        m_launch->start();
    });

    app::KestruneApp kestrune(m_db, options());
    kestrune::ui::desktop::DesktopSession::set_after_dock_hook(nullptr);
    ASSERT_TRUE(lock_held_during_load.has_value());
    EXPECT_TRUE(*lock_held_during_load);
    EXPECT_TRUE(kestrune.ipc_server()->is_listening());
    EXPECT_EQ(kestrune.ipc_server()->parent(), kestrune.canvas());

    // The launch gives up by itself once its time runs out; the wait ends
    // on its answer.
    ASSERT_TRUE(test::pump_until([&] { return answered.load(); }, 60000));
    m_launch->wait();
    EXPECT_EQ(answer.status, Status::Answered);
    EXPECT_TRUE(answer.ok) << answer.reason.toStdString();
    // The instance added the item: stored once, by this process.
    int stored = 0;
    for (const core::DesktopItem &item : core::VirtualEngine(m_db).get_desktop_items(m_workspace))
        stored += item.target_path == m_file ? 1 : 0;
    EXPECT_EQ(stored, 1);
}

TEST_F(ChannelDuringLoad, ASecondStartDuringTheFirstLoadFindsTheInstance)
{
    // A plain second start probes with ACTIVATE; it must be told an instance
    // runs, never be left to start a second one on the same database.
    std::atomic_bool answered = false;
    std::atomic_bool found = false;
    kestrune::ui::desktop::DesktopSession::set_after_dock_hook([&](KestruneCanvas &) {
        m_launch.reset(QThread::create([&] {
            found = app::check_already_running(kChannel, true);
            answered = true;
        }));
        m_launch->start();
    });

    app::KestruneApp kestrune(m_db, options());
    kestrune::ui::desktop::DesktopSession::set_after_dock_hook(nullptr);
    ASSERT_TRUE(test::pump_until([&] { return answered.load(); }, 60000));
    EXPECT_TRUE(found.load());
}

} // namespace
