#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_sync.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "support/logs/catalog_log.h"
#include "support/net/http_test_server.h"
#include "support/test_env.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::sync_wallpaper_catalog;
using test::HttpTestServer;

namespace {

using kestrune::test::CatalogLog;

const QByteArray kCatalogPath = "/_kz_cdn/w/catalog.json";

// A content server, a clock the test moves by hand, and helpers for the
// wallpaper cache.
struct SyncFixture {
    HttpTestServer server;
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(1000.0);
    core::ScopedSyncClock clock{[now = now] { return now->load(); }};
    // The background sync reads the default address.
    core::ScopedContentServerAddresses addresses{{server.base_url() + "/_kz_cdn", base()}};
    QString cache = core::get_user_wallpapers_cache_dir();

    QString base() const { return server.base_url() + "/_kz_cdn/w"; }
    bool sync(bool force = false) const { return sync_wallpaper_catalog(force, base()); }
    void serve_catalog(const QByteArray &body) { server.route(kCatalogPath, 200, body, "application/json"); }
    void serve_thumbnail(const QString &name)
    {
        server.route("/_kz_cdn/w/thumbs/" + name.toUtf8(), 200, test::png_bytes(24, 24), "image/png");
    }
    int thumbnail_requests(const QString &name) const
    {
        return server.request_count("/_kz_cdn/w/thumbs/" + name.toUtf8());
    }
    QString thumb(const QString &name) const { return cache + "/thumbs/" + name; }
    QString tier_file(const QString &tier, const QString &name) const { return cache + "/" + tier + "/" + name; }
    QString cache_file() const { return cache + "/catalog_cache.json"; }
};

const QByteArray kTwoPictures = R"({"wallpapers":[{"filename":"kestrune_a.jpg"},{"filename":"kestrune_b.jpg"}]})";

} // namespace

