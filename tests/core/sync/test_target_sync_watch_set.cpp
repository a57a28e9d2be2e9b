// Which targets target sync tracks and which folders it watches: the index
// a synchronisation builds from the stored entries, the watches it adds and
// removes through a recording observer (and the real inotify one), the
// observer's replacement after a stop or a death of its own, the locked
// index operations the watcher thread uses, and the reload debounce.

#include "core/sync/target_sync.h"

#include "core/engine/engine.h"

#include "support/logs/category_log.h"
#include "support/worlds/engine_fixture.h"
#include "support/event_wait.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <semaphore>
#include <string_view>
#include <system_error>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::TargetMeta;
using core::TargetSyncService;
using core::WatchableTarget;
using platform::fswatch::FsEventHandler;
using platform::fswatch::FsObserver;
using platform::fswatch::WatchHandle;

namespace {

// What every observer a service made was asked, across replacements.
struct ObserverLog
{
    // Counted in the recorder's constructor, so an observer whose start() throws afterwards is
    // counted as well.
    int made = 0;
    int stops = 0;
    // Folders in the order schedule() accepted them. The list runs on across replacements: after a
    // second observer is made, the first one's folders still stand at the front.
    QStringList scheduled;
    QList<WatchHandle> unscheduled;
    // Folders for which schedule() throws, compared as exact strings. A test may change the set
    // between two syncs, because the observer reads it through the shared log on each call.
    QSet<QString> refused;
    bool fail_start = false;
    // The numbering runs on across observers: the first watch gets 1, and a replacement continues
    // where the last observer ended, so an old handle cannot be mistaken for a new one.
    WatchHandle last_handle = 0;
    // The handler of the last watch, to report as the observer's thread would.
    std::shared_ptr<FsEventHandler> handler;
};

// Watches nothing itself. It writes what it is asked into a log that it shares with the test, so
// the record can still be read after the service has dropped the observer.
class RecordingObserver final : public FsObserver
{
public:
    explicit RecordingObserver(std::shared_ptr<ObserverLog> log)
        : m_log(std::move(log))
    {
        ++m_log->made;
    }
    void start() override
    {
        // The throw comes before the alive flag is set, so an observer that failed to start
        // reports itself as not alive.
        if (m_log->fail_start)
            throw std::system_error(EMFILE, std::generic_category(), "inotify_init1");
        alive = true;
    }
    bool is_alive() const override { return alive; }
    bool stop(int) override
    {
        // Counts the call even when the observer is no longer alive, which is how a test sees the
        // service clean up one that ended by itself.
        ++m_log->stops;
        alive = false;
        return true;
    }
    WatchHandle schedule(std::shared_ptr<FsEventHandler> handler, const QString &folder) override
    {
        // Rejected before anything is recorded, so once a folder stands in the log, the log's
        // handler is not null either.
        if (!handler)
            throw std::invalid_argument("no handler");
        // ENOSPC is what inotify_add_watch gives when the user's limit of watches is reached.
        // Throwing here, before the append and the increment, means that a refused folder leaves
        // no entry and uses up no handle.
        if (m_log->refused.contains(folder))
            throw std::system_error(ENOSPC, std::generic_category(), "inotify_add_watch");
        m_log->scheduled.append(folder);
        m_log->handler = handler;
        // Incremented before it is returned: with two folders scheduled, the first has handle 1
        // and the second handle 2, so a test can tell a handle from the order of the folders.
        return ++m_log->last_handle;
    }
    void unschedule(WatchHandle handle) override { m_log->unscheduled.append(handle); }

    // Public so that a test can clear it and imitate an observer whose thread ended without a
    // stop.
    bool alive = false;

private:
    std::shared_ptr<ObserverLog> m_log;
};

// A size of 0 stands for "not known": the record tests below show that the service then takes the
// size from the disk, while a positive size is kept.
WatchableTarget entry(const QString &type, const QString &path, qint64 size = 0)
{
    return WatchableTarget{.item_type = type, .target_path = path, .size_bytes = size};
}

// For comparisons in which order and duplicates do not matter.
QSet<QString> set_of(const QStringList &paths)
{
    return QSet<QString>(paths.cbegin(), paths.cend());
}

// A temporary folder "docs" with two files, "music" with one, and a
// service whose observers record what they are asked.
class WatchSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Links in the temporary folder's own path are resolved here, so a folder's path equals
        // its real path. The test of _watched_parents_real() needs that, as it expects each folder
        // to map to itself.
        m_root = QFileInfo(test::makeTempDir(QStringLiteral("watchset"))).canonicalFilePath();
        for (const char *folder : {"docs", "music", "projects"})
            ASSERT_TRUE(QDir().mkpath(path(QString::fromLatin1(folder))));
        // The three bytes written here are the size 3 that the record tests expect from the disk.
        for (const char *file : {"docs/a.txt", "docs/b.txt", "music/m.mp3"})
            ASSERT_TRUE(test::writeFile(path(QString::fromLatin1(file)), "abc"));
        // The factory holds its own reference to the log, so every observer it makes writes to the
        // same one. It must be set before the first sync that finds a folder to watch, because
        // that sync makes the observer.
        m_sync._set_observer_factory([log = m_log] { return std::make_unique<RecordingObserver>(log); });
    }

    // A plain join without any clean-up, so a path with ".." in it reaches the service as it was
    // written.
    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }
    // Makes FILE entries of size 0 without looking at the disk; a name that does not exist is how
    // the tests get a missing target.
    QList<WatchableTarget> files(const QStringList &relatives) const
    {
        QList<WatchableTarget> entries;
        for (const QString &relative : relatives)
            entries.append(entry(QStringLiteral("FILE"), path(relative)));
        return entries;
    }
    // Null when the service has no observer, and also when the observer is of another class. The
    // inotify tests therefore ask _observer() directly.
    RecordingObserver *observer() const { return dynamic_cast<RecordingObserver *>(m_sync._observer()); }

    QString m_root;
    std::shared_ptr<ObserverLog> m_log = std::make_shared<ObserverLog>();
    // Built without an engine, so these tests hand over the entries themselves.
    TargetSyncService m_sync{nullptr};
};

// Three targets need two watches: both files lie in "docs", and "projects" lies in the root. A
// folder target leads to a watch on its parent, not on itself.
TEST_F(WatchSet, TargetsShareTheWatchOfTheirParentFolder)
{
    // Nothing inside "projects" is tracked: it is watched through its parent.
    QList<WatchableTarget> entries = files({"docs/a.txt", "docs/b.txt"});
    entries.append(entry(QStringLiteral("FOLDER"), path("projects")));

    m_sync.sync_watched_paths(entries);

    EXPECT_EQ(m_log->made, 1);
    ASSERT_NE(observer(), nullptr);
    EXPECT_TRUE(observer()->alive);
    // Compared in order: "docs" comes from the first entry, the root from the last, and the second
    // file adds nothing.
    EXPECT_EQ(m_log->scheduled, (QStringList{path("docs"), m_root}));
    EXPECT_EQ(m_sync.watched_directories(), set_of({path("docs"), m_root}));
    const QHash<QString, QString> real{{path("docs"), path("docs")}, {m_root, m_root}};
    EXPECT_EQ(m_sync._watched_parents_real(), real);
    EXPECT_EQ(m_sync._targets_norm(), set_of({path("docs/a.txt"), path("docs/b.txt"), path("projects")}));

    // The set handed out is the caller's own.
    QSet<QString> copy = m_sync.watched_directories();
    copy.clear();
    copy.insert(QStringLiteral("/elsewhere"));
    EXPECT_EQ(m_sync.watched_directories(), set_of({path("docs"), m_root}));
}

TEST_F(WatchSet, ARepeatedSyncChangesNothingAndAFolderLeftBehindLosesOnlyItsWatch)
{
    // The recorder numbers these watches 1 for "docs" and 2 for "music"; the check on the removed
    // handle below counts on it.
    m_sync.sync_watched_paths(files({"docs/a.txt", "music/m.mp3"}));
    ASSERT_EQ(m_log->scheduled, (QStringList{path("docs"), path("music")}));

    m_sync.sync_watched_paths(files({"docs/a.txt", "music/m.mp3"}));
    EXPECT_EQ(m_log->scheduled.size(), 2) << "nothing added again";
    EXPECT_TRUE(m_log->unscheduled.isEmpty());

    m_sync.sync_watched_paths(files({"docs/a.txt"}));
    EXPECT_EQ(m_log->unscheduled, QList<WatchHandle>{2}) << "the handle music's watch was given";
    EXPECT_EQ(m_sync.watched_directories(), set_of({path("docs")}));
    EXPECT_EQ(m_sync._watched_parents_real().keys(), QStringList{path("docs")});
    // One observer served all three syncs; adding or removing a watch does not call for a new one.
    EXPECT_EQ(m_log->made, 1);
}

TEST_F(WatchSet, NoEntriesEmptyEveryTableButKeepTheObserverRunning)
{
    // "docs/gone.txt" does not exist, which puts an entry in the missing table, so finding that
    // table empty later proves something. It adds no third watch, since its parent is "docs".
    m_sync.sync_watched_paths(files({"docs/a.txt", "music/m.mp3", "docs/gone.txt"}));
    ASSERT_FALSE(m_sync._missing_targets_norm().isEmpty());

    // An empty list is a real request to track nothing. It differs from the call without
    // arguments, which reads the entries from the engine.
    m_sync.sync_watched_paths(QList<WatchableTarget>{});

    EXPECT_TRUE(m_sync._targets_norm().isEmpty());
    EXPECT_FALSE(m_sync._target_meta(path("docs/a.txt")).has_value());
    EXPECT_TRUE(m_sync._missing_targets_norm().isEmpty());
    EXPECT_TRUE(m_sync.watched_directories().isEmpty());
    EXPECT_TRUE(m_sync._watched_parents_real().isEmpty());
    // The order in which the two watches are removed is left open, so the handles are compared as
    // a set. value() gives 0 for an index past the end, a number the recorder never hands out, so
    // a missing removal fails the check instead of reading out of bounds.
    EXPECT_EQ(set_of({QString::number(m_log->unscheduled.value(0)), QString::number(m_log->unscheduled.value(1))}),
              set_of({QStringLiteral("1"), QStringLiteral("2")}));
    ASSERT_NE(observer(), nullptr);
    EXPECT_TRUE(observer()->alive);
    EXPECT_EQ(m_log->stops, 0);
}

TEST_F(WatchSet, NoEntriesAtFirstMakeNoObserver)
{
    m_sync.sync_watched_paths(QStringList{});
    // The target is tracked although its folder does not exist. With no existing folder to watch,
    // there is still no reason to make an observer.
    m_sync.sync_watched_paths(QStringList{QStringLiteral("/nowhere/at/all.txt")});

    EXPECT_EQ(m_log->made, 0);
    EXPECT_EQ(m_sync._targets_norm(), set_of({QStringLiteral("/nowhere/at/all.txt")}));
}

// ---- entries that are not tracked ---------------------------------------------------

struct SkipRow
{
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
    // must differ from row to row.
    const char *name;
    QString type;
    // "{root}" stands for the test's folder.
    QString target;
};

// Makes GoogleTest print the row's name in a failure message instead of the bytes of the struct.
// It is found through the argument's type and so has to stay in the same namespace as the row.
void PrintTo(const SkipRow &row, std::ostream *os)
{
    *os << row.name;
}

class SkippedEntries : public WatchSet, public ::testing::WithParamInterface<SkipRow>
{
};

