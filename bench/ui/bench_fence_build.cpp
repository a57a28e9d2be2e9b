// Fences over a real database file:
//   - five fences of 100 entries each built, shown and laid out for the
//     first time, with the platform's icon cache already warm (a workspace
//     switch or a reload of the canvas costs this);
//   - one favicon announcement fanned out to five fences of 100 web tiles
//     each, until every fence has refreshed the tiles of that site.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/web/web_favicon_worker.h"
#include "core/web/web_icons.h"
#include "platform/windows.h"
#include "support/event_wait.h"
#include "support/test_pictures.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"
#include "ui/icons/web_tiles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

using namespace kestrune;
using ui::desktop::DesktopFenceWidget;

namespace {

constexpr int kFences = 5;
constexpr int kEntries = 100;

// A database with kFences folders of kEntries entries, each placed on the
// active workspace; the entries are real files, or web addresses of a few
// sites when `web` is set.
class FenceRoom
{
public:
    explicit FenceRoom(bool web)
        : m_db(std::make_shared<core::DatabaseManager>(m_dir.filePath(QStringLiteral("kestrune.db"))))
        , m_engine(m_db)
        , m_platform(platform::create_platform_integration())
    {
        core::set_favicon_fetching_enabled(false);
        const qint64 workspace = *m_engine.get_active_workspace().id;
        for (int f = 0; f < kFences; ++f) {
            core::VirtualFolder vf = m_engine.create_virtual_folder(workspace, QStringLiteral("Fence %1").arg(f));
            m_engine.set_virtual_folder_fence_state(*vf.id, true, 420, 600);
            for (int e = 0; e < kEntries; ++e)
                link(*vf.id, f, e, web);
            m_items.push_back(m_engine.add_desktop_item(workspace, QStringLiteral("VIRTUAL_FOLDER"), vf.name,
                                                        QStringLiteral("virtual://%1").arg(*vf.id), 40 + f * 440,
                                                        80));
            m_folders.push_back(*m_engine.get_virtual_folder(*vf.id));
        }
        m_desktop.resize(2400, 800);
        m_desktop.show();
    }
    ~FenceRoom() { core::set_favicon_fetching_enabled(true); }

    std::vector<std::unique_ptr<DesktopFenceWidget>> build()
    {
        std::vector<std::unique_ptr<DesktopFenceWidget>> fences;
        for (int f = 0; f < kFences; ++f) {
            fences.push_back(std::make_unique<DesktopFenceWidget>(m_db, &m_engine, m_platform.get(), m_items[f],
                                                                  m_folders[f], &m_desktop));
            fences.back()->show();
        }
        return fences;
    }

    // Runs the event loop until each fence has had its first layout: the
    // deferred placement and the deferred title fit have run.
    static void until_laid_out(const std::vector<std::unique_ptr<DesktopFenceWidget>> &fences)
    {
        const auto settled = [&] {
            for (const auto &fence : fences) {
                if (fence->reflow_timer()->isActive() || fence->scroll_area()->viewport()->width() <= 20)
                    return false;
            }
            return true;
        };
        QCoreApplication::processEvents();
        test::run_events_until(settled, 10000);
    }

    static void dispose(std::vector<std::unique_ptr<DesktopFenceWidget>> &fences)
    {
        for (auto &fence : fences)
            fence->cleanup_signals();
        fences.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    void link(qint64 folder_id, int fence, int entry, bool web)
    {
        if (web) {
            // A quarter of the tiles belong to the announced site.
            const QString site =
                entry % 4 == 0 ? QStringLiteral("example.com") : QStringLiteral("site%1.org").arg(entry % 7);
            const QString url = QStringLiteral("https://%1/page/%2/%3").arg(site).arg(fence).arg(entry);
            m_engine._link_indexed_entry(folder_id, url, QStringLiteral("Page %1").arg(entry), QStringLiteral("url"), 0,
                                         0, 0, QStringLiteral("Page %1").arg(entry));
            return;
        }
        const QString name = QStringLiteral("report-%1-%2.%3")
                                 .arg(fence)
                                 .arg(entry)
                                 .arg(entry % 3 == 0 ? QStringLiteral("pdf") : QStringLiteral("txt"));
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        m_engine._link_indexed_entry(folder_id, path, name, path.section(u'.', -1), 1, 0, 0);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    core::VirtualEngine m_engine;
    std::unique_ptr<platform::WindowsIntegration> m_platform;
    std::vector<core::DesktopItem> m_items;
    std::vector<core::VirtualFolder> m_folders;
    QWidget m_desktop;
};

void BM_FiveFencesBuiltShownAndLaidOut(benchmark::State &state)
{
    FenceRoom room(false);
    {
        // Warms the platform's icon cache with every target.
        auto warm = room.build();
        FenceRoom::until_laid_out(warm);
        FenceRoom::dispose(warm);
    }
    for (auto _ : state) {
        auto fences = room.build();
        FenceRoom::until_laid_out(fences);
        benchmark::DoNotOptimize(fences.back()->tiles().size());
        state.PauseTiming();
        FenceRoom::dispose(fences);
        state.ResumeTiming();
    }
    state.counters["fences"] = kFences;
    state.counters["tiles"] = kFences * kEntries;
}
BENCHMARK(BM_FiveFencesBuiltShownAndLaidOut)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FaviconFannedOutToFiveFences(benchmark::State &state)
{
    FenceRoom room(true);
    const QString cached = core::_favicon_cache_path(QStringLiteral("example.com"));
    QDir().mkpath(QFileInfo(cached).absolutePath());
    QFile file(cached);
    if (!file.open(QIODevice::WriteOnly) || file.write(test::solid_favicon_png(16, 16, Qt::red)) <= 0) {
        state.SkipWithError("could not seed the favicon cache");
        return;
    }
    file.close();
    auto fences = room.build();
    FenceRoom::until_laid_out(fences);
    // Every fence's last tile of the site tells when the announcement has
    // gone through all of them.
    std::vector<ui::desktop::FenceItemTile *> probes;
    for (const auto &fence : fences)
        probes.push_back(fence->tiles().at(kEntries - 4));

    for (auto _ : state) {
        state.PauseTiming();
        ui::clear_pixmap_cache();
        // A refreshed tile holds a picture made after the cache was cleared.
        std::vector<qint64> shown;
        for (const ui::desktop::FenceItemTile *probe : probes)
            shown.push_back(probe->icon_pixmap().cacheKey());
        state.ResumeTiming();
        Q_EMIT core::get_web_icon_events()->favicon_ready(QStringLiteral("example.com"));
        const auto refreshed = [&] {
            for (size_t i = 0; i < probes.size(); ++i) {
                if (probes[i]->icon_pixmap().cacheKey() == shown[i])
                    return false;
            }
            return true;
        };
        test::run_events_until(refreshed, 10000);
    }
    state.counters["fences"] = kFences;
    state.counters["web_tiles"] = kFences * kEntries;
    FenceRoom::dispose(fences);
}
BENCHMARK(BM_FaviconFannedOutToFiveFences)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
