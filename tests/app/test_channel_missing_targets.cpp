// An instance that starts over a workspace of 100 000 items whose targets
// are all missing, as an import from another machine leaves it: while the
// history takes each missing target on, the channel answers a launch and a
// switch to that workspace shows it; then every target is reported once,
// under one summary. And one whose active workspace holds such items stored
// on top of each other: a launch made during the first load is answered,
// and its item lands on a place no moved icon took.

#include "app/kestrune_app.h"
#include "app/single_instance.h"

#include "app/channel_test_helpers.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/file_change_journal.h"
#include "support/worlds/document_items.h"
#include "support/worlds/seeded_workspaces.h"
#include "support/test_env.h"
#include "support/thread_wait.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/items/icon_places.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>


#include <atomic>
#include <memory>
#include <thread>

using namespace kestrune;
using Status = app::ChannelAnswer::Status;

namespace {

const QString kChannel = QStringLiteral("Kestrune_Test_MissingTargets");
constexpr int kItems = 100000;

// A workspace "Imported" of `count` items laid out on the grid, whose
// targets lie in a folder that does not exist here.
qint64 add_imported_workspace(const std::shared_ptr<core::DatabaseManager> &db, const QString &gone, int count)
{
    core::VirtualEngine engine(db);
    const qint64 workspace = *engine.create_workspace(QStringLiteral("Imported")).id;
    test::add_document_items(engine, workspace, count,
                             [&gone](int index) { return gone + QStringLiteral("/doc%1.txt").arg(index); });
    return workspace;
}

class ChannelWithMissingTargets : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString dir = test::makeTempDir("app");
        m_db = std::make_shared<core::DatabaseManager>(dir + "/kestrune.db");
        m_imported = add_imported_workspace(m_db, dir + "/from another machine", kItems);
        test::mark_workspaces_seeded(m_db);
        m_shown = *core::VirtualEngine(m_db).get_active_workspace().id;
        m_file = test::makeTempDir("files") + "/sent during the report.txt";
        ASSERT_TRUE(test::writeFile(m_file, "x"));
    }
    void TearDown() override
    {
        m_go = true;
        if (m_launch.joinable())
            m_launch.join();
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
    qint64 m_imported = 0;
    qint64 m_shown = 0;
    QString m_file;
    std::atomic<bool> m_go = false;
    std::thread m_launch;
};

TEST_F(ChannelWithMissingTargets, TheInstanceAnswersAndSwitchesWhileTheHistoryTakesThemOn)
{
    app::KestruneApp kestrune(m_db, options());
    core::FileChangeJournal *journal = kestrune.canvas()->changes().file_notifier()->journal();
    QList<core::FileChangeNotice> summaries;
    QObject::connect(journal, &core::FileChangeJournal::recorded, journal, [&](const core::FileChangeNotice &notice) {
        if (notice.shape == core::FileChangeNotice::Shape::summary)
            summaries << notice;
    });
    // The worker holds before the bookkeeping until the test lets it go,
    // so the launch and the switch below come while it is pending.
    std::atomic<bool> held = false;
    journal->_set_summary_gate([&](const std::atomic_bool &stopping) {
        held = true;
        test::sleep_until([&] { return m_go || stopping; }, 120000);
    });
    // Every tracked item is compared with the disk after the start; the
    // summary of its findings reaches the journal.
    ASSERT_TRUE(test::pump_until([&] { return held.load(); }, 120000));
    EXPECT_EQ(journal->summaries_pending(), 1);

    std::atomic<bool> answered = false;
    app::ChannelAnswer answer;
    const QByteArray line = "ADD_ITEM|" + QByteArray::number(m_shown) + "|" + m_file.toUtf8() + "\n";
    m_launch = std::thread([&] {
        // A second start's own timings.
        answer = app::request_running_instance(line, app::ChannelTimings(), kChannel);
        answered = true;
    });
    ASSERT_TRUE(test::pump_until([&] { return answered.load(); }, 60000));
    m_launch.join();
    EXPECT_EQ(answer.status, Status::Answered);
    EXPECT_TRUE(answer.ok) << answer.reason.toStdString();

    kestrune.canvas()->switch_workspace(m_imported);
    EXPECT_EQ(kestrune.canvas()->active_workspace().id, m_imported);
    EXPECT_FALSE(kestrune.canvas()->_icon_widgets().isEmpty());
    EXPECT_EQ(journal->summaries_pending(), 1) << "both came while the history was still being written";

    m_go = true;
    ASSERT_TRUE(test::pump_until([&] { return journal->summaries_pending() == 0; }, 120000));
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries[0].newly_missing, kItems);
    EXPECT_EQ(summaries[0].message,
              QStringLiteral("While Kestrune was closed: 0 item(s) updated, %1 missing.").arg(kItems));
    const qint64 open = m_db->connection([](core::Connection &conn) {
        return conn
            .query_one(QStringLiteral("SELECT COUNT(DISTINCT old_path) AS n FROM file_change_events WHERE "
                                      "kind = 'missing' AND is_resolved = 0 AND workspaces_json = '[\"Imported\"]'"))
            ->value(u"n")
            .toLongLong();
    });
    EXPECT_EQ(open, kItems);
    int stored = 0;
    for (const core::DesktopItem &item : core::VirtualEngine(m_db).get_desktop_items(m_shown))
        stored += item.target_path == m_file ? 1 : 0;
    EXPECT_EQ(stored, 1) << "the launch's item was added by the instance";
}