TEST_P(SkippedEntries, AreNeitherTrackedNorWatched)
{
    QString target = GetParam().target;
    // Filled in while the test runs, because the rows are built before the test's temporary folder
    // exists.
    target.replace(QLatin1String("{root}"), m_root);

    m_sync.sync_watched_paths(QList<WatchableTarget>{entry(GetParam().type, target, 3)});

    EXPECT_TRUE(m_sync._targets_norm().isEmpty());
    EXPECT_TRUE(m_sync.watched_directories().isEmpty());
    EXPECT_EQ(m_log->made, 0);
}

// The rows for types point at paths that exist, so the type alone causes the skip; "app" shows
// that its case does not matter. The other rows carry the accepted type FILE, so there the path is
// the cause: a web address, a "mac:" target, a network share in either slash style, a relative
// path, or nothing but white space.
INSTANTIATE_TEST_SUITE_P(
    Rows, SkippedEntries,
    ::testing::Values(SkipRow{"app", "APP", "{root}/docs/a.txt"}, SkipRow{"app_lower_case", "app", "{root}/docs/a.txt"},
                      SkipRow{"link", "LINK", "{root}/docs/a.txt"},
                      SkipRow{"virtual_folder", "VIRTUAL_FOLDER", "{root}/docs"},
                      SkipRow{"virtual_workspace", "VIRTUAL_WORKSPACE", "{root}/docs"},
                      SkipRow{"web_address", "FILE", "https://example.com/docs/a.txt"},
                      SkipRow{"mac_target", "FILE", "mac:Finder"},
                      SkipRow{"network_share", "FILE", "//server/share/a.txt"},
                      SkipRow{"network_share_back_slashes", "FILE", "\\\\server\\share\\a.txt"},
                      SkipRow{"relative_path", "FILE", "docs/a.txt"}, SkipRow{"empty", "FILE", ""},
                      SkipRow{"blank", "FILE", "  \t "}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- what is recorded of a tracked entry -------------------------------------------

struct RecordRow
{
    const char *name;
    // Runs after the fixture has made its folders and before the sync, to add what the row needs
    // on the disk. False ends the test, so a failed preparation is not taken for a wrong record.
    std::function<bool(const QString &root)> on_disk;
    WatchableTarget entry; // "{root}" in the path stands for the test's folder
    // Expected, paths relative to the root.
    QString key;
    QString name_lower;
    qint64 size_bytes;
    // The kind as recorded, which may differ from the entry's type: what stands on the disk wins,
    // and the type decides only when nothing is there.
    bool is_dir;
    // Missing targets are still tracked and still have a record; this flag tells whether the key
    // is also in the missing table.
    bool missing;
    QString watched; // empty: nothing watched; "/": the test's folder
};

void PrintTo(const RecordRow &row, std::ostream *os)
{
    *os << row.name;
}

class EntryRecords : public WatchSet, public ::testing::WithParamInterface<RecordRow>
{
};

// Checks one entry from input to record. For example, "docs/a.txt" has 3 bytes: given with size 0
// or -1 it is recorded with 3, given with 7 it keeps 7. A FILE entry for "projects" is recorded as
// a folder, because that is what the disk holds.
TEST_P(EntryRecords, TakeKindAndSizeFromTheDiskWhereItHasThem)
{
    const RecordRow &row = GetParam();
    ASSERT_TRUE(row.on_disk(m_root));
    // A copy, since the parameter is constant and shared, and the root has to be put into its
    // path.
    WatchableTarget given = row.entry;
    given.target_path.replace(QLatin1String("{root}"), m_root);

    m_sync.sync_watched_paths(QList<WatchableTarget>{given});

    const QString key = path(row.key);
    EXPECT_EQ(m_sync._targets_norm(), set_of({key}));
    const std::optional<TargetMeta> meta = m_sync._target_meta(key);
    ASSERT_TRUE(meta.has_value());
    EXPECT_EQ(*meta, (TargetMeta{.abs_path = key, .name_lower = row.name_lower, .size_bytes = row.size_bytes,
                                 .is_dir = row.is_dir}));
    EXPECT_EQ(m_sync._missing_targets_norm().contains(key), row.missing);
    // "/" is handled apart because path("/") would give the root followed by two slashes, which
    // equals no watched folder. For an empty value the result here is not used.
    const QString watched = row.watched == QLatin1String("/") ? m_root : path(row.watched);
    EXPECT_EQ(m_sync.watched_directories(), row.watched.isEmpty() ? QSet<QString>() : set_of({watched}));
}

// For rows that need no more on the disk than the fixture's own files.
bool nothing(const QString &)
{
    return true;
}

// Some rows depend on the disk. "was-a-folder" is given as a FOLDER, but a file of 5 bytes stands
// there, so the record says file and 5. "dangling" is a link that exists but leads nowhere, so it
// counts as missing. "music/..//docs/./Report.TXT" collapses to "docs/Report.TXT": the key keeps
// its case and only the name is lower-cased. White space around a path is trimmed before it is
// used.
INSTANTIATE_TEST_SUITE_P(
    Rows, EntryRecords,
    ::testing::Values(
        RecordRow{"existing_file_size_from_the_disk", nothing, entry("FILE", "{root}/docs/a.txt"), "docs/a.txt",
                  "a.txt", 3, false, false, "docs"},
        RecordRow{"negative_size_read_from_the_disk", nothing, entry("FILE", "{root}/docs/a.txt", -1), "docs/a.txt",
                  "a.txt", 3, false, false, "docs"},
        RecordRow{"stored_size_kept", nothing, entry("FILE", "{root}/docs/a.txt", 7), "docs/a.txt", "a.txt", 7, false,
                  false, "docs"},
        RecordRow{"empty_type_is_a_file", nothing, entry("", "  {root}/docs/a.txt\n"), "docs/a.txt", "a.txt", 3, false,
                  false, "docs"},
        RecordRow{"lower_case_folder_type", nothing, entry("folder", "{root}/docs/Later"), "docs/Later", "later", 0,
                  true, true, "docs"},
        RecordRow{"folder_type_holding_a_file_now",
                  [](const QString &root) { return test::writeFile(root + "/docs/was-a-folder", "12345"); },
                  entry("FOLDER", "{root}/docs/was-a-folder"), "docs/was-a-folder", "was-a-folder", 5, false, false,
                  "docs"},
        RecordRow{"file_type_holding_a_folder_now", nothing, entry("FILE", "{root}/projects", 9), "projects",
                  "projects", 9, true, false, "/"},
        RecordRow{"existing_folder_keeps_size_zero", nothing, entry("FOLDER", "{root}/projects"), "projects",
                  "projects", 0, true, false, "/"},
        RecordRow{"missing_target_in_an_existing_folder", nothing, entry("FILE", "{root}/docs/gone.txt", 42),
                  "docs/gone.txt", "gone.txt", 42, false, true, "docs"},
        RecordRow{"missing_target_in_a_missing_folder", nothing, entry("FILE", "{root}/nowhere/gone.txt"),
                  "nowhere/gone.txt", "gone.txt", 0, false, true, ""},
        RecordRow{"broken_link_counts_as_missing",
                  [](const QString &root) { return QFile::link(root + "/docs/gone", root + "/docs/dangling"); },
                  entry("FILE", "{root}/docs/dangling"), "docs/dangling", "dangling", 0, false, true, "docs"},
        RecordRow{"path_normalised_and_name_lower_cased",
                  [](const QString &root) { return test::writeFile(root + "/docs/Report.TXT", "1234"); },
                  entry("FILE", "{root}/music/..//docs/./Report.TXT"), "docs/Report.TXT", "report.txt", 4, false,
                  false, "docs"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WatchSet, ALaterEntryOfTheSameTargetReplacesItsRecord)
{
    // The second path collapses to the first one's key, so both entries name one target, and the
    // later size 8 takes the place of 5. The file does not exist, so neither number can come from
    // the disk.
    m_sync.sync_watched_paths(QList<WatchableTarget>{entry("FILE", path("docs/gone.txt"), 5),
                                                     entry("FILE", path("docs/../docs/gone.txt"), 8)});

    EXPECT_EQ(m_sync._targets_norm().size(), 1);
    EXPECT_EQ(m_sync._target_meta(path("docs/gone.txt"))->size_bytes, 8);
}

// ---- the observer: replaced, refused, failing --------------------------------------

TEST_F(WatchSet, ASyncAfterStopWatchesEveryWantedFolderWithANewObserver)
{
    m_sync.sync_watched_paths(files({"docs/a.txt", "music/m.mp3"}));
    m_sync.stop();
    EXPECT_EQ(m_log->stops, 1);
    EXPECT_EQ(m_sync._observer(), nullptr);
    EXPECT_TRUE(m_sync.watched_directories().isEmpty());
    EXPECT_TRUE(m_sync.stopped());

    // A sync with entries arms a stopped service again. The stop has emptied the watched set, so
    // both folders count as new and go to the new observer.
    m_sync.sync_watched_paths(files({"docs/a.txt", "music/m.mp3"}));

    EXPECT_FALSE(m_sync.stopped());
    EXPECT_EQ(m_log->made, 2);
    ASSERT_NE(observer(), nullptr);
    EXPECT_TRUE(observer()->alive);
    // Skips the two folders that the first observer was asked for.
    EXPECT_EQ(m_log->scheduled.mid(2), (QStringList{path("docs"), path("music")}));
    EXPECT_EQ(m_sync.watched_directories(), set_of({path("docs"), path("music")}));
}

TEST_F(WatchSet, AnObserverThatEndedByItselfIsReplacedAndEveryFolderWatchedAgain)
{
    m_sync.sync_watched_paths(files({"docs/a.txt", "music/m.mp3"}));
    // Nothing but the flag changes, so the service can learn of it only by asking is_alive()
    // during the next sync.
    observer()->alive = false; // its thread ended without a stop

    m_sync.sync_watched_paths(files({"docs/a.txt", "music/m.mp3"}));

    EXPECT_EQ(m_log->made, 2);
    EXPECT_EQ(m_log->stops, 1) << "the ended observer is cleaned up";
    EXPECT_TRUE(observer()->alive);
    EXPECT_EQ(m_log->scheduled, (QStringList{path("docs"), path("music"), path("docs"), path("music")}));
    EXPECT_TRUE(m_log->unscheduled.isEmpty()) << "the old handles are not handed to the new observer";
    EXPECT_EQ(m_sync.watched_directories(), set_of({path("docs"), path("music")}));
}

TEST_F(WatchSet, ARefusedFolderIsLoggedLeftOutAndTriedAgainNextTime)
{
    // Refused before the first sync, so "music" never had a watch that could have been kept.
    m_log->refused.insert(path("music"));
    test::CategoryLog log("kestrune.core.target_sync");
    // The line names the folder and the type of the exception, not its message, so the errno text
    // is no part of what is compared.
    const QString line =
        QStringLiteral("debug: TargetSyncService could not watch parent '%1': std::system_error").arg(path("music"));

    m_sync.sync_watched_paths(files({"docs/a.txt", "music/m.mp3"}));
    EXPECT_EQ(log.lines(), QStringList{line});
    EXPECT_EQ(m_sync.watched_directories(), set_of({path("docs")}));
    EXPECT_FALSE(m_sync._watched_parents_real().contains(path("music")));
    EXPECT_TRUE(m_sync._targets_norm().contains(path("music/m.mp3"))) << "still tracked";

    // A refused folder is not remembered as watched, so the next sync tries it again and logs
    // again. "docs" is watched already and is not asked for twice.
    m_sync.sync_watched_paths(files({"docs/a.txt", "music/m.mp3"}));
    EXPECT_EQ(log.lines(), (QStringList{line, line}));

    m_log->refused.clear();
    m_sync.sync_watched_paths(files({"docs/a.txt", "music/m.mp3"}));
    EXPECT_EQ(m_sync.watched_directories(), set_of({path("docs"), path("music")}));
    // Each folder appears once, although "music" was tried three times: the recorder notes a
    // folder only when it accepts it.
    EXPECT_EQ(m_log->scheduled, (QStringList{path("docs"), path("music")}));
}

// A folder that is refused costs only its own watch, but a failing start leaves nothing to watch
// with, so that exception reaches the caller. The targets have been recorded by then; the watches
// have not.
TEST_F(WatchSet, AnObserverThatCannotStartFailsTheCallAfterTheTrackingTablesChanged)
{
    m_log->fail_start = true;

    EXPECT_THROW(m_sync.sync_watched_paths(files({"docs/a.txt"})), std::system_error);

    EXPECT_EQ(m_sync._targets_norm(), set_of({path("docs/a.txt")}));
    EXPECT_TRUE(m_sync.watched_directories().isEmpty());
    // The observer that failed is not kept, so the next sync makes a new one instead of finding
    // one that never ran.
    EXPECT_EQ(m_sync._observer(), nullptr);

    m_log->fail_start = false;
    m_sync.sync_watched_paths(files({"docs/a.txt"}));
    EXPECT_EQ(m_sync.watched_directories(), set_of({path("docs")}));
}

// ---- with the engine -------------------------------------------------------------

class WatchSetEngine : public test::EngineFixture
{
};

// The entries are read from the database before any table is touched. A failed read therefore
// leaves the earlier targets, and the stopped state, as they were.
TEST_F(WatchSetEngine, AnEngineErrorReachesTheCallerBeforeAnyTableChanges)
{
    const QString file = m_dir + QStringLiteral("/kept.txt");
    ASSERT_TRUE(test::writeFile(file, "abc"));
    insertItem(addWorkspace(QStringLiteral("Main")), QStringLiteral("kept"), file);
    auto log = std::make_shared<ObserverLog>();
    TargetSyncService sync(&m_engine);
    sync._set_observer_factory([log] { return std::make_unique<RecordingObserver>(log); });

    // Without arguments the service reads its entries from the engine, here the one item inserted
    // above.
    sync.sync_watched_paths();
    ASSERT_EQ(sync._targets_norm(), set_of({file}));
    EXPECT_EQ(sync._target_meta(file)->size_bytes, 3);
    // Stopped first, so that a later call which armed the service too early would show in
    // stopped().
    sync.stop();

    // With its table gone, the next read of the items fails.
    m_db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("DROP TABLE workspace_desktop_items"));
        return 0;
    });
    EXPECT_ANY_THROW(sync.sync_watched_paths());

    // A stop empties the watches but not the targets, so the file is still tracked from the first
    // sync.
    EXPECT_EQ(sync._targets_norm(), set_of({file}));
    EXPECT_TRUE(sync.stopped()) << "the failed call did not re-arm the service";
    EXPECT_EQ(log->made, 1);
}

// An overflow means that events were dropped, so the tables can no longer be trusted to match the
// disk or the database. The handler posts to the service's thread, which counts a new sync; the
// pool reads the items, and a comparison with the disk is started.
TEST_F(WatchSetEngine, LostEventsMakeTheServiceReadItsTargetsAgainAndCompareTheDisk)
{
    const qint64 workspace = addWorkspace(QStringLiteral("Main"));
    const QString first = m_dir + QStringLiteral("/first.txt");
    const QString later = m_dir + QStringLiteral("/later.txt");
    ASSERT_TRUE(test::writeFile(first, "abc"));
    ASSERT_TRUE(test::writeFile(later, "abc"));
    insertItem(workspace, QStringLiteral("first"), first);
    auto log = std::make_shared<ObserverLog>();
    TargetSyncService sync(&m_engine);
    sync._set_observer_factory([log] { return std::make_unique<RecordingObserver>(log); });
    sync.sync_watched_paths();
    ASSERT_TRUE(log->handler);
    // Tracked meanwhile; the events that would have told are the lost ones.
    insertItem(workspace, QStringLiteral("later"), later);

    // Called from the test's own thread, in place of the observer's. The count must not move until
    // the event loop runs, which shows that the handler leaves the work to the service's thread.
    log->handler->on_overflow();
    EXPECT_EQ(sync.sync_count(), 1) << "the observer's thread only posts";
    ASSERT_TRUE(test::run_events_until([&] { return sync.sync_count() == 2; }));
    // The targets are read again on the service's pool.
    EXPECT_TRUE(test::run_events_until([&] { return sync._targets_norm() == set_of({first, later}); }));
    EXPECT_TRUE(sync.reconcile_started());

    sync.stop();
    // The log still owns the handler, so it can be called after the service has dropped its
    // observer, as a late event would.
    log->handler->on_overflow();
    // Nothing signals that a call was ignored, so the test gives a posted one time to arrive
    // before it looks at the count.
    test::run_events_for(50);
    EXPECT_EQ(sync.sync_count(), 2) << "a stopped service does not wake up again";
}

// The canvas's re-sync after a reload: read and looked up on the service's
// pool while the calling thread goes on; requests during a run make one
// more run; a stop during a run keeps it from watching again.
class RequestedSync : public WatchSetEngine
{
protected:
    RequestedSync()
    {
        m_file = m_dir + QStringLiteral("/kept.txt");
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(test::writeFile(m_file, "abc"));
        insertItem(addWorkspace(QStringLiteral("Main")), QStringLiteral("kept"), m_file);
        m_sync._set_observer_factory([log = m_log] { return std::make_unique<RecordingObserver>(log); });
        // Each run waits at its start until the test lets it go.
        m_sync._set_worker_gate([this](const char *task) {
            // Other tasks pass through without waiting. The view compares the text; two char
            // pointers would compare addresses.
            if (std::string_view(task) != "sync")
                return;
            // Counted before the wait, so a test can see that a run has begun while it is still
            // held.
            m_runs.fetch_add(1);
            {
                // The lock ends with this block, before the wait below. A held run would otherwise
                // keep the mutex that the test's thread may need.
                const std::lock_guard lock(m_mutex);
                m_threads.append(QThread::currentThread());
            }
            m_gate.acquire();
        });
        // With the service as context, the lambda runs on the thread the service lives in, here
        // the test's. That is why the counter is a plain int.
        QObject::connect(&m_sync, &TargetSyncService::watched_paths_synced, &m_sync, [this] { ++m_synced; });
    }

    ~RequestedSync() override
    {
        // Nothing may stay held when the service joins its pool.
        m_gate.release(8);
    }

    QString m_file;
    std::shared_ptr<ObserverLog> m_log = std::make_shared<ObserverLog>();
    // Each run takes one permit. The limit of 16 has room for the 8 that a test releases and the 8
    // more from the destructor, since releasing beyond the limit is undefined.
    std::counting_semaphore<16> m_gate{0};
    // Raised on the pool's threads and read on the test's thread.
    std::atomic_int m_runs{0};
    // Guards the list of threads below.
    std::mutex m_mutex;
    QList<QThread *> m_threads;
    int m_synced = 0;
    // Last: it joins its pool, whose runs use the members above, first.
    TargetSyncService m_sync{&m_engine};
};

TEST_F(RequestedSync, TheTargetsAreReadOnThePoolWhileTheCallerGoesOn)
{
    m_sync.request_sync();
    // Once the count is 1, the run stands at the gate, before it has read or changed anything.
    ASSERT_TRUE(test::run_events_until([&] { return m_runs.load() == 1; }));
    // The run is held: the caller's event loop still turns, nothing changed.
    test::run_events_for(20);
    EXPECT_TRUE(m_sync._targets_norm().isEmpty());
    EXPECT_EQ(m_synced, 0);

    m_gate.release();
    ASSERT_TRUE(test::run_events_until([&] { return m_synced == 1; }));
    EXPECT_EQ(m_sync._targets_norm(), set_of({m_file}));
    EXPECT_EQ(m_sync.watched_directories(), set_of({m_dir}));
    // The list was filled on another thread, so it is read under its mutex.
    const std::lock_guard lock(m_mutex);
    ASSERT_EQ(m_threads.size(), 1);
    EXPECT_NE(m_threads.front(), QThread::currentThread());
}

TEST_F(RequestedSync, RequestsDuringARunMakeOneMoreRun)
{
    m_sync.request_sync();
    ASSERT_TRUE(test::run_events_until([&] { return m_runs.load() == 1; }));
    m_sync.request_sync();
    m_sync.request_sync();
    m_sync.request_sync();
    // sync_count() counts requests, here 1 + 3, while the gate counts the runs that come of them.
    EXPECT_EQ(m_sync.sync_count(), 4) << "every request counts";

    // More permits than the two expected runs need, so a surplus run would not stay held and its
    // signal would show.
    m_gate.release(8);
    ASSERT_TRUE(test::run_events_until([&] { return m_synced == 1; }));
    test::run_events_for(50);
    // The first run plus one for the three requests made while it was held.
    EXPECT_EQ(m_runs.load(), 2);
    EXPECT_EQ(m_synced, 1) << "said once, after the last run";
}

TEST_F(RequestedSync, AStopDuringARunKeepsTheServiceStopped)
{
    m_sync.request_sync();
    ASSERT_TRUE(test::run_events_until([&] { return m_runs.load() == 1; }));
    // The run has begun but is held at the gate, so the stop comes before it could track or watch
    // anything.
    m_sync.stop();
    m_gate.release();
    // The signal comes even when a stop has overtaken the run, which gives the test a point at
    // which the run is known to be over.
    ASSERT_TRUE(test::run_events_until([&] { return m_synced == 1; }));
    EXPECT_TRUE(m_sync.stopped());
    EXPECT_TRUE(m_sync._targets_norm().isEmpty());
    EXPECT_EQ(m_log->made, 0) << "no observer was made for a stopped service";
}

TEST(WatchSetWithoutEngine, ASyncWithoutEntriesOrEngineDoesNothing)
{
    TargetSyncService sync(nullptr);
    // Stopped first, so the checks below would notice if a sync with nothing to read armed the
    // service again.
    sync.stop();

    sync.sync_watched_paths();

    EXPECT_TRUE(sync.stopped());
    EXPECT_EQ(sync._observer(), nullptr);
}

// ---- the real inotify observer ----------------------------------------------------

class WatchSetInotify : public WatchSet
{
protected:
    void SetUp() override
    {
        WatchSet::SetUp();
        // Must come after the base SetUp, which makes the folders but also installs the recording
        // factory that is replaced here.
        m_sync._set_observer_factory(&platform::fswatch::make_inotify_observer);
    }
};

TEST_F(WatchSetInotify, WatchesRealFoldersKeepsThemAcrossSyncsAndAfterAStop)
{
    QList<WatchableTarget> entries = files({"docs/a.txt", "docs/b.txt", "music/m.mp3"});
    entries.append(entry(QStringLiteral("FOLDER"), path("projects")));

    m_sync.sync_watched_paths(entries);
    // Kept to compare addresses: the same pointer after a later sync means that the observer was
    // not replaced.
    FsObserver *first = m_sync._observer();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->is_alive());
    const QSet<QString> all = set_of({path("docs"), path("music"), m_root});
    EXPECT_EQ(m_sync.watched_directories(), all);

    m_sync.sync_watched_paths(entries);
    EXPECT_EQ(m_sync._observer(), first);
    EXPECT_EQ(m_sync.watched_directories(), all);

    m_sync.sync_watched_paths(QList<WatchableTarget>{});
    EXPECT_TRUE(m_sync.watched_directories().isEmpty());
    EXPECT_EQ(m_sync._observer(), first);
    EXPECT_TRUE(first->is_alive());

    // Watches the folders again, so that the stop has something to give up. From the stop on,
    // "first" is no longer the service's observer, and the checks below ask the service again.
    m_sync.sync_watched_paths(entries);
    m_sync.stop();
    EXPECT_EQ(m_sync._observer(), nullptr);
    EXPECT_TRUE(m_sync.watched_directories().isEmpty());

    m_sync.sync_watched_paths(entries);
    ASSERT_NE(m_sync._observer(), nullptr);
    EXPECT_TRUE(m_sync._observer()->is_alive());
    EXPECT_EQ(m_sync.watched_directories(), all);
}

