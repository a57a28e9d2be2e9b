// The launch of the start-up reconcile: the snapshot and the comparison on
// the service's pool, its fallback when it fails, the guard
// against a second run, the hand-back that a stopped service never gets,
// the synchronous variant and the paths the history still reports missing.

#include "core/sync/target_sync.h"

#include "core/engine/engine.h"
#include "support/logs/category_log.h"
#include "support/worlds/engine_fixture.h"
#include "support/event_wait.h"
#include "support/logs/sql_statement_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::ReconcileResult;
using core::TargetSyncService;
using core::TrackedItemEntry;

namespace {

// Runs the service against a real test database. The comparison can be replaced by a lambda, and
// counters record what it was given and how often its result was handed back.
class Reconcile : public test::EngineFixture
{
protected:
    Reconcile()
    {
        m_ws = addWorkspace(QStringLiteral("Desk"));
        m_sync = std::make_unique<TargetSyncService>(&m_engine, 20, 2.5);
        // The direct connection makes this lambda run on the thread that emits the signal, which
        // is the pool's worker during a launch. It therefore touches atomics only.
        QObject::connect(
            m_sync.get(), &TargetSyncService::_sig_reconcile_finished, m_sync.get(),
            [this](const ReconcileResult &result) {
                ++m_posted;
                m_lastEmpty = result.empty();
            },
            Qt::DirectConnection);
        QObject::connect(m_sync.get(), &TargetSyncService::target_event, m_sync.get(), [this] { ++m_events; });
    }

    // The comparison answers `result` and counts its calls.
    void computeAnswers(const ReconcileResult &result)
    {
        // The lambda holds its own copy of `result` and runs on the worker for a launch, but on
        // the caller's thread for reconcile_now. What it sees is stored for the test to check
        // later, on its own thread.
        m_sync->_set_reconcile_compute([this, result](const QList<TrackedItemEntry> &snapshot,
                                                      const QSet<QString> &unresolved, double budget) {
            ++m_computes;
            m_snapshotSize = snapshot.size();
            m_unresolvedSize = unresolved.size();
            m_budget = budget;
            return result;
        });
    }

    // The hand-back was applied and the spy, which runs after the queued
    // post on the worker's thread, has seen `posts` of them.
    bool settled(int posts)
    {
        // Both conditions are needed. The running flag clears when the result is applied, which
        // takes a turn of this thread's event loop, and the spy on the worker may count its post a
        // little before or after that.
        return test::run_events_until([&] { return !m_sync->reconcile_running() && m_posted >= posts; });
    }

    // Writes one history entry with just the parts that matter here: its kind, the old path and
    // whether it is settled.
    void record(const QString &kind, const QString &old_path, bool resolved)
    {
        m_engine.record_file_change_event(kind, old_path, QString(), QString(), QString(), {}, {}, nullptr, resolved);
    }