TEST(CatalogSync, FirstSyncCachesTheCatalogAndFillsThumbnails)
{
    SyncFixture f;
    f.serve_catalog(kTwoPictures);
    f.serve_thumbnail("kestrune_a.jpg");
    f.serve_thumbnail("kestrune_b.jpg");

    EXPECT_TRUE(f.sync());

    EXPECT_EQ(test::readFile(f.cache_file()), kTwoPictures);
    EXPECT_TRUE(QFileInfo::exists(f.thumb("kestrune_a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(f.thumb("kestrune_b.jpg")));
}

TEST(CatalogSync, CooldownRefusesUnforcedSyncsForAnHour)
{
    struct Row {
        const char *name;
        double later;
        bool proceeds;
    };
    const Row rows[] = {
        {"ten minutes later", 600.0, false},
        {"just before the hour", 3599.999, false},
        {"exactly an hour later", 3600.0, true},
    };
    for (const Row &row : rows) {
        SyncFixture f;
        f.serve_catalog(kTwoPictures);
        f.serve_thumbnail("kestrune_a.jpg");
        f.serve_thumbnail("kestrune_b.jpg");
        // Each row starts after the previous row's time stamp has expired.
        static double start = 1000.0;
        start += 10000.0;
        f.now->store(start);
        ASSERT_TRUE(f.sync(true));
        const int before = f.server.total_requests();
        QFile::remove(f.cache_file());

        f.now->store(start + row.later);
        f.sync();

        EXPECT_EQ(f.server.total_requests() > before, row.proceeds) << row.name;
        EXPECT_EQ(QFileInfo::exists(f.cache_file()), row.proceeds) << row.name;
    }
}

TEST(CatalogSync, ForcedSyncInsideTheCooldownReportsAChange)
{
    SyncFixture f;
    f.serve_catalog(kTwoPictures);
    f.serve_thumbnail("kestrune_a.jpg");
    f.serve_thumbnail("kestrune_b.jpg");
    ASSERT_TRUE(f.sync());
    f.now->store(1010.0);

    EXPECT_FALSE(f.sync(false));
    EXPECT_TRUE(f.sync(true));
}

TEST(CatalogSync, NothingNewGivesNoChange)
{
    SyncFixture f;
    f.serve_catalog(kTwoPictures);
    f.serve_thumbnail("kestrune_a.jpg");
    f.serve_thumbnail("kestrune_b.jpg");
    ASSERT_TRUE(f.sync());
    f.now->store(1000.0 + 4000.0);
    EXPECT_FALSE(f.sync());
}

TEST(CatalogSync, UnreachableServerWithoutCacheKeepsTheTimeStamp)
{
    SyncFixture f;
    f.server.route(kCatalogPath, 503, "down");

    EXPECT_FALSE(f.sync());
    EXPECT_FALSE(f.sync());

    EXPECT_EQ(f.server.request_count(kCatalogPath), 2);
}

TEST(CatalogSync, UnreachableServerWithCacheUsesTheCachedCatalog)
{
    SyncFixture f;
    f.server.route(kCatalogPath, 503, "down");
    ASSERT_TRUE(test::writeFile(f.cache_file(), kTwoPictures));
    ASSERT_TRUE(test::writeFile(f.thumb("kestrune_a.jpg"), "thumb"));
    ASSERT_TRUE(test::writeFile(f.thumb("kestrune_b.jpg"), "thumb"));

    EXPECT_FALSE(f.sync());
    EXPECT_EQ(test::readFile(f.cache_file()), kTwoPictures);
    // The cool-down started: an unforced sync now does nothing at all.
    const int requests = f.server.total_requests();
    EXPECT_FALSE(f.sync());
    EXPECT_EQ(f.server.total_requests(), requests);
    EXPECT_TRUE(f.sync(true));
}

TEST(CatalogSync, StalePictureIsDeletedWithItsThumbnailAndRefetched)
{
    SyncFixture f;
    const QByteArray catalog = R"({"wallpapers":[{"filename":"kestrune_s.jpg","small":{"bytes":2000},"big_bytes":3000}]})";
    f.serve_catalog(catalog);
    f.serve_thumbnail("kestrune_s.jpg");
    ASSERT_TRUE(test::writeFile(f.cache_file(), catalog));
    ASSERT_TRUE(test::writeFile(f.tier_file("small", "kestrune_s.jpg"), QByteArray(2000, 's')));
    ASSERT_TRUE(test::writeFile(f.tier_file("big", "kestrune_s.jpg"), QByteArray(3001, 'b')));
    ASSERT_TRUE(test::writeFile(f.thumb("kestrune_s.jpg"), "old thumb"));

    EXPECT_TRUE(f.sync());

    EXPECT_TRUE(QFileInfo::exists(f.tier_file("small", "kestrune_s.jpg")));
    EXPECT_FALSE(QFileInfo::exists(f.tier_file("big", "kestrune_s.jpg")));
    EXPECT_EQ(f.thumbnail_requests("kestrune_s.jpg"), 1);
    EXPECT_NE(test::readFile(f.thumb("kestrune_s.jpg")), "old thumb");
}

TEST(CatalogSync, SizesThatDoNotCountNeverDeleteAPicture)
{
    SyncFixture f;
    const QByteArray catalog = R"({"wallpapers":[
        {"filename":"kestrune_1.jpg"},
        {"filename":"kestrune_2.jpg","small":{"bytes":0},"big_bytes":-5},
        {"filename":"kestrune_3.jpg","small_bytes":"10","big":{"bytes":10.0}},
        {"filename":"kestrune_4.jpg","small":{"bytes":true},"big_bytes":false}]})";
    f.serve_catalog(catalog);
    ASSERT_TRUE(test::writeFile(f.cache_file(), catalog));
    for (const QString name : {"kestrune_1.jpg", "kestrune_2.jpg", "kestrune_3.jpg", "kestrune_4.jpg"}) {
        ASSERT_TRUE(test::writeFile(f.tier_file("small", name), QByteArray(77, 'x')));
        ASSERT_TRUE(test::writeFile(f.tier_file("big", name), QByteArray(77, 'x')));
        ASSERT_TRUE(test::writeFile(f.thumb(name), "thumb"));
    }

    EXPECT_FALSE(f.sync());

    for (const QString name : {"kestrune_1.jpg", "kestrune_2.jpg", "kestrune_3.jpg", "kestrune_4.jpg"}) {
        EXPECT_TRUE(QFileInfo::exists(f.tier_file("small", name))) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(f.tier_file("big", name))) << name.toStdString();
    }
}

TEST(CatalogSync, ItemsWithoutAUsableNameAreSkipped)
{
    SyncFixture f;
    const QByteArray catalog = R"({"wallpapers":[1, "kestrune_x.jpg", null, {"title":"no name"},
        {"filename": 5}, {"filename": "../kestrune_up.jpg"}, {"filename": "kestrune_x.gif"},
        {"filename": "  kestrune_ok.jpg  "}]})";
    f.serve_catalog(catalog);
    f.serve_thumbnail("kestrune_ok.jpg");

    EXPECT_TRUE(f.sync());

    EXPECT_EQ(f.thumbnail_requests("kestrune_ok.jpg"), 1);
    EXPECT_EQ(f.server.total_requests(), 2);
    EXPECT_TRUE(QFileInfo::exists(f.thumb("kestrune_ok.jpg")));
}