TEST_F(WatchSetInotify, TwoPathsOfOneFolderAreWatchedUnderBothKeys)
{
    // The kernel has one watch for the folder behind both paths; dropping
    // one key leaves the other's watch in place.
    ASSERT_TRUE(QFile::link(path("docs"), path("docs-link")));
    m_sync.sync_watched_paths(files({"docs/a.txt", "docs-link/b.txt"}));
    EXPECT_EQ(m_sync.watched_directories(), set_of({path("docs"), path("docs-link")}));

    // For a folder already watched, inotify_add_watch returns the descriptor it gave before.
    // Removing that descriptor for "docs" would therefore end the watch for "docs-link" too.
    m_sync.sync_watched_paths(files({"docs-link/b.txt"}));
    EXPECT_EQ(m_sync.watched_directories(), set_of({path("docs-link")}));
    m_sync.sync_watched_paths(files({"docs/a.txt", "docs-link/b.txt"}));
    EXPECT_EQ(m_sync.watched_directories(), set_of({path("docs"), path("docs-link")}));
}

// ---- the locked index operations ------------------------------------------------------

TEST(WatchSetIndex, MatchingIsTheTargetOrAFolderAboveIt)
{
    TargetSyncService sync(nullptr);
    sync.sync_watched_paths(QStringList{QStringLiteral("/a/b/c.txt")});
    // A match ends at a whole path component: "/a/b" lies above the target, but "/a/bc" and
    // "/a/b/c" merely share letters with it. A trailing slash is accepted, case counts, a relative
    // path does not match, and neither does a path below the target.
    const struct
    {
        const char *path;
        bool matches;
    } rows[] = {{"/a/b/c.txt", true}, {"/a/b", true},      {"/a/b/", true},         {"/a", true},
                {"/", true},          {"/a/bc", false},    {"/a/b/c", false},       {"/a/b/c.txt/d", false},
                {"/a/b/c.tx", false}, {"/A/b", false},     {"a/b", false}};
    // Held for the whole loop. The proof is passed to every call as evidence that the caller has
    // the lock.
    const TargetSyncService::LockProof lock = sync._lock_for_test();
    for (const auto &row : rows)
        EXPECT_EQ(sync._matches_target_locked(QString::fromLatin1(row.path), lock), row.matches) << row.path;
}

