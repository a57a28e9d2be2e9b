// Target sync end to end on a real canvas and database: a file tracked on
// the active workspace changes on disk, the item is retargeted, one sync
// event reaches the canvas's notifier and the icons reload onto the new
// path. The live cases watch with the real inotify observer and change the
// disk with rename(2); they skip where no observer can be started.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "platform/fswatch.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::DraggableDesktopIcon;

namespace {

// One target_event as the canvas would receive it, copied so that the tests can compare it after
// the signal is over.
struct SeenEvent
{
    QString kind;
    QString old_path;
    QString new_path;
    core::SyncPayload payload;
};

// Shared by the posted and the live cases. The tests follow one path: make a file, track it,
// change it, wait for the event and the reload, then compare the event, the database row and the
// icon.
class CanvasTargetSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-target-sync"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        // The canvas is built but not shown; a case that needs it on screen calls show() itself.
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        // The test starts the watcher itself rather than after 1200 ms.
        m_canvas->changes()._watcher_init_timer()->stop();
        // The canvas is the context object, so the handler runs in the canvas's thread and is
        // disconnected when the canvas goes.
        QObject::connect(m_canvas->changes().target_sync(), &core::TargetSyncService::target_event, m_canvas.get(),
                         [this](const QString &kind, const QString &old_path, const QString &new_path,
                                const QVariant &payload) {
                             m_events.append({kind, old_path, new_path, core::sync_payload_of(payload)});
                         });
        // Counted apart from the events because the reload comes later, and a test that looks at
        // icons has to wait for both.
        QObject::connect(m_canvas->changes().target_sync(), &core::TargetSyncService::reload_needed, m_canvas.get(),
                         [this] { ++m_reloads; });
    }

    // The handlers write to m_events and m_reloads, which are declared after m_canvas and would be
    // destroyed before it. Resetting the canvas here means that a signal sent during its
    // destruction still finds them alive.
    void TearDown() override { m_canvas.reset(); }

    // Tries a real start and stop instead of testing for a platform, so a system where inotify
    // exists but cannot be started is skipped as well.
    static bool inotifyAvailable()
    {
        try {
            const auto observer = platform::fswatch::make_inotify_observer();
            observer->start();
            observer->stop(1000);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

    // Creates the missing parent folders too, so "desk/report.txt" works in an empty folder. It
    // uses EXPECT because a fatal gtest assertion is allowed only in a function that returns void.
    QString makeFile(const QString &relative)
    {
        const QString full = m_dir + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(full).absolutePath());
        EXPECT_TRUE(test::writeFile(full, "contents"));
        return full;
    }

    // Stores the item under its file name, then loads the icons so that the canvas has a widget
    // for it. The id returned is the key for storedTarget and iconOf, and it stays the same when
    // the path changes.
    qint64 trackOnDesktop(const QString &target)
    {
        const qint64 ws = *m_canvas->active_workspace().id;
        const qint64 id = *m_canvas->engine()
                               ->add_desktop_item(ws, QStringLiteral("FILE"), QFileInfo(target).fileName(), target)
                               .id;
        m_canvas->load_workspace_icons();
        return id;
    }

    // Reads the row with plain SQL, past the engine and the icons, so it shows what was really
    // written. An item without a row gives a null string.
    QString storedTarget(qint64 item)
    {
        return m_db->connection([&](core::Connection &conn) {
            const auto row = conn.query_one(
                QStringLiteral("SELECT target_path FROM workspace_desktop_items WHERE id = ?"), {item});
            return row ? row->at(0).toString() : QString();
        });
    }

    // Returns null when no icon has the id. Look the icon up after the reload and do not keep the
    // pointer across one.
    const DraggableDesktopIcon *iconOf(qint64 item) const
    {
        for (const DraggableDesktopIcon *icon : m_canvas->_icon_widgets()) {
            if (icon->item().id == item)
                return icon;
        }
        return nullptr;
    }

    // The start-up comparison the watcher start launches has been applied,
    // so it saw the files before they changed; what it reported (the
    // default workspaces' items whose folders the sandbox lacks) is
    // forgotten, leaving the events of the change under test.
    bool startupReconcileDone()
    {
        // Call this after _start_target_watcher, since it waits for the comparison which that
        // start launches.
        const bool done =
            test::run_events_until([&] { return !m_canvas->changes().target_sync()->reconcile_running(); }, 10000);
        // Both records are cleared together. A reload left over from the start would satisfy the
        // m_reloads >= 1 in settled() before the change under test had been handled.
        m_events.clear();
        m_reloads = 0;
        return done;
    }

    // The event arrived and the reload that follows it ran.
    bool settled(int events)
    {
        // At least, not exactly: surplus events do not hold up the wait, and the callers check the
        // exact number afterwards.
        return test::run_events_until([&] { return m_events.size() >= events && m_reloads >= 1; }, 10000);
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    QList<SeenEvent> m_events;
    int m_reloads = 0;
};

TEST_F(CanvasTargetSync, AWatcherReportedRenameRetargetsTheIconAndReachesTheNotifier)
{
    const QString old_path = makeFile(QStringLiteral("desk/report.txt"));
    const qint64 item = trackOnDesktop(old_path);
    m_canvas->changes()._start_target_watcher();
    ASSERT_TRUE(startupReconcileDone());
    const QString new_path = m_dir + QStringLiteral("/desk/report-final.txt");
    // The file is really moved before the event is posted, so the new path exists when the service
    // handles it.
    ASSERT_EQ(std::rename(QFile::encodeName(old_path).constData(), QFile::encodeName(new_path).constData()), 0);
    // Taken after the start-up comparison, so the difference of one further down belongs to this
    // rename alone.
    const int handled = m_canvas->changes().file_notifier()->handled_events();

    // What the watcher thread posts for a move it saw as one event.
    Q_EMIT m_canvas->changes().target_sync()->_sig_raw_event(QStringLiteral("moved"), old_path, new_path,
                                                   QVariantMap{{QStringLiteral("paired"), false}});

    ASSERT_TRUE(settled(1));
    ASSERT_EQ(m_events.size(), 1);
    EXPECT_EQ(m_events[0].kind, QStringLiteral("renamed"));
    EXPECT_EQ(m_events[0].old_path, old_path);
    EXPECT_EQ(m_events[0].new_path, new_path);
    // Layer 1 says that the watcher's report gave the new place, with no search for the file.
    EXPECT_EQ(m_events[0].payload["layer"], 1);
    EXPECT_EQ(storedTarget(item), new_path);
    EXPECT_EQ(m_canvas->changes().file_notifier()->handled_events(), handled + 1);
    const DraggableDesktopIcon *icon = iconOf(item);
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->item().target_path, new_path) << "the icons reloaded onto the new path";
}

