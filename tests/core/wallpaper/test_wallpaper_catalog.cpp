/*
 * Runs the catalog fetch and the thumbnail cache against an HTTP test server and checks three
 * things: the value returned, the files left on disk and the requests the server saw. The catalog
 * tests follow one path: download, check, write to the cache file, and return the cached copy when
 * any of that fails. The thumbnail tests go from the cached file to a download and then to the
 * shipped pictures. The user cache folder is the shared state. Several tests expect it to be empty
 * at the start without clearing it, so files must not carry over from one test to the next.
 */
#include "core/wallpaper/assets.h"
#include "core/wallpaper/wallpaper_catalog_fetch.h"
#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "support/logs/catalog_log.h"
#include "support/net/http_test_server.h"
#include "support/test_env.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

#include <filesystem>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::CatalogFetchOptions;
using core::ThumbnailOptions;
using test::HttpTestServer;

namespace {

using kestrune::test::CatalogLog;

// Must stay in step with wallpaper_base(): the fetch appends "/catalog.json" to that base, and the
// server is given this full path.
const QByteArray kCatalogPath = "/_kz_cdn/w/catalog.json";
const QByteArray kLiveCatalog = R"({"wallpapers": [ {"filename": "kestrune_dawn.jpg", "title": "Dawn \u00e9"},
  {"filename": "kestrune_dusk.jpg", "small": {"bytes": 12}} ], "extra": 1}
)";
// Its one file name does not occur in kLiveCatalog, so a result shows whether it came from the
// cache or from the server.
const QByteArray kOldCatalog = R"({"wallpapers":[{"filename":"kestrune_old.jpg"}]})";

QString wallpaper_base(const HttpTestServer &server)
{
    return server.base_url() + "/_kz_cdn/w";
}

QString cache_file()
{
    return core::get_user_wallpapers_cache_dir() + "/catalog_cache.json";
}

// An object without "filename" shows up as "?". The items must be objects, since value() throws on
// other JSON types; CacheFileShapes has a number and a string as items and so compares counts
// only.
QStringList filenames(const std::vector<core::WallpaperCatalogItem> &items)
{
    QStringList names;
    for (const auto &item : items)
        names << QString::fromStdString(item.value("filename", std::string("?")));
    return names;
}

// Leaves allow_network at its default, which the tests that expect a request rely on.
CatalogFetchOptions online(const HttpTestServer &server)
{
    CatalogFetchOptions options;
    options.base_url = wallpaper_base(server);
    options.timeout = std::chrono::milliseconds(3000);
    return options;
}

// A catalog document of exactly `size` bytes.
QByteArray catalog_of_size(qint64 size)
{
    // The fixed parts take 55 and 2 bytes, so size must be at least 57. For 2097152 bytes the
    // padding is 2097095 characters. It sits in a member of its own, which keeps the document
    // valid JSON with one item at any length.
    const QByteArray head = R"({"wallpapers":[{"filename":"kestrune_big.jpg"}],"pad":")";
    const QByteArray tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// Hidden files are listed so that a leftover temporary file with a leading dot is noticed. Folders
// are not, so a folder placed as an obstacle does not count, and a missing folder gives an empty
// list too.
QStringList files_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(OnlineCatalog, LiveCatalogIsReturnedAndCachedByteForByte)
{
    HttpTestServer server;
    server.route(kCatalogPath, 200, kLiveCatalog, "application/json");

    const auto items = core::fetch_online_catalog(online(server));

    EXPECT_EQ(filenames(items), QStringList({"kestrune_dawn.jpg", "kestrune_dusk.jpg"}));
    // Members other than the file name must reach the caller unchanged, nested ones included.
    EXPECT_EQ(items[1]["small"]["bytes"], 12);
    EXPECT_EQ(test::readFile(cache_file()), kLiveCatalog);
    // The second fetch runs with a cache file already in place, so replacing an existing file is
    // covered as well.
    EXPECT_EQ(core::fetch_online_catalog(online(server)).size(), 2u);
    EXPECT_EQ(test::readFile(cache_file()), kLiveCatalog);
}