TEST(WatchSetIndex, CancellingAPendingDeletionTakesThePathAndEverythingBelowIt)
{
    TargetSyncService sync(nullptr);
    {
        const TargetSyncService::LockProof lock = sync._lock_for_test();
        auto &pending = sync._pending_deletes_locked(lock);
        // "/ab" begins with the same letters as "/a" without lying in it, and "/b/a" has the same
        // last name in another folder; both must survive the cancelling of "/a".
        for (const char *key : {"/a", "/ab", "/a/x", "/a/x/y", "/b/a"})
            pending.insert_or_assign(QString::fromLatin1(key),
                                     core::PendingDelete{.abs_path = QString::fromLatin1(key)});
    }
    const TargetSyncService::LockProof lock = sync._lock_for_test();

    // Removes "/a", "/a/x" and "/a/x/y" in one call.
    EXPECT_TRUE(sync._cancel_pending_delete_locked(QStringLiteral("/a"), lock));
    EXPECT_EQ(sync._pending_deletes_locked(lock).keys(), (QStringList{"/ab", "/b/a"}));
    EXPECT_FALSE(sync._cancel_pending_delete_locked(QStringLiteral("/nothing"), lock));
    EXPECT_FALSE(sync._cancel_pending_delete_locked(QStringLiteral("/a"), lock)) << "already gone";
    // A trailing separator names no pending path, and nothing lies below it.
    EXPECT_FALSE(sync._cancel_pending_delete_locked(QStringLiteral("/b/a/"), lock));
    // "/b" itself is not pending, but "/b/a" below it is, and that is enough for the answer to be
    // true.
    EXPECT_TRUE(sync._cancel_pending_delete_locked(QStringLiteral("/b"), lock));
    EXPECT_EQ(sync._pending_deletes_locked(lock).keys(), QStringList{"/ab"});
}