TEST(CatalogSync, ThumbnailThatCannotBeObtainedLeavesTheResult)
{
    SyncFixture f;
    const QByteArray catalog = R"({"wallpapers":[{"filename":"kestrune_nothumb.jpg"}]})";
    f.serve_catalog(catalog);
    ASSERT_TRUE(test::writeFile(f.cache_file(), catalog));

    EXPECT_FALSE(f.sync());
    EXPECT_EQ(f.thumbnail_requests("kestrune_nothumb.jpg"), 1);
}

TEST(CatalogSync, CacheFileThatIsNotTextDoesNotBlockTheSync)
{
    SyncFixture f;
    f.serve_catalog(kTwoPictures);
    ASSERT_TRUE(test::writeFile(f.cache_file(), "\xff\xfe\x00garbage"));

    EXPECT_TRUE(f.sync());
    EXPECT_EQ(test::readFile(f.cache_file()), kTwoPictures);
}

// --- the background form ---------------------------------------------------------

namespace {

struct Delivery {
    int count = 0;
    bool last = false;
    bool on_main_thread = true;
};

// Starts one background sync and runs the main thread's event loop until its
// result has arrived (or a generous limit has passed), then lets any stray
// second emission arrive too.
Delivery run_background_sync(bool force)
{
    Delivery delivery;
    QObject receiver;
    QEventLoop loop;
    QObject::connect(core::get_wallpaper_catalog_events(), &core::WallpaperCatalogEvents::catalog_synced, &receiver,
                     [&](bool changed) {
                         ++delivery.count;
                         delivery.last = changed;
                         delivery.on_main_thread = delivery.on_main_thread
                             && QThread::currentThread() == QCoreApplication::instance()->thread();
                         loop.quit();
                     });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    core::async_sync_wallpaper_catalog(force);
    loop.exec();
    core::WallpaperCatalogSyncService::instance().wait_until_idle();
    QCoreApplication::processEvents();
    return delivery;
}

} // namespace

TEST(CatalogSyncBackground, ResultArrivesOnTheMainThreadExactlyOnce)
{
    SyncFixture f;
    f.serve_catalog(kTwoPictures);

    const Delivery delivery = run_background_sync(false);

    EXPECT_EQ(delivery.count, 1);
    EXPECT_TRUE(delivery.last);
    EXPECT_TRUE(delivery.on_main_thread);
    EXPECT_EQ(f.server.request_count(kCatalogPath), 1);
}

TEST(CatalogSyncBackground, RefusalByTheCooldownStillReportsOnce)
{
    SyncFixture f;
    f.serve_catalog(kTwoPictures);
    ASSERT_TRUE(f.sync());
    f.now->store(1600.0);

    const Delivery delivery = run_background_sync(false);

    EXPECT_EQ(delivery.count, 1);
    EXPECT_FALSE(delivery.last);
    EXPECT_EQ(f.server.request_count(kCatalogPath), 1);
}

TEST(CatalogSyncBackground, FailureIsLoggedAndReportedAsNoChange)
{
    SyncFixture f;
    f.serve_catalog(kTwoPictures);
    // A file where the wallpaper cache folder belongs.
    ASSERT_TRUE(QDir(f.cache).removeRecursively());
    ASSERT_TRUE(test::writeFile(f.cache, "in the way"));
    CatalogLog log;

    const Delivery delivery = run_background_sync(true);

    EXPECT_EQ(delivery.count, 1);
    EXPECT_FALSE(delivery.last);
    const QStringList lines = log.captured();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Background wallpaper catalog sync failed: ")) << lines[0].toStdString();
}

TEST(CatalogSyncBackground, ShutDownServiceStartsNothing)
{
    SyncFixture f;
    f.serve_catalog(kTwoPictures);
    core::WallpaperCatalogSyncService::instance().shutdown();

    int deliveries = 0;
    QObject receiver;
    QObject::connect(core::get_wallpaper_catalog_events(), &core::WallpaperCatalogEvents::catalog_synced, &receiver,
                     [&](bool) { ++deliveries; });
    core::async_sync_wallpaper_catalog(true);
    EXPECT_TRUE(core::WallpaperCatalogSyncService::instance().wait_until_idle(std::chrono::milliseconds(5000)));
    QCoreApplication::processEvents();

    EXPECT_EQ(deliveries, 0);
    EXPECT_EQ(f.server.total_requests(), 0);
}

TEST(CatalogSyncBackground, EventsObjectIsOneAndBelongsToTheMainThread)
{
    core::WallpaperCatalogEvents *first = nullptr;
    QThread *creator = QThread::create([&first] { first = core::get_wallpaper_catalog_events(); });
    creator->start();
    creator->wait();
    delete creator;
    EXPECT_EQ(core::get_wallpaper_catalog_events(), first);
    EXPECT_EQ(first->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(first->parent(), nullptr);
}

} // namespace KESTRUNE_TEST_FILE