TEST(OnlineCatalog, SendsExactlyTheClientHeaders)
{
    HttpTestServer server;
    server.route(kCatalogPath, 200, kLiveCatalog);
    core::fetch_online_catalog(online(server));
    const auto requests = server.requests();
    // Asserted rather than expected, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].headers.value("user-agent"), "Kestrune-Client/1.6");
    EXPECT_EQ(requests[0].headers.value("x-kestrune-client"), "1");
    // The names are compared in their exact spelling. The list is an upper limit: a header outside
    // it fails the test, while the presence of the two client headers is proved by the value
    // checks above.
    for (const QByteArray &name : requests[0].header_names)
        EXPECT_TRUE(QList<QByteArray>({"Host", "User-Agent", "Accept", "X-Kestrune-Client"}).contains(name)) << name.toStdString();
}

// Runs every row twice, first without a cache file and then with one. A refused reply must give
// the cached items or an empty list, and must neither create nor change the cache file.
TEST(OnlineCatalog, RefusedLiveCatalogsFallBackToTheCache)
{
    struct Row {
        const char *name;
        int status;
        QByteArray body;
        // True where a warning is expected. A JSON object without a filled "wallpapers" array and
        // a body over the cap are refused silently; HTTP errors, undecodable text and a top level
        // that is not an object leave one line.
        bool logged;
    };
    const Row rows[] = {
        {"empty array", 200, R"({"wallpapers": []})", false},
        {"wallpapers is an object", 200, R"({"wallpapers": {"a": 1}})", false},
        {"wallpapers missing", 200, R"({"other": []})", false},
        {"top level is an array", 200, R"([{"filename": "kestrune_a.jpg"}])", true},
        {"not JSON", 200, "<html><body>hello</body></html>", true},
        {"not UTF-8", 200, "{\"wallpapers\": [{\"filename\": \"k\xff.jpg\"}]}", true},
        {"byte-order mark", 200, "\xEF\xBB\xBF{\"wallpapers\": [{\"filename\": \"kestrune_a.jpg\"}]}", true},
        {"server error", 500, kLiveCatalog, true},
        {"not found", 404, "", true},
        {"one byte over the cap", 200, catalog_of_size(core::MAX_CATALOG_BYTES + 1), false},
    };
    HttpTestServer server;
    for (const bool with_cache : {false, true}) {
        for (const Row &row : rows) {
            // The previous row may have left its cache file here, which would make a run without a
            // cache return the old item.
            QFile::remove(cache_file());
            if (with_cache) {
                ASSERT_TRUE(test::writeFile(cache_file(), kOldCatalog));
            }
            server.route(kCatalogPath, row.status, row.body);
            // Created anew for each row, after the setup, so the captured lines belong to this
            // fetch alone.
            CatalogLog log;

            const auto items = core::fetch_online_catalog(online(server));

            const QStringList expected = with_cache ? QStringList({"kestrune_old.jpg"}) : QStringList();
            EXPECT_EQ(filenames(items), expected) << row.name;
            // Without a cache, a file appearing here would mean that a refused body had been
            // stored.
            EXPECT_EQ(QFileInfo::exists(cache_file()), with_cache) << row.name;
            if (with_cache) {
                EXPECT_EQ(test::readFile(cache_file()), kOldCatalog) << row.name;
            }
            const QStringList lines = log.captured();
            EXPECT_EQ(lines.size(), row.logged ? 1 : 0) << row.name;
            if (row.logged && !lines.isEmpty()) {
                // Only the start is fixed, up to the address and colon; the reason that follows
                // differs from row to row.
                EXPECT_TRUE(lines[0].startsWith("Could not fetch live wallpaper catalog from "
                                                + wallpaper_base(server) + "/catalog.json: "))
                    << lines[0].toStdString();
            }
        }
    }
}