TEST(WatchSetIndex, ATrackedFolderMovesInMemoryWithItsChildren)
{
    TargetSyncService sync(nullptr);
    // "/" is the parent of "/a": a recording observer takes its watch.
    sync._set_observer_factory([] { return std::make_unique<RecordingObserver>(std::make_shared<ObserverLog>()); });
    sync.sync_watched_paths(QList<WatchableTarget>{entry("FOLDER", "/a"), entry("FILE", "/a/f.txt", 12),
                                                   entry("FILE", "/ab/g.txt", 4)});
    {
        // The lock ends with this block, before the tables are read through the accessors that
        // take no proof.
        const TargetSyncService::LockProof lock = sync._lock_for_test();
        // Moves "/a" and, with it, "/a/f.txt" to "/z/f.txt". "/ab/g.txt" stays, since it only
        // shares the first letters.
        sync._retarget_in_memory_locked("/a", "/a", "/z", "/z", lock);
    }

    EXPECT_EQ(sync._targets_norm(), set_of({"/z", "/z/f.txt", "/ab/g.txt"}));
    // The child's path is built anew from the moved folder, while its size of 12 and its kind are
    // carried over.
    EXPECT_EQ(sync._target_meta("/z/f.txt"),
              (TargetMeta{.abs_path = "/z/f.txt", .name_lower = "f.txt", .size_bytes = 12, .is_dir = false}));
    EXPECT_EQ(sync._target_meta("/z"),
              (TargetMeta{.abs_path = "/z", .name_lower = "z", .size_bytes = 0, .is_dir = true}));
    EXPECT_FALSE(sync._target_meta("/a/f.txt").has_value());
    // The moved target left the missing set; its child keeps its old path there.
    EXPECT_EQ(sync._missing_targets_norm(), set_of({"/a/f.txt", "/ab/g.txt"}));
}

