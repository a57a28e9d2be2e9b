#include "core/wallpaper/assets.h"
#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_tier_pictures.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "support/logs/catalog_log.h"
#include "support/net/http_test_server.h"
#include "support/test_env.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>

#include <filesystem>

#include <sys/stat.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::ensure_wallpaper_for_tier;
using test::HttpTestServer;

namespace {

using kestrune::test::CatalogLog;

// Everything a tier-picture test needs: a content server, a folder of
// shipped pictures of its own, and a working folder without a development
// copy of the content server (unless the test makes one).
struct TierFixture {
    HttpTestServer server;
    QString shipped_root = test::makeTempDir("shipped");
    QString shipped = shipped_root + "/assets/wallpapers";
    core::ScopedAssetFolders assets{core::AssetFolders{std::nullopt, shipped_root, QString(), QString()}};
    QString work = test::makeTempDir("work");
    QString previous_dir = QDir::currentPath();

    TierFixture() { QDir::setCurrent(work); }
    ~TierFixture() { QDir::setCurrent(previous_dir); }

    QString base() const { return server.base_url() + "/_kz_cdn/w"; }
    QString ensure(const QString &value, const QString &tier) const { return ensure_wallpaper_for_tier(value, tier, base()); }
};

QString tier_dir(const QString &tier)
{
    return core::get_user_wallpapers_cache_dir() + "/" + tier;
}

QString real(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

TEST(TierPictures, UsersOwnPictureIsReturnedWhereItLies)
{
    TierFixture f;
    const QString pictures = test::makeTempDir("Pictures");
    for (const QString name : {"holiday.jpg", "odd name.gif", "CON.jpg"}) {
        ASSERT_TRUE(test::writeFile(pictures + "/" + name, "x"));
        for (const QString tier : {"small", "big"})
            EXPECT_EQ(f.ensure("  " + pictures + "/" + name + " ", tier), real(pictures + "/" + name)) << name.toStdString();
    }
    EXPECT_EQ(f.server.total_requests(), 0);
}

TEST(TierPictures, RefusedValuesGiveNothing)
{
    TierFixture f;
    ASSERT_TRUE(test::writeFile(f.work + "/pics/a.jpg", "x"));
    const char *rows[] = {
        "", "   ", "builtin://", "builtin://  ", "pics/../pics/a.jpg", "builtin://../kestrune_a.jpg",
        "builtin://kestrune_a.gif", "builtin://kestrune_a.jpg.", "/no/such/folder/kestrune_x.bmp",
    };
    for (const char *value : rows)
        EXPECT_EQ(f.ensure(value, "big"), QString()) << value;
    EXPECT_EQ(f.server.total_requests(), 0);
}

TEST(TierPictures, CachedPictureMustExceedTheMinimum)
{
    struct Row {
        const char *name;
        qint64 size;
        bool fetched;
    };
    const Row rows[] = {{"exactly 1024 bytes", 1024, true}, {"1025 bytes", 1025, false}};
    for (const Row &row : rows) {
        TierFixture f;
        const QByteArray picture = test::png_bytes(40, 40);
        f.server.route("/_kz_cdn/w/big/kestrune_c.png", 200, picture, "image/png");
        ASSERT_TRUE(test::writeFile(tier_dir("big") + "/kestrune_c.png", QByteArray(row.size, 'c')));

        const QString path = f.ensure("builtin://kestrune_c.png", "big");

        EXPECT_EQ(path, real(tier_dir("big") + "/kestrune_c.png")) << row.name;
        EXPECT_EQ(f.server.total_requests(), row.fetched ? 1 : 0) << row.name;
        EXPECT_EQ(test::readFile(path), row.fetched ? picture : QByteArray(row.size, 'c')) << row.name;
    }
}

TEST(TierPictures, DownloadsIntoTheTierFolderUnderTheEncodedAddress)
{
    struct Row {
        QString value;
        QString tier;
        QByteArray target;
        QString file;
    };
    const Row rows[] = {
        {"builtin://kestrune_sea.jpg", "small", "/_kz_cdn/w/small/kestrune_sea.jpg", "kestrune_sea.jpg"},
        {"BUILTIN://KESTRUNE_Sea.jpg", "big", "/_kz_cdn/w/big/KESTRUNE_Sea.jpg", "KESTRUNE_Sea.jpg"},
        {"builtin://kestrune_a?b#c%d.png", "big", "/_kz_cdn/w/big/kestrune_a%3Fb%23c%25d.png", "kestrune_a?b#c%d.png"},
        {"/elsewhere/Wallpapers/kestrune_far.webp", "small", "/_kz_cdn/w/small/kestrune_far.webp", "kestrune_far.webp"},
        {"kestrune_bare.jpg", "big", "/_kz_cdn/w/big/kestrune_bare.jpg", "kestrune_bare.jpg"},
    };
    for (const Row &row : rows) {
        TierFixture f;
        const QByteArray picture = test::jpeg_bytes(64, 48);
        f.server.route(row.target, 200, picture, "image/jpeg");

        const QString path = f.ensure(row.value, row.tier);

        EXPECT_EQ(path, real(tier_dir(row.tier) + "/" + row.file)) << row.value.toStdString();
        EXPECT_EQ(test::readFile(path), picture);
        EXPECT_EQ(f.server.request_count(row.target), 1) << row.target.toStdString();
    }
}

TEST(TierPictures, RefusedRepliesLeaveTheDestinationAloneWithoutALogLine)
{
    struct Row {
        const char *name;
        QByteArray body;
    };
    const Row rows[] = {
        {"HTML page", "<!doctype html><html>" + QByteArray(2000, ' ') + "</html>"},
        {"too small", test::png_bytes(2, 2, 1023)},
        {"over the image cap", QByteArray(core::MAX_IMAGE_BYTES + 1, 'z')},
    };
    for (const Row &row : rows) {
        TierFixture f;
        f.server.route("/_kz_cdn/w/big/kestrune_r.jpg", 200, row.body, "image/jpeg");
        ASSERT_TRUE(test::writeFile(tier_dir("big") + "/kestrune_r.jpg", "old"));
        CatalogLog log;

        EXPECT_EQ(f.ensure("builtin://kestrune_r.jpg", "big"), "builtin://kestrune_r.jpg") << row.name;

        EXPECT_EQ(test::readFile(tier_dir("big") + "/kestrune_r.jpg"), "old") << row.name;
        EXPECT_TRUE(log.captured().isEmpty()) << row.name;
        EXPECT_EQ(QDir(tier_dir("big")).entryList(QDir::Files | QDir::Hidden).size(), 1) << row.name;
    }
}

TEST(TierPictures, FailedDownloadIsLoggedAndFallsBack)
{
    TierFixture f;
    CatalogLog log;
    EXPECT_EQ(f.ensure(" builtin://kestrune_gone.jpg", "small"), " builtin://kestrune_gone.jpg");
    const QStringList lines = log.captured();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Server download fallback for " + f.base() + "/small/kestrune_gone.jpg: "))
        << lines[0].toStdString();
}

TEST(TierPictures, DevelopmentFolderIsCopiedWithItsAttributes)
{
    TierFixture f;
    const QString source = f.work + "/webhost_upload/_kz_cdn/w/big/kestrune_dev.jpg";
    ASSERT_TRUE(test::writeFile(source, QByteArray(2048, 'd')));
    ASSERT_EQ(::chmod(source.toLocal8Bit().constData(), 0640), 0);
    const auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(source.toStdString(), stamp);

    const QString path = f.ensure("builtin://kestrune_dev.jpg", "big");

    ASSERT_EQ(path, real(tier_dir("big") + "/kestrune_dev.jpg"));
    EXPECT_EQ(test::readFile(path), QByteArray(2048, 'd'));
    EXPECT_EQ(std::filesystem::last_write_time(path.toStdString()), stamp);
    EXPECT_EQ(QFileInfo(path).permissions(), QFileInfo(source).permissions());
}

TEST(TierPictures, TooSmallDevelopmentCopyIsPassedOver)
{
    TierFixture f;
    ASSERT_TRUE(test::writeFile(f.work + "/webhost_upload/wallpapers/big/kestrune_dev.jpg", QByteArray(1024, 'd')));
    EXPECT_EQ(f.ensure("builtin://kestrune_dev.jpg", "big"), "builtin://kestrune_dev.jpg");
}

TEST(TierPictures, ShippedPictureServesBothTiers)
{
    TierFixture f;
    const QByteArray shipped = test::png_bytes(320, 100);
    ASSERT_TRUE(test::writeFile(f.shipped + "/kestrune_ship.png", shipped));

    const QString big = f.ensure("builtin://kestrune_ship.png", "big");
    EXPECT_EQ(big, real(tier_dir("big") + "/kestrune_ship.png"));
    EXPECT_EQ(test::readFile(big), shipped);

    const QString small = f.ensure("builtin://kestrune_ship.png", "small");
    EXPECT_EQ(small, real(tier_dir("small") + "/kestrune_ship.png"));
    QImageReader reader(small);
    EXPECT_EQ(reader.format(), "jpeg");
    const QSize size = reader.size();
    EXPECT_TRUE(size.width() == 1920 || size.height() == 1080) << size.width() << "x" << size.height();
    EXPECT_GE(size.width(), 1920);
    EXPECT_GE(size.height(), 1080);
}

TEST(TierPictures, ProgramPictureAtAPathIsServedFromTheCacheFirst)
{
    TierFixture f;
    const QString own = test::makeTempDir("Downloads") + "/kestrune_mine.jpg";
    ASSERT_TRUE(test::writeFile(own, "tiny but present"));
    ASSERT_TRUE(test::writeFile(tier_dir("big") + "/kestrune_mine.jpg", QByteArray(4000, 'm')));
    EXPECT_EQ(f.ensure(own, "big"), real(tier_dir("big") + "/kestrune_mine.jpg"));
    // Found nowhere else: the file itself serves, last.
    EXPECT_EQ(f.ensure(own, "small"), real(own));
}

TEST(TierPictures, FolderPartOfAReferenceDoesNotChooseThePicture)
{
    TierFixture f;
    ASSERT_TRUE(test::writeFile(tier_dir("small") + "/kestrune_f.jpg", QByteArray(2000, 'f')));
    EXPECT_EQ(f.ensure("builtin://some/folder/kestrune_f.jpg", "small"), real(tier_dir("small") + "/kestrune_f.jpg"));
}

TEST(TierPictures, LinkInTheTierFolderMayNotLeadOut)
{
    TierFixture f;
    const QString outside = test::makeTempDir("outside") + "/x.jpg";
    ASSERT_TRUE(test::writeFile(outside, QByteArray(4096, 'o')));
    ASSERT_TRUE(QDir().mkpath(tier_dir("big")));
    std::filesystem::create_symlink(outside.toStdString(), (tier_dir("big") + "/kestrune_link.jpg").toStdString());
    EXPECT_EQ(f.ensure("builtin://kestrune_link.jpg", "big"), QString());
    EXPECT_EQ(f.server.total_requests(), 0);
}

TEST(TierPictures, FileSystemFailureGivesNothing)
{
    TierFixture f;
    // A file where the wallpaper cache folder should be.
    const QString cache = core::get_user_wallpapers_cache_dir();
    ASSERT_TRUE(QDir(cache).removeRecursively());
    ASSERT_TRUE(test::writeFile(cache, "in the way"));
    EXPECT_EQ(f.ensure("builtin://kestrune_x.jpg", "big"), QString());
}

TEST(CatalogExpectedBytes, SizesAnnouncedByAnItem)
{
    using nlohmann::ordered_json;
    struct Row {
        const char *item;
        const char *tier;
        std::optional<qint64> expected;
    };
    const Row rows[] = {
        {R"({"small": {"bytes": 500}})", "small", 500},
        {R"({"small": {"bytes": 500}})", "big", std::nullopt},
        {R"({"big_bytes": 700})", "big", 700},
        {R"({"small": {"bytes": 0}, "small_bytes": 900})", "small", std::nullopt},
        {R"({"small": {"bytes": -3}, "small_bytes": 900})", "small", std::nullopt},
        {R"({"small": {"bytes": true}, "small_bytes": 900})", "small", 900},
        {R"({"small": {"bytes": "500"}, "small_bytes": 900})", "small", 900},
        {R"({"small": 5, "small_bytes": 900})", "small", 900},
        {R"({"small_bytes": 900.0})", "small", std::nullopt},
        {R"({"small_bytes": 9e2})", "small", std::nullopt},
        {R"({"small_bytes": false})", "small", std::nullopt},
        {R"({"big_bytes": 18446744073709551615})", "big", std::numeric_limits<qint64>::max()},
        {R"([{"small_bytes": 900}])", "small", std::nullopt},
        {R"("small_bytes")", "small", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(core::_catalog_expected_bytes(ordered_json::parse(row.item), row.tier), row.expected)
            << row.item << " / " << row.tier;
}

} // namespace KESTRUNE_TEST_FILE
