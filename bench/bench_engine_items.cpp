#include "base/config.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/engine/metadata_backfill.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <memory>

using kestrune::core::Connection;
using kestrune::core::DatabaseManager;
using kestrune::core::DesktopItemSpec;
using kestrune::core::MetadataBackfillService;
using kestrune::core::VirtualEngine;

namespace {

struct Desk
{
    std::shared_ptr<DatabaseManager> db;
    qint64 workspace_id = 0;
};

// A fresh database file with one empty workspace of our own.
Desk freshDesk()
{
    Desk desk;
    desk.db = std::make_shared<DatabaseManager>(kestrune::config::get_default_db_path());
    desk.workspace_id = desk.db->transaction([](Connection &conn) {
        conn.execute(QStringLiteral("DELETE FROM workspace_desktop_items"));
        conn.execute(QStringLiteral("DELETE FROM indexed_files"));
        conn.execute(QStringLiteral("INSERT OR IGNORE INTO workspaces (name) VALUES ('Bench')"));
        return conn.query_one(QStringLiteral("SELECT id FROM workspaces WHERE name = 'Bench'"))->at(0).toLongLong();
    });
    return desk;
}

QList<DesktopItemSpec> specsUnder(qint64 workspace_id, const QString &folder, int count)
{
    QList<DesktopItemSpec> specs;
    specs.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("file_%1.txt").arg(i);
        specs.append({workspace_id, QStringLiteral("FILE"), name, folder + QStringLiteral("/sub%1/").arg(i % 50) + name,
                      40 + (i % 20) * 90, 40 + (i / 20) * 90});
    }
    return specs;
}

// 10 000 small files in 50 folders, made once per run, as specsUnder names them.
QString realFiles()
{
    static const QString folder = [] {
        const QString root = QString::fromLocal8Bit(qgetenv("KESTRUNE_TEST_SANDBOX")) + QStringLiteral("/drop");
        for (int i = 0; i < 10000; ++i) {
            const QString dir = root + QStringLiteral("/sub%1").arg(i % 50);
            if (i < 50)
                QDir().mkpath(dir);
            QFile file(dir + QStringLiteral("/file_%1.txt").arg(i));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(i % 100, 'x'));
        }
        return root;
    }();
    return folder;
}

// A drop of many files. Without the back-fill, what the calling thread waits
// for: the one write block of inserts, the back-fill it starts waited for
// untimed. With it, the drop to its end: the inserts, then the back-fill's
// fingerprint of every file and its write of the tracking data.
template <bool TimeBackfill>
void BM_AddDesktopItemsBatch10000(benchmark::State &state)
{
    const QString files = realFiles();
    for (auto _ : state) {
        state.PauseTiming();
        const Desk desk = freshDesk();
        const VirtualEngine engine(desk.db);
        const QList<DesktopItemSpec> specs = specsUnder(desk.workspace_id, files, 10000);
        state.ResumeTiming();

        benchmark::DoNotOptimize(engine.add_desktop_items_batch(specs));

        if (!TimeBackfill)
            state.PauseTiming();
        if (!MetadataBackfillService::instance().wait_for_idle(60000))
            state.SkipWithError("the back-fill did not finish");
        if (!TimeBackfill)
            state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AddDesktopItemsBatch10000<false>)
    ->Name("BM_AddDesktopItemsBatch10000")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddDesktopItemsBatch10000<true>)
    ->Name("BM_AddDesktopItemsBatch10000WithBackfill")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Renaming a folder that holds 10 000 tracked items: both tables are read
// whole and every nested item is rewritten in the one write block.
void BM_RetargetFolder10000Nested(benchmark::State &state)
{
    const Desk desk = freshDesk();
    const VirtualEngine engine(desk.db);
    engine.add_desktop_items_batch(specsUnder(desk.workspace_id, QStringLiteral("/bench/Old"), 10000), false);
    bool forward = true;
    for (auto _ : state) {
        const auto result = forward ? engine.retarget_path_detailed(QStringLiteral("/bench/Old"), QStringLiteral("/bench/New"))
                                    : engine.retarget_path_detailed(QStringLiteral("/bench/New"), QStringLiteral("/bench/Old"));
        benchmark::DoNotOptimize(result.changed);
        forward = !forward;
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RetargetFolder10000Nested)->Iterations(10)->Unit(benchmark::kMillisecond);

// Every canvas reload and drop reads the whole workspace.
void BM_GetDesktopItems5000(benchmark::State &state)
{
    const Desk desk = freshDesk();
    const VirtualEngine engine(desk.db);
    engine.add_desktop_items_batch(specsUnder(desk.workspace_id, QStringLiteral("/bench/read"), 5000), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.get_desktop_items(desk.workspace_id));
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_GetDesktopItems5000)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace
