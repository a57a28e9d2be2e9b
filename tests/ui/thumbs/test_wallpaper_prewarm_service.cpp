#include "ui/thumbs/wallpaper_prewarm_service.h"

#include "support/logs/category_log.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::WallpaperPrewarmService;

namespace {

// What a pass saw and did, written from the worker thread.
struct PassProbe
{
    QSemaphore began;
    std::atomic<bool> ended{false};
    std::atomic<int> runs{0};
    QString thread_name; // written before `began` is released
};

TEST(WallpaperPrewarmService, StopInterruptsThePassAndJoinsItsThread)
{
    PassProbe probe;
    WallpaperPrewarmService service;
    ASSERT_TRUE(service.start([&probe](const std::function<bool()> &stop_requested) {
        ++probe.runs;
        probe.thread_name = QThread::currentThread()->objectName();
        probe.began.release();
        while (!stop_requested())
            QThread::msleep(1);
        probe.ended = true;
    }));
    ASSERT_TRUE(probe.began.tryAcquire(1, 10000));
    EXPECT_TRUE(service.running());
    EXPECT_EQ(probe.thread_name, QStringLiteral("Kestrune-ThumbPrewarm"));

    service.stop();
    EXPECT_TRUE(probe.ended);
    EXPECT_FALSE(service.running());
    service.stop(); // again: nothing left to stop

    // A service starts its pass once in its life.
    EXPECT_FALSE(service.start([&probe](const std::function<bool()> &) { ++probe.runs; }));
    EXPECT_EQ(probe.runs.load(), 1);
}

TEST(WallpaperPrewarmService, APassThatOutlastsTheStopWaitIsStillJoined)
{
    PassProbe probe;
    kestrune::test::CategoryLog log("kestrune.ui.wallpaper_prewarm");
    {
        WallpaperPrewarmService service(/*stop_wait_ms=*/1);
        service.start([&probe](const std::function<bool()> &) {
            probe.began.release();
            // Ignores the stop question, as a long decode does.
            QThread::msleep(200);
            probe.ended = true;
        });
        ASSERT_TRUE(probe.began.tryAcquire(1, 10000));
    } // the destructor stops: it must not return while the pass runs
    EXPECT_TRUE(probe.ended);
    ASSERT_EQ(log.captured().size(), 1);
    EXPECT_TRUE(log.captured().at(0).contains(QStringLiteral("still busy")));
}

TEST(WallpaperPrewarmService, AFailingPassIsLoggedAndTheProgramCarriesOn)
{
    kestrune::test::CategoryLog log("kestrune.ui.wallpaper_prewarm");
    WallpaperPrewarmService service;
    service.start([](const std::function<bool()> &) { throw std::runtime_error("decoder gave up"); });
    ASSERT_TRUE(service.wait(10000));
    ASSERT_EQ(log.captured().size(), 1);
    EXPECT_EQ(log.captured().at(0),
              QStringLiteral("Unhandled error in wallpaper thumbnail pre-warm : decoder gave up"));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
