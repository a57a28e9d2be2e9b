// Building the dock over a database with 50 workspaces: the settings reads,
// the icon repair, the window set-up and the first bar with its placement.
// It is part of the cold start before the first painted canvas.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/dock/dock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

std::shared_ptr<core::DatabaseManager> fifty_workspaces()
{
    static QTemporaryDir dir;
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
    core::VirtualEngine engine(db);
    while (engine.list_workspaces().size() < 50)
        engine.create_workspace(QStringLiteral("Workspace %1").arg(engine.list_workspaces().size() + 1));
    return db;
}

void BM_DockConstruction50Workspaces(benchmark::State &state)
{
    const std::shared_ptr<core::DatabaseManager> db = fifty_workspaces();
    for (auto _ : state) {
        auto dock = std::make_unique<ui::KestruneDock>(db);
        benchmark::DoNotOptimize(dock.get());
        state.PauseTiming();
        dock.reset();
        // The deleted bar's widgets go with the pending deferred deletes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DockConstruction50Workspaces)->Unit(benchmark::kMillisecond);

} // namespace
