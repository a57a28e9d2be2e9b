/*
 * Runs fetch_favicon against a local HTTP server and checks which source wins, what gets stored
 * and what is logged. LoopbackNetwork leads requests for the various hosts to one HttpTestServer,
 * where a route is chosen by its path and query and not by host. The sources are tried in a fixed
 * order until one delivers a picture that can be stored; a source without a route fails and the
 * next one gets its turn. The result lands in cachePath(), which a later fetch consults first, so
 * a test that fetches more than once must mind what is already stored there.
 */
#include "core/web/web_favicon_fetch.h"
#include "core/web/web_icons.h"
#include "support/logs/category_log.h"
#include "support/net/http_test_server.h"
#include "support/net/loopback_network.h"
#include "support/test_env.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::core;
using test::HttpTestServer;
using test::LoopbackNetwork;

namespace {

// The request targets for example.com, in the order in which the sources are tried. They serve as
// keys both for routing and for counting, so they must match the requested target character for
// character, percent-encoding included.
const QByteArray kService1 = "/s2/favicons?domain_url=https%3A%2F%2Fexample.com&sz=128";
// Log lines leave an address's query out.
const QString kLoggedService1 = QStringLiteral("/s2/favicons");
const QByteArray kService2 =
    "/faviconV2?client=SOCIAL&type=FAVICON&fallback_opts=TYPE,SIZE,URL&url=https%3A%2F%2Fexample.com&size=128";
const QByteArray kService3 = "/ip3/example.com.ico";
const QByteArray kSite = "/favicon.ico";

// Encodes a plain 32 by 32 picture with Qt's ICO writer. The result of save is not checked here;
// if nothing were written, the size check in the calling test would stop it.
QByteArray icoBytes()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "ICO");
    return bytes;
}

class FaviconFetch : public ::testing::Test
{
protected:
    FaviconFetch()
        : network(std::make_shared<LoopbackNetwork>(server))
        , config(test::loopback_favicon_config(network))
    {
    }
    // The switch is shared by the whole process, so it is turned on again even when a case that
    // turned it off fails halfway.
    void TearDown() override { set_favicon_fetching_enabled(true); }

    QString cachePath() const { return _favicon_cache_path(QStringLiteral("example.com")); }

    // The order of these three members matters: they are initialised as declared, and the network
    // needs the server while the config needs the network.
    HttpTestServer server;
    std::shared_ptr<LoopbackNetwork> network;
    FaviconFetchConfig config;
};

// The first three addresses are built on the configured service roots, the fourth on the site
// itself. The first two carry the site as a percent-encoded address in the query, the third only
// as a file name.
TEST(FaviconCandidates, AreTheFourSourcesInOrder)
{
    FaviconSources sources;
    sources.favicon_service = QStringLiteral("https://one.example");
    sources.static_favicon_service = QStringLiteral("https://two.example");
    sources.icon_service = QStringLiteral("https://three.example");
    EXPECT_EQ(favicon_candidates(QStringLiteral("example.com"), sources),
              (QStringList{
                  QStringLiteral("https://one.example/s2/favicons?domain_url=https%3A%2F%2Fexample.com&sz=128"),
                  QStringLiteral("https://two.example/faviconV2?client=SOCIAL&type=FAVICON&fallback_opts=TYPE,SIZE,URL"
                                 "&url=https%3A%2F%2Fexample.com&size=128"),
                  QStringLiteral("https://three.example/ip3/example.com.ico"),
                  QStringLiteral("https://example.com/favicon.ico"),
              }));
}

TEST_F(FaviconFetch, TheFirstServiceThatAnswersWithAPictureWinsAndIsStoredAsIs)
{
    const QByteArray png = test::png_bytes(32, 32);
    server.route(kService1, 200, png, "image/png");
    // The second service could answer too, so its count of zero shows that the search stops at the
    // first success.
    server.route(kService2, 200, png, "image/png");

    test::CategoryLog log("kestrune.core.web_icons");
    const auto path = fetch_favicon(QStringLiteral("https://www.Example.com/some/page"), config);

    // An ASSERT, because path is dereferenced right below and may be empty.
    ASSERT_EQ(path, cachePath());
    EXPECT_EQ(test::readFile(*path), png);
    EXPECT_EQ(server.request_count(kService1), 1);
    EXPECT_EQ(server.request_count(kService2), 0);
    const auto request = server.requests().first();
    EXPECT_EQ(request.headers.value("user-agent"), "Kestrune/1.9.2 (+https://kestrune.app)");
    EXPECT_EQ(request.headers.value("accept"), "image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8");
    EXPECT_TRUE(log.captured().contains(
        QStringLiteral("[web_icons] Successfully fetched favicon for example.com (%1 bytes)").arg(png.size())));
}

