// The waits the tests are built on sleep while they wait, so the threads
// they wait for get the CPU on a one-core machine too, and an event-loop
// wait still sees a condition another thread changes without posting.

#include "support/event_wait.h"
#include "support/thread_wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

namespace KESTRUNE_TEST_FILE {

namespace {

// The CPU time this thread has used, in nanoseconds.
qint64 thread_cpu_ns()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

TEST(Waits, AWaitThatTimesOutSpendsItsTimeAsleep)
{
    using Wait = std::function<bool(const std::function<bool()> &, int)>;
    struct Row
    {
        const char *name;
        Wait wait;
    };
    const Row rows[] = {
        {"event loop", [](const auto &done, int ms) { return kestrune::test::run_events_until(done, ms); }},
        {"no event loop", [](const auto &done, int ms) { return kestrune::test::sleep_until(done, ms); }},
    };
    constexpr int kWaitMs = 300;
    // Wakes an event-loop wait that would otherwise sleep past its time for
    // ever, so it fails instead of hanging the run.
    QObject waker;
    QTimer::singleShot(3000, &waker, [] {});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu_before = thread_cpu_ns();
        EXPECT_FALSE(row.wait([] { return false; }, kWaitMs));
        const qint64 cpu_ns = thread_cpu_ns() - cpu_before;
        const qint64 wall_ns = wall.nsecsElapsed();
        EXPECT_GE(wall_ns, qint64(kWaitMs) * 1000000);
        EXPECT_LT(wall_ns, qint64(kWaitMs + 2000) * 1000000) << "the wait slept long past its time";
        // A loop that spins uses about all of its time; one that sleeps, a
        // few wake-ups' worth.
        EXPECT_LT(cpu_ns * 4, wall_ns) << "the wait used " << cpu_ns / 1000000 << " ms of CPU in "
                                       << wall_ns / 1000000 << " ms";
    }
}

TEST(Waits, AConditionAnotherThreadSetsWithoutPostingEndsAnEventLoopWait)
{
    std::atomic_bool set = false;
    std::thread setter([&set] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        set = true;
    });
    // Nothing else wakes the loop before the wait has given up, should its
    // own timer not: then it fails instead of hanging the run.
    QObject waker;
    QTimer::singleShot(6000, &waker, [] {});
    QElapsedTimer wall;
    wall.start();
    EXPECT_TRUE(kestrune::test::run_events_until([&set] { return set.load(); }, 5000));
    EXPECT_LT(wall.elapsed(), 3000) << "seen only when something else woke the loop";
    setter.join();
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