TEST(OnlineCatalog, BodyOfExactlyTheCapIsAccepted)
{
    HttpTestServer server;
    const QByteArray body = catalog_of_size(core::MAX_CATALOG_BYTES);
    // Pins the cap to its number, 2 * 1024 * 1024, so a changed constant is noticed here. This
    // size is accepted, while the table above shows 2097153 bytes being refused.
    ASSERT_EQ(body.size(), 2097152);
    server.route(kCatalogPath, 200, body);

    EXPECT_EQ(filenames(core::fetch_online_catalog(online(server))), QStringList({"kestrune_big.jpg"}));
    EXPECT_EQ(test::readFile(cache_file()), body);
}

TEST(OnlineCatalog, WithoutNetworkOnlyTheCacheIsRead)
{
    HttpTestServer server;
    server.route(kCatalogPath, 200, kLiveCatalog);
    CatalogFetchOptions options = online(server);
    options.allow_network = false;

    // Must come before the cache file is written: with neither network nor cache the result is
    // empty, not an error.
    EXPECT_TRUE(core::fetch_online_catalog(options).empty());
    ASSERT_TRUE(test::writeFile(cache_file(), kOldCatalog));
    EXPECT_EQ(filenames(core::fetch_online_catalog(options)), QStringList({"kestrune_old.jpg"}));
    EXPECT_EQ(server.total_requests(), 0);
}

// Reads the cache with the network off. Only the outer shape counts: the array [1, "x"] gives two
// items although neither is an object. Unusable files give an empty list and, unlike a bad live
// reply, no log line.
TEST(OnlineCatalog, CacheFileShapes)
{
    struct Row {
        const char *name;
        QByteArray cache;
        int items;
    };
    const Row rows[] = {
        {"two items", R"({"wallpapers":[1, "x"]})", 2},
        {"empty array", R"({"wallpapers":[]})", 0},
        {"missing member", R"({"w":[1]})", 0},
        {"member not an array", R"({"wallpapers":"x"})", 0},
        {"invalid JSON", "{not json", 0},
        {"top level array", "[1,2]", 0},
        {"not UTF-8", "{\"wallpapers\":[\"\xfe\"]}", 0},
    };
    CatalogFetchOptions offline;
    offline.allow_network = false;
    for (const Row &row : rows) {
        ASSERT_TRUE(test::writeFile(cache_file(), row.cache));
        CatalogLog log;
        EXPECT_EQ(core::fetch_online_catalog(offline).size(), static_cast<size_t>(row.items)) << row.name;
        EXPECT_TRUE(log.captured().isEmpty()) << row.name;
    }
}

TEST(OnlineCatalog, TrailingSlashesOfTheBaseAreDropped)
{
    HttpTestServer server;
    server.route(kCatalogPath, 200, kLiveCatalog);
    CatalogFetchOptions options = online(server);
    // The base ends in "/w///", yet the request must arrive at "/_kz_cdn/w/catalog.json", the one
    // path that has a route and is counted below.
    options.base_url = wallpaper_base(server) + "///";
    EXPECT_EQ(core::fetch_online_catalog(options).size(), 2u);
    EXPECT_EQ(server.request_count(kCatalogPath), 1);
}

// A good download is not returned unless it could also be stored. The fallback then finds a folder
// instead of a cache file, so the result is empty even though the server answered with two items.
TEST(OnlineCatalog, UnwritableCacheDiscardsTheFreshCatalog)
{
    HttpTestServer server;
    server.route(kCatalogPath, 200, kLiveCatalog);
    // A folder in the cache file's place: writing it must fail.
    ASSERT_TRUE(QDir().mkpath(cache_file()));
    CatalogLog log;

    EXPECT_TRUE(core::fetch_online_catalog(online(server)).empty());

    EXPECT_TRUE(QFileInfo(cache_file()).isDir());
    ASSERT_EQ(log.captured().size(), 1);
    EXPECT_TRUE(log.captured()[0].startsWith("Could not fetch live wallpaper catalog from "));
    // The obstacle is a folder and is not listed, so an empty list means that the failed write
    // left no temporary file behind.
    EXPECT_EQ(files_in(core::get_user_wallpapers_cache_dir()), QStringList());
}

