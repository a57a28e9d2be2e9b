#include "base/config.h"
#include "core/storage/database.h"

#include <benchmark/benchmark.h>

using kestrune::core::Connection;
using kestrune::core::DatabaseManager;

namespace {

// A cache hit: no connection, only two file-status queries.
void BM_GetSettingCached(benchmark::State &state)
{
    DatabaseManager db(kestrune::config::get_default_db_path());
    db.set_setting(QStringLiteral("fence_opacity"), 77);
    db.get_setting(QStringLiteral("fence_opacity"));
    for (auto _ : state)
        benchmark::DoNotOptimize(db.get_setting(QStringLiteral("fence_opacity")));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetSettingCached)->Iterations(100000);

// The floor of every block: open, the four set-up statements, close.
void BM_ConnectionBlock(benchmark::State &state)
{
    DatabaseManager db(kestrune::config::get_default_db_path());
    for (auto _ : state)
        db.connection([](Connection &conn) { benchmark::DoNotOptimize(conn.handle()); });
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConnectionBlock)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// One small read block: a single row by key, as most engine reads are.
void BM_SmallReadBlock(benchmark::State &state)
{
    DatabaseManager db(kestrune::config::get_default_db_path());
    db.set_setting(QStringLiteral("bench_read"), 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.connection([](Connection &conn) {
            return conn.query_one(QStringLiteral("SELECT value FROM user_settings WHERE key = ?"),
                                  {QStringLiteral("bench_read")});
        }));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallReadBlock)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// One small write block: what every engine write and set_setting pays.
void BM_SmallWriteBlock(benchmark::State &state)
{
    DatabaseManager db(kestrune::config::get_default_db_path());
    int counter = 0;
    for (auto _ : state)
        db.set_setting(QStringLiteral("bench_key"), ++counter);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallWriteBlock)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