// In every row the first service gives something unusable and the second a good picture, so the
// fetch as a whole must succeed with the second one's bytes.
TEST_F(FaviconFetch, UnusableAnswersPassToTheNextSource)
{
    struct Row
    {
        const char *name;
        int status;
        QByteArray body;
        // Whether a failure line is expected. Only the error statuses 404 and 500 leave one; a 204
        // or a body that is no usable picture is passed over silently.
        bool logged;
    };
    // The 80 bytes are the start of a real PNG, while the 500 bytes are long enough but no
    // picture. The SVG is padded with 100 blanks, so its size cannot be the reason for refusing
    // it.
    const Row rows[] = {
        {"body_of_80_bytes", 200, test::png_bytes(16, 16).left(80), false},
        {"not_a_picture", 200, QByteArray(500, 'x'), false},
        {"svg_refused", 200,
         "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16'/></svg>" +
             QByteArray(100, ' '),
         false},
        {"status_204", 204, {}, false},
        {"status_404", 404, "missing", true},
        {"status_500", 500, "broken", true},
    };
    const QByteArray png = test::png_bytes(16, 16);
    for (const Row &row : rows) {
        // Each row gets its own server, so routes and request counts start from nothing. The
        // config is copied first, which leaves the fixture's network as it was.
        HttpTestServer local;
        FaviconFetchConfig rowConfig = config;
        rowConfig.network = std::make_shared<LoopbackNetwork>(local);
        local.route(kService1, row.status, row.body, "image/png");
        local.route(kService2, 200, png, "image/png");
        // Otherwise the picture stored by the row before would answer from the cache and no
        // request would be made.
        QFile::remove(cachePath());

        test::CategoryLog log("kestrune.core.web_icons");
        EXPECT_EQ(fetch_favicon(QStringLiteral("example.com"), rowConfig), cachePath()) << row.name;
        EXPECT_EQ(test::readFile(cachePath()), png) << row.name;
        EXPECT_EQ(local.request_count(kService2), 1) << row.name;
        // Ends before the reason, so that the check holds for whatever text follows.
        const QString failLine =
            QStringLiteral("[web_icons] Favicon candidate https://s2.favicons.example") + kLoggedService1 +
            QStringLiteral(" failed: ");
        const QStringList lines = log.captured();
        const bool logged =
            std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(failLine); });
        EXPECT_EQ(logged, row.logged) << row.name;
    }
}

// The body has 3 * 1024 * 1024 bytes, and only the first FAVICON_MAX_BODY_BYTES of them may reach
// the disk. An oversized body is shortened instead of refused, so what is left must still pass as
// a picture.
TEST_F(FaviconFetch, ABodyOverTwoMebibytesIsCutAtTheCapAndStillStored)
{
    const QByteArray big = test::png_bytes(64, 64, 3 * 1024 * 1024);
    server.route(kService1, 200, big, "image/png");

    ASSERT_EQ(fetch_favicon(QStringLiteral("example.com"), config), cachePath());
    EXPECT_EQ(test::readFile(cachePath()), big.left(FAVICON_MAX_BODY_BYTES));
}

TEST_F(FaviconFetch, TheSitesOwnIcoFileIsStoredUnchanged)
{
    const QByteArray ico = icoBytes();
    ASSERT_GT(ico.size(), 100);
    // Only the last source has a route, so the fetch has to go through the three services first.
    server.route(kSite, 200, ico, "image/x-icon");

    ASSERT_EQ(fetch_favicon(QStringLiteral("example.com"), config), cachePath());
    EXPECT_EQ(test::readFile(cachePath()), ico);
    // Exactly one request each: a source that fails is not tried a second time within the same
    // fetch.
    for (const QByteArray &target : {kService1, kService2, kService3, kSite})
        EXPECT_EQ(server.request_count(target), 1) << target.constData();
    ASSERT_FALSE(network->requested_urls().isEmpty());
    EXPECT_EQ(network->requested_urls().last(), QStringLiteral("https://example.com/favicon.ico"));
}

TEST_F(FaviconFetch, NoSourceSucceedsGivesNothingAndRemembersNothing)
{
    EXPECT_FALSE(fetch_favicon(QStringLiteral("example.com"), config));
    EXPECT_FALSE(QFileInfo::exists(cachePath()));
    EXPECT_FALSE(fetch_favicon(QStringLiteral("example.com"), config));
    // Two fetches, two requests to the first service: a failure is not kept as an answer for the
    // next call.
    EXPECT_EQ(server.request_count(kService1), 2);
}