TEST(OnlineCatalog, StalledServerEndsAtTheCallersTimeOut)
{
    HttpTestServer server;
    server.stall(kCatalogPath);
    ASSERT_TRUE(test::writeFile(cache_file(), kOldCatalog));
    CatalogFetchOptions options = online(server);
    // Replaces the 3000 ms set by online(). The stalled request counts as a failed fetch: the
    // cached item is returned and one line is logged.
    options.timeout = std::chrono::milliseconds(300);
    CatalogLog log;

    EXPECT_EQ(filenames(core::fetch_online_catalog(options)), QStringList({"kestrune_old.jpg"}));
    EXPECT_EQ(log.captured().size(), 1);
}

TEST(OnlineCatalog, RedirectedCatalogIsFollowed)
{
    HttpTestServer server;
    // Only the mirror path serves a body, so two items can come from nowhere but the redirect
    // target; no cache file was written beforehand.
    server.redirect(kCatalogPath, server.base_url() + "/mirror/catalog.json");
    server.route("/mirror/catalog.json", 200, kLiveCatalog);
    EXPECT_EQ(core::fetch_online_catalog(online(server)).size(), 2u);
}

// --- thumbnails -------------------------------------------------------------

namespace {

QString thumbs_dir()
{
    return core::get_user_wallpapers_cache_dir() + "/thumbs";
}

ThumbnailOptions thumb_options(const HttpTestServer &server, bool network = true)
{
    return ThumbnailOptions{wallpaper_base(server), network};
}

// Resolves links, as the paths returned by the thumbnail code do. It gives an empty string for a
// missing file, so files must exist before it is called; the "none" used for an absent result can
// then never match by accident.
QString real(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Shipped pictures in a folder of the test's own.
struct ShippedPictures {
    // The order of these members matters: folder and scope are both initialised from root, so root
    // has to be declared first.
    QString root = test::makeTempDir("shipped");
    QString folder = root + "/assets/wallpapers";
    core::ScopedAssetFolders scope{core::AssetFolders{std::nullopt, root, QString(), QString()}};
};

} // namespace

TEST(Thumbnails, RefusedNameTouchesNothing)
{
    HttpTestServer server;
    // One name for each reason to refuse: a parent folder, a separator, an unsupported suffix, a
    // leading blank and a reserved Windows device name. The check comes before any work, so not
    // even the thumbs folder may appear.
    for (const char *name : {"../x.jpg", "a/b.jpg", "x.gif", " x.jpg", "CON.jpg"})
        EXPECT_FALSE(core::ensure_thumbnail_cached(name, thumb_options(server))) << name;
    EXPECT_FALSE(QFileInfo::exists(thumbs_dir()));
    EXPECT_EQ(server.total_requests(), 0);
}

TEST(Thumbnails, CachedThumbnailAboveTheMinimumIsUsedWithoutNetwork)
{
    HttpTestServer server;
    // 513 bytes is the smallest size taken from the cache. The content is no picture at all, which
    // shows that a cached file is judged by its size and not decoded.
    ASSERT_TRUE(test::writeFile(thumbs_dir() + "/kestrune_a.jpg", QByteArray(513, 'x')));
    const auto path = core::ensure_thumbnail_cached("kestrune_a.jpg", thumb_options(server));
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, real(thumbs_dir() + "/kestrune_a.jpg"));
    EXPECT_EQ(server.total_requests(), 0);
}

