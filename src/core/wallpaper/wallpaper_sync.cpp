#include "core/wallpaper/wallpaper_sync.h"

#include "base/entry_guard.h"

#include "base/textnum.h"
#include "core/wallpaper/wallpaper_catalog_fetch.h"
#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_log.h"
#include "core/wallpaper/wallpaper_tier_pictures.h"
#include "core/wallpaper/wallpaper_tiers.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace kestrune::core {
namespace {

// Two syncs may run side by side (a forced refresh while an unforced one
// still fetches); more than this wait their turn.
constexpr int kMaxParallelSyncs = 4;
constexpr std::chrono::milliseconds kCatalogTimeout{4000};
const QString kTiers[] = {QStringLiteral("small"), QStringLiteral("big")};

std::mutex &clock_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<double()> &clock_override()
{
    static std::function<double()> clock;
    return clock;
}

double monotonic_seconds()
{
    {
        std::lock_guard lock(clock_mutex());
        if (clock_override())
            return clock_override()();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// When the last sync that obtained a catalog finished its fetch; 0 until
// one has. Held only for the cool-down test and the time stamp's write,
// never across network or file work.
struct CooldownState {
    std::mutex lock;
    double last_catalog_sync = 0.0;
};

CooldownState &cooldown()
{
    static CooldownState state;
    return state;
}

bool refused_by_cooldown(bool force, double started)
{
    std::lock_guard lock(cooldown().lock);
    const double last = cooldown().last_catalog_sync;
    return !force && last > 0.0 && started - last < AUTO_SYNC_COOLDOWN_SEC;
}

void stamp_catalog_sync()
{
    const double now = monotonic_seconds();
    std::lock_guard lock(cooldown().lock);
    cooldown().last_catalog_sync = now;
}

// The cache file's bytes, compared as they are: a file that is not valid
// UTF-8 must not stop the very fetch that would replace it.
QByteArray read_catalog_cache(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    return file.readAll();
}

std::optional<QString> catalog_picture_name(const WallpaperCatalogItem &item)
{
    const auto member = item.find("filename");
    if (member == item.end())
        return QString();
    if (!member->is_string())
        return std::nullopt;
    return textnum::strip(QString::fromStdString(member->get<std::string>()));
}

// Deletes the item's tier pictures whose size differs from the announced
// one. True when at least one was deleted.
bool delete_stale_tier_pictures(const WallpaperCatalogItem &item, const QString &cache_folder, const QString &name)
{
    bool stale = false;
    for (const QString &tier : kTiers) {
        const std::optional<qint64> expected = _catalog_expected_bytes(item, tier);
        const QString cached = cache_folder + QLatin1Char('/') + tier + QLatin1Char('/') + name;
        const QFileInfo info(cached);
        // A deletion the file system refuses is left for the next sync.
        if (expected && info.exists() && info.size() != *expected && QFile::remove(cached))
            stale = true;
    }
    return stale;
}

bool run_sync(bool force, const std::optional<QString> &base_url, const std::atomic<bool> *stop)
{
    if (refused_by_cooldown(force, monotonic_seconds()))
        return false;

    const QString cache_file = catalog_cache_file_path();
    const QByteArray earlier = read_catalog_cache(cache_file);
    const std::vector<WallpaperCatalogItem> items = fetch_online_catalog({base_url, kCatalogTimeout, true});
    if (items.empty())
        return false;
    stamp_catalog_sync();

    bool changed = read_catalog_cache(cache_file) != earlier || force;
    const QString cache_folder = get_user_wallpapers_cache_dir();
    const QString thumbs = thumbnails_folder_path();
    std::filesystem::create_directories(std::filesystem::path(thumbs.toStdString()));

    for (const WallpaperCatalogItem &item : items) {
        if (stop && stop->load())
            break;
        if (!item.is_object())
            continue;
        const std::optional<QString> name = catalog_picture_name(item);
        if (!name || !_is_safe_wallpaper_filename(*name))
            continue;
        const bool stale = delete_stale_tier_pictures(item, cache_folder, *name);
        changed = changed || stale;
        const QString thumbnail = thumbs + QLatin1Char('/') + *name;
        if (stale && QFileInfo::exists(thumbnail))
            QFile::remove(thumbnail);
        if (!QFileInfo::exists(thumbnail) && ensure_thumbnail_cached(*name, {base_url, true}))
            changed = true;
    }
    return changed;
}

void shut_down_sync_service()
{
    WallpaperCatalogSyncService::instance().shutdown();
}

} // namespace

WallpaperCatalogEvents *get_wallpaper_catalog_events()
{
    // Created once, safely even when two threads ask first; it belongs to
    // the main thread whichever thread asked.
    static WallpaperCatalogEvents *const events = [] {
        auto *created = new WallpaperCatalogEvents;
        if (const QCoreApplication *app = QCoreApplication::instance(); app && created->thread() != app->thread())
            created->moveToThread(app->thread());
        return created;
    }();
    return events;
}

bool sync_wallpaper_catalog(bool force, const std::optional<QString> &base_url)
{
    return run_sync(force, base_url, nullptr);
}

void async_sync_wallpaper_catalog(bool force)
{
    WallpaperCatalogSyncService::instance().start(force);
}

WallpaperCatalogSyncService &WallpaperCatalogSyncService::instance()
{
    static WallpaperCatalogSyncService service;
    return service;
}

WallpaperCatalogSyncService::WallpaperCatalogSyncService()
    : m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(kMaxParallelSyncs);
    // Join the workers while the application object still exists: they log
    // and emit through it.
    qAddPostRoutine(shut_down_sync_service);
}

WallpaperCatalogSyncService::~WallpaperCatalogSyncService()
{
    shutdown();
}

void WallpaperCatalogSyncService::start(bool force)
{
    if (m_stopping)
        return;
    m_pool->start([this, force] { run(force); });
}

bool WallpaperCatalogSyncService::wait_until_idle(std::chrono::milliseconds timeout)
{
    return m_pool->waitForDone(static_cast<int>(timeout.count()));
}

void WallpaperCatalogSyncService::shutdown()
{
    m_stopping = true;
    m_pool->clear();
    m_pool->waitForDone();
}

void WallpaperCatalogSyncService::_restart_after_shutdown()
{
    m_pool->waitForDone();
    m_stopping = false;
}

void WallpaperCatalogSyncService::run(bool force)
{
    // Nothing may escape a worker: every failure becomes a debug line and a
    // "no change" for the listeners.
    bool changed = false;
    try {
        changed = run_sync(force, std::nullopt, &m_stopping);
    } catch (const std::exception &error) {
        qCDebug(lcWallpaperCatalog).noquote()
            << QStringLiteral("Background wallpaper catalog sync failed: ") + QString::fromUtf8(error.what());
    } catch (...) {
        qCDebug(lcWallpaperCatalog).noquote() << QStringLiteral("Background wallpaper catalog sync failed: unknown error");
    }
    guarded(lcWallpaperCatalog(), "wallpaper catalog sync",
            [changed] { Q_EMIT get_wallpaper_catalog_events()->catalog_synced(changed); });
}

ScopedSyncClock::ScopedSyncClock(std::function<double()> clock)
{
    std::lock_guard lock(clock_mutex());
    m_previous = std::exchange(clock_override(), std::move(clock));
    // A stamp read from another clock means nothing on this one.
    std::lock_guard stamp(cooldown().lock);
    m_previous_stamp = std::exchange(cooldown().last_catalog_sync, 0.0);
}

ScopedSyncClock::~ScopedSyncClock()
{
    std::lock_guard lock(clock_mutex());
    clock_override() = std::move(m_previous);
    std::lock_guard stamp(cooldown().lock);
    cooldown().last_catalog_sync = m_previous_stamp;
}

} // namespace kestrune::core
