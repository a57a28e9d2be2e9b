// Start to the first painted canvas: construction (engine, services, dock,
// the first load of 500 icons), show, and the first paint done, over a real
// database file with five workspaces of 500 items each.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/session/desktop_session.h"
#include "support/event_wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

constexpr int kWorkspaces = 5;
constexpr int kItemsEach = 500;

// Fills the database file at `path` through a short-lived engine. What counts for later is the
// file's content: the benchmark drops the returned manager and opens the file again for each
// start.
std::shared_ptr<core::DatabaseManager> filled_database(const QString &path)
{
    auto db = std::make_shared<core::DatabaseManager>(path);
    core::VirtualEngine engine(db);
    // The count includes workspaces the file already holds, and the name takes the count before
    // creation: starting from one, this adds "Workspace 1" to "Workspace 4".
    while (engine.list_workspaces().size() < kWorkspaces)
        engine.create_workspace(QStringLiteral("Workspace %1").arg(engine.list_workspaces().size()));
    for (const core::Workspace &workspace : engine.list_workspaces()) {
        // A workspace that already has items is left as it is, so a second call on the same file
        // adds nothing.
        if (!engine.get_desktop_items(*workspace.id).isEmpty())
            continue;
        QList<core::DesktopItemSpec> specs;
        for (int index = 0; index < kItemsEach; ++index) {
            core::DesktopItemSpec spec;
            spec.workspace_id = *workspace.id;
            spec.name = QStringLiteral("Document %1.txt").arg(index);
            spec.target_path = QDir::tempPath() + QStringLiteral("/kestrune-bench/doc%1.txt").arg(index);
            // Places run down a column of eight, then move right: index 17 is column 2, row 1, so
            // x = 40 + 224 = 264 and y = 80 + 116 = 196.
            spec.pos_x = 40 + 112 * (index / 8);
            spec.pos_y = 80 + 116 * (index % 8);
            specs << spec;
        }
        engine.add_desktop_items_batch(specs, false);
    }
    return db;
}

void BM_CanvasStartToFirstPaint(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kestrune.db"));
    filled_database(path);
    for (auto _ : state) {
        // A fresh manager per start, as the program opens its database once.
        state.PauseTiming();
        auto db = std::make_shared<core::DatabaseManager>(path);
        state.ResumeTiming();

        auto canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        canvas->show();
        // show() only queues the paint, so the event loop has to turn before the count can rise.
        test::run_events_until([&] { return canvas->_paint_count() > 0; }, 60000);
        benchmark::DoNotOptimize(canvas->_paint_count());

        // Teardown stays off the clock. Objects released with deleteLater() are deleted here, as
        // no outer event loop is running to do it, and would otherwise weigh on the next start.
        state.PauseTiming();
        canvas.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["icons"] = kItemsEach;
}
BENCHMARK(BM_CanvasStartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