TEST(WatchSetIndex, AnUntrackedFolderAboveTargetsBecomesATargetWhereItMoved)
{
    const QString root = QFileInfo(test::makeTempDir(QStringLiteral("retarget"))).canonicalFilePath();
    // The destination has to exist as a folder, because the kind of a target that was not tracked
    // before is taken from the disk.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/r")));
    TargetSyncService sync(nullptr);
    sync.sync_watched_paths(QList<WatchableTarget>{entry("FILE", root + "/p/q.txt", 6)});
    {
        const TargetSyncService::LockProof lock = sync._lock_for_test();
        // "/p" is not tracked itself, only a file below it. The move makes "/r" a target of its
        // own and takes the file along to "/r/q.txt".
        sync._retarget_in_memory_locked(root + "/p", root + "/p", root + "/r", root + "/r", lock);
        // Now the file moves alone, so "/r" stays a target. The key keeps the capital of "Q.txt",
        // the recorded name becomes "q.txt", and the size of 6 survives both moves.
        sync._retarget_in_memory_locked(root + "/r/q.txt", root + "/r/q.txt", root + "/s/Q.txt", root + "/s/Q.txt",
                                        lock);
    }

    EXPECT_EQ(sync._targets_norm(), set_of({root + "/r", root + "/s/Q.txt"}));
    EXPECT_EQ(sync._target_meta(root + "/r"),
              (TargetMeta{.abs_path = root + "/r", .name_lower = "r", .size_bytes = 0, .is_dir = true}));
    EXPECT_EQ(sync._target_meta(root + "/s/Q.txt"),
              (TargetMeta{.abs_path = root + "/s/Q.txt", .name_lower = "q.txt", .size_bytes = 6, .is_dir = false}));
}

