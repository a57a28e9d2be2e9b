// What the start adds before the database opens: the read-only look at
// the database file, and the sweep of the cache folders for the temporary
// files of interrupted writes (over a cache of many finished files).

#include "base/atomic_file.h"
#include "core/storage/database.h"
#include "core/storage/schema_check.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void BM_CheckDatabaseFile(benchmark::State &state)
{
    QTemporaryDir dir(QDir::homePath() + QStringLiteral("/check-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("kestrune.db"));
    { kestrune::core::DatabaseManager db(path); }
    kestrune::core::current_schema_columns();
    for (auto _ : state)
        kestrune::core::check_database_file(path);
}
BENCHMARK(BM_CheckDatabaseFile)->Unit(benchmark::kMicrosecond);

// `range(0)` finished thumbnails and `range(1)` leftovers, put back before
// each sweep.
void BM_SweepCacheLeftovers(benchmark::State &state)
{
    QTemporaryDir dir(QDir::homePath() + QStringLiteral("/sweep-XXXXXX"));
    const QString thumbs = dir.path() + QStringLiteral("/thumbs");
    QDir().mkpath(thumbs);
    const int files = int(state.range(0));
    for (int i = 0; i < files; ++i) {
        QFile file(thumbs + QStringLiteral("/thumb_%1.png").arg(i));
        file.open(QIODevice::WriteOnly);
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < int(state.range(1)); ++i) {
            QFile file(thumbs + QStringLiteral("/.thumb_%1.png.part-Ab3dE9").arg(i));
            file.open(QIODevice::WriteOnly);
            file.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime);
        }
        state.ResumeTiming();
        const kestrune::core::LeftoverSweep sweep = kestrune::core::remove_cache_leftovers(dir.path());
        benchmark::DoNotOptimize(sweep.files);
    }
}
BENCHMARK(BM_SweepCacheLeftovers)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1000})
    ->Unit(benchmark::kMillisecond);

} // namespace