TEST_F(CanvasTargetSync, AStoppedCanvasServiceAppliesNoLatePost)
{
    const QString old_path = makeFile(QStringLiteral("desk/a.txt"));
    const qint64 item = trackOnDesktop(old_path);
    // Both files exist, so the move would be believable; what keeps it from being applied is the
    // stop.
    const QString new_path = makeFile(QStringLiteral("desk/b.txt"));
    Q_EMIT m_canvas->changes().target_sync()->_sig_raw_event(QStringLiteral("moved"), old_path, new_path, {});
    // No events have run since the emission, so the post is still waiting when the service stops.
    m_canvas->changes().target_sync()->stop();
    // Gives the waiting post its chance to be delivered. Without this the checks below would pass
    // even if a stopped service still applied it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_EQ(storedTarget(item), old_path);
}

// ---- live, with the real observer ----------------------------------------------------

class LiveCanvasNotices : public CanvasTargetSync
{
protected:
    // Keeps only the renames among up to 100 entries, because the start-up comparison may have
    // stored entries of other kinds.
    QList<core::FileChangeEvent> renamedEntries() const
    {
        QList<core::FileChangeEvent> renamed;
        for (const core::FileChangeEvent &event : m_canvas->engine()->list_file_change_events(100)) {
            if (event.kind == QLatin1String("renamed"))
                renamed << event;
        }
        return renamed;
    }
};

TEST_F(LiveCanvasNotices, ARenameOnDiskIsStoredToastedAndCountedOnTheBell)
{
    if (!inotifyAvailable())
        GTEST_SKIP() << "no inotify observer can be started here";
    m_canvas->show();
    // Fixes the application state the notifier sees, so the outcome does not depend on whether the
    // test's window is really active.
    m_canvas->changes().file_notifier()->_set_app_state([] { return Qt::ApplicationActive; });
    const QString old_path = makeFile(QStringLiteral("desk/report.txt"));
    trackOnDesktop(old_path);
    m_canvas->changes()._start_target_watcher();
    ASSERT_TRUE(startupReconcileDone());
    ui::KestruneDock *dock = m_canvas->dock();
    ASSERT_NE(dock, nullptr);
    QList<int> counts;
    QObject::connect(m_canvas->changes().file_notifier(), &ui::desktop::FileChangeNotifier::history_changed, dock,
                     [&counts](int count) { counts << count; });
    // A baseline and not zero, since the start-up comparison can already have left entries that
    // count.
    const qint64 before = m_canvas->engine()->get_unread_or_unresolved_count();
    const QString new_path = m_dir + QStringLiteral("/desk/report-final.txt");

    ASSERT_EQ(std::rename(QFile::encodeName(old_path).constData(), QFile::encodeName(new_path).constData()), 0);

    // The stored entry and the count signal are separate results, so the wait needs both before
    // either is read.
    ASSERT_TRUE(test::run_events_until([&] { return !renamedEntries().isEmpty() && !counts.isEmpty(); }, 10000))
        << "the rename never reached the history";
    const QList<core::FileChangeEvent> renamed = renamedEntries();
    ASSERT_EQ(renamed.size(), 1);
    EXPECT_EQ(renamed[0].old_path, old_path);
    EXPECT_EQ(renamed[0].new_path, new_path);
    EXPECT_EQ(renamed[0].title, QStringLiteral("Item Renamed"));
    // The entry is resolved at once because the icon already points to the new path. It still
    // raises the count by one, as an unread entry.
    EXPECT_TRUE(renamed[0].is_resolved);
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Item Renamed\nreport.txt was renamed to report-final.txt. "
                                                     "Its icon was updated."));
    // The last value is compared, as the signal may be sent more than once on the way.
    EXPECT_EQ(counts.last(), before + 1);
    EXPECT_EQ(dock->changes_badge_count(), before + 1) << "the dock's bell follows the notifier";
}


