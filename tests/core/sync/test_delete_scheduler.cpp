// The deadline thread behind pending deletions: order of runs, cancelling a
// waiting task, the task running without the scheduler's mutex, and
// shutdown with a later restart.

#include "core/sync/delete_scheduler.h"
#include "support/thread_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::DeleteScheduler;

namespace {

// What the tasks did, read from the test thread.
struct Runs
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> order;

    void add(int id)
    {
        const std::lock_guard lock(mutex);
        order.push_back(id);
        changed.notify_all();
    }
    bool wait_for_count(std::size_t count, int timeout_ms = 10000)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return order.size() >= count; });
    }
    std::vector<int> snapshot()
    {
        const std::lock_guard lock(mutex);
        return order;
    }
};

// A task that holds until the test opens the gate.
struct Gate
{
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    bool open = false;

    void pass()
    {
        std::unique_lock lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    bool wait_entered()
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return entered; });
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

TEST(DeleteScheduler, RunsTasksByDeadlineAndTiesInSchedulingOrder)
{
    DeleteScheduler scheduler;
    Runs runs;
    // Scheduled out of order; two share a deadline of zero.
    scheduler.schedule_after(0.30, [&] { runs.add(3); });
    scheduler.schedule_after(0.10, [&] { runs.add(2); });
    scheduler.schedule_after(0.0, [&] { runs.add(0); });
    scheduler.schedule_after(-5.0, [&] { runs.add(1); });
    ASSERT_TRUE(runs.wait_for_count(4));
    // A negative delay counts as now, which is not before the earlier "now".
    EXPECT_EQ(runs.snapshot(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(DeleteScheduler, TokensAreDistinctAndNeverZero)
{
    DeleteScheduler scheduler;
    const quint64 a = scheduler.schedule_after(60, [] {});
    const quint64 b = scheduler.schedule_after(60, [] {});
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(scheduler.pending(), 2u);
}

TEST(DeleteScheduler, ACancelledTaskNeverRunsAndOthersStillDo)
{
    DeleteScheduler scheduler;
    Runs runs;
    const quint64 dropped = scheduler.schedule_after(0.05, [&] { runs.add(1); });
    scheduler.schedule_after(0.15, [&] { runs.add(2); });
    EXPECT_TRUE(scheduler.cancel(dropped));
    EXPECT_FALSE(scheduler.cancel(dropped)) << "a second cancel finds nothing";
    EXPECT_FALSE(scheduler.cancel(987654)) << "an unknown token";
    ASSERT_TRUE(runs.wait_for_count(1));
    EXPECT_EQ(runs.snapshot(), std::vector<int>{2});
}

TEST(DeleteScheduler, CancellingTheEarliestWakesTheThreadForTheNext)
{
    DeleteScheduler scheduler;
    Runs runs;
    // The thread sleeps towards the hour-long deadline; cancelling it must
    // let the next (short) one run on time rather than after the hour.
    const quint64 long_one = scheduler.schedule_after(3600, [&] { runs.add(9); });
    ASSERT_TRUE(scheduler.cancel(long_one));
    scheduler.schedule_after(0.05, [&] { runs.add(1); });
    ASSERT_TRUE(runs.wait_for_count(1));
    EXPECT_EQ(runs.snapshot(), std::vector<int>{1});
}

TEST(DeleteScheduler, ATaskThatBeganCannotBeCancelledAndRunsWithoutTheMutex)
{
    DeleteScheduler scheduler;
    Gate gate;
    Runs runs;
    const quint64 token = scheduler.schedule_after(0, [&] {
        gate.pass();
        runs.add(1);
    });
    ASSERT_TRUE(gate.wait_entered());
    // These take the scheduler's mutex: they would hang if the task held it.
    EXPECT_FALSE(scheduler.cancel(token));
    EXPECT_EQ(scheduler.pending(), 0u);
    const quint64 next = scheduler.schedule_after(3600, [&] { runs.add(2); });
    EXPECT_TRUE(scheduler.cancel(next));
    gate.release();
    ASSERT_TRUE(runs.wait_for_count(1));
    EXPECT_EQ(runs.snapshot(), std::vector<int>{1});
}

TEST(DeleteScheduler, ATaskMayScheduleAndCancelFromItsOwnThread)
{
    DeleteScheduler scheduler;
    Runs runs;
    scheduler.schedule_after(0, [&] {
        const quint64 doomed = scheduler.schedule_after(0.01, [&] { runs.add(9); });
        scheduler.cancel(doomed);
        scheduler.schedule_after(0.01, [&] { runs.add(2); });
        runs.add(1);
    });
    ASSERT_TRUE(runs.wait_for_count(2));
    EXPECT_EQ(runs.snapshot(), (std::vector<int>{1, 2}));
}

TEST(DeleteScheduler, AThrowingTaskDoesNotEndTheThread)
{
    DeleteScheduler scheduler;
    Runs runs;
    scheduler.schedule_after(0, [] { throw std::runtime_error("task failed"); });
    scheduler.schedule_after(0.02, [&] { runs.add(1); });
    ASSERT_TRUE(runs.wait_for_count(1));
}

TEST(DeleteScheduler, ShutdownDropsWaitingTasksAndJoinsARunningOne)
{
    DeleteScheduler scheduler;
    Gate gate;
    std::atomic_bool finished = false;
    std::atomic_bool dropped_ran = false;
    scheduler.schedule_after(0, [&] {
        gate.pass();
        finished = true;
    });
    scheduler.schedule_after(0.01, [&] { dropped_ran = true; });
    ASSERT_TRUE(gate.wait_entered());

    std::atomic_bool shut = false;
    std::thread closer([&] {
        scheduler.shutdown();
        shut = true;
    });
    // Shutdown drops the waiting task before it joins: the gate opens only
    // once the queue is empty, so the worker cannot take the dropped task
    // between the running one and the join.
    kestrune::test::sleep_until([&] { return scheduler.pending() == 0; }, 10000);
    EXPECT_EQ(scheduler.pending(), 0u);
    // Shutdown waits for the running task: it cannot return before the
    // gate opens, and once it returns the task has finished.
    EXPECT_FALSE(shut.load());
    EXPECT_FALSE(finished.load());
    gate.release();
    closer.join();
    EXPECT_TRUE(shut.load());
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(dropped_ran.load());
    EXPECT_EQ(scheduler.pending(), 0u);
    scheduler.shutdown(); // harmless when repeated
}

TEST(DeleteScheduler, ScheduleAfterShutdownStartsTheThreadAgain)
{
    DeleteScheduler scheduler;
    Runs runs;
    scheduler.schedule_after(0, [&] { runs.add(1); });
    ASSERT_TRUE(runs.wait_for_count(1));
    scheduler.shutdown();
    scheduler.schedule_after(0.01, [&] { runs.add(2); });
    ASSERT_TRUE(runs.wait_for_count(2));
    EXPECT_EQ(runs.snapshot(), (std::vector<int>{1, 2}));
}

// A task that schedules while shutdown joins it: shutdown still returns
// with no thread left, and the scheduler stays usable.
TEST(DeleteScheduler, ATaskSchedulingDuringShutdownDoesNotHangIt)
{
    DeleteScheduler scheduler;
    Gate gate;
    Runs runs;
    scheduler.schedule_after(0, [&] {
        gate.pass();
        scheduler.schedule_after(3600, [&] { runs.add(9); });
    });
    scheduler.schedule_after(3600, [&] { runs.add(8); });
    ASSERT_TRUE(gate.wait_entered());
    std::thread closer([&] { scheduler.shutdown(); });
    // Shutdown has taken the thread once the waiting task is gone; only then
    // does the running task schedule again.
    kestrune::test::sleep_until([&] { return scheduler.pending() == 0; }, 10000);
    ASSERT_EQ(scheduler.pending(), 0u);
    gate.release();
    closer.join();
    EXPECT_EQ(scheduler.pending(), 0u);
    scheduler.schedule_after(0, [&] { runs.add(1); });
    ASSERT_TRUE(runs.wait_for_count(1));
    EXPECT_EQ(runs.snapshot(), std::vector<int>{1});
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
