// Cost of web-link text work and of background favicon fetching: normalising
// and deriving the domain of 100 000 typed addresses, and 200 favicon
// fetches from a loopback server through the bounded worker pool.

#include "core/web/web_favicon_worker.h"
#include "core/web/web_icons.h"
#include "support/net/http_test_server.h"
#include "support/net/loopback_network.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QStringList>

#include <memory>

namespace {

using namespace kestrune;

// Measures two text functions over one generated address list, then the favicon service against a
// loopback server. The list cycles through eight shapes and the numbers 0 to 249, so it repeats
// after 1 000 entries and the number stays a valid IPv4 part. The text benchmarks build their list
// before the loop. The favicon benchmark makes a new server, network and service in each round and
// times only the service: its construction, the queueing of all domains and the wait for them.
QStringList typedAddresses(int count)
{
    const QStringList shapes{
        QStringLiteral("example%1.com"),
        QStringLiteral("  https://www.Site%1.org/path/to/page?q=1  "),
        QStringLiteral("http://sub.domain%1.net/index.html"),
        QStringLiteral("ftp://files%1.example.com/"),
        QStringLiteral("mailto:user%1@example.com"),
        QStringLiteral("docs.google.com/document/d/%1/edit"),
        QStringLiteral("93.184.%1.34:8080"),
        QStringLiteral("printer%1.local"),
    };
    QStringList addresses;
    addresses.reserve(count);
    for (int i = 0; i < count; ++i)
        addresses.append(shapes[i % shapes.size()].arg(i % 250));
    return addresses;
}

void BM_NormalizeUrl100k(benchmark::State &state)
{
    const QStringList addresses = typedAddresses(100000);
    for (auto _ : state) {
        // Adding up the result lengths uses each returned string, and passing the sum to
        // DoNotOptimize keeps the compiler from dropping the calls.
        qsizetype kept = 0;
        for (const QString &address : addresses)
            kept += core::normalize_url(address).size();
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * addresses.size());
}
BENCHMARK(BM_NormalizeUrl100k)->Unit(benchmark::kMillisecond);

void BM_ExtractDomain100k(benchmark::State &state)
{
    const QStringList addresses = typedAddresses(100000);
    for (auto _ : state) {
        qsizetype kept = 0;
        for (const QString &address : addresses)
            kept += core::extract_domain(address).size();
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * addresses.size());
}
BENCHMARK(BM_ExtractDomain100k)->Unit(benchmark::kMillisecond);

QByteArray faviconPng()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    // An opaque gradient whose channels stay within a byte: red and green reach 31 * 8 = 248, and
    // blue wraps, so 31 * 31 = 961 becomes 193.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, qRgba(x * 8, y * 8, (x * y) % 256, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One server per round: the loopback test server serves a bounded number of
// connections in its lifetime.
struct FaviconServer
{
    explicit FaviconServer(const QStringList &domains, const QByteArray &png)
    {
        // The scheme is percent-encoded inside the query, so site7.example is registered under
        // domain_url=https%3A%2F%2Fsite7.example.
        for (const QString &domain : domains)
            server.route("/s2/favicons?domain_url=https%3A%2F%2F" + domain.toLatin1() + "&sz=128", 200, png,
                         "image/png");
    }
    test::HttpTestServer server;
};

void BM_FaviconPool200(benchmark::State &state)
{
    constexpr int kDomains = 200;
    const QByteArray png = faviconPng();
    QStringList domains;
    for (int i = 0; i < kDomains; ++i)
        domains.append(QStringLiteral("site%1.example").arg(i));

    int peak = 0;
    qsizetype stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing the directory before each round keeps earlier favicons out of the count taken
        // at its end.
        QDir(core::get_favicons_dir()).removeRecursively();
        auto favicons = std::make_unique<FaviconServer>(domains, png);
        const core::FaviconFetchConfig config =
            test::loopback_favicon_config(std::make_shared<test::LoopbackNetwork>(favicons->server));
        state.ResumeTiming();

        core::FaviconFetchService service(config, static_cast<int>(state.range(0)));
        for (const QString &domain : domains)
            service.async_fetch_favicon(domain);
        // Fetches are queued asynchronously, so the round's cost is complete only after this wait,
        // and the worker peak and file count are read after it.
        service.wait_for_done();

        state.PauseTiming();
        // The peak is the highest over all rounds, while the stored count is that of the last
        // round alone.
        peak = std::max(peak, service.peak_workers());
        stored = QDir(core::get_favicons_dir()).entryList(QDir::Files).size();
        favicons.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDomains);
    state.counters["peak_threads"] = peak;
    state.counters["stored"] = double(stored);
}
// The arguments are the pool sizes. Wall-clock time is used because the fetches run on worker
// threads, whose work the benchmark thread's CPU time would not show.
BENCHMARK(BM_FaviconPool200)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