// One change on disk and what it must lead to. The paths are relative to the test's folder.
struct LiveRow
{
    const char *name;
    QString from;
    QString to;
    QString also_tracked; // keeps the destination folder watched
    // Compared with the event's kind; "missing" also switches the test to expecting that the
    // stored path stays as it was.
    const char *kind;
    int layer = 1; // what found the new place: the watcher, or the identity
};

void PrintTo(const LiveRow &row, std::ostream *os)
{
    *os << row.name;
}

class LiveCanvasTargetSync : public CanvasTargetSync, public ::testing::WithParamInterface<LiveRow>
{
};

TEST_P(LiveCanvasTargetSync, AChangeOnDiskReachesTheDatabaseAndTheCanvas)
{
    if (!inotifyAvailable())
        GTEST_SKIP() << "no inotify observer can be started here";
    const LiveRow &row = GetParam();
    const QString old_path = makeFile(row.from);
    const qint64 item = trackOnDesktop(old_path);
    // Tracking a second file in the destination folder puts that folder into the watch set, so the
    // arrival is seen as well as the departure.
    if (!row.also_tracked.isEmpty())
        trackOnDesktop(makeFile(row.also_tracked));
    const QString new_path = m_dir + QLatin1Char('/') + row.to;
    // rename(2) does not create folders, so the destination folder must exist beforehand.
    QDir().mkpath(QFileInfo(new_path).absolutePath());
    m_canvas->changes()._start_target_watcher();
    ASSERT_TRUE(startupReconcileDone());
    // The watch set is built on the service's pool.
    ASSERT_TRUE(test::run_events_until([&] {
        // The set is searched with a normalised path, so the folder goes through the same function
        // first. A rename made before the folder is watched would not be reported.
        return m_canvas->changes().target_sync()->watched_directories().contains(
            core::_norm_fs_path(QFileInfo(old_path).absolutePath()));
    }));

    // Both paths lie in one temporary folder, so this is a plain rename: the file keeps its inode,
    // and nothing is copied.
    ASSERT_EQ(std::rename(QFile::encodeName(old_path).constData(), QFile::encodeName(new_path).constData()), 0);

    // The reload comes 300 ms after the last event, so a second one shows.
    ASSERT_TRUE(settled(1)) << "no sync event arrived";
    ASSERT_EQ(m_events.size(), 1);
    EXPECT_EQ(m_events[0].kind, QString::fromLatin1(row.kind));
    EXPECT_EQ(m_events[0].old_path, old_path);
    // Tells the two ways of finding the file apart, which kind cannot: both of the "moved" rows
    // have the same kind, but one expects layer 1 and the other layer 2.
    EXPECT_EQ(m_events[0].payload["layer"], row.layer);
    if (QLatin1String(row.kind) == QLatin1String("missing")) {
        // With no new place known, the item must keep its old path rather than lose it.
        EXPECT_EQ(storedTarget(item), old_path);
    } else {
        EXPECT_EQ(m_events[0].new_path, new_path);
        EXPECT_EQ(storedTarget(item), new_path);
    }
}

// In the second row archive/keep.txt makes archive a watched folder, so the move from desk is seen
// at both ends and gives layer 1. In the third nothing in unwatched is tracked, so the arrival
// goes unseen and the expected layer is 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, LiveCanvasTargetSync,
    ::testing::Values(LiveRow{"rename_in_folder", "desk/report.txt", "desk/report-final.txt", {}, "renamed"},
                      LiveRow{"move_between_watched_folders", "desk/report.txt", "archive/report.txt",
                              "archive/keep.txt", "moved"},
                      // Seen only as a deletion; the identity walk finds where it went.
                      LiveRow{"move_out_of_sight", "desk/report.txt", "unwatched/report.txt", {}, "moved", 2}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
