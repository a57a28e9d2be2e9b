#include "base/config.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"

#include <benchmark/benchmark.h>

#include <memory>

using kestrune::core::Connection;
using kestrune::core::DatabaseManager;
using kestrune::core::VirtualEngine;

namespace {

// A database file holding exactly `count` workspaces, one of them active.
std::shared_ptr<DatabaseManager> databaseWithWorkspaces(int count)
{
    auto db = std::make_shared<DatabaseManager>(kestrune::config::get_default_db_path());
    db->transaction([](Connection &conn) { conn.execute(QStringLiteral("DELETE FROM workspaces")); });
    const VirtualEngine engine(db);
    for (int i = 0; i < count; ++i)
        engine.create_workspace(QStringLiteral("Workspace %1").arg(i));
    engine.set_active_workspace(engine.list_workspaces().value(count / 2).id.value_or(0));
    return db;
}

// Every dock refresh and workspace switch reads the whole list.
void BM_ListWorkspaces50(benchmark::State &state)
{
    const VirtualEngine engine(databaseWithWorkspaces(50));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.list_workspaces());
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_ListWorkspaces50)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The canvas, the dock and the companion window each ask for it.
void BM_GetActiveWorkspace(benchmark::State &state)
{
    const VirtualEngine engine(databaseWithWorkspaces(50));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.get_active_workspace());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetActiveWorkspace)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The name check of the new-workspace and rename actions: one full list.
void BM_WorkspaceNames50(benchmark::State &state)
{
    const VirtualEngine engine(databaseWithWorkspaces(50));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.workspace_names());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorkspaceNames50)->Iterations(5000)->Unit(benchmark::kMicrosecond);

} // namespace