// The active workspace's `count` items stored 96 px apart in columns of
// ten, another machine's grid: each lies on top of its neighbours, so the
// first load moves most of them.
void fill_overlapping(const std::shared_ptr<core::DatabaseManager> &db, qint64 workspace, const QString &gone,
                      int count)
{
    core::VirtualEngine engine(db);
    test::add_document_items(
        engine, workspace, count, [&gone](int index) { return gone + QStringLiteral("/doc%1.txt").arg(index); },
        test::overlapping_place);
}

class ChannelWithOverlappingPlaces : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString dir = test::makeTempDir("app");
        m_db = std::make_shared<core::DatabaseManager>(dir + "/kestrune.db");
        m_shown = *core::VirtualEngine(m_db).get_active_workspace().id;
        fill_overlapping(m_db, m_shown, dir + "/from another machine", kItems);
        test::mark_workspaces_seeded(m_db);
        m_file = test::makeTempDir("files") + "/sent during the load.txt";
        ASSERT_TRUE(test::writeFile(m_file, "x"));
    }
    void TearDown() override
    {
        ui::desktop::DesktopSession::set_after_dock_hook(nullptr);
        if (m_launch.joinable())
            m_launch.join();
    }

    std::shared_ptr<core::DatabaseManager> m_db;
    qint64 m_shown = 0;
    QString m_file;
    std::thread m_launch;
};

TEST_F(ChannelWithOverlappingPlaces, ALaunchDuringTheFirstLoadIsAnsweredAndItsItemCoversNoMovedIcon)
{
    // The launch starts inside the canvas's construction, before the first
    // load, as a second start made right after the first would.
    std::atomic<bool> answered = false;
    app::ChannelAnswer answer;
    const QByteArray line = "ADD_ITEM|" + QByteArray::number(m_shown) + "|" + m_file.toUtf8() + "\n";
    ui::desktop::DesktopSession::set_after_dock_hook([&](KestruneCanvas &) {
        m_launch = std::thread([&] {
            // A second start's own timings.
            answer = app::request_running_instance(line, app::ChannelTimings(), kChannel);
            answered = true;
        });
    });
    app::KestruneApp::Options options;
    options.packaged = false;
    options.tray_available = [] { return false; };
    options.ipc_name = kChannel;
    app::KestruneApp kestrune(m_db, options);
    ui::desktop::DesktopSession::set_after_dock_hook(nullptr);

    // The launch gives up by itself once its time runs out.
    ASSERT_TRUE(test::pump_until([&] { return answered.load(); }, 60000));
    m_launch.join();
    EXPECT_EQ(answer.status, Status::Answered);
    EXPECT_TRUE(answer.ok) << answer.reason.toStdString();

    // Every place as stored, the sent item's too, is clear of the places of
    // the items before it.
    ASSERT_TRUE(test::pump_until([&] { return !kestrune.canvas()->place_writer().busy(); }, 60000));
    const QList<core::DesktopItemPlace> places = core::VirtualEngine(m_db).get_desktop_item_places(m_shown);
    ASSERT_EQ(places.size(), kItems + 1);
    ui::desktop::IconPositions earlier;
    int overlapping = 0;
    for (const core::DesktopItemPlace &place : places) {
        overlapping += ui::desktop::is_place_taken(int(place.pos_x), int(place.pos_y), earlier) ? 1 : 0;
        earlier.emplace(int(place.pos_x), int(place.pos_y));
    }
    EXPECT_EQ(overlapping, 0);
    EXPECT_EQ(places.back().target_path, m_file) << "the launch's item, added last";
}

} // namespace