TEST(WatchSetIndex, AnUntrackedPathMovedToAMissingPlaceIsAFileTarget)
{
    TargetSyncService sync(nullptr);
    {
        const TargetSyncService::LockProof lock = sync._lock_for_test();
        // With no earlier record and nothing on the disk, the new target gets size 0 and counts as
        // a file.
        sync._retarget_in_memory_locked("/nowhere/p", "/nowhere/p", "/nowhere/r", "/nowhere/r", lock);
    }
    EXPECT_EQ(sync._targets_norm(), set_of({"/nowhere/r"}));
    EXPECT_EQ(sync._target_meta("/nowhere/r"),
              (TargetMeta{.abs_path = "/nowhere/r", .name_lower = "r", .size_bytes = 0, .is_dir = false}));
}

// ---- reload debounce and constructor floors -----------------------------------------

TEST(WatchSetReload, ABurstOfRequestsGivesOneReloadAfterTheLast)
{
    TargetSyncService sync(nullptr);
    int reloads = 0;
    QObject::connect(&sync, &TargetSyncService::reload_needed, [&reloads] { ++reloads; });
    QElapsedTimer since_last;

    for (int call = 0; call < 5; ++call) {
        // No wait before the first call. The later ones come 100 ms apart, less than the delay, so
        // each finds the timer still waiting and starts it over.
        if (call > 0)
            test::run_events_for(100);
        EXPECT_EQ(reloads, 0) << "the burst is not over before call " << call;
        sync.schedule_reload();
        // Restarted on every pass, so in the end it measures from the last request and not from
        // the first.
        since_last.start();
    }
    ASSERT_TRUE(test::run_events_until([&reloads] { return reloads > 0; }));
    // The coarse timer may fire up to 5% early.
    EXPECT_GE(since_last.elapsed(), 280);
    // Longer than the delay, so a second reload left over from the burst would arrive within it.
    test::run_events_for(400);
    EXPECT_EQ(reloads, 1);
}

TEST(WatchSetReload, StopCancelsAWaitingReload)
{
    // 20 ms is the shortest delay the service accepts, which keeps the wait below short.
    TargetSyncService sync(nullptr, 20);
    int reloads = 0;
    QObject::connect(&sync, &TargetSyncService::reload_needed, [&reloads] { ++reloads; });
    sync.schedule_reload();
    sync.stop();
    // Five times the delay, so a reload that was not cancelled would have come by now.
    test::run_events_for(100);
    EXPECT_EQ(reloads, 0);
}

TEST(WatchSetConstruction, NumbersHaveTheirFloors)
{
    // The delay is cut to whole milliseconds and then held at 20 or more: 300.7 gives 300, 21.9
    // gives 21, 19.9 and -1 give 20. The window keeps its fraction and has a floor of 0.05
    // seconds: 0.04 becomes 0.05, 2.5 stays.
    const struct
    {
        double debounce_ms;
        int expected_ms;
        double window_sec;
        double expected_sec;
    } rows[] = {{0, 20, 0, 0.05},      {-1, 20, -3, 0.05},     {19.9, 20, 0.04, 0.05},
                {300.7, 300, 1.5, 1.5}, {20, 20, 0.05, 0.05}, {21.9, 21, 2.5, 2.5}};
    for (const auto &row : rows) {
        const TargetSyncService sync(nullptr, row.debounce_ms, row.window_sec);
        EXPECT_EQ(sync.reload_debounce_ms(), row.expected_ms) << row.debounce_ms;
        EXPECT_DOUBLE_EQ(sync.delete_pair_window_sec(), row.expected_sec) << row.window_sec;
        // Construction alone watches nothing and makes no observer; that is left to the first sync
        // that has a folder to watch.
        EXPECT_TRUE(sync.watched_directories().isEmpty());
        EXPECT_EQ(sync._observer(), nullptr);
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