TEST(Thumbnails, CachedThumbnailOfExactlyTheMinimumIsFetchedAgain)
{
    HttpTestServer server;
    // PNG data served under a .jpg name is accepted, so the suffix does not have to match the
    // content.
    const QByteArray picture = test::png_bytes(40, 40);
    server.route("/_kz_cdn/w/thumbs/kestrune_a.jpg", 200, picture, "image/png");
    ASSERT_TRUE(test::writeFile(thumbs_dir() + "/kestrune_a.jpg", QByteArray(512, 'x')));

    const auto path = core::ensure_thumbnail_cached("kestrune_a.jpg", thumb_options(server));

    ASSERT_TRUE(path);
    EXPECT_EQ(test::readFile(*path), picture);
    EXPECT_EQ(server.request_count("/_kz_cdn/w/thumbs/kestrune_a.jpg"), 1);
}

// The limit differs from the one for cached files. A download of exactly 512 bytes is stored and
// returned, yet as a cached file the same size is fetched again; 511 bytes is refused and nothing
// is written.
TEST(Thumbnails, DownloadedBodySizesAgainstTheMinimum)
{
    struct Row {
        const char *name;
        qint64 size;
        bool written;
    };
    const Row rows[] = {{"exactly 512 bytes", 512, true}, {"511 bytes", 511, false}, {"600 bytes", 600, true}};
    HttpTestServer server;
    for (const Row &row : rows) {
        // Otherwise the 512-byte file of the first row would still be there when the 511-byte row
        // expects no file.
        QFile::remove(thumbs_dir() + "/kestrune_t.png");
        const QByteArray body = test::png_bytes(2, 2, row.size);
        server.route("/_kz_cdn/w/thumbs/kestrune_t.png", 200, body, "image/png");
        const auto path = core::ensure_thumbnail_cached("kestrune_t.png", thumb_options(server));
        EXPECT_EQ(path.has_value(), row.written) << row.name;
        EXPECT_EQ(test::readFile(thumbs_dir() + "/kestrune_t.png"), row.written ? body : QByteArray()) << row.name;
    }
}

TEST(Thumbnails, NamesAreFetchedUnderTheirEncodedAddress)
{
    struct Row {
        QString name;
        QByteArray target;
    };
    // Unencoded, "?" would start a query, "#" a fragment and "%" an escape, so "100%.jpg" has to
    // be requested as "100%25.jpg". The file on disk keeps the plain name.
    const Row rows[] = {
        {"a?b.jpg", "/_kz_cdn/w/thumbs/a%3Fb.jpg"},
        {"a#b.jpg", "/_kz_cdn/w/thumbs/a%23b.jpg"},
        {"100%.jpg", "/_kz_cdn/w/thumbs/100%25.jpg"},
        {"my picture.png", "/_kz_cdn/w/thumbs/my%20picture.png"},
    };
    HttpTestServer server;
    const QByteArray picture = test::png_bytes(30, 30);
    for (const Row &row : rows) {
        server.route(row.target, 200, picture, "image/png");
        const auto path = core::ensure_thumbnail_cached(row.name, thumb_options(server));
        ASSERT_TRUE(path) << row.name.toStdString();
        EXPECT_EQ(*path, real(thumbs_dir() + "/" + row.name));
        EXPECT_EQ(server.request_count(row.target), 1) << row.target.toStdString();
    }
}