// Four redirects are the most that are followed, which makes five requests in all. The first
// target, "/r1", is relative and has to be joined to the host that sent it, while the others each
// change the host.
TEST_F(FaviconFetch, RedirectsAreFollowedWithinTheLimitsAndJoinedToTheCurrentAddress)
{
    const QByteArray png = test::png_bytes(16, 16);
    server.redirect(kService1, QStringLiteral("/r1"));
    server.redirect("/r1", QStringLiteral("https://b.example/r2"), 301);
    server.redirect("/r2", QStringLiteral("https://c.example/r3"), 307);
    server.redirect("/r3", QStringLiteral("https://d.example/r4"), 308);
    server.route("/r4", 200, png, "image/png");

    ASSERT_EQ(fetch_favicon(QStringLiteral("example.com"), config), cachePath());
    EXPECT_EQ(network->requested_urls(),
              (QStringList{QStringLiteral("https://s2.favicons.example") + QString::fromLatin1(kService1),
                           QStringLiteral("https://s2.favicons.example/r1"), QStringLiteral("https://b.example/r2"),
                           QStringLiteral("https://c.example/r3"), QStringLiteral("https://d.example/r4")}));
}

TEST_F(FaviconFetch, AFifthRedirectIsNotFollowed)
{
    server.redirect(kService1, QStringLiteral("https://a.example/r1"));
    server.redirect("/r1", QStringLiteral("https://b.example/r2"));
    server.redirect("/r2", QStringLiteral("https://c.example/r3"));
    server.redirect("/r3", QStringLiteral("https://d.example/r4"));
    // The fifth redirect of the chain. A good picture waits at its target, so following it would
    // turn the expected failure into a success.
    server.redirect("/r4", QStringLiteral("https://e.example/r5"));
    server.route("/r5", 200, test::png_bytes(16, 16), "image/png");

    test::CategoryLog log("kestrune.core.web_icons");
    EXPECT_FALSE(fetch_favicon(QStringLiteral("example.com"), config));
    EXPECT_EQ(server.request_count("/r5"), 0);
    ASSERT_FALSE(log.captured().isEmpty());
    EXPECT_TRUE(log.captured().first().contains(QLatin1String("redirect loop")));
}

// Covers two kinds of refused target: a private address written in the URL, and a harmless-looking
// name that resolves to a private address. Each costs only the source that sent the redirect, and
// the third service still delivers.
TEST_F(FaviconFetch, ARedirectToARefusedAddressFailsThatSourceOnly)
{
    const QByteArray png = test::png_bytes(16, 16);
    server.redirect(kService1, QStringLiteral("http://10.0.0.1/icon.png"));
    network->set_addresses(QStringLiteral("rebind.example"), {QStringLiteral("192.168.0.10")});
    server.redirect(kService2, QStringLiteral("https://rebind.example/icon.png"));
    server.route(kService3, 200, png, "image/png");

    test::CategoryLog log("kestrune.core.web_icons");
    ASSERT_EQ(fetch_favicon(QStringLiteral("example.com"), config), cachePath());
    const QStringList lines = log.captured();
    // Guards the two index accesses below.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("[web_icons] Favicon candidate https://s2.favicons.example") +
                            kLoggedService1 +
                            QStringLiteral(" failed: Blocked unsafe favicon redirect to http://10.0.0.1/icon.png"));
    EXPECT_TRUE(lines[1].endsWith(QLatin1String(" failed: Blocked unsafe favicon redirect to https://rebind.example/icon.png")));
    // The refusal comes before the request, so the redirect's target is never asked for.
    EXPECT_EQ(server.request_count("/icon.png"), 0);
}

