// The desktop picture cache: gsettings is asked on the cache's worker, the
// caller never waits for it, the answer is kept until the settings folder
// changes, and asks never pile up. Real files in a temporary folder.

#include "platform/linux/gnome_picture_cache.h"

#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/thread_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <atomic>
#include <mutex>
#include <semaphore>
#include <thread>

namespace KESTRUNE_TEST_FILE {

using kestrune::platform::gnome::DesktopPictureCache;

namespace {

// Counts a signal's emissions, as the event loop delivers them.
class Count
{
public:
    template<class Signal>
    Count(DesktopPictureCache &cache, Signal signal)
    {
        QObject::connect(&cache, signal, &cache, [this] { ++m_count; });
    }
    int count() const { return m_count; }
    // Runs the event loop until one more has arrived than `seen`.
    bool wait(int seen) { return kestrune::test::run_events_until([&] { return m_count > seen; }, 5000); }

private:
    int m_count = 0;
};

// An ask the test answers: it records the thread it ran on and can be held
// until the test lets it go.
class ScriptedAsk
{
public:
    DesktopPictureCache::Ask ask()
    {
        return [this]() -> std::optional<QString> {
            {
                const std::lock_guard lock(m_mutex);
                m_threads.append(QThread::currentThread());
            }
            if (m_hold)
                m_release.acquire();
            const std::lock_guard lock(m_mutex);
            m_finished = true;
            return m_answer;
        };
    }

    void answer(const std::optional<QString> &path)
    {
        const std::lock_guard lock(m_mutex);
        m_answer = path;
    }
    void hold() { m_hold = true; }
    void release() { m_release.release(); }
    int asks() const
    {
        const std::lock_guard lock(m_mutex);
        return int(m_threads.size());
    }
    bool finished() const
    {
        const std::lock_guard lock(m_mutex);
        return m_finished;
    }
    QThread *thread_of_first() const
    {
        const std::lock_guard lock(m_mutex);
        return m_threads.value(0);
    }

private:
    mutable std::mutex m_mutex;
    QList<QThread *> m_threads;
    std::optional<QString> m_answer;
    bool m_finished = false;
    std::atomic_bool m_hold{false};
    std::counting_semaphore<16> m_release{0};
};

class PictureCache : public ::testing::Test
{
protected:
    PictureCache()
        : m_dir(kestrune::test::makeTempDir(QStringLiteral("picture-cache")))
        , m_settings(m_dir + QStringLiteral("/dconf"))
        , m_picture(m_dir + QStringLiteral("/desktop.png"))
    {
        QDir().mkpath(m_settings);
        EXPECT_TRUE(kestrune::test::writeFile(m_picture, "png"));
    }

    QString m_dir;
    QString m_settings;
    QString m_picture;
    ScriptedAsk m_ask;
};

TEST_F(PictureCache, TheSettingsAreAskedOnTheWorkerWhileTheCallerGoesOn)
{
    m_ask.answer(m_picture);
    m_ask.hold();
    DesktopPictureCache cache(m_ask.ask(), m_settings, 0);
    Count answered(cache, &DesktopPictureCache::answered);

    // The tool is still running: the caller gets nothing yet, at once.
    EXPECT_EQ(cache.picture(), std::nullopt);
    EXPECT_EQ(cache.picture(), std::nullopt);
    m_ask.release();
    ASSERT_TRUE(answered.wait(0));
    EXPECT_EQ(cache.picture(), m_picture);
    EXPECT_NE(m_ask.thread_of_first(), QThread::currentThread());
    EXPECT_EQ(m_ask.asks(), 1) << "requests before the answer were one ask";
}

TEST_F(PictureCache, TheAnswerIsKeptUntilTheSettingsChange)
{
    m_ask.answer(m_picture);
    DesktopPictureCache cache(m_ask.ask(), m_settings, 0);
    Count answered(cache, &DesktopPictureCache::answered);
    Count changed(cache, &DesktopPictureCache::picture_changed);
    cache.picture();
    ASSERT_TRUE(answered.wait(0));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cache.picture(), m_picture);
    EXPECT_EQ(m_ask.asks(), 1);
    EXPECT_EQ(changed.count(), 1);

    // dconf writes its database anew when a setting changes.
    const QString other = m_dir + QStringLiteral("/other.png");
    ASSERT_TRUE(kestrune::test::writeFile(other, "png"));
    m_ask.answer(other);
    ASSERT_TRUE(kestrune::test::writeFile(m_settings + QStringLiteral("/user"), "settings"));
    ASSERT_TRUE(changed.wait(1));
    EXPECT_EQ(cache.picture(), other);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(PictureCache, ANamedPictureThatIsGoneIsNoPicture)
{
    m_ask.answer(m_picture);
    DesktopPictureCache cache(m_ask.ask(), m_settings, 0);
    Count answered(cache, &DesktopPictureCache::answered);
    cache.picture();
    ASSERT_TRUE(answered.wait(0));
    ASSERT_TRUE(QFile::remove(m_picture));
    EXPECT_EQ(cache.picture(), std::nullopt);
    ASSERT_TRUE(kestrune::test::writeFile(m_picture, "png"));
    EXPECT_EQ(cache.picture(), m_picture);
}

TEST_F(PictureCache, WithoutASettingsFolderTheClockAsksAgain)
{
    m_ask.answer(std::nullopt);
    DesktopPictureCache cache(m_ask.ask(), m_dir + QStringLiteral("/none"), 20);
    Count changed(cache, &DesktopPictureCache::picture_changed);
    cache.picture();
    m_ask.answer(m_picture);
    ASSERT_TRUE(changed.wait(0));
    EXPECT_EQ(cache.picture(), m_picture);
}

TEST_F(PictureCache, ACacheGoingWhileTheToolRunsWaitsForIt)
{
    m_ask.hold();
    auto cache = std::make_unique<DesktopPictureCache>(m_ask.ask(), m_settings, 0);
    cache->picture();
    ASSERT_TRUE(kestrune::test::sleep_until([this] { return m_ask.asks() > 0; }, 30000));
    // Let go only once the cache has begun to go.
    std::jthread releaser([this] {
        QThread::msleep(50);
        m_ask.release();
    });
    cache.reset();
    EXPECT_TRUE(m_ask.finished()) << "the cache went while its worker still ran";
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
