/*
 * Exercises FaviconFetchService, which fetches favicons on worker threads and reports on the main
 * thread. A request may bring a callback tied to a context object, and a fresh fetch is also
 * announced by favicon_ready on the shared event hub. Both arrive through the main thread's event
 * loop, so the cases call wait_for_done to let the workers finish and then process events before
 * they look at a result. The fetch switch and the cache folder are shared between cases, so the
 * fixture resets them around each one.
 */
#include "core/web/web_favicon_worker.h"
#include "core/web/web_icons.h"
#include "support/event_wait.h"
#include "support/net/http_test_server.h"
#include "support/logs/category_log.h"
#include "support/net/loopback_network.h"
#include "support/test_env.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <memory>
#include <stdexcept>
#include <thread>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::core;
using test::HttpTestServer;
using test::LoopbackNetwork;

namespace {

const QByteArray kService1 = "/s2/favicons?domain_url=https%3A%2F%2Fexample.com&sz=128";

// Builds the first service's target for a plain ASCII domain; for example.com it equals kService1.
QByteArray serviceTarget(const QString &domain)
{
    return "/s2/favicons?domain_url=https%3A%2F%2F" + domain.toLatin1() + "&sz=128";
}

// Counts favicon_ready deliveries on the main thread.
class Receiver : public QObject
{
public:
    // The queued connection puts each delivery into the event queue of the thread this object
    // lives in. A signal sent from a worker is therefore seen only once the main thread processes
    // events.
    Receiver()
    {
        QObject::connect(get_web_icon_events(), &WebIconEvents::favicon_ready, this,
                         [this](const QString &domain) {
                             domains.append(domain);
                             // Combined with the earlier value, so a single delivery on another
                             // thread leaves the flag false for good.
                             on_main_thread = on_main_thread
                                              && QThread::currentThread() == QCoreApplication::instance()->thread();
                         },
                         Qt::QueuedConnection);
    }
    QStringList domains;
    bool on_main_thread = true;
};

void processEventsFor(int msecs)
{
    test::run_events_for(msecs);
}

class FaviconWorker : public ::testing::Test
{
protected:
    FaviconWorker()
        : network(std::make_shared<LoopbackNetwork>(server))
        , config(test::loopback_favicon_config(network))
    {
    }
    // Every case starts with an empty favicon cache: one case's stored
    // favicon would otherwise answer the next case's fetch.
    void SetUp() override
    {
        // The folder is derived from the path of any one cache file and removed as a whole, so
        // favicons of other domains go too.
        QDir(QFileInfo(_favicon_cache_path(QStringLiteral("example.com"))).absolutePath()).removeRecursively();
    }
    void TearDown() override { set_favicon_fetching_enabled(true); }

