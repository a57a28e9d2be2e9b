#include "base/config.h"
#include "core/database.h"
#include "core/engine.h"

#include <benchmark/benchmark.h>

#include <memory>

using kestrune::core::Connection;
using kestrune::core::DatabaseManager;
using kestrune::core::VirtualEngine;

namespace {

constexpr int kEvents = 50000;

// A history of `total` entries of which the last `settled` are resolved;
// the rest are open, as pruning leaves a long-lived history (it never drops
// an open entry).
std::shared_ptr<DatabaseManager> databaseWithHistory(int total, int settled)
{
    auto db = std::make_shared<DatabaseManager>(kestrune::config::get_default_db_path());
    db->transaction([&](Connection &conn) {
        conn.execute(QStringLiteral("DELETE FROM file_change_events"));
        for (int i = 0; i < total; ++i) {
            const bool resolved = i >= total - settled;
            conn.execute(QStringLiteral("INSERT INTO file_change_events (kind, old_path, title, message, "
                                        "workspaces_json, payload_json, is_resolved, is_read) "
                                        "VALUES (?, ?, 'Missing', 'A target went away.', '[\"Home\"]', "
                                        "'{\"score\": 91}', ?, ?)"),
                         {resolved ? QStringLiteral("renamed") : QStringLiteral("missing"),
                          QStringLiteral("/Users/me/Documents/file-%1.txt").arg(i), resolved ? 1 : 0, i % 2});
        }
    });
    return db;
}

// The history popover's list: the newest 50, open ones first.
void BM_ListHistory50kOpen(benchmark::State &state)
{
    const VirtualEngine engine(databaseWithHistory(kEvents, 50));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.list_file_change_events(50));
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_ListHistory50kOpen)->Iterations(200)->Unit(benchmark::kMillisecond);

// A history from before pruning existed: every entry settled.
void BM_ListHistory50kSettled(benchmark::State &state)
{
    const VirtualEngine engine(databaseWithHistory(kEvents, kEvents));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.list_file_change_events(50));
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_ListHistory50kSettled)->Iterations(200)->Unit(benchmark::kMillisecond);

// The dock bell's badge, read after every recorded event.
void BM_BadgeCount50k(benchmark::State &state)
{
    const VirtualEngine engine(databaseWithHistory(kEvents, 50));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.get_unread_or_unresolved_count());
}
BENCHMARK(BM_BadgeCount50k)->Iterations(200)->Unit(benchmark::kMillisecond);

// One settled insert with its pruning, beside 50 000 open entries.
void BM_RecordWithPruning50k(benchmark::State &state)
{
    const VirtualEngine engine(databaseWithHistory(kEvents, 50));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.record_file_change_event(QStringLiteral("renamed"), QStringLiteral("/a"),
                                                                 QStringLiteral("/b")));
}
BENCHMARK(BM_RecordWithPruning50k)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