    qint64 m_ws = 0;
    std::unique_ptr<TargetSyncService> m_sync;
    std::atomic<int> m_posted{0};
    std::atomic<bool> m_lastEmpty{false};
    std::atomic<int> m_computes{0};
    // Starting at -1 keeps "never compared" apart from a comparison that was given an empty list.
    std::atomic<qsizetype> m_snapshotSize{-1};
    std::atomic<qsizetype> m_unresolvedSize{-1};
    std::atomic<double> m_budget{0};
    int m_events = 0;
};

TEST_F(Reconcile, TheComparisonRunsOnceOnThePoolWithTheGuiThreadsSnapshot)
{
    insertItem(m_ws, QStringLiteral("a"), QStringLiteral("/w/a.txt"));
    insertItem(m_ws, QStringLiteral("b"), QStringLiteral("/w/b.txt"));
    record(QStringLiteral("missing"), QStringLiteral("/w/b.txt"), false);
    // One entry, even a blank one, makes the result non-empty, so it cannot be mistaken for the
    // fallback handed back after a failure.
    ReconcileResult found;
    found.missing.append(TrackedItemEntry{});
    computeAnswers(found);

    m_sync->start_startup_reconcile(4.5);
    // The flag is set before the launch returns, and it cannot clear yet because no events have
    // been run. That makes the second call below certain to meet a running reconcile.
    EXPECT_TRUE(m_sync->reconcile_running());
    EXPECT_TRUE(m_sync->reconcile_started());
    m_sync->start_startup_reconcile(); // ignored while the first runs

    ASSERT_TRUE(settled(1));
    EXPECT_EQ(m_computes, 1);
    EXPECT_EQ(m_posted, 1);
    EXPECT_FALSE(m_lastEmpty) << "the comparison's own result is handed back";
    // Two items and one open loss went in, so the sizes are 2 and 1. The budget of 4.5 belongs to
    // the first call, as the ignored one passed no value.
    EXPECT_EQ(m_snapshotSize, 2);
    EXPECT_EQ(m_unresolvedSize, 1);
    EXPECT_EQ(m_budget, 4.5);

    m_sync->start_startup_reconcile();
    ASSERT_TRUE(settled(2));
    EXPECT_EQ(m_computes, 2) << "once applied, a new launch runs again";
}

TEST_F(Reconcile, AFailingComparisonLogsOnceAndHandsBackTheEmptyResult)
{
    test::CategoryLog log("kestrune.core.target_sync");
    // Thrown on the worker, the exception has to be caught there and still lead to a hand-back, or
    // the running flag would stay set and settled() would not succeed.
    m_sync->_set_reconcile_compute([](const QList<TrackedItemEntry> &, const QSet<QString> &, double) -> ReconcileResult {
        throw std::invalid_argument("bad record");
    });

    m_sync->start_startup_reconcile();
    ASSERT_TRUE(settled(1));

    // The line gives the type of the exception and leaves out its text, "bad record".
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("debug: Startup reconcile failed: std::invalid_argument")});
    EXPECT_EQ(m_posted, 1);
    EXPECT_TRUE(m_lastEmpty);
    EXPECT_EQ(m_events, 0);
}

TEST_F(Reconcile, AServiceStoppedDuringTheComparisonGetsNothingBack)
{
    std::latch entered(1);
    std::latch release(1);
    // The two latches fix the order: the stop comes after the comparison has begun and before it
    // returns. Capturing the latches by reference is sound because the service is destroyed, and
    // its pool joined, before they go out of scope.
    m_sync->_set_reconcile_compute([&](const QList<TrackedItemEntry> &, const QSet<QString> &, double) {
        entered.count_down();
        release.wait();
        ReconcileResult found;
        found.missing.append(TrackedItemEntry{});
        return found;
    });

    m_sync->start_startup_reconcile();
    entered.wait();
    m_sync->stop();
    release.count_down();
    m_sync.reset(); // joins the pool: whatever the worker would post, it has

    // The counters live in the fixture and can be read after the service is gone. The result held
    // a missing entry, so applying it would have had something to report.
    EXPECT_EQ(m_posted, 0);
    EXPECT_EQ(m_events, 0);
}

TEST_F(Reconcile, AStoppedServiceLaunchesNothing)
{
    TargetSyncService stopped(&m_engine, 20, 2.5);
    stopped.stop();
    stopped.start_startup_reconcile();
    // The launch is refused before either flag is set, so a stopped service does not look as if it
    // had once started.
    EXPECT_FALSE(stopped.reconcile_running());
    EXPECT_FALSE(stopped.reconcile_started());
}

// The snapshot is read on the worker, as the comparison runs there: a read
// that fails is logged and hands back the empty result, and the next
// launch runs again.
TEST_F(Reconcile, ALaunchThatCannotReadItsSnapshotHandsBackTheEmptyResultAndCanBeRetried)
{
    test::CategoryLog log("kestrune.core.target_sync");
    computeAnswers({});
    // With the history table away, reading the open losses fails before the comparison is reached,
    // which is why m_computes stays at 0.
    exec(QStringLiteral("ALTER TABLE file_change_events RENAME TO file_change_events_away"));
    m_sync->start_startup_reconcile();
    ASSERT_TRUE(settled(1));
    EXPECT_EQ(m_computes, 0);
    EXPECT_TRUE(m_lastEmpty);
    EXPECT_EQ(m_events, 0);
    ASSERT_EQ(log.lines().size(), 1);
    // Only the beginning is compared, as the rest of the line depends on the error raised by the
    // failed read.
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("debug: Startup reconcile failed: ")))
        << log.lines()[0].toStdString();

    exec(QStringLiteral("ALTER TABLE file_change_events_away RENAME TO file_change_events"));
    m_sync->start_startup_reconcile();
    ASSERT_TRUE(settled(2));
    EXPECT_EQ(m_computes, 1);
}

