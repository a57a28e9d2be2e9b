// The dock's bar rebuilt from the stored workspaces, as after every
// workspace edit, density change, found update and restore: 10, 50 and 200
// workspaces (the larger ones narrowed to icons by the width fit). The
// deletion of the controls let go of is part of each rebuild's cost.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "ui/desktop/dock/dock.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

std::shared_ptr<core::DatabaseManager> workspaces(int count)
{
    static QTemporaryDir dir;
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("refresh%1.db").arg(count)));
    core::VirtualEngine engine(db);
    db->transaction([](core::Connection &conn) { conn.execute(QStringLiteral("DELETE FROM workspaces")); });
    for (int i = 0; i < count; ++i)
        engine.create_workspace(QStringLiteral("Workspace %1").arg(i));
    return db;
}

void BM_DockRefresh(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    ui::KestruneDock dock(workspaces(int(state.range(0))));
    dock.show();
    for (auto _ : state) {
        dock.refresh_dock();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_DockRefresh)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Restyling the existing buttons, as on every workspace or desktop switch.
void BM_DockButtonStates(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    ui::KestruneDock dock(workspaces(int(state.range(0))));
    dock.show();
    for (auto _ : state)
        dock._update_workspace_button_states();
}
BENCHMARK(BM_DockButtonStates)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
