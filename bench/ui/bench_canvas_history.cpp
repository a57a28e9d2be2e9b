// Opening the history popover under the bell with 1 000 history entries on
// a real database: the list rebuild, the placement and marking every entry
// read with the badge update, then the toggle that closes it again. Each
// round starts with the entries unread again, as new notices leave them.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

constexpr int kEntries = 1000;

void BM_HistoryPopoverOpenWith1000Entries(benchmark::State &state)
{
    QTemporaryDir dir;
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
    const std::unique_ptr<KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(db);
    KestruneCanvas &canvas = *canvas_owner;
    canvas.show();
    core::VirtualEngine &engine = *canvas.engine();
    for (int index = 0; index < kEntries; ++index) {
        const QString path = dir.filePath(QStringLiteral("report-%1.docx").arg(index));
        engine.record_file_change_event(QStringLiteral("moved"), path, path + QStringLiteral(".moved"),
                                        QStringLiteral("report-%1.docx was moved").arg(index), QString(), {}, {},
                                        nullptr, index % 3 == 0);
    }
    // Every round: closed before, opened by the first call, closed by the
    // toggle; the clock stands still so no debounce is ever armed.
    canvas.changes()._set_monotonic_clock([] { return 1000.0; });
    for (auto _ : state) {
        state.PauseTiming();
        db->transaction([](core::Connection &conn) {
            conn.execute(QStringLiteral("UPDATE file_change_events SET is_read = 0"));
        });
        state.ResumeTiming();
        canvas.changes().open_file_changes_popover();
        benchmark::DoNotOptimize(canvas.changes()._history_popover()->_unresolved_count());
        canvas.changes().open_file_changes_popover();
    }
    state.counters["unread_after"] = double(engine.get_unread_or_unresolved_count());
}
BENCHMARK(BM_HistoryPopoverOpenWith1000Entries)->Unit(benchmark::kMillisecond);

} // namespace
