#include "base/config.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/file_change_missing.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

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

namespace {

void clearHistory(const VirtualEngine &engine)
{
    engine.db()->transaction([](Connection &conn) { conn.execute(QStringLiteral("DELETE FROM file_change_events")); });
}

// The open entries of `count` missing targets of an imported workspace.
QList<kestrune::core::FileChangeDraft> missingDrafts(int count)
{
    QList<kestrune::core::FileChangeDraft> drafts;
    for (int i = 0; i < count; ++i)
        drafts.append({.kind = QStringLiteral("missing"),
                       .old_path = QStringLiteral("/home/someone/Documents/import/doc%1.txt").arg(i),
                       .title = QStringLiteral("Item Missing"),
                       .message = QStringLiteral("Document %1.txt was deleted or moved and can't be found.").arg(i),
                       .workspaces = {QStringLiteral("Imported")}});
    return drafts;
}

// The open-entry test of one path among 100 000 open entries, as the
// start-up summary of an imported workspace leaves them.
void BM_OpenEntryTest100kOpen(benchmark::State &state)
{
    const VirtualEngine engine(databaseWithHistory(100000, 50));
    int index = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.has_unresolved_missing_event(
            QStringLiteral("/Users/me/Documents/file-%1.txt").arg((index++ * 7919) % 100000)));
}
BENCHMARK(BM_OpenEntryTest100kOpen)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// One write block of the open entries of `n` missing targets, as a start-up
// summary stores them: about how long it holds the database's write lock.
void BM_RecordOpenEntries(benchmark::State &state)
{
    const VirtualEngine engine(databaseWithHistory(0, 0));
    const QList<kestrune::core::FileChangeDraft> drafts = missingDrafts(int(state.range(0)));
    const auto closing = [](qint64) {
        return std::optional(kestrune::core::FileChangeDraft{.kind = QStringLiteral("reconcile_summary"),
                                                             .is_resolved = true});
    };
    for (auto _ : state) {
        state.PauseTiming();
        clearHistory(engine);
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.record_new_open_file_change_events(drafts, closing));
    }
    state.SetItemsProcessed(state.iterations() * drafts.size());
}
BENCHMARK(BM_RecordOpenEntries)->Arg(1000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same block on a worker while this (the GUI) thread writes a setting
// again and again, as a drag or a sent file would: "longest_write_ms" is
// the longest one of those writes took, the wait for the worker's write
// lock included.
void BM_GuiWriteDuringOpenEntries100k(benchmark::State &state)
{
    const VirtualEngine engine(databaseWithHistory(0, 0));
    const QList<kestrune::core::FileChangeDraft> drafts = missingDrafts(100000);
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearHistory(engine);
        state.ResumeTiming();
        std::atomic<bool> done = false;
        std::thread worker([&] {
            engine.record_new_open_file_change_events(drafts, {});
            done = true;
        });
        int turn = 0;
        while (!done) {
            QElapsedTimer write;
            write.start();
            engine.db()->set_setting(QStringLiteral("bench_turn"), ++turn);
            longest = std::max(longest, write.nsecsElapsed() / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        worker.join();
    }
    state.counters["longest_write_ms"] = longest;
}
BENCHMARK(BM_GuiWriteDuringOpenEntries100k)->Iterations(3)->Unit(benchmark::kMillisecond);

// The journal's bookkeeping of a start-up summary that names 100 000
// missing items of an imported workspace, on a worker, while this (the
// GUI) thread writes a setting every 20 ms, as dragging icons about would:
// the time to the stored summary and "longest_write_ms", the longest one
// of those writes took.
void BM_GuiWriteDuringMissingReport100k(benchmark::State &state)
{
    constexpr int kItems = 100000;
    const VirtualEngine engine(databaseWithHistory(0, 0));
    kestrune::core::SyncPayload payload = kestrune::core::SyncPayload::object();
    payload["updated"] = kestrune::core::SyncPayload::array();
    payload["missing"] = kestrune::core::SyncPayload::array();
    engine.db()->transaction([&](Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES ('Imported')"));
        const qint64 workspace = conn.last_insert_rowid();
        for (int i = 0; i < kItems; ++i) {
            const QString target = QStringLiteral("/home/someone/Documents/import/doc%1.txt").arg(i);
            conn.execute(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, "
                                        "target_path) VALUES (?, 'FILE', ?, ?)"),
                         {workspace, QStringLiteral("Document %1.txt").arg(i), target});
            payload["missing"].push_back(kestrune::core::SyncPayload::object({{"target_path", target.toStdString()}}));
        }
    });
    const kestrune::core::MissingReportTexts texts = kestrune::core::MissingReportTexts::current();
    const std::atomic_bool stop = false;
    double longest = 0;
    qint64 reported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearHistory(engine);
        state.ResumeTiming();
        std::atomic<bool> done = false;
        std::thread worker([&] {
            reported = kestrune::core::store_missing_report(engine, payload, texts, stop)->newly_missing;
            done = true;
        });
        int turn = 0;
        while (!done) {
            QElapsedTimer write;
            write.start();
            engine.db()->set_setting(QStringLiteral("bench_turn"), ++turn);
            longest = std::max(longest, write.nsecsElapsed() / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        worker.join();
    }
    state.counters["reported"] = double(reported);
    state.counters["longest_write_ms"] = longest;
}
BENCHMARK(BM_GuiWriteDuringMissingReport100k)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
