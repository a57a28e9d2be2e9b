// What an added item costs target sync beside many stored ones: 1 000 items
// added in one batch, as a drop of many files adds them, next to N stored
// items whose real files sit in folders of 100, timed from the add until
// the service's index holds every one of them (the canvas's hand-over,
// request_sync, and its run on the pool). The figure is the time per added
// item; beside 100 000 stored it should stay close to the one beside 1 000.
// Resident memory right after the last adds is the counter rss_mib.
//
// The observer is a stand-in that accepts every watch: what is timed is the
// index, not the kernel's watches.

#include "core/engine/engine.h"
#include "core/engine/metadata_backfill.h"
#include "core/storage/database.h"
#include "core/storage/sqlite.h"
#include "core/sync/target_sync.h"

#include "support/doubles/accepting_observer.h"
#include "support/resident_memory.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>

using namespace kestrune;

namespace {

constexpr int kAdded = 1000;
constexpr int kFilesPerFolder = 100;

// `count` empty files below `root`, in folders of kFilesPerFolder.
QStringList make_files(const QString &root, const QString &prefix, int count)
{
    QStringList paths;
    paths.reserve(count);
    for (int index = 0; index < count; ++index) {
        const QString folder = root + QStringLiteral("/%1-%2").arg(prefix).arg(index / kFilesPerFolder);
        if (index % kFilesPerFolder == 0)
            QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/file-%1.txt").arg(index);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        paths.append(path);
    }
    return paths;
}

// A database of `stored` desktop items on real files, and the files the
// benchmark adds beside them; made once per size for the whole run.
struct Desk
{
    explicit Desk(int stored)
    {
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        db = std::make_shared<core::DatabaseManager>(root + QStringLiteral("/kestrune.db"));
        engine = std::make_unique<core::VirtualEngine>(db);
        workspace = *engine->create_workspace(QStringLiteral("Desk")).id;
        QList<QVariantList> rows;
        for (const QString &path : make_files(root, QStringLiteral("stored"), stored))
            rows.append({workspace, QStringLiteral("FILE"), QFileInfo(path).fileName(), path});
        // Stored as an earlier run left them: straight into the table.
        db->transaction([&](core::Connection &conn) {
            conn.execute_many(QStringLiteral("INSERT INTO workspace_desktop_items "
                                             "(workspace_id, item_type, name, target_path) VALUES (?, ?, ?, ?)"),
                              rows);
        });
        added = make_files(root, QStringLiteral("added"), kAdded);
    }

    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<core::VirtualEngine> engine;
    qint64 workspace = 0;
    QStringList added;
};

Desk &desk(int stored)
{
    static std::map<int, std::unique_ptr<Desk>> made;
    std::unique_ptr<Desk> &slot = made[stored];
    if (!slot)
        slot = std::make_unique<Desk>(stored);
    return *slot;
}

// The canvas's hand-over, until the service says the run is over; false
// when it does not end within a minute.
bool request_and_wait(core::TargetSyncService &sync)
{
    QEventLoop loop;
    bool synced = false;
    QObject::connect(&sync, &core::TargetSyncService::watched_paths_synced, &loop, [&] {
        synced = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    sync.request_sync();
    if (!synced)
        loop.exec();
    return synced;
}

QList<core::DesktopItemSpec> specs_of(const Desk &stage)
{
    QList<core::DesktopItemSpec> specs;
    specs.reserve(stage.added.size());
    int slot = 0;
    for (const QString &path : stage.added) {
        core::DesktopItemSpec spec;
        spec.workspace_id = stage.workspace;
        spec.name = QFileInfo(path).fileName();
        spec.target_path = path;
        spec.pos_x = 40 + 100 * (slot % 40);
        spec.pos_y = 40 + 100 * (slot / 40);
        ++slot;
        specs.append(spec);
    }
    return specs;
}

bool holds(const core::TargetSyncService &sync, const QStringList &paths)
{
    const QSet<QString> targets = sync._targets_norm();
    for (const QString &path : paths) {
        if (!targets.contains(path))
            return false;
    }
    return true;
}

bool holds_none(const core::TargetSyncService &sync, const QStringList &paths)
{
    const QSet<QString> targets = sync._targets_norm();
    for (const QString &path : paths) {
        if (targets.contains(path))
            return false;
    }
    return true;
}

void BM_AddBesideStored(benchmark::State &state)
{
    Desk &stage = desk(int(state.range(0)));
    core::TargetSyncService sync(stage.engine.get());
    sync._set_observer_factory([] { return std::make_unique<test::AcceptingObserver>(); });
    if (!request_and_wait(sync)) {
        state.SkipWithError("the first sync did not end");
        return;
    }
    const QList<core::DesktopItemSpec> specs = specs_of(stage);
    double total_us = 0;
    double rss_after_add = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QList<core::DesktopItem> items = stage.engine->add_desktop_items_batch(specs, true);
        const bool synced = request_and_wait(sync);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total_us += seconds * 1e6;
        if (!synced || !holds(sync, stage.added)) {
            state.SkipWithError("the index does not hold the added items");
            break;
        }
        state.PauseTiming();
        rss_after_add = bench::resident_mib();
        core::MetadataBackfillService::instance().wait_for_idle(60000);
        for (const core::DesktopItem &item : items)
            stage.engine->delete_desktop_item(*item.id);
        const bool removed = request_and_wait(sync) && holds_none(sync, stage.added);
        state.ResumeTiming();
        if (!removed) {
            state.SkipWithError("the index still holds removed items");
            break;
        }
    }
    state.counters["per_item_us"] =
        benchmark::Counter(total_us / kAdded, benchmark::Counter::kAvgIterations);
    state.counters["stored"] = double(state.range(0));
    state.counters["rss_mib"] = rss_after_add;
}
BENCHMARK(BM_AddBesideStored)
    ->ArgName("stored")
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