    HttpTestServer server;
    std::shared_ptr<LoopbackNetwork> network;
    FaviconFetchConfig config;
    QObject context; // what a widget is to a real request
};

// The hub is asked for from a plain worker thread first. An object made there would normally
// belong to that thread, which runs no event loop, so its thread is checked separately from its
// identity.
TEST(WebIconEventsHub, IsOneObjectOnTheMainThread)
{
    WebIconEvents *fromWorker = nullptr;
    std::thread worker([&] { fromWorker = get_web_icon_events(); });
    worker.join();
    EXPECT_EQ(fromWorker, get_web_icon_events());
    EXPECT_EQ(get_web_icon_events()->thread(), QCoreApplication::instance()->thread());
}

// Stricter than fetch_favicon, which still hands out a stored favicon while fetching is off: here
// the cached file is there, yet the callback stays silent.
TEST_F(FaviconWorker, SwitchedOffNothingStartsEvenForACachedDomain)
{
    ASSERT_TRUE(test::writeFile(_favicon_cache_path(QStringLiteral("example.com")), test::png_bytes(16, 16)));
    set_favicon_fetching_enabled(false);
    FaviconFetchService service(config);
    bool called = false;
    service.async_fetch_favicon(QStringLiteral("example.com"), &context, [&](const QString &) { called = true; });
    service.async_fetch_favicon(QStringLiteral("other.example"));
    service.wait_for_done();
    processEventsFor(50);
    EXPECT_FALSE(called);
    EXPECT_EQ(service.peak_workers(), 0);
    EXPECT_TRUE(network->lookups().isEmpty());
}

// A cached favicon takes a short path: no worker starts and no event is sent, since nothing new
// was stored. The callback is still posted to the event loop instead of being called directly.
TEST_F(FaviconWorker, ACachedDomainGoesToTheCallbackAfterTheCallWithoutAnEvent)
{
    const QString path = _favicon_cache_path(QStringLiteral("example.com"));
    ASSERT_TRUE(test::writeFile(path, test::png_bytes(16, 16)));
    Receiver receiver;
    FaviconFetchService service(config);
    QString received;
    Qt::HANDLE callbackThread = nullptr;
    service.async_fetch_favicon(QStringLiteral("https://example.com/x"), &context, [&](const QString &p) {
        received = p;
        callbackThread = QThread::currentThreadId();
    });
    // Never from inside the request: the caller may not be ready for it.
    EXPECT_TRUE(received.isEmpty());
    processEventsFor(100);
    EXPECT_EQ(received, path);
    EXPECT_EQ(callbackThread, QThread::currentThreadId());
    EXPECT_TRUE(receiver.domains.isEmpty());
    EXPECT_EQ(service.peak_workers(), 0);
}

TEST_F(FaviconWorker, ManyRequestsForOneDomainMakeOneFetchAndOneEventAndCallbackOnTheGuiThread)
{
    server.route(kService1, 200, test::png_bytes(16, 16), "image/png");
    Receiver receiver;
    FaviconFetchService service(config);
    // The callback should run on the main thread only. The lock keeps the list intact if it ever
    // ran elsewhere, so that the thread check below can report it.
    QMutex mutex;
    QList<Qt::HANDLE> callbackThreads;
    const Qt::HANDLE mainThread = QThread::currentThreadId();
    // The capitalised full address and the bare domain name the same site.
    service.async_fetch_favicon(QStringLiteral("https://WWW.EXAMPLE.com/Some/Path"), &context, [&](const QString &) {
        const QMutexLocker locker(&mutex);
        callbackThreads.append(QThread::currentThreadId());
    });
    // Makes twenty requests in all. Those that come while the fetch is running join it, and those
    // that come after it find the stored file, so one HTTP request is enough in either case.
    for (int i = 0; i < 19; ++i)
        service.async_fetch_favicon(QStringLiteral("example.com"));
    ASSERT_TRUE(service.wait_for_done(10000));
    processEventsFor(200);

    EXPECT_EQ(server.request_count(kService1), 1);
    EXPECT_EQ(receiver.domains, QStringList{QStringLiteral("example.com")});
    EXPECT_TRUE(receiver.on_main_thread);
    ASSERT_EQ(callbackThreads.size(), 1);
    EXPECT_EQ(callbackThreads.first(), mainThread);
    // The mark that a domain is being fetched has to go once its fetch has ended.
    EXPECT_FALSE(service.is_fetching(QStringLiteral("example.com")));

    // Now cached: answered at once from the cache.
    QString cached;
    service.async_fetch_favicon(QStringLiteral("example.com"), &context, [&](const QString &p) { cached = p; });
    processEventsFor(50);
    EXPECT_EQ(cached, _favicon_cache_path(QStringLiteral("example.com")));
}

TEST_F(FaviconWorker, ACallbackWhoseContextIsGoneIsDropped)
{
    server.route(kService1, 200, test::png_bytes(16, 16), "image/png");
    FaviconFetchService service(config);
    struct Row
    {
        const char *name;
        bool cached;
    };
    // The order of the rows matters: the fetch in the first one stores the file that makes the
    // second one a cache hit. The ASSERT below checks that this state really holds.
    for (const Row row : {Row{"after a fetch", false}, Row{"from the cache", true}}) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(get_cached_favicon_path(QStringLiteral("example.com")).has_value(), row.cached);
        auto gone = std::make_unique<QObject>();
        int called = 0;
        service.async_fetch_favicon(QStringLiteral("example.com"), gone.get(), [&](const QString &) { ++called; });
        ASSERT_TRUE(service.wait_for_done(10000));
        // The result is already on its way to the GUI thread when the
        // widget that asked goes away.
        gone.reset();
        // Running the events now would deliver the callback if it were not bound to the context
        // that has just been destroyed.
        processEventsFor(100);
        EXPECT_EQ(called, 0);
    }
    // Without a context there is no one to hand the path to.
    int called = 0;
    service.async_fetch_favicon(QStringLiteral("example.com"), nullptr, [&](const QString &) { ++called; });
    processEventsFor(50);
    EXPECT_EQ(called, 0);
}

// Both callbacks are queued before either runs. The exception of the first must be caught inside
// the service, because one that escaped into Qt's event loop would keep the second from running.
TEST_F(FaviconWorker, AFailingCallbackIsLoggedAndLaterOnesStillRun)
{
    ASSERT_TRUE(test::writeFile(_favicon_cache_path(QStringLiteral("example.com")), test::png_bytes(16, 16)));
    FaviconFetchService service(config);
    test::CategoryLog log("kestrune.core.web_icons");
    int later = 0;
    service.async_fetch_favicon(QStringLiteral("example.com"), &context,
                                [](const QString &) { throw std::runtime_error("widget half built"); });
    service.async_fetch_favicon(QStringLiteral("example.com"), &context, [&](const QString &) { ++later; });
    processEventsFor(100);
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(log.captured().contains(QStringLiteral("Unhandled error in favicon callback : widget half built")))
        << qPrintable(log.captured().join('\n'));
}

