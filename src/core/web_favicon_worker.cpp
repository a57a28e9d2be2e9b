// Background favicon fetching and the web-icon event hub.

#include "core/web_favicon_worker.h"

#include "core/web_icons.h"
#include "core/web_log.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <exception>

namespace kestrune::core {

namespace {

// Counts a worker as running for as long as it lives.
class ActiveWorker
{
public:
    ActiveWorker(std::atomic<int> &active, std::atomic<int> &peak)
        : m_active(active)
    {
        const int now = ++m_active;
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    ~ActiveWorker() { --m_active; }
    ActiveWorker(const ActiveWorker &) = delete;
    ActiveWorker &operator=(const ActiveWorker &) = delete;

private:
    std::atomic<int> &m_active;
};

} // namespace

WebIconEvents *get_web_icon_events()
{
    // Made exactly once even when a worker's emission and a receiver being
    // built ask at the same moment; never deleted, so a late emission at
    // exit still has its object.
    static WebIconEvents *const hub = [] {
        auto *events = new WebIconEvents;
        if (QCoreApplication *app = QCoreApplication::instance(); app && app->thread() != QThread::currentThread())
            events->moveToThread(app->thread());
        return events;
    }();
    return hub;
}

FaviconFetchService::FaviconFetchService(FaviconFetchConfig config, int max_workers)
    : m_config(std::move(config))
{
    m_config.stop = &m_stopping;
    m_pool.setMaxThreadCount(std::max(1, max_workers));
}

FaviconFetchService::~FaviconFetchService()
{
    shutdown();
}

void FaviconFetchService::async_fetch_favicon(const QString &url_or_domain, FaviconCallback callback)
{
    if (!is_favicon_fetching_enabled() || m_stopping.load())
        return;
    const QString domain = favicon_domain(url_or_domain);
    if (domain.isEmpty())
        return;
    if (const auto cached = get_cached_favicon_path(domain)) {
        if (callback)
            callback(*cached);
        return;
    }
    {
        const QMutexLocker locker(&m_lock);
        if (m_fetching.contains(domain))
            return;
        m_fetching.insert(domain);
    }
    // Make the hub now, on the caller's thread, before any worker emits.
    get_web_icon_events();
    m_pool.start([this, domain, callback = std::move(callback)] { run_fetch(domain, callback); });
}

void FaviconFetchService::run_fetch(const QString &domain, const FaviconCallback &callback)
{
    const ActiveWorker counted(m_active, m_peak);
    try {
        if (const auto path = fetch_favicon(domain, m_config)) {
            // The file is in place before anyone hears of it.
            Q_EMIT get_web_icon_events()->favicon_ready(domain);
            if (callback)
                callback(*path);
        }
    } catch (const std::exception &error) {
        qCDebug(lcWebIcons).noquote() << QStringLiteral("[web_icons] async fetch error for %1: %2")
                                             .arg(domain, QString::fromUtf8(error.what()));
    } catch (...) {
        qCDebug(lcWebIcons).noquote() << QStringLiteral("[web_icons] async fetch error for %1: unknown error").arg(domain);
    }
    release_domain(domain);
}

void FaviconFetchService::release_domain(const QString &domain)
{
    const QMutexLocker locker(&m_lock);
    m_fetching.remove(domain);
}

bool FaviconFetchService::is_fetching(const QString &domain) const
{
    const QMutexLocker locker(&m_lock);
    return m_fetching.contains(domain);
}

bool FaviconFetchService::wait_for_done(int msecs)
{
    return m_pool.waitForDone(msecs);
}

void FaviconFetchService::shutdown()
{
    m_stopping.store(true);
    m_pool.clear();
    m_pool.waitForDone();
    // Queued fetches that never ran leave no mark behind.
    const QMutexLocker locker(&m_lock);
    m_fetching.clear();
}

int FaviconFetchService::max_workers() const
{
    return m_pool.maxThreadCount();
}

int FaviconFetchService::peak_workers() const
{
    return m_peak.load();
}

namespace {

FaviconFetchService *&processService()
{
    static FaviconFetchService *service = nullptr;
    return service;
}

void shutDownProcessService()
{
    // Runs while the application object is destroyed: the workers are
    // joined before the rest of Qt goes away.
    if (FaviconFetchService *service = processService())
        service->shutdown();
}

} // namespace

FaviconFetchService &favicon_fetch_service()
{
    static FaviconFetchService service;
    static const bool registered = [] {
        processService() = &service;
        qAddPostRoutine(shutDownProcessService);
        return true;
    }();
    Q_UNUSED(registered)
    return service;
}

void async_fetch_favicon(const QString &url_or_domain, FaviconCallback callback)
{
    favicon_fetch_service().async_fetch_favicon(url_or_domain, std::move(callback));
}

} // namespace kestrune::core
