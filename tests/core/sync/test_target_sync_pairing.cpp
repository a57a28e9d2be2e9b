// What target sync makes of single watcher reports: moves of tracked
// targets, deletions that wait for their creation, creations that wait for
// their deletion, restored targets, candidates, and what it ignores. The
// callbacks are called directly, as the observer's thread would, on real
// files in the sandbox; the service's clock is moved by hand for the
// creation window, and the pending-deletion window is the real time of a
// short constructor argument.

#include "core/sync/target_sync.h"

#include "core/sync/target_sync_posts.h"
#include "support/doubles/accepting_observer.h"
#include "support/event_wait.h"
#include "support/thread_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace std::chrono_literals;
using core::TargetSyncService;
using test::candidate;
using test::Expiry;
using test::moved;
using test::RawEvent;
using core::WatchableTarget;

namespace {

// A service over real files in the sandbox, with a hand-moved clock and
// every post recorded as it is made, from whichever thread makes it.
class Pairing : public ::testing::Test
{
protected:
    // Long enough that no deletion expires while a test pairs it; tests of
    // expiry make their own service with a short one.
    static constexpr double LONG_WINDOW_SEC = 60.0;

    void SetUp() override { make_service(LONG_WINDOW_SEC); }

    void make_service(double window_sec)
    {
        m_sync.reset();
        m_sync = std::make_unique<TargetSyncService>(nullptr, 300, window_sec);
        m_sync->_set_observer_factory([] { return std::make_unique<test::AcceptingObserver>(); });
        m_sync->_set_clock([this] { return m_now.load(); });
        m_posts.attach(*m_sync);
    }

    TargetSyncService &sync() { return *m_sync; }

    QString path(const QString &relative) const { return QDir::homePath() + QStringLiteral("/w/") + relative; }

    // A file of `size` bytes at `relative`; returns its absolute path.
    QString file(const QString &relative, qint64 size = 10)
    {
        const QString target = path(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile out(target);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray(size, 'x'));
        return target;
    }

    QString folder(const QString &relative)
    {
        const QString target = path(relative);
        QDir().mkpath(target);
        return target;
    }

    static void remove(const QString &target)
    {
        if (QFileInfo(target).isDir())
            QDir(target).removeRecursively();
        else
            QFile::remove(target);
    }

    // Tracks the paths as files, their size read from the disk.
    void track(const QStringList &targets) { sync().sync_watched_paths(targets); }
    void track(const QList<WatchableTarget> &targets) { sync().sync_watched_paths(targets); }

    // The report of a deletion, after the file is gone.
    void deleted(const QString &target, bool is_dir = false)
    {
        remove(target);
        sync()._on_watcher_deleted(target, is_dir);
    }

    void advance(std::chrono::milliseconds by) { m_now = m_now.load() + by; }

    std::vector<RawEvent> raw() const { return m_posts.raw(); }
    std::vector<Expiry> expired() const { return m_posts.expired(); }
    bool wait_for_expiries(std::size_t count) const { return m_posts.wait_for_expiries(count); }

    static QString norm(const QString &target) { return core::_norm_fs_path(target); }

private:
    std::atomic<std::chrono::steady_clock::time_point> m_now{std::chrono::steady_clock::time_point{} + 1000s};
    // Before the service: it outlives the connections it records.
    test::PostRecorder m_posts;
    std::unique_ptr<TargetSyncService> m_sync;
};

// ---- moves ---------------------------------------------------------------------

TEST_F(Pairing, ATrackedFileMovedPostsAnUnpairedMoveAndTheTablesFollowAtOnce)
{
    const QString old_path = file(QStringLiteral("a.txt"), 7);
    track(QStringList{old_path});
    const QString new_path = path(QStringLiteral("b.txt"));
    QFile::rename(old_path, new_path);

    // Reported as the kernel gives them: with a doubled separator.
    sync()._on_watcher_moved(QDir::homePath() + QStringLiteral("/w//a.txt"), new_path);

    EXPECT_EQ(raw(), std::vector<RawEvent>{moved(old_path, new_path, false)});
    EXPECT_EQ(sync()._targets_norm(), QSet<QString>{norm(new_path)});
    const std::optional<core::TargetMeta> meta = sync()._target_meta(norm(new_path));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->abs_path, new_path);
    EXPECT_EQ(meta->name_lower, QStringLiteral("b.txt"));
    EXPECT_EQ(meta->size_bytes, 7);
}

