// The stop of the two watching services at shut-down: a watcher thread is
// stopped and joined, one that will not stop is waited for no longer than
// the service's limit and then let go of, and stopping again is harmless.
// The canvas's stop sequence relies on both never throwing and never
// blocking without end.

#include "core/sync/target_sync.h"
#include "core/sync/watcher.h"

#include "support/logs/category_log.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

// A watcher that keeps running after it is asked to stop, until the test
// lets it go.
class StubbornWatcher : public QThread
{
public:
    QSemaphore release;

protected:
    void run() override { release.acquire(); }
};

// One of the two services behind the same three operations.
struct Service
{
    std::function<void(std::unique_ptr<QThread>)> adopt;
    std::function<void()> stop;
    std::function<bool()> stopped;
};

struct StopRow
{
    const char *name;
    std::function<Service()> make;
    const char *category;
    int wait_limit_ms;
    QStringList lines_after_a_clean_stop;
};

void PrintTo(const StopRow &row, std::ostream *os)
{
    *os << row.name;
}

Service save_as_monitor()
{
    auto service = std::make_shared<core::SaveAsMonitorService>(core::SaveAsMonitorService::Callback{});
    return {[service](std::unique_ptr<QThread> thread) { service->_adopt_watcher(std::move(thread)); },
            [service] { service->stop(); }, [service] { return service->stopped(); }};
}

// Target sync's observer around a plain thread: stopping it quits the
// thread and waits, and lets go of one that does not end in time.
class ThreadObserver final : public platform::fswatch::FsObserver
{
public:
    explicit ThreadObserver(std::unique_ptr<QThread> thread)
        : m_thread(std::move(thread))
    {
    }
    void start() override {}
    bool is_alive() const override { return m_thread && m_thread->isRunning(); }
    bool stop(int timeout_ms) override
    {
        m_thread->requestInterruption();
        m_thread->quit();
        if (m_thread->wait(timeout_ms))
            return true;
        (void)m_thread.release();
        return false;
    }
    platform::fswatch::WatchHandle schedule(std::shared_ptr<platform::fswatch::FsEventHandler>,
                                            const QString &) override
    {
        return 0;
    }
    void unschedule(platform::fswatch::WatchHandle) override {}

private:
    std::unique_ptr<QThread> m_thread;
};

Service target_sync()
{
    auto service = std::make_shared<core::TargetSyncService>(nullptr);
    return {[service](std::unique_ptr<QThread> thread) {
                service->_adopt_observer(std::make_unique<ThreadObserver>(std::move(thread)));
            },
            [service] { service->stop(); }, [service] { return service->stopped(); }};
}

class ServiceStop : public ::testing::TestWithParam<StopRow>
{
};

TEST_P(ServiceStop, WithoutAWatcherThreadItOnlyMarksItselfStopped)
{
    const StopRow &row = GetParam();
    const Service service = row.make();
    test::CategoryLog log(QLatin1String(row.category));

    service.stop();
    service.stop();

    EXPECT_TRUE(service.stopped());
    EXPECT_EQ(log.lines(), QStringList());
}

TEST_P(ServiceStop, AWatcherThreadIsStoppedAndJoinedOnce)
{
    const StopRow &row = GetParam();
    const Service service = row.make();
    auto thread = std::make_unique<QThread>(); // runs an event loop until quit
    QThread *watcher = thread.get();
    watcher->start();
    service.adopt(std::move(thread));
    test::CategoryLog log(QLatin1String(row.category));

    service.stop();
    EXPECT_EQ(log.lines(), row.lines_after_a_clean_stop);
    service.stop(); // the thread is gone: nothing more to do or say

    EXPECT_EQ(log.lines(), row.lines_after_a_clean_stop);
    EXPECT_TRUE(service.stopped());
}

TEST_P(ServiceStop, AWatcherThatWillNotStopIsWaitedForUpToTheLimitThenLetGo)
{
    const StopRow &row = GetParam();
    const Service service = row.make();
    auto thread = std::make_unique<StubbornWatcher>();
    StubbornWatcher *watcher = thread.get();
    watcher->start();
    service.adopt(std::move(thread));
    test::CategoryLog log(QLatin1String(row.category));

    QElapsedTimer waited;
    waited.start();
    service.stop();
    const qint64 elapsed = waited.elapsed();

    EXPECT_GE(elapsed, row.wait_limit_ms - 50) << "it waited for the thread";
    const QStringList lines = log.lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.constFirst().startsWith(QLatin1String("warning: "))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.constFirst().contains(QString::number(row.wait_limit_ms)));
    EXPECT_TRUE(watcher->isRunning()) << "let go of, not destroyed while running";

    // The process would end here; the test lets the thread finish instead.
    watcher->release.release();
    ASSERT_TRUE(watcher->wait(10000));
    delete watcher;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ServiceStop,
    ::testing::Values(StopRow{"save_as_monitor", &save_as_monitor, "kestrune.core.watcher",
                              core::SaveAsMonitorService::STOP_WAIT_MS,
                              {QStringLiteral("info: SaveAsMonitorService stopped.")}},
                      StopRow{"target_sync", &target_sync, "kestrune.core.target_sync",
                              core::TargetSyncService::STOP_WAIT_MS, {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
