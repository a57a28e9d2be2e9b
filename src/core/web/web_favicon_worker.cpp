// Background favicon fetching and the web-icon event hub.

#include "core/web/web_favicon_worker.h"

#include "base/entry_guard.h"
#include "core/web/web_icons.h"
#include "core/web/web_log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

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

// What hands a found path to the request's callback: from any thread it
// posts to the event hub, which lives on the GUI thread, and there the
// callback runs if its context is still alive. The context is never touched
// off the GUI thread; the QPointer only tells whether it was deleted.
std::function<void(const QString &)> deliveryFor(const QObject *context, FaviconCallback callback)
{
    if (!context || !callback)
        return {};
    return [guard = QPointer<const QObject>(context), callback = std::move(callback)](const QString &path) {
        QMetaObject::invokeMethod(
            get_web_icon_events(),
            [guard, callback, path] {
                if (guard)
                    guarded(lcWebIcons(), "favicon callback", [&] { callback(path); });
            },
            Qt::QueuedConnection);
    };
}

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

void FaviconFetchService::async_fetch_favicon(const QString &url_or_domain, const QObject *context,
                                              FaviconCallback callback)
{
    if (!is_favicon_fetching_enabled() || m_stopping.load())
        return;
    const QString domain = favicon_domain(url_or_domain);
    if (domain.isEmpty())
        return;
    // Made now, on the caller's thread, before any worker posts to it.
    get_web_icon_events();
    const auto deliver = deliveryFor(context, std::move(callback));
    if (const auto cached = get_cached_favicon_path(domain)) {
        if (deliver)
            deliver(*cached);
        return;
    }
    {
        const QMutexLocker locker(&m_lock);
        if (m_fetching.contains(domain))
            return;
        m_fetching.insert(domain);
    }
    m_pool.start([this, domain, deliver] { run_fetch(domain, deliver); });
}

void FaviconFetchService::run_fetch(const QString &domain, const std::function<void(const QString &)> &deliver)
{
    const ActiveWorker counted(m_active, m_peak);
    guarded(lcWebIcons(), "favicon fetch", [&] {
        if (const auto path = fetch_favicon(domain, m_config)) {
            // The file is in place before anyone hears of it.
            Q_EMIT get_web_icon_events()->favicon_ready(domain);
            if (deliver)
                deliver(*path);
        }
    });
    // Released whatever happened, so the next request tries again.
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

void async_fetch_favicon(const QString &url_or_domain, const QObject *context, FaviconCallback callback)
{
    favicon_fetch_service().async_fetch_favicon(url_or_domain, context, std::move(callback));
}

} // namespace kestrune::core