TEST_F(Pairing, AFolderAboveTrackedTargetsMovedTakesThemAlong)
{
    const QString inside = file(QStringLiteral("docs/sub/a.txt"));
    track(QStringList{inside});
    sync()._on_watcher_moved(path(QStringLiteral("docs")), path(QStringLiteral("papers")));

    EXPECT_EQ(raw(), std::vector<RawEvent>{moved(path(QStringLiteral("docs")), path(QStringLiteral("papers")), false)});
    EXPECT_TRUE(sync()._targets_norm().contains(norm(path(QStringLiteral("papers/sub/a.txt")))));
    EXPECT_FALSE(sync()._targets_norm().contains(norm(inside)));
}

TEST_F(Pairing, AMoveOfAnUntrackedPathPostsNothing)
{
    track(QStringList{file(QStringLiteral("a.txt"))});
    sync()._on_watcher_moved(path(QStringLiteral("other.txt")), path(QStringLiteral("other2.txt")));
    // A sibling whose name only begins like the target's folder.
    sync()._on_watcher_moved(path(QStringLiteral("a.txt.d")), path(QStringLiteral("b")));
    EXPECT_TRUE(raw().empty());
}

// An editor's save: the tracked file is deleted, a temporary file is renamed
// onto its path. The file is present all along.
TEST_F(Pairing, AnUntrackedMoveOntoAPendingDeletionWithdrawsIt)
{
    const QString target = file(QStringLiteral("a.txt"));
    track(QStringList{target});
    deleted(target);
    ASSERT_EQ(sync()._pending_delete_keys(), QStringList{norm(target)});

    file(QStringLiteral("a.txt.new"));
    sync()._on_watcher_moved(path(QStringLiteral("a.txt.new")), target);

    EXPECT_TRUE(sync()._pending_delete_keys().isEmpty());
    EXPECT_TRUE(raw().empty());
    EXPECT_TRUE(sync()._missing_targets_norm().isEmpty());
}

TEST_F(Pairing, AMoveFromAFolderAbovePendingDeletionsWithdrawsThem)
{
    const QString a = file(QStringLiteral("docs/a.txt"));
    const QString b = file(QStringLiteral("docs/b.txt"));
    const QString c = file(QStringLiteral("docs2/c.txt"));
    track(QStringList{a, b, c});
    deleted(a);
    deleted(b);
    deleted(c);
    sync()._on_watcher_moved(path(QStringLiteral("docs")), path(QStringLiteral("elsewhere")));
    EXPECT_EQ(sync()._pending_delete_keys(), QStringList{norm(c)});
}

// ---- deletions and creations of one path ------------------------------------------

TEST_F(Pairing, ATrackedFileDeletedAndCreatedAgainWithinTheWindowPostsNothing)
{
    const QString target = file(QStringLiteral("a.txt"));
    track(QStringList{target});
    deleted(target);
    file(QStringLiteral("a.txt"));
    sync()._on_watcher_created(target, false);

    EXPECT_TRUE(raw().empty()) << "not even a candidate";
    EXPECT_TRUE(sync()._pending_delete_keys().isEmpty());
    EXPECT_TRUE(sync()._recent_create_keys().isEmpty());
}