TEST(Thumbnails, RefusedRepliesFallBackToTheProgramsOwnPictures)
{
    struct Row {
        const char *name;
        bool shipped_thumb;
        bool shipped_picture;
    };
    const Row rows[] = {
        {"thumbnail beside the shipped picture", true, true},
        {"the shipped picture itself", false, true},
        {"nothing shipped", false, false},
    };
    HttpTestServer server;
    // The body is 926 bytes long, above the 512-byte minimum, so its size cannot be the reason for
    // the refusal.
    server.route("/_kz_cdn/w/thumbs/kestrune_s.jpg", 200, "<html>not a picture</html>" + QByteArray(900, ' '), "text/html");
    for (const Row &row : rows) {
        // A new folder for each row, so the pictures of an earlier row cannot serve as the
        // fallback of a later one.
        ShippedPictures shipped;
        if (row.shipped_picture) {
            ASSERT_TRUE(test::writeFile(shipped.folder + "/kestrune_s.jpg", test::jpeg_bytes(50, 30)));
        }
        if (row.shipped_thumb) {
            ASSERT_TRUE(test::writeFile(shipped.folder + "/thumbs/kestrune_s.jpg", test::jpeg_bytes(10, 6)));
        }

        const auto path = core::ensure_thumbnail_cached("kestrune_s.jpg", thumb_options(server));

        // The order of preference is the shipped thumbnail, then the full shipped picture, then
        // nothing.
        if (row.shipped_thumb)
            EXPECT_EQ(path.value_or("none"), real(shipped.folder + "/thumbs/kestrune_s.jpg")) << row.name;
        else if (row.shipped_picture)
            EXPECT_EQ(path.value_or("none"), real(shipped.folder + "/kestrune_s.jpg")) << row.name;
        else
            EXPECT_FALSE(path) << row.name;
        // A shipped picture is returned from where it lies and not copied, so the cache holds
        // neither it nor the refused reply.
        EXPECT_FALSE(QFileInfo::exists(thumbs_dir() + "/kestrune_s.jpg")) << row.name;
    }
}

TEST(Thumbnails, OfflineFallsBackWithoutARequest)
{
    HttpTestServer server;
    ShippedPictures shipped;
    ASSERT_TRUE(test::writeFile(shipped.folder + "/kestrune_s.jpg", test::jpeg_bytes(50, 30)));
    EXPECT_EQ(core::ensure_thumbnail_cached("kestrune_s.jpg", thumb_options(server, false)).value_or("none"),
              real(shipped.folder + "/kestrune_s.jpg"));
    // No shipped picture has this name, so being offline ends in an empty result.
    EXPECT_FALSE(core::ensure_thumbnail_cached("other.jpg", thumb_options(server, false)));
    EXPECT_EQ(server.total_requests(), 0);
}

TEST(Thumbnails, LinkNamedLikeThePictureMayNotLeadOutOfTheFolder)
{
    HttpTestServer server;
    const QString outside = test::makeTempDir("outside");
    // Large enough to pass the size check, so only the place the link leads to can be the reason
    // for refusing it.
    ASSERT_TRUE(test::writeFile(outside + "/secret.jpg", QByteArray(4096, 'x')));
    // create_symlink does not create missing parent folders.
    ASSERT_TRUE(QDir().mkpath(thumbs_dir()));
    std::filesystem::create_symlink((outside + "/secret.jpg").toStdString(),
                                    (thumbs_dir() + "/kestrune_l.jpg").toStdString());
    EXPECT_FALSE(core::ensure_thumbnail_cached("kestrune_l.jpg", thumb_options(server)));
    // The link ends the lookup: the name is not downloaded instead, which could write through the
    // link or replace it.
    EXPECT_EQ(server.total_requests(), 0);
}

TEST(Thumbnails, FailedWriteLeavesNoPartialFile)
{
    HttpTestServer server;
    server.route("/_kz_cdn/w/thumbs/kestrune_w.png", 200, test::png_bytes(30, 30), "image/png");
    // A folder where the thumbnail should go: the rename into place fails.
    ASSERT_TRUE(QDir().mkpath(thumbs_dir() + "/kestrune_w.png/inner"));

    EXPECT_FALSE(core::ensure_thumbnail_cached("kestrune_w.png", thumb_options(server)));
    // The downloaded data must not stay behind under a temporary name once the move has failed.
    EXPECT_EQ(files_in(thumbs_dir()), QStringList());
}

} // namespace KESTRUNE_TEST_FILE
