// Cost of the catalog mirror against a content server on loopback: the
// live fetch (request, parse, cache write), the offline read the platform
// integration makes when it lists wallpapers, and a forced sync of a
// 500-picture catalog whose thumbnails are all cached already.

#include "core/wallpaper/wallpaper_catalog_fetch.h"
#include "core/wallpaper/wallpaper_sync.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "support/net/http_test_server.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>

namespace {

// Shared by the catalog and the thumbnail cache, so that every listed picture has its thumbnail
// file. The server has a route for the catalog only, none for pictures.
constexpr int kPictures = 500;

// Each inner brace list of string-keyed pairs becomes a JSON object, and ordered_json keeps the
// members in the order written. The sizes differ by index: picture 7 declares 400007 and 1600007
// bytes.
QByteArray catalog_document()
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (int i = 0; i < kPictures; ++i) {
        items.push_back({{"filename", "kestrune_picture_" + std::to_string(i) + ".jpg"},
                         {"title", "Picture " + std::to_string(i)},
                         {"small", {{"bytes", 400000 + i}}},
                         {"big", {{"bytes", 1600000 + i}}}});
    }
    const std::string text = nlohmann::ordered_json{{"wallpapers", items}}.dump(2);
    return QByteArray::fromStdString(text);
}

// document is a member initialiser, so it is built before the constructor body hands it to the
// route. base() has to stay the route's path without "/catalog.json", as that is the address the
// fetch and the sync are given.
struct CatalogServer {
    kestrune::test::HttpTestServer server;
    QByteArray document = catalog_document();
    CatalogServer() { server.route("/_kz_cdn/w/catalog.json", 200, document, "application/json"); }
    QString base() const { return server.base_url() + "/_kz_cdn/w"; }
};

// Names must follow the pattern of catalog_document, such as kestrune_picture_7.jpg, or the files
// would not belong to any listed picture. The content is 600 filler bytes, not a decodable image.
void fill_thumbnails()
{
    const QString thumbs = kestrune::core::get_user_wallpapers_cache_dir() + "/thumbs";
    QDir().mkpath(thumbs);
    for (int i = 0; i < kPictures; ++i) {
        QFile file(thumbs + QStringLiteral("/kestrune_picture_%1.jpg").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(600, 't'));
    }
}

// The server and its document are set up outside the loop, so a pass costs one
// fetch_online_catalog call and not the building of the JSON.
void BM_FetchLiveCatalog(benchmark::State &state)
{
    CatalogServer server;
    kestrune::core::CatalogFetchOptions options;
    options.base_url = server.base();
    for (auto _ : state)
        benchmark::DoNotOptimize(kestrune::core::fetch_online_catalog(options));
    state.counters["catalog_bytes"] = server.document.size();
}
BENCHMARK(BM_FetchLiveCatalog)->Unit(benchmark::kMillisecond);

void BM_ReadCachedCatalog(benchmark::State &state)
{
    CatalogServer server;
    kestrune::core::CatalogFetchOptions options;
    options.base_url = server.base();
    // Untimed fetch that fills the cache while the network is still allowed. It has to come before
    // allow_network is cleared, because the timed calls can then only use what it stored.
    kestrune::core::fetch_online_catalog(options);
    options.allow_network = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(kestrune::core::fetch_online_catalog(options));
}
BENCHMARK(BM_ReadCachedCatalog)->Unit(benchmark::kMillisecond);

// The thumbnails are written once before the loop, and true forces a sync on each pass, so later
// passes repeat the work instead of stopping at a recent result.
void BM_ForcedSyncWithCachedThumbnails(benchmark::State &state)
{
    CatalogServer server;
    fill_thumbnails();
    for (auto _ : state)
        benchmark::DoNotOptimize(kestrune::core::sync_wallpaper_catalog(true, server.base()));
}
BENCHMARK(BM_ForcedSyncWithCachedThumbnails)->Unit(benchmark::kMillisecond);

} // namespace