TEST_F(Pairing, AnUnpairedDeletionExpiresAndItsReturnIsRestored)
{
    make_service(0.05);
    const QString target = file(QStringLiteral("a.txt"));
    track(QStringList{target});
    deleted(target);

    ASSERT_TRUE(wait_for_expiries(1));
    EXPECT_EQ(expired(), (std::vector<Expiry>{{target, false}}));
    EXPECT_EQ(sync()._missing_targets_norm(), QSet<QString>{norm(target)});
    EXPECT_TRUE(sync()._pending_delete_keys().isEmpty());
    EXPECT_TRUE(raw().empty());

    file(QStringLiteral("a.txt"));
    sync()._on_watcher_created(target, false);
    EXPECT_EQ(raw(), (std::vector<RawEvent>{RawEvent{QStringLiteral("restored"), target, target, QVariantMap{}}}));
    EXPECT_TRUE(sync()._missing_targets_norm().isEmpty());
    EXPECT_TRUE(sync()._recent_create_keys().isEmpty()) << "a restored target waits for nothing";
}

// A timer that woke just as its record was withdrawn and a newer deletion
// of the same path recorded: the stale wake-up removes nothing and reports
// nothing; only the newer deletion expires, once.
TEST_F(Pairing, AStaleTimerWakeUpLeavesTheNewerDeletionAlone)
{
    make_service(0.3);
    const QString target = file(QStringLiteral("a.txt"));
    track(QStringList{target});
    deleted(target);
    file(QStringLiteral("a.txt"));
    sync()._on_watcher_created(target, false);
    deleted(target);
    ASSERT_EQ(sync()._pending_delete_keys(), QStringList{norm(target)});

    // Tokens count from 1 in a fresh service: the first deletion's timer.
    sync()._on_delete_pair_timer(target, norm(target), false, 1);
    EXPECT_EQ(sync()._pending_delete_keys(), QStringList{norm(target)});
    EXPECT_TRUE(sync()._missing_targets_norm().isEmpty());
    EXPECT_TRUE(expired().empty());

    ASSERT_TRUE(wait_for_expiries(1));
    EXPECT_EQ(expired(), (std::vector<Expiry>{{target, false}}));
    EXPECT_EQ(sync()._missing_targets_norm(), QSet<QString>{norm(target)});
}

TEST_F(Pairing, ALaterDeletionOfAFolderAboveWithdrawsTheEarlierOnes)
{
    const QString a = file(QStringLiteral("docs/a.txt"));
    track(QStringList{a});
    deleted(a);
    deleted(path(QStringLiteral("docs")), true);
    EXPECT_EQ(sync()._pending_delete_keys(), QStringList{norm(path(QStringLiteral("docs")))});
}

// ---- pairing a deletion with a creation elsewhere ------------------------------------

TEST_F(Pairing, ADeletionPairsWithALaterCreationOfTheSameNameElsewhere)
{
    make_service(1.0);
    const QString report = file(QStringLiteral("one/Report.pdf"), 300);
    const QString sentinel = file(QStringLiteral("one/sentinel.txt"));
    track(QStringList{report, sentinel});
    deleted(report);
    const QString created = file(QStringLiteral("two/report.PDF"), 300);
    sync()._on_watcher_created(created, false);

    EXPECT_EQ(raw(), std::vector<RawEvent>{moved(report, created, true)});
    EXPECT_TRUE(sync()._targets_norm().contains(norm(created)));
    EXPECT_FALSE(sync()._targets_norm().contains(norm(report)));
    EXPECT_TRUE(sync()._recent_create_keys().isEmpty());

    // A deletion recorded later expires later: when it has, the paired one
    // would have too.
    deleted(sentinel);
    ASSERT_TRUE(wait_for_expiries(1));
    EXPECT_EQ(expired(), (std::vector<Expiry>{{sentinel, false}}));
}

struct CreateFirstRow
{
    const char *name;
    std::chrono::milliseconds deletion_after;
    bool pairs;
};

class CreateFirst : public Pairing, public ::testing::WithParamInterface<CreateFirstRow>
{
};

