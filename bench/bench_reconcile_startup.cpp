// The start-up reconcile of 10 000 tracked desktop items over real files
// and a real database: 96 in 100 targets are where they were, 2 in 100 were
// renamed and 2 in 100 deleted while the program was closed. Timed from the
// call of start_startup_reconcile until the apply on the GUI thread has run
// (goal < 1 s); the counters split that into the GUI thread's share (the
// snapshot before the worker starts, and the apply after the worker hands
// over) and the worker's scan. With `backfill` 1 every fingerprint is
// missing, as on the first start after tracking data came in, so the scan
// fingerprints every present file and the apply stores every one.
//
// Under the linux profile the first pass relinks the 200 renamed targets by
// their identity (one walk, which the 200 deleted ones keep asking for in
// every pass); later passes find the renamed ones at their new place. The
// relinks that a found target costs the GUI thread are timed on their own:
// the apply of a result that moves the 200 renamed targets, as the scan
// hands it over where file identity finds them.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "support/reconcile_pass.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <memory>

using namespace kestrune;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kItems = 10000;
constexpr int kFolders = 100;

// 10 000 items, each on a file of its own spread over 100 folders, with
// tracking data captured when added; then every 50th target is renamed
// and the one before it deleted.
struct ReconcileDesk
{
    ReconcileDesk()
    {
        const qint64 ws = db->transaction([](core::Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES ('Reconcile')"));
            return conn.last_insert_rowid();
        });
        QList<core::DesktopItemSpec> specs;
        for (int i = 0; i < kItems; ++i) {
            const QString folder = dir.filePath(QStringLiteral("desk/%1").arg(i % kFolders));
            if (i < kFolders)
                QDir().mkpath(folder);
            const QString path = folder + QStringLiteral("/document-%1.txt").arg(i);
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray("contents of ") + QByteArray::number(i));
            core::DesktopItemSpec spec;
            spec.workspace_id = ws;
            spec.item_type = QStringLiteral("FILE");
            spec.name = QStringLiteral("document-%1.txt").arg(i);
            spec.target_path = path;
            spec.pos_x = 40 + 112 * (i / 8 % 16);
            spec.pos_y = 80 + 116 * (i % 8);
            specs << spec;
        }
        engine.add_desktop_items_batch(specs, false);
        for (int i = 0; i < kItems; ++i) {
            const QString path = dir.filePath(QStringLiteral("desk/%1/document-%2.txt").arg(i % kFolders).arg(i));
            if (i % 50 == 49)
                QFile::rename(path, path + QStringLiteral(".renamed"));
            else if (i % 50 == 48)
                QFile::remove(path);
        }
    }

    void forgetFingerprints()
    {
        db->transaction([](core::Connection &conn) {
            conn.execute(QStringLiteral("UPDATE workspace_desktop_items SET dna = NULL"));
        });
    }

    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db =
        std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
    core::VirtualEngine engine{db};
};

void BM_StartupReconcile10k(benchmark::State &state)
{
    const bool backfill = state.range(0) != 0;
    ReconcileDesk desk;
    core::TargetSyncService sync(&desk.engine, 300, 2.5);

    bench::ReconcilePass pass(sync);
    QString closingKind;
    Clock::time_point closingAt;
    QObject::connect(&sync, &core::TargetSyncService::target_event, &sync,
                     [&](const QString &kind, const QString &, const QString &, const QVariant &) {
                         closingKind = kind;
                         closingAt = Clock::now();
                     });

    double closingSec = 0;
    for (auto _ : state) {
        if (backfill)
            desk.forgetFingerprints();
        closingKind.clear();
        if (!pass.run(state))
            break;
        if (!closingKind.isEmpty())
            closingSec += bench::ReconcilePass::seconds(pass.start(), closingAt);
    }
    sync.stop();
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["gui_ms"] = pass.gui_sec * 1e3 / runs;
    state.counters["scan_ms"] = pass.scan_sec * 1e3 / runs;
    state.counters["to_closing_event_ms"] = closingSec * 1e3 / runs;
    state.counters["closing_event_seen"] = closingKind.isEmpty() ? 0 : 1;
    state.counters["items"] = kItems;
}
BENCHMARK(BM_StartupReconcile10k)
    ->ArgName("backfill")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_ApplyReconcile200Relinks(benchmark::State &state)
{
    ReconcileDesk desk;
    core::TargetSyncService sync(&desk.engine, 300, 2.5);
    // There and back again in turns, so every pass relinks all 200.
    core::ReconcileResult forth;
    core::ReconcileResult back;
    for (const core::TrackedItemEntry &entry : desk.engine.get_all_tracked_items()) {
        if (!entry.target_path.endsWith(QStringLiteral("9.txt")) || QFile::exists(entry.target_path))
            continue;
        const QString moved = entry.target_path + QStringLiteral(".renamed");
        forth.retargeted.append(core::ReconcileMove{entry.target_path, moved, 2, entry});
        back.retargeted.append(core::ReconcileMove{moved, entry.target_path, 2, entry});
    }
    int events = 0;
    QObject::connect(&sync, &core::TargetSyncService::target_event, &sync,
                     [&events](const QString &, const QString &, const QString &, const QVariant &) { ++events; });
    bool there = false;
    for (auto _ : state) {
        sync._apply_reconcile_results(there ? back : forth);
        there = !there;
    }
    sync.stop();
    state.counters["relinks"] = double(forth.retargeted.size());
    state.counters["events_per_apply"] = double(events) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_ApplyReconcile200Relinks)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
