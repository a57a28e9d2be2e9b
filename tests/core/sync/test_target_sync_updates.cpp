// Target sync's index kept by what changed: after the engine adds, removes,
// links or retargets items, a requested sync reads only the targets the
// engine noted and leaves the index as a rebuild from the database would
// have it (records, missing targets, watched folders), without rebuilding;
// the cases that still rebuild do; and a run that comes too late to apply
// hands what it read over to the next one.

#include "core/sync/target_sync.h"

#include "core/engine/engine.h"
#include "core/index/file_index.h"
#include "core/storage/database.h"

#include "support/doubles/accepting_observer.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/worlds/engine_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <semaphore>
#include <stdexcept>
#include <string_view>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::TargetMeta;
using core::TargetSyncService;

namespace {

// Everything the index holds that a rebuild decides.
struct IndexState
{
    QSet<QString> targets;
    QHash<QString, TargetMeta> meta;
    QSet<QString> missing;
    QSet<QString> watched;

    // Compares all four members, so a new one is covered as soon as it is added; state_of() and
    // PrintTo() have to be extended by hand.
    bool operator==(const IndexState &) const = default;
};

// A QSet has no stable order; sorting lets the two states of a failed comparison be read side by
// side.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

void PrintTo(const IndexState &state, std::ostream *os)
{
    *os << "\n  targets:";
    for (const QString &key : sorted(state.targets)) {
        const TargetMeta meta = state.meta.value(key);
        *os << "\n    " << key.toStdString() << " (" << meta.abs_path.toStdString() << ", "
            << meta.name_lower.toStdString() << ", " << meta.size_bytes << (meta.is_dir ? ", folder)" : ")");
    }
    *os << "\n  missing: " << sorted(state.missing).join(u' ').toStdString();
    *os << "\n  watched: " << sorted(state.watched).join(u' ').toStdString();
}

// Copies the index out through the service's accessors, so a state taken before a change stays as
// it was. A target without a record gets an empty TargetMeta, which makes it differ from a target
// whose record was read instead of dropping out of the comparison.
IndexState state_of(const TargetSyncService &sync)
{
    IndexState state{sync._targets_norm(), {}, sync._missing_targets_norm(), sync.watched_directories()};
    for (const QString &key : std::as_const(state.targets))
        state.meta.insert(key, sync._target_meta(key).value_or(TargetMeta{}));
    return state;
}

// Real files in a temporary folder, items of two workspaces on them (one
// a folder, one missing, one linked into a virtual folder), and a service
// whose first sync has read them all.
class Desk : public test::EngineFixture
{
public:
    // The root is made canonical first, so that a temporary folder reached through a symbolic link
    // does not give the same file two spellings. Seven targets result: docs/a.txt, docs/gone.txt,
    // docs/b.txt through the link, music/m.mp3, projects, projects/inner/p.txt and projects/q.txt.
    // The folder archive exists but is no target, which leaves it free for the rows to move things
    // into.
    Desk()
        : m_root(QFileInfo(m_dir).canonicalFilePath())
    {
        for (const char *folder : {"docs", "music", "projects/inner", "archive"})
            EXPECT_TRUE(QDir().mkpath(path(folder)));
        for (const char *file : {"docs/a.txt", "docs/b.txt", "music/m.mp3", "projects/inner/p.txt", "projects/q.txt"})
            EXPECT_TRUE(test::writeFile(path(file), "abc"));
        m_ws = addWorkspace(QStringLiteral("Main"));
        m_other = addWorkspace(QStringLiteral("Other"));
        m_a = add(m_ws, "docs/a.txt");
        m_music = add(m_ws, "music/m.mp3");
        add(m_ws, "projects", QStringLiteral("FOLDER"));
        add(m_ws, "projects/inner/p.txt");
        // Not among the files written above: this is the missing target.
        add(m_ws, "docs/gone.txt");
        add(m_other, "projects/q.txt");
        m_folder = *m_engine.create_virtual_folder(m_ws, QStringLiteral("Fence")).id;
        m_b_entry = *m_engine.link_path_to_virtual_folder(m_folder, path("docs/b.txt"));
    }

    QString path(const QString &relative) const { return m_root + u'/' + relative; }
    QString path(const char *relative) const { return path(QString::fromUtf8(relative)); }