TEST_P(CreateFirst, ACreationPairsWithADeletionWithinOnePointFiveSeconds)
{
    make_service(0.1);
    const QString report = file(QStringLiteral("one/Report.pdf"), 300);
    track(QStringList{report});
    const QString created = file(QStringLiteral("two/report.PDF"), 300);
    sync()._on_watcher_created(created, false);
    ASSERT_EQ(raw(), std::vector<RawEvent>{candidate(created)});
    ASSERT_EQ(sync()._recent_create_keys(), QStringList{norm(created)});

    advance(GetParam().deletion_after);
    deleted(report);
    if (GetParam().pairs) {
        EXPECT_EQ(raw(), (std::vector<RawEvent>{candidate(created), moved(report, created, true)}));
        EXPECT_TRUE(sync()._recent_create_keys().isEmpty());
        EXPECT_TRUE(sync()._pending_delete_keys().isEmpty());
    } else {
        EXPECT_EQ(raw(), std::vector<RawEvent>{candidate(created)});
        EXPECT_TRUE(sync()._recent_create_keys().isEmpty()) << "too old: dropped by the deletion";
        ASSERT_TRUE(wait_for_expiries(1));
        EXPECT_EQ(expired(), (std::vector<Expiry>{{report, false}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CreateFirst,
                         ::testing::Values(CreateFirstRow{"one_second_later", 1000ms, true},
                                           CreateFirstRow{"at_the_end_of_the_window", 1500ms, true},
                                           CreateFirstRow{"one_point_six_seconds_later", 1600ms, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// What must agree for a pair, in both orders of the two reports.
struct MatchRow
{
    const char *name;
    bool deleted_is_dir;
    qint64 recorded_size; // -1: the deleted file had no recorded size
    QString created_name;
    bool created_is_dir;
    qint64 created_size;
    bool pairs;
};

struct MatchCase
{
    MatchRow row;
    bool creation_first;
};

void PrintTo(const MatchCase &match, std::ostream *os)
{
    *os << match.row.name << (match.creation_first ? ", creation first" : ", deletion first");
}

void PrintTo(const CreateFirstRow &row, std::ostream *os)
{
    *os << row.name;
}

class Match : public Pairing, public ::testing::WithParamInterface<MatchCase>
{
};

TEST_P(Match, PairsOnlyTheSameNameKindAndKnownSize)
{
    const MatchRow &row = GetParam().row;
    QString target;
    if (row.deleted_is_dir) {
        target = folder(QStringLiteral("one/item"));
        track(QList<WatchableTarget>{{QStringLiteral("FOLDER"), target, 0}});
    } else {
        // An empty file records no size.
        target = file(QStringLiteral("one/item"), row.recorded_size < 0 ? 0 : row.recorded_size);
        track(QList<WatchableTarget>{{QStringLiteral("FILE"), target, 0}});
    }
    const QString created = path(QStringLiteral("two/") + row.created_name);
    const auto create = [&] {
        if (row.created_is_dir)
            folder(QStringLiteral("two/") + row.created_name);
        else
            file(QStringLiteral("two/") + row.created_name, row.created_size);
        sync()._on_watcher_created(created, row.created_is_dir);
    };
    if (GetParam().creation_first) {
        create();
        deleted(target, row.deleted_is_dir);
    } else {
        deleted(target, row.deleted_is_dir);
        create();
    }

    const bool paired = !raw().empty() && raw().back() == moved(target, created, true);
    EXPECT_EQ(paired, row.pairs);
    EXPECT_EQ(sync()._pending_delete_keys().isEmpty(), row.pairs);
}

const MatchRow match_rows[] = {
    {"same_size", false, 1234, QStringLiteral("item"), false, 1234, true},
    {"other_size", false, 1234, QStringLiteral("item"), false, 1235, false},
    {"no_recorded_size_pairs_any", false, -1, QStringLiteral("item"), false, 999, true},
    {"name_in_other_case", false, 5, QStringLiteral("ITEM"), false, 5, true},
    {"other_name", false, 5, QStringLiteral("item2"), false, 5, false},
    {"file_then_folder", false, -1, QStringLiteral("item"), true, 0, false},
    {"folder_then_file", true, 0, QStringLiteral("item"), false, 10, false},
    {"folder_and_folder", true, 0, QStringLiteral("item"), true, 0, true},
};

std::vector<MatchCase> match_cases()
{
    std::vector<MatchCase> cases;
    for (const MatchRow &row : match_rows) {
        cases.push_back({row, false});
        cases.push_back({row, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, Match, ::testing::ValuesIn(match_cases()), [](const auto &info) {
    return std::string(info.param.row.name) + (info.param.creation_first ? "_creation_first" : "_deletion_first");
});

TEST_F(Pairing, OfTwoPendingDeletionsOfOneNameTheFirstProcessedPairs)
{
    const QString first = file(QStringLiteral("one/a.txt"), 4);
    const QString second = file(QStringLiteral("two/a.txt"), 4);
    track(QStringList{second, first});
    deleted(first);
    deleted(second);
    const QString created = file(QStringLiteral("three/a.txt"), 4);
    sync()._on_watcher_created(created, false);

    EXPECT_EQ(raw(), std::vector<RawEvent>{moved(first, created, true)});
    EXPECT_EQ(sync()._pending_delete_keys(), QStringList{norm(second)});
}

TEST_F(Pairing, ACreatedPathThatIsGoneAgainDoesNotPairButALaterOneDoes)
{
    const QString target = file(QStringLiteral("one/a.txt"), 4);
    track(QStringList{target});
    const QString gone = file(QStringLiteral("two/a.txt"), 4);
    sync()._on_watcher_created(gone, false);
    remove(gone);
    const QString kept = file(QStringLiteral("three/a.txt"), 4);
    sync()._on_watcher_created(kept, false);

    deleted(target);
    EXPECT_EQ(raw().back(), moved(target, kept, true));
    EXPECT_EQ(sync()._recent_create_keys(), QStringList{norm(gone)}) << "left to age out";
}

TEST_F(Pairing, ADeletionDropsCreationsOlderThanTheWindowButNotNewerOnes)
{
    const QString target = file(QStringLiteral("one/a.txt"));
    const QString other = file(QStringLiteral("one/b.txt"));
    track(QStringList{target, other});
    const QString old_one = file(QStringLiteral("two/x.txt"));
    sync()._on_watcher_created(old_one, false);
    advance(1000ms);
    const QString new_one = file(QStringLiteral("two/y.txt"));
    sync()._on_watcher_created(new_one, false);
    advance(600ms);
    deleted(target);
    EXPECT_EQ(sync()._recent_create_keys(), QStringList{norm(new_one)});

    // Only a deletion of a tracked path trims the table.
    advance(10s);
    sync()._on_watcher_deleted(path(QStringLiteral("one/untracked.txt")), false);
    EXPECT_EQ(sync()._recent_create_keys(), QStringList{norm(new_one)});
}

// ---- creations that wait, and what is ignored ---------------------------------------

TEST_F(Pairing, AnyOtherCreationIsACandidateRememberedForPairing)
{
    track(QStringList{file(QStringLiteral("a.txt"))});
    const QString created = file(QStringLiteral("new.txt"));
    const QString made_folder = folder(QStringLiteral("new folder"));
    sync()._on_watcher_created(created, false);
    // The disk decides the kind when the path still exists.
    sync()._on_watcher_created(made_folder, false);

    EXPECT_EQ(raw(), (std::vector<RawEvent>{candidate(created), candidate(made_folder)}));
    EXPECT_EQ(sync()._recent_create_keys(), (QStringList{norm(created), norm(made_folder)}));
}

TEST_F(Pairing, AnotherCreationOfTheSamePathKeepsItsPlaceInTheTable)
{
    const QString a = file(QStringLiteral("two/a.txt"));
    const QString b = file(QStringLiteral("two/b.txt"));
    sync()._on_watcher_created(a, false);
    sync()._on_watcher_created(b, false);
    sync()._on_watcher_created(a, false);
    EXPECT_EQ(sync()._recent_create_keys(), (QStringList{norm(a), norm(b)}));
}

struct IgnoredRow
{
    const char *name;
    QString relative;
};

class IgnoredCreation : public Pairing, public ::testing::WithParamInterface<IgnoredRow>
{
};

TEST_P(IgnoredCreation, IsNeitherPostedNorRemembered)
{
    const QString target = file(QStringLiteral("report.docx"));
    track(QStringList{target});
    const QString created = file(GetParam().relative);
    sync()._on_watcher_created(created, false);
    EXPECT_TRUE(raw().empty());
    EXPECT_TRUE(sync()._recent_create_keys().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, IgnoredCreation,
                         ::testing::Values(IgnoredRow{"office_owner_file", QStringLiteral("~$x.docx")},
                                           IgnoredRow{"partial_download", QStringLiteral("big.iso.crdownload")},
                                           IgnoredRow{"sqlite_journal", QStringLiteral("db.sqlite-journal")}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Pairing, DeletionsOfUntrackedPathsAreIgnored)
{
    const QString docs = folder(QStringLiteral("docs"));
    track(QList<WatchableTarget>{{QStringLiteral("FOLDER"), docs, 0}});
    deleted(file(QStringLiteral("docs/other.txt")));
    deleted(file(QStringLiteral("docs2.txt")));
    EXPECT_TRUE(sync()._pending_delete_keys().isEmpty());
    EXPECT_TRUE(raw().empty());
}

// A folder above tracked targets has no record: its kind is the report's
// and it has no size, so it pairs with a same-named folder of any content.
TEST_F(Pairing, AFolderAboveTrackedTargetsDeletedTakesItsKindFromTheReport)
{
    make_service(0.05);
    const QString inside = file(QStringLiteral("one/docs/a.txt"), 50);
    track(QStringList{inside});
    deleted(path(QStringLiteral("one/docs")), true);
    ASSERT_TRUE(wait_for_expiries(1));
    EXPECT_EQ(expired(), (std::vector<Expiry>{{path(QStringLiteral("one/docs")), true}}));

    make_service(LONG_WINDOW_SEC);
    const QString again = file(QStringLiteral("one/docs/a.txt"), 50);
    track(QStringList{again});
    deleted(path(QStringLiteral("one/docs")), true);
    const QString created = folder(QStringLiteral("two/Docs"));
    sync()._on_watcher_created(created, true);
    EXPECT_EQ(raw(), std::vector<RawEvent>{moved(path(QStringLiteral("one/docs")), created, true)});
    EXPECT_TRUE(sync()._targets_norm().contains(norm(path(QStringLiteral("two/Docs/a.txt")))));
}

// Reported without the folder flag, the same folder counts as a file of no
// known size: it pairs with a same-named file of any size.
TEST_F(Pairing, AFolderAboveReportedAsAFileHasNoSizeToCompare)
{
    const QString inside = file(QStringLiteral("one/docs/a.txt"), 50);
    track(QStringList{inside});
    deleted(path(QStringLiteral("one/docs")), false);
    const QString created = file(QStringLiteral("two/docs"), 77);
    sync()._on_watcher_created(created, false);
    EXPECT_EQ(raw(), std::vector<RawEvent>{moved(path(QStringLiteral("one/docs")), created, true)});
}

TEST_F(Pairing, ReportsOnMarkedPathsAreIgnored)
{
    const QString target = file(QStringLiteral("docs/a.txt"));
    track(QStringList{target});
    sync().mark_self_change(path(QStringLiteral("docs")));
    sync()._on_watcher_moved(target, path(QStringLiteral("docs/b.txt")));
    deleted(target);
    sync()._on_watcher_created(file(QStringLiteral("docs/c.txt")), false);
    // A move whose destination alone is marked.
    sync()._on_watcher_moved(path(QStringLiteral("x.txt")), path(QStringLiteral("docs/x.txt")));

    EXPECT_TRUE(raw().empty());
    EXPECT_TRUE(sync()._pending_delete_keys().isEmpty());
    EXPECT_TRUE(sync()._recent_create_keys().isEmpty());
    EXPECT_EQ(sync()._targets_norm(), QSet<QString>{norm(target)});
}

// ---- after stop ----------------------------------------------------------------------

TEST_F(Pairing, AfterStopNothingPostsOrChanges)
{
    make_service(0.05);
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));
    const QString gone = file(QStringLiteral("gone.txt"));
    track(QStringList{a, b, gone});
    remove(gone);
    track(QStringList{a, b, gone}); // gone is now known missing
    deleted(a);
    sync().stop();
    EXPECT_TRUE(sync()._pending_delete_keys().isEmpty());

    QFile::rename(b, path(QStringLiteral("c.txt")));
    sync()._on_watcher_moved(b, path(QStringLiteral("c.txt")));
    sync()._on_watcher_deleted(path(QStringLiteral("c.txt")), false);
    sync()._on_watcher_created(file(QStringLiteral("gone.txt")), false);
    sync()._on_watcher_created(file(QStringLiteral("new.txt")), false);
    // A timer whose wait ended as stop ran.
    sync()._on_delete_pair_timer(a, norm(a), false, 1);

    EXPECT_TRUE(raw().empty());
    EXPECT_TRUE(expired().empty());
    EXPECT_EQ(sync()._targets_norm(), (QSet<QString>{norm(a), norm(b), norm(gone)}));
    EXPECT_EQ(sync()._missing_targets_norm(), QSet<QString>{norm(gone)});
    EXPECT_TRUE(sync()._pending_delete_keys().isEmpty());
    EXPECT_TRUE(sync()._recent_create_keys().isEmpty());

    // A later synchronisation watches again.
    track(QStringList{path(QStringLiteral("c.txt"))});
    sync()._on_watcher_deleted(path(QStringLiteral("c.txt")), false);
    EXPECT_EQ(sync()._pending_delete_keys(), QStringList{norm(path(QStringLiteral("c.txt")))});
}

// The watcher thread records and cancels deletions while their timers
// expire others on the scheduler's thread, each taking the service lock:
// neither may wait for the other while holding it, and stop ends it all.
TEST_F(Pairing, DeletionsExpireWhileTheWatcherThreadKeepsReporting)
{
    make_service(0.05);
    QStringList targets;
    for (int i = 0; i < 40; ++i)
        targets.append(path(QStringLiteral("storm/f%1.txt").arg(i)));
    track(targets);

    std::atomic_bool running = true;
    std::thread watcher([&] {
        for (int round = 0; running; ++round) {
            const std::size_t seen = expired().size();
            for (int i = 0; i < targets.size(); ++i) {
                sync()._on_watcher_deleted(targets[i], false);
                if ((i + round) % 3 == 0)
                    sync()._on_watcher_created(targets[i], false);
            }
            // The next round replaces what is still waiting: it starts as
            // this round's deletions expire.
            kestrune::test::sleep_until([&] { return !running || expired().size() != seen; }, 30000);
        }
    });
    const bool expiries_came = wait_for_expiries(50);
    sync().stop();
    running = false;
    watcher.join();
    ASSERT_TRUE(expiries_came);

    const std::size_t expired_at_stop = expired().size();
    const std::size_t raw_at_stop = raw().size();
    for (const QString &target : targets)
        sync()._on_watcher_deleted(target, false);
    EXPECT_EQ(expired().size(), expired_at_stop);
    EXPECT_EQ(raw().size(), raw_at_stop);
    EXPECT_TRUE(sync()._pending_delete_keys().isEmpty());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
