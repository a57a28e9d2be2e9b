// The bell's count as every handler and action ends with it:
// FileChangeNotifier::emit_badge_count over a history of 10 000 entries
// (open ones are never pruned, so a long run can gather that many), from
// the call to the emitted count. The `count` counter is the last count
// emitted; 0 there means the signal never came.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/changes/file_change_ui.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

using namespace kestrune;
using ui::desktop::FileChangeNotifier;

namespace {

constexpr int kEvents = 10000;

// Every third entry resolved, every second one read: about two in three
// count on the bell.
void fillHistory(core::DatabaseManager &db)
{
    db.transaction([](core::Connection &conn) {
        QList<QVariantList> rows;
        for (int i = 0; i < kEvents; ++i) {
            const bool resolved = i % 3 == 0;
            rows.append({resolved ? QStringLiteral("renamed") : QStringLiteral("missing"),
                         QStringLiteral("/home/user/Documents/file-%1.txt").arg(i),
                         resolved ? QStringLiteral("Item Renamed") : QStringLiteral("Item Missing"), resolved ? 1 : 0,
                         i % 2});
        }
        conn.execute_many(QStringLiteral("INSERT INTO file_change_events (kind, old_path, title, message, "
                                         "workspaces_json, is_resolved, is_read) "
                                         "VALUES (?, ?, ?, 'A target changed.', '[\"Home\"]', ?, ?)"),
                          rows);
    });
}

void BM_EmitBadgeCount10k(benchmark::State &state)
{
    QTemporaryDir dir;
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
    fillHistory(*db);
    core::VirtualEngine engine(db);
    FileChangeNotifier notifier(db, &engine, nullptr);
    int lastCount = 0;
    int emitted = 0;
    QObject::connect(&notifier, &FileChangeNotifier::history_changed, &notifier, [&](int count) {
        lastCount = count;
        ++emitted;
    });
    for (auto _ : state)
        notifier.emit_badge_count();
    if (emitted != int(state.iterations()))
        state.SkipWithError("emit_badge_count did not emit once per call");
    state.counters["count"] = lastCount;
    state.counters["history_rows"] = kEvents;
}
BENCHMARK(BM_EmitBadgeCount10k)->Unit(benchmark::kMicrosecond);

} // namespace