    // Takes the item's name from the last part of the path and does not look at the disk, so it
    // serves for missing files too.
    qint64 add(qint64 workspace, const char *relative, const QString &type = QStringLiteral("FILE"))
    {
        return *m_engine.add_desktop_item(workspace, type, QFileInfo(path(relative)).fileName(), path(relative)).id;
    }

    // Moves a file or folder on disk, then the engine's items after it.
    void move(const char *from, const char *to)
    {
        // The disk goes first, so the engine retargets to a path that exists. A failed rename
        // leaves this function before the engine is told, but ends move() alone: the calling row
        // runs on. The service hears nothing here and learns of the move at its next requested
        // sync.
        ASSERT_TRUE(QDir().rename(path(from), path(to)));
        m_engine.retarget_path(path(from), path(to));
    }

    core::VirtualEngine &engine() { return m_engine; }
    const std::shared_ptr<core::DatabaseManager> &db() const { return m_db; }

    // Public, like the rest, because the rows' lambdas and spec() are no members of the class.
    QString m_root;
    qint64 m_ws = 0;
    qint64 m_other = 0;
    qint64 m_a = 0;
    // The single item in music, so deleting it also takes away the reason to watch that folder.
    qint64 m_music = 0;
    qint64 m_folder = 0;
    qint64 m_b_entry = 0;
};

// The factory holds the flag by shared_ptr, so each observer it makes shares one flag with the
// test and the flag outlives them. Clearing it is how a row plays an observer that has ended.
void use_accepting_observers(TargetSyncService &sync, std::shared_ptr<std::atomic_bool> alive)
{
    sync._set_observer_factory([alive] { return std::make_unique<test::AcceptingObserver>(alive); });
}

// The canvas's hand-over: one request, and its end.
::testing::AssertionResult request_and_wait(TargetSyncService &sync)
{
    // The signal is connected before the request, so an early end is not missed. The lambda writes
    // to a local variable, so the connection has to be cut before returning, or a later sync would
    // write into a dead stack frame. Success means that the sync ended, not that it applied
    // anything: a run that threw counts as ended too.
    bool synced = false;
    const QMetaObject::Connection done =
        QObject::connect(&sync, &TargetSyncService::watched_paths_synced, &sync, [&synced] { synced = true; });
    sync.request_sync();
    const bool ended = test::run_events_until([&synced] { return synced; });
    QObject::disconnect(done);
    return ended ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the sync did not end";
}

class IndexUpdates : public Desk
{
protected:
    // Leaves the full-build count at 1, the base for the later checks: still 1 means updated in
    // place, 2 means rebuilt once. GoogleTest's ASSERT macros cannot be used in a constructor,
    // hence EXPECT.
    IndexUpdates()
    {
        use_accepting_observers(m_sync, m_alive);
        EXPECT_TRUE(request_and_wait(m_sync));
        EXPECT_EQ(m_sync._full_build_count(), 1);
    }

    // What a service that reads the database whole makes of it now.
    IndexState rebuilt()
    {
        // A new service has no index to update, so it has to read everything. It syncs on the
        // calling thread and is complete when the call returns. It gets a flag of its own, so its
        // observer, which goes away with it, does not touch the one m_sync depends on.
        TargetSyncService fresh(&m_engine);
        use_accepting_observers(fresh, std::make_shared<std::atomic_bool>(false));
        fresh.sync_watched_paths();
        return state_of(fresh);
    }