TEST_F(FaviconFetch, ANameThatPassesTheCheckButConnectsToLoopbackIsRefusedAtConnectTime)
{
    // The resolver answers a public address for every name, yet each
    // connection lands on 127.0.0.1: the product peer check must stop it.
    auto rebinding = std::make_shared<LoopbackNetwork>(server, LoopbackNetwork::Peers::product_check);
    config.network = rebinding;
    server.route(kService1, 200, test::png_bytes(16, 16), "image/png");

    test::CategoryLog log("kestrune.core.web_icons");
    EXPECT_FALSE(fetch_favicon(QStringLiteral("example.com"), config));
    // All four sources were attempted, as the URL count shows, but each connection was dropped
    // before a request was sent over it. Each of them leaves one log line.
    EXPECT_EQ(server.total_requests(), 0);
    EXPECT_EQ(rebinding->requested_urls().size(), 4);
    EXPECT_TRUE(rebinding->peers_seen().contains(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(log.captured().size(), 4);
    EXPECT_FALSE(QFileInfo::exists(cachePath()));
}

// A source whose host has no address is skipped without a word, unlike one whose connection is
// refused. The four lookups show that every source still had its turn.
TEST_F(FaviconFetch, WhenNothingResolvesNothingIsRequestedOrLogged)
{
    network->resolve_all_to({});
    test::CategoryLog log("kestrune.core.web_icons");
    EXPECT_FALSE(fetch_favicon(QStringLiteral("example.com"), config));
    EXPECT_EQ(network->lookups().size(), 4);
    EXPECT_TRUE(network->requested_urls().isEmpty());
    EXPECT_TRUE(log.captured().isEmpty());
}

// These names are turned down before any lookup, so not even a DNS query leaves the program. The
// list mixes a loopback name, a word without a dot, a private address, a .local name, a scheme
// other than the web's and a null string.
TEST_F(FaviconFetch, RefusedOrDotlessNamesAreNeverFetched)
{
    for (const QString &arg : {QStringLiteral("localhost"), QStringLiteral("Intranet"), QStringLiteral("https://10.1.1.1/"),
                              QStringLiteral("printer.local"), QStringLiteral("mailto:x@example.com"), QString()})
        EXPECT_FALSE(fetch_favicon(arg, config)) << arg.toStdString();
    EXPECT_TRUE(network->lookups().isEmpty());
    EXPECT_EQ(server.total_requests(), 0);
}

TEST_F(FaviconFetch, ACachedFaviconIsReturnedWithoutARequestEvenWhenSwitchedOff)
{
    // Asks for 101 bytes, the smallest size that counts as a hit.
    const QByteArray png = test::png_bytes(1, 1, 101);
    ASSERT_TRUE(test::writeFile(cachePath(), png));
    // The cache is consulted before the switch, so a stored favicon is still handed out while
    // fetching is off.
    set_favicon_fetching_enabled(false);
    EXPECT_EQ(fetch_favicon(QStringLiteral("https://example.com/"), config), cachePath());
    set_favicon_fetching_enabled(true);
    EXPECT_EQ(fetch_favicon(QStringLiteral("https://example.com/"), config), cachePath());
    EXPECT_TRUE(network->lookups().isEmpty());
}

// The counterpart of the cached case: with nothing stored, the switch stops the fetch before the
// first lookup, although the service would have answered.
TEST_F(FaviconFetch, SwitchedOffWithoutACacheNothingIsDownloaded)
{
    server.route(kService1, 200, test::png_bytes(16, 16), "image/png");
    set_favicon_fetching_enabled(false);
    EXPECT_FALSE(fetch_favicon(QStringLiteral("example.com"), config));
    EXPECT_TRUE(network->lookups().isEmpty());
    EXPECT_EQ(server.total_requests(), 0);
}

TEST_F(FaviconFetch, ATooSmallOrBrokenCacheFileIsReplacedByANewFetch)
{
    const QByteArray png = test::png_bytes(16, 16);
    server.route(kService1, 200, png, "image/png");
    // One file is too small, one is large enough but no picture, and one is a PNG without its last
    // 40 bytes. The last two would satisfy a check of size alone, so the fetch has to decode the
    // cached file before it trusts it.
    for (const QByteArray &stale : {QByteArray(100, 'x'), QByteArray(4000, 'x'), png.left(png.size() - 40)}) {
        ASSERT_TRUE(test::writeFile(cachePath(), stale));
        EXPECT_EQ(fetch_favicon(QStringLiteral("example.com"), config), cachePath());
        EXPECT_EQ(test::readFile(cachePath()), png);
    }
    // One request for each of the three stale files.
    EXPECT_EQ(server.request_count(kService1), 3);
}

TEST_F(FaviconFetch, AFailedWriteIsLoggedAndTheNextSourceTried)
{
    // A folder in the way of the cache file makes every write fail.
    ASSERT_TRUE(QDir().mkpath(cachePath()));
    // The download itself succeeds, so the first failure logged can come only from storing the
    // picture. The other sources have no route and fail by themselves.
    server.route(kService1, 200, test::png_bytes(16, 16), "image/png");
    test::CategoryLog log("kestrune.core.web_icons");
    EXPECT_FALSE(fetch_favicon(QStringLiteral("example.com"), config));
    ASSERT_FALSE(log.captured().isEmpty());
    EXPECT_TRUE(log.captured().first().startsWith(QStringLiteral("[web_icons] Favicon candidate https://s2.favicons.example")));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