// The server has no routes, so every source fails. Callback and event both report success only,
// which means a caller hears nothing about a failure.
TEST_F(FaviconWorker, AFailedFetchEmitsNothingAndTheNextRequestTriesAgain)
{
    Receiver receiver;
    FaviconFetchService service(config);
    bool called = false;
    service.async_fetch_favicon(QStringLiteral("example.com"), &context, [&](const QString &) { called = true; });
    ASSERT_TRUE(service.wait_for_done(10000));
    // If the mark stayed after a failure, the next request would be taken for a repeat and
    // dropped. The two requests counted at the end show that the second fetch really ran.
    EXPECT_FALSE(service.is_fetching(QStringLiteral("example.com")));
    service.async_fetch_favicon(QStringLiteral("example.com"));
    ASSERT_TRUE(service.wait_for_done(10000));
    processEventsFor(100);

    EXPECT_FALSE(called);
    EXPECT_TRUE(receiver.domains.isEmpty());
    EXPECT_EQ(server.request_count(kService1), 2);
}

TEST_F(FaviconWorker, ADotlessWordIsMarkedLowerCasedAndFetchesNothing)
{
    Receiver receiver;
    FaviconFetchService service(config);
    service.async_fetch_favicon(QStringLiteral("  MyIntranet "));
    ASSERT_TRUE(service.wait_for_done(10000));
    processEventsFor(100);
    // A word without a dot gets as far as a worker, and only the fetch itself turns it down,
    // before any lookup. An empty or refused domain does not even start a worker.
    EXPECT_EQ(service.peak_workers(), 1);
    EXPECT_FALSE(service.is_fetching(QStringLiteral("myintranet")));
    EXPECT_TRUE(network->lookups().isEmpty());
    EXPECT_TRUE(receiver.domains.isEmpty());
}

TEST_F(FaviconWorker, AnEmptyOrRefusedDomainStartsNothing)
{
    FaviconFetchService service(config);
    service.async_fetch_favicon(QString());
    service.async_fetch_favicon(QStringLiteral("http://192.168.1.1/"));
    service.wait_for_done();
    EXPECT_EQ(service.peak_workers(), 0);
}

// Twelve domains compete for three workers. Each has its own route, so every fetch succeeds and
// has to be announced.
TEST_F(FaviconWorker, ThePoolIsBoundedAndEveryDomainIsAnnouncedOnce)
{
    QStringList domains;
    for (int i = 0; i < 12; ++i) {
        const QString domain = QStringLiteral("site%1.example").arg(i);
        domains.append(domain);
        server.route(serviceTarget(domain), 200, test::png_bytes(16, 16), "image/png");
    }
    Receiver receiver;
    FaviconFetchService service(config, 3);
    for (const QString &domain : domains)
        service.async_fetch_favicon(domain);
    ASSERT_TRUE(service.wait_for_done(20000));
    processEventsFor(200);

    EXPECT_EQ(service.max_workers(), 3);
    // The peak may lie anywhere from 1 to 3, because short fetches can end before three of them
    // overlap.
    EXPECT_GE(service.peak_workers(), 1);
    EXPECT_LE(service.peak_workers(), 3);
    QStringList announced = receiver.domains;
    // The fetches finish in no fixed order, so both lists are sorted. Comparing whole lists also
    // catches a domain announced twice.
    announced.sort();
    domains.sort();
    EXPECT_EQ(announced, domains);
}

TEST_F(FaviconWorker, ShutdownWaitsForRunningFetchesAndRefusesNewOnes)
{
    // The stalled request keeps the fetch busy until the timeout of one second ends it, so
    // shutdown finds a worker still running.
    server.stall(kService1);
    config.timeout = 1.0;
    FaviconFetchService service(config);
    service.async_fetch_favicon(QStringLiteral("example.com"));
    const QDeadlineTimer deadline(5000);
    // Shutdown must not come before the request has reached the server, or there would be no
    // running fetch to wait for. The deadline of five seconds keeps the loop from hanging if no
    // request arrives.
    while (server.total_requests() == 0 && !deadline.hasExpired())
        QThread::msleep(5);
    service.shutdown();
    // Checked right after shutdown returns: the running fetch must be over by then, not merely
    // told to stop.
    EXPECT_FALSE(service.is_fetching(QStringLiteral("example.com")));
    // The chain stopped before its next request.
    EXPECT_EQ(server.total_requests(), 1);
    // After shutdown a request is dropped without marking its domain, so the domain does not look
    // busy for good.
    service.async_fetch_favicon(QStringLiteral("other.example"));
    EXPECT_FALSE(service.is_fetching(QStringLiteral("other.example")));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
