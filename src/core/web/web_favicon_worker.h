#pragma once

// Favicons fetched in the background. A widget that shows a web link asks
// for its favicon without waiting; a bounded pool of worker threads runs the
// provider chain, one fetch per domain at a time however many widgets ask,
// and the event hub announces each newly stored favicon. Receivers connect
// to the hub with queued connections: favicon_ready is emitted on a worker
// thread.

#include "core/web/web_favicon_fetch.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QVariantList>

#include <atomic>
#include <functional>

namespace kestrune::core {

class WebIconEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // The domain whose favicon was just stored in the cache. The same domain
    // may be announced twice; repainting again is enough.
    void favicon_ready(const QString &domain);
    // A query and its website suggestions (each a list of name, address and
    // optionally category). Declared for the add-website dialog's live
    // search; nothing emits it yet.
    void suggestions_ready(const QString &query, const QVariantList &results);
};

// The one hub of the process, made on first use and never deleted. It lives
// in the application's main thread.
WebIconEvents *get_web_icon_events();

// Receives the path of the cached favicon file. It always runs on the
// application's main (GUI) thread, after the request has returned, and only
// while the request's context object still lives: a widget may be the
// context and touch itself from the callback.
using FaviconCallback = std::function<void(const QString &path)>;

class FaviconFetchService
{
public:
    static constexpr int DEFAULT_MAX_WORKERS = 4;

    explicit FaviconFetchService(FaviconFetchConfig config = {}, int max_workers = DEFAULT_MAX_WORKERS);
    // Stops starting requests and waits for the running fetches.
    ~FaviconFetchService();
    FaviconFetchService(const FaviconFetchService &) = delete;
    FaviconFetchService &operator=(const FaviconFetchService &) = delete;

    // Returns at once. Nothing happens while fetching is switched off or
    // for an empty domain; a cached favicon goes to the callback (no event);
    // a domain already being fetched is served by that fetch (this callback
    // is dropped). Otherwise the domain is queued for a worker, which emits
    // favicon_ready once the favicon is stored and then hands the path to
    // the callback. The callback is delivered as FaviconCallback says; it is
    // dropped when `context` is null or gone by then. Call it from the GUI
    // thread, with a context that lives there.
    void async_fetch_favicon(const QString &url_or_domain, const QObject *context = nullptr,
                             FaviconCallback callback = {});

    bool is_fetching(const QString &domain) const;
    // Waits until no fetch runs or is queued; false when the time ran out.
    bool wait_for_done(int msecs = -1);
    // Refuses new requests, lets each running chain stop before its next
    // request and joins the workers.
    void shutdown();

    int max_workers() const;
    // The most workers that ran at the same time since the service began.
    int peak_workers() const;

private:
    void run_fetch(const QString &domain, const std::function<void(const QString &)> &deliver);
    void release_domain(const QString &domain);

    FaviconFetchConfig m_config;
    std::atomic<bool> m_stopping{false};
    mutable QMutex m_lock;
    QSet<QString> m_fetching;
    std::atomic<int> m_active{0};
    std::atomic<int> m_peak{0};
    QThreadPool m_pool;
};

// The service of the process (product network, default sources), made on
// first use and shut down with the application.
FaviconFetchService &favicon_fetch_service();

// async_fetch_favicon on the process's service.
void async_fetch_favicon(const QString &url_or_domain, const QObject *context = nullptr, FaviconCallback callback = {});

} // namespace kestrune::core
