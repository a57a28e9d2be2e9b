#pragma once

// Keeps the local mirror of the online wallpaper catalog current: at most
// once an hour unless forced it fetches the catalog, deletes cached tier
// pictures whose size no longer matches the size the catalog announces (so
// the next request fetches them again), fills in missing thumbnails, and
// tells listeners whether anything changed.

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace kestrune::core {

// Carries the result of every background sync. The one instance lives for
// the whole run, belongs to the application's main thread, and has no
// parent. Receivers on the main thread get the signal queued, since it is
// emitted on the sync's worker thread.
class WallpaperCatalogEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void catalog_synced(bool changed);
};

WallpaperCatalogEvents *get_wallpaper_catalog_events();

// An unforced sync does nothing within this many seconds of the last sync
// that obtained a catalog.
inline constexpr double AUTO_SYNC_COOLDOWN_SEC = 3600.0;

// One sync on the calling thread; blocks on the network. True when the
// catalog text changed, when `force` is set and a catalog was obtained, when
// a stale tier picture was deleted or a missing thumbnail obtained.
// `base_url` absent: DEFAULT_WALLPAPER_BASE_URL(). Throws on file-system
// failures (the background form turns them into a log line).
bool sync_wallpaper_catalog(bool force = false, const std::optional<QString> &base_url = std::nullopt);

// Runs one sync with the default base address on the sync service's worker
// threads and emits catalog_synced exactly once with its result (false
// after the cool-down refused it, after an empty fetch, or after a
// failure). Returns at once.
void async_sync_wallpaper_catalog(bool force = false);

// Owns the worker threads of the background syncs. Nothing runs detached:
// the service is stopped and joined when the application object goes away
// (or earlier by shutdown()), and a sync that is told to stop ends after the
// download in progress.
class WallpaperCatalogSyncService {
public:
    static WallpaperCatalogSyncService &instance();

    // Queues one sync; each call gets its own run and its own emission.
    // Ignored once the service has shut down.
    void start(bool force);
    // Waits until no sync runs or is queued; false when `timeout` passed
    // first. Negative: wait as long as it takes.
    bool wait_until_idle(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
    // Refuses new syncs, tells running ones to stop and joins them.
    void shutdown();
    // Test hook: takes syncs again after shutdown(), as a new run would.
    void _restart_after_shutdown();

    ~WallpaperCatalogSyncService();

private:
    WallpaperCatalogSyncService();
    void run(bool force);

    std::unique_ptr<QThreadPool> m_pool;
    std::atomic<bool> m_stopping{false};
};

// The monotonic clock the cool-down reads, in seconds. Tests replace it for
// their lifetime; the default is std::chrono::steady_clock. The last sync's
// stamp is set aside with the clock that made it and comes back with it.
class ScopedSyncClock {
public:
    explicit ScopedSyncClock(std::function<double()> clock);
    ~ScopedSyncClock();
    ScopedSyncClock(const ScopedSyncClock &) = delete;
    ScopedSyncClock &operator=(const ScopedSyncClock &) = delete;

private:
    std::function<double()> m_previous;
    double m_previous_stamp = 0.0;
};

} // namespace kestrune::core