// Every tracked row is read by the worker: the GUI thread's connection
// runs no statement for the launch.
TEST_F(Reconcile, TheLaunchReadsNothingOnTheCallingThread)
{
    insertItem(m_ws, QStringLiteral("a"), QStringLiteral("/gone/a.txt"));
    computeAnswers({});
    // The log starts after the insert, so the item's own statement is not in it, and it is checked
    // before events run, so it covers the launch alone.
    test::SqlStatementLog statements(*m_db);
    m_sync->start_startup_reconcile();
    EXPECT_TRUE(statements.statements().isEmpty()) << statements.statements().join(u'\n').toStdString();
    ASSERT_TRUE(settled(1));
    // The worker did read the row, so the empty log above does not come from a launch that did
    // nothing.
    EXPECT_EQ(m_snapshotSize, 1);
}

TEST_F(Reconcile, WithoutAnEngineNothingRuns)
{
    TargetSyncService bare(nullptr, 20, 2.5);
    bare.start_startup_reconcile();
    EXPECT_FALSE(bare.reconcile_running());
    EXPECT_FALSE(bare.reconcile_started());
    // Without an engine there is no history to ask, and the answer is an empty set.
    EXPECT_TRUE(bare._get_unresolved_missing_paths().isEmpty());

    const ReconcileResult result = bare.reconcile_now();
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(result, ReconcileResult{}) << "six empty lists";
}

TEST_F(Reconcile, ReconcileNowComparesAndAppliesOnTheCallingThread)
{
    ReconcileResult found;
    found.missing.append(TrackedItemEntry{});
    computeAnswers(found);
    insertItem(m_ws, QStringLiteral("a"), QStringLiteral("/w/a.txt"));

    // The result comes back to the caller as the comparison gave it. No events are run in this
    // test, so the counts below are final as soon as the call returns.
    EXPECT_EQ(m_sync->reconcile_now(2.0), found);
    EXPECT_EQ(m_computes, 1);
    EXPECT_EQ(m_snapshotSize, 1);
    EXPECT_EQ(m_budget, 2.0);
    EXPECT_EQ(m_posted, 0) << "applied directly, not handed over";
    EXPECT_FALSE(m_sync->reconcile_running());
}

TEST_F(Reconcile, TheHistoryGivesOnlyOpenLossesAmongItsFirstHundredEntries)
{
    // Oldest first: the first open loss ends up 101st once 96 more follow.
    record(QStringLiteral("missing"), QStringLiteral("/w/too-old.txt"), false);
    // Stored with a detour: the answer holds normalised paths, so this entry has to come out as
    // /w/Kept.txt.
    record(QStringLiteral("missing"), QStringLiteral("/w/sub/../Kept.txt"), false);
    record(QStringLiteral("app_uninstalled"), QStringLiteral("/Applications/Tool.app"), false);
    // This entry and the next two must not appear in the answer: one is settled, one is of a kind
    // that is no loss, and one has no path.
    record(QStringLiteral("missing"), QStringLiteral("/w/settled.txt"), true);
    record(QStringLiteral("relink_offer"), QStringLiteral("/w/offered.txt"), false);
    record(QStringLiteral("missing"), QString(), false);
    const QString kept = core::_norm_fs_path(QStringLiteral("/w/Kept.txt"));
    const QString tool = core::_norm_fs_path(QStringLiteral("/Applications/Tool.app"));
    EXPECT_EQ(m_sync->_get_unresolved_missing_paths(),
              (QSet<QString>{core::_norm_fs_path(QStringLiteral("/w/too-old.txt")), kept, tool}));

    // The number is exact. With 96 newer entries /w/too-old.txt lies just beyond the first hundred
    // while /w/Kept.txt is still inside. The renames are open as well, but their kind is not a
    // loss, so they take up room without being listed.
    for (int i = 0; i < 96; ++i)
        record(QStringLiteral("renamed"), QStringLiteral("/w/r%1.txt").arg(i), false);
    EXPECT_EQ(m_sync->_get_unresolved_missing_paths(), (QSet<QString>{kept, tool}));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