    std::shared_ptr<std::atomic_bool> m_alive = std::make_shared<std::atomic_bool>(false);
    // Built from the base class's engine, which is destroyed after this member, so the pointer
    // holds for the service's whole life.
    TargetSyncService m_sync{&m_engine};
};

// ---- each change, and a sequence of them, against a rebuild -------------------

struct ChangeRow
{
    const char *name;
    // Runs after the first sync and before the next request. An ASSERT that fails inside it leaves
    // the lambda alone; the test goes on to its comparisons.
    std::function<void(Desk &)> change;
};

void PrintTo(const ChangeRow &row, std::ostream *os)
{
    *os << row.name;
}

class Changes : public IndexUpdates, public ::testing::WithParamInterface<ChangeRow>
{
};

TEST_P(Changes, LeaveTheIndexAsARebuildWouldWithoutRebuilding)
{
    // Three comparisons carry the test: the starting index equals a rebuild, the final one does
    // too, and the two differ. Without the last, a row whose change did nothing would pass and
    // prove nothing.
    const IndexState before = state_of(m_sync);
    ASSERT_EQ(before, rebuilt()) << "the first sync is a rebuild";

    GetParam().change(*this);
    ASSERT_TRUE(request_and_wait(m_sync));

    EXPECT_EQ(state_of(m_sync), rebuilt());
    EXPECT_NE(state_of(m_sync), before) << "the change is one the index sees";
    EXPECT_EQ(m_sync._full_build_count(), 1);
}

// Five bytes, where the files of Desk have three, so a record's size tells the two kinds apart.
void put_file(Desk &desk, const char *relative)
{
    ASSERT_TRUE(test::writeFile(desk.path(relative), "12345"));
}

core::DesktopItemSpec spec(Desk &desk, const char *relative)
{
    core::DesktopItemSpec made;
    made.workspace_id = desk.m_ws;
    made.name = QFileInfo(desk.path(relative)).fileName();
    made.target_path = desk.path(relative);
    return made;
}

// Each row leaves its changes to the engine's notes and calls no sync of its own, so several steps
// in one row reach the service as a single update. That update has to go by what is there at the
// end, not by the steps in between.
INSTANTIATE_TEST_SUITE_P(
    Rows, Changes,
    ::testing::Values(
        ChangeRow{"an_item_added",
                  [](Desk &desk) {
                      put_file(desk, "docs/c.txt");
                      desk.add(desk.m_ws, "docs/c.txt");
                  }},
        ChangeRow{"a_batch_added_in_a_new_folder",
                  [](Desk &desk) {
                      ASSERT_TRUE(QDir().mkpath(desk.path("new")));
                      put_file(desk, "new/1.txt");
                      put_file(desk, "new/2.txt");
                      desk.engine().add_desktop_items_batch({spec(desk, "new/1.txt"), spec(desk, "new/2.txt")}, false);
                  }},
        ChangeRow{"an_item_added_whose_folder_is_missing",
                  [](Desk &desk) { desk.add(desk.m_ws, "nowhere/x.txt"); }},
        ChangeRow{"the_only_item_of_a_folder_deleted",
                  [](Desk &desk) { desk.engine().delete_desktop_item(desk.m_music); }},
        ChangeRow{"one_of_two_items_of_a_target_deleted_then_the_other",
                  [](Desk &desk) {
                      // The first deletion keeps the target: its record
                      // stays; the second takes it.
                      const qint64 second = desk.add(desk.m_other, "music/m.mp3");
                      desk.engine().delete_desktop_item(desk.m_music);
                      desk.engine().delete_desktop_item(second);
                  }},
        ChangeRow{"the_items_of_a_path_removed",
                  [](Desk &desk) { desk.engine().remove_items_by_path(desk.path("docs/a.txt")); }},
        ChangeRow{"a_file_moved_into_another_folder", [](Desk &desk) { desk.move("docs/a.txt", "archive/a.txt"); }},
        ChangeRow{"a_tracked_folder_moved_with_the_targets_below_it",
                  [](Desk &desk) { desk.move("projects", "moved"); }},
        ChangeRow{"an_item_given_another_target",
                  [](Desk &desk) {
                      put_file(desk, "archive/new.txt");
                      desk.engine().update_desktop_item(desk.m_music, std::nullopt, desk.path("archive/new.txt"));
                  }},
        ChangeRow{"a_file_linked_into_a_virtual_folder",
                  [](Desk &desk) {
                      put_file(desk, "archive/linked.txt");
                      desk.engine().link_path_to_virtual_folder(desk.m_folder, desk.path("archive/linked.txt"));
                  }},
        ChangeRow{"files_linked_in_one_block",
                  [](Desk &desk) {
                      put_file(desk, "archive/1.txt");
                      put_file(desk, "archive/2.txt");
                      desk.engine().link_paths_to_virtual_folder(
                          desk.m_folder, {desk.path("archive/1.txt"), desk.path("archive/2.txt")});
                  }},
        ChangeRow{"a_link_removed_then_restored_then_removed",
                  [](Desk &desk) {
                      // Read before the removal, which takes away what the restore needs. The last
                      // removal passes the same m_b_entry, so the row counts on the restored link
                      // keeping its id. In the end docs/b.txt has left the index, while docs stays
                      // watched for a.txt.
                      const QList<core::VirtualFolderLink> links =
                          desk.engine().get_virtual_folder_links_for_path(desk.path("docs/b.txt"));
                      desk.engine().remove_file_from_virtual_folder(desk.m_folder, desk.m_b_entry);
                      desk.engine().restore_virtual_folder_links(links);
                      desk.engine().remove_file_from_virtual_folder(desk.m_folder, desk.m_b_entry);
                  }},
        ChangeRow{"a_virtual_folder_deleted_with_its_links",
                  [](Desk &desk) { desk.engine().delete_virtual_folder(desk.m_folder); }},
        ChangeRow{"a_link_moved_out_to_another_desktop_target",
                  [](Desk &desk) {
                      // The new item points at projects/inner/p.txt, which is a target already, so
                      // the visible change is docs/b.txt leaving.
                      desk.engine().move_file_out_to_desktop(desk.m_folder, desk.m_b_entry,
                                                             spec(desk, "projects/inner/p.txt"));
                  }},
        ChangeRow{"a_workspace_deleted_with_its_items",
                  [](Desk &desk) { desk.engine().delete_workspace(desk.m_other); }},
        ChangeRow{"a_removed_item_restored_elsewhere",
                  [](Desk &desk) {
                      // A copy, taken while the item can still be fetched. It comes back with the
                      // folder archive as its target, so music/m.mp3 goes and a folder record
                      // comes in.
                      core::DesktopItem item = *desk.engine().get_desktop_item_by_id(desk.m_music);
                      desk.engine().delete_desktop_item(desk.m_music);
                      item.target_path = desk.path("archive");
                      desk.engine().restore_desktop_item(item);
                  }},
        ChangeRow{"the_missing_items_of_a_workspace_removed",
                  [](Desk &desk) { desk.engine().remove_missing_items_in_workspace(desk.m_ws); }},
        ChangeRow{"a_deleted_folder_removed_with_everything_below_it",
                  [](Desk &desk) {
                      // Three targets go at once: the folder itself, inner/p.txt and q.txt.
                      ASSERT_TRUE(QDir(desk.path("projects")).removeRecursively());
                      desk.engine().remove_deleted_path(desk.path("projects"));
                  }},
        ChangeRow{"a_scan_that_finds_a_linked_file_gone",
                  [](Desk &desk) {
                      ASSERT_TRUE(QFile::remove(desk.path("docs/b.txt")));
                      // A separate object on the same database. The change does not pass through
                      // the engine, yet it must be noted where m_sync will find it.
                      core::FileIndexManager index(desk.db());
                      index.scan_root(index.add_root(desk.path("docs")));
                  }},
        ChangeRow{"a_sequence_of_adds_moves_and_removals",
                  [](Desk &desk) {
                      // The file goes from archive/s.txt to shelf/s.txt to music/s.txt and then
                      // loses its item, all before one sync. The rebuild therefore knows nothing
                      // of it, although it lies on disk, and the stops on its way must leave no
                      // trace. What remains of the sequence is docs/a.txt gone and the folder
                      // shelf as a new target.
                      put_file(desk, "archive/s.txt");
                      const qint64 added = desk.add(desk.m_ws, "archive/s.txt");
                      desk.move("archive", "shelf");
                      desk.move("shelf/s.txt", "music/s.txt");
                      desk.engine().delete_desktop_item(desk.m_a);
                      desk.engine().delete_desktop_item(added);
                      desk.add(desk.m_other, "shelf");
                  }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- what an update reads --------------------------------------------------------

TEST_F(IndexUpdates, AnAddReadsTheAddedTargetsAloneAndNoChangeReadsNothing)
{
    // Forty rows written straight to the database, so a read of everything would be far larger
    // than the two entries expected below. They are not noted, so the direct sync that follows is
    // what brings them in, and both counters are taken after it.
    for (int index = 0; index < 40; ++index)
        insertItem(m_ws, QStringLiteral("stored"), path(QStringLiteral("archive/stored-%1.txt").arg(index)));
    m_sync.sync_watched_paths();
    const qint64 read = m_sync._entries_read();
    const int rebuilds = m_sync._full_build_count();

    put_file(*this, "docs/c.txt");
    put_file(*this, "docs/d.txt");
    m_engine.add_desktop_items_batch({spec(*this, "docs/c.txt"), spec(*this, "docs/d.txt")}, false);
    ASSERT_TRUE(request_and_wait(m_sync));
    EXPECT_EQ(m_sync._entries_read() - read, 2);
    EXPECT_EQ(m_sync._full_build_count(), rebuilds);
    EXPECT_TRUE(m_sync._targets_norm().contains(path("docs/d.txt")));

    // The first request used up the notes, so the difference stays at 2 instead of growing.
    ASSERT_TRUE(request_and_wait(m_sync));
    EXPECT_EQ(m_sync._entries_read() - read, 2) << "nothing was noted since";
    EXPECT_EQ(m_sync._full_build_count(), rebuilds);
}

TEST_F(IndexUpdates, AFolderMovedInMemoryIsReadAgainForWhatTheEngineMadeOfIt)
{
    // The watcher saw "inner", a folder above a target but none itself,
    // move: in memory it became a target; the engine has only p.txt there.
    {
        // The proof of the lock is needed for the _locked call and dies with this block, so the
        // service is free again before it is asked for its targets.
        const TargetSyncService::LockProof lock = m_sync._lock_for_test();
        m_sync._retarget_in_memory_locked(path("projects/inner"), path("projects/inner"), path("projects/outer"),
                                          path("projects/outer"), lock);
    }
    // Makes sure the wrong target is really in memory; otherwise its absence at the end would say
    // nothing.
    ASSERT_TRUE(m_sync._targets_norm().contains(path("projects/outer")));
    ASSERT_TRUE(QDir().rename(path("projects/inner"), path("projects/outer")));
    // The engine retargets p.txt alone, as it has no item for the folder. The update must still
    // look at projects/outer itself, find no item on it and drop it, while projects/outer/p.txt
    // stays.
    m_engine.retarget_path(path("projects/inner"), path("projects/outer"));

    ASSERT_TRUE(request_and_wait(m_sync));

    EXPECT_EQ(state_of(m_sync), rebuilt());
    EXPECT_FALSE(m_sync._targets_norm().contains(path("projects/outer")));
    EXPECT_EQ(m_sync._full_build_count(), 1);
}

// ---- what still rebuilds ------------------------------------------------------------

struct RebuildRow
{
    const char *name;
    // Runs between the unnoted insert and the request. It gets the desk, the service and the
    // observer's flag, so a row can disturb any one of them.
    std::function<void(IndexUpdates &, TargetSyncService &, std::atomic_bool &alive)> before;
};

void PrintTo(const RebuildRow &row, std::ostream *os)
{
    *os << row.name;
}

class Rebuilds : public IndexUpdates, public ::testing::WithParamInterface<RebuildRow>
{
public:
    void add_unnoted(const char *relative)
    {
        // Written past the engine: only a rebuild can see it.
        put_file(*this, relative);
        insertItem(m_ws, QStringLiteral("unnoted"), path(relative));
    }
};

// The unnoted file is the evidence: an update from the notes would pass it by, so finding it in
// the index shows a whole read. The count of 2 is the first sync and this one, which also means
// that nothing a row does beforehand, such as a failed run or a sync from given entries, may count
// as a full build.
TEST_P(Rebuilds, ReadTheWholeSetAgain)
{
    add_unnoted("docs/unnoted.txt");
    GetParam().before(*this, m_sync, *m_alive);

    ASSERT_TRUE(request_and_wait(m_sync));

    EXPECT_EQ(m_sync._full_build_count(), 2);
    EXPECT_TRUE(m_sync._targets_norm().contains(path("docs/unnoted.txt")));
    EXPECT_EQ(state_of(m_sync), rebuilt());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Rebuilds,
    ::testing::Values(
        RebuildRow{"after_a_stop", [](IndexUpdates &, TargetSyncService &sync, std::atomic_bool &) { sync.stop(); }},
        RebuildRow{"after_lost_events",
                   [](IndexUpdates &, TargetSyncService &sync, std::atomic_bool &) {
                       // The reconcile the loss starts runs nowhere here.
                       sync._set_reconcile_compute(
                           [](const QList<core::TrackedItemEntry> &, const QSet<QString> &, double) {
                               // An empty result, so the reconcile ends without changing the index
                               // and what follows is due to the loss alone.
                               return core::ReconcileResult{};
                           });
                       sync._handle_overflow_on_gui();
                       // Waits for the reconcile to end, so that it does not overlap with the sync
                       // under test.
                       ASSERT_TRUE(test::run_events_until([&sync] { return !sync.reconcile_running(); }));
                   }},
        RebuildRow{"when_the_notes_say_everything_changed",
                   [](IndexUpdates &desk, TargetSyncService &, std::atomic_bool &) {
                       desk.db()->target_notes().note_everything();
                   }},
        RebuildRow{"when_more_was_noted_than_the_notes_keep",
                   [](IndexUpdates &desk, TargetSyncService &, std::atomic_bool &) {
                       QStringList many;
                       // The loop includes the limit itself and so makes one path more than the
                       // notes keep: indices 0 to kMostPaths. No item points at these paths; their
                       // number alone must force the rebuild.
                       for (qsizetype index = 0; index <= core::TargetNotes::kMostPaths; ++index)
                           many.append(desk.path(QStringLiteral("nowhere/%1").arg(index)));
                       desk.db()->target_notes().note(many);
                   }},
        RebuildRow{"after_a_sync_from_given_entries",
                   [](IndexUpdates &desk, TargetSyncService &sync, std::atomic_bool &) {
                       // Leaves an index made from one path, which is no base for an update: the
                       // notes would add to it without bringing back the other targets.
                       sync.sync_watched_paths(QStringList{desk.path("docs/a.txt")});
                   }},
        RebuildRow{"when_the_observer_ended_by_itself",
                   [](IndexUpdates &, TargetSyncService &, std::atomic_bool &alive) { alive = false; }},
        RebuildRow{"after_a_run_that_failed",
                   [](IndexUpdates &desk, TargetSyncService &sync, std::atomic_bool &) {
                       put_file(desk, "docs/noted.txt");
                       desk.add(desk.m_ws, "docs/noted.txt");
                       // Throws for whatever task reaches the gate. The request must still end, or
                       // the wait below would fail, and noted.txt must not have got in.
                       sync._set_worker_gate([](const char *) { throw std::runtime_error("disk gone"); });
                       ASSERT_TRUE(request_and_wait(sync));
                       // Taken off again, or the request in the test body would fail the same way.
                       sync._set_worker_gate({});
                       ASSERT_FALSE(sync._targets_norm().contains(desk.path("docs/noted.txt")));
                   }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- a run that comes too late ---------------------------------------------------------

TEST_F(IndexUpdates, ARunReadBeforeANewerSyncAppliesNothingAndLeavesItsPathsToTheNext)
{
    // Starts at zero, so the worker blocks in acquire() until the test releases it. The gate's
    // lambda holds this and held by reference, and m_sync outlives both, so the gate is removed
    // further down while they still exist.
    std::binary_semaphore gate{0};
    std::atomic_bool held{false};
    m_sync._set_worker_gate([&](const char *task) {
        // Other tasks pass unhindered. The string_view compares the text; two plain char pointers
        // would be compared by address.
        if (std::string_view(task) != "sync")
            return;
        // Set before blocking; it tells the test that the run is under way and can be overtaken.
        held = true;
        gate.acquire();
    });
    bool synced = false;
    QObject::connect(&m_sync, &TargetSyncService::watched_paths_synced, &m_sync, [&synced] { synced = true; });

    put_file(*this, "docs/c.txt");
    const qint64 added = add(m_ws, "docs/c.txt");
    m_sync.request_sync();
    ASSERT_TRUE(test::run_events_until([&held] { return held.load(); }));
    // A newer sync on the calling thread, then a change it did not see.
    m_sync.sync_watched_paths();
    ASSERT_TRUE(m_sync._targets_norm().contains(path("docs/c.txt")));
    // Comes after the newer sync, so the index still holds c.txt while the database does not.
    m_engine.delete_desktop_item(added);
    gate.release();
    ASSERT_TRUE(test::run_events_until([&synced] { return synced; }));
    // The newer sync has outdated the late run, so the index must be as that sync left it, with
    // c.txt still in it even though its item is gone.
    EXPECT_TRUE(m_sync._targets_norm().contains(path("docs/c.txt"))) << "the late run applied nothing";

    m_sync._set_worker_gate({});
    // With the gate gone, this run takes up the deletion as well as the paths the late one gave
    // back. It drops c.txt as an update, which is why the count stays at 2.
    ASSERT_TRUE(request_and_wait(m_sync));
    EXPECT_EQ(state_of(m_sync), rebuilt());
    EXPECT_FALSE(m_sync._targets_norm().contains(path("docs/c.txt")));
    EXPECT_EQ(m_sync._full_build_count(), 2) << "the first sync and the one on the calling thread";
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
