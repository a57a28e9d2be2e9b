// The canvas's rebuild from the database, over a real database file:
//   - a workspace switch with 500 icons and 5 fences on each side (the
//     switch itself, and the switch until the canvas has painted), and the
//     same with 100 files in each fence;
//   - a cold start to the first painted canvas with 5 workspaces of 500
//     items each;
//   - a reload after one item among 500 was renamed, until painted (an
//     item whose icon is on the screen, so there is something to paint);
//   - the resident memory of an idle canvas showing 1 000 items, and of a
//     canvas switched 200 times between two workspaces of 1 000 items (run
//     each alone: --benchmark_filter=IdleMemory, =MemoryAfterSwitches).

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/models.h"
#include "support/desktop_files.h"
#include "support/event_wait.h"
#include "support/shown_workspaces.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

constexpr int kFences = 5;

// The same targets on every workspace; none of them needs to exist.
QString document_target(qint64, int index)
{
    return QDir::tempPath() + QStringLiteral("/kestrune-bench/doc%1.txt").arg(index);
}

using bench::wait_for_paint;

void BM_WorkspaceSwitch(benchmark::State &state)
{
    bench::ShownTwoWorkspaces shown(int(state.range(0)), kFences, &document_target);
    for (auto _ : state) {
        shown.canvas().switch_workspace(shown.other());
        benchmark::DoNotOptimize(shown.canvas()._icon_widgets().size());
        // The old widgets are deleted and the canvas repainted outside the
        // timing; the next benchmark times that.
        state.PauseTiming();
        const int painted = shown.canvas()._paint_count();
        shown.canvas().update();
        wait_for_paint(shown.canvas(), painted);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["icons"] = double(state.range(0));
    state.counters["fences"] = kFences;
}
BENCHMARK(BM_WorkspaceSwitch)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_WorkspaceSwitchUntilPainted(benchmark::State &state)
{
    const int fences = state.range(1) < 0 ? kFences : int(state.range(1));
    bench::ShownTwoWorkspaces shown(int(state.range(0)), fences, &document_target);
    for (auto _ : state) {
        const int painted = shown.canvas()._paint_count();
        shown.canvas().switch_workspace(shown.other());
        wait_for_paint(shown.canvas(), painted);
        // The deletion of the retired widgets, on the next pass.
        QCoreApplication::processEvents();
    }
    state.counters["icons"] = double(state.range(0));
    state.counters["fences"] = fences;
    state.counters["widgets"] = double(shown.canvas()._icon_widgets().size());
}
// The second argument is the number of fences (-1: the usual five); without
// fences the figure is the icons' share alone.
BENCHMARK(BM_WorkspaceSwitchUntilPainted)
    ->ArgNames({"icons", "fences"})
    ->Args({500, -1})
    ->Args({500, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Both workspaces with five fences of 100 files each: the switch until the
// canvas has painted the new workspace and the widgets it took down are
// retired (deleted, or back in their pools).
void BM_WorkspaceSwitchWithFullFences(benchmark::State &state)
{
    const int fences = int(state.range(1));
    const int tiles = int(state.range(2));
    bench::ShownTwoWorkspaces shown(int(state.range(0)), fences, &document_target, tiles);
    for (auto _ : state) {
        const int painted = shown.canvas()._paint_count();
        shown.canvas().switch_workspace(shown.other());
        wait_for_paint(shown.canvas(), painted);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["icons"] = double(state.range(0));
    state.counters["fences"] = fences;
    state.counters["tiles"] = double(fences * tiles);
}
BENCHMARK(BM_WorkspaceSwitchWithFullFences)
    ->ArgNames({"icons", "fences", "tiles"})
    ->Args({500, kFences, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_ColdStartToFirstPaint(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kestrune.db"));
    bench::filled_database(path, 5, 5, 500, 0, &document_target);
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_shared<core::DatabaseManager>(path);
        state.ResumeTiming();

        auto canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        canvas->show();
        wait_for_paint(*canvas, 0);
        benchmark::DoNotOptimize(canvas->_paint_count());

        state.PauseTiming();
        canvas.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["workspaces"] = 5;
    state.counters["icons"] = 500;
}
BENCHMARK(BM_ColdStartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

// A /proc/self/status field in kB.
double status_kb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

void BM_IdleMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    auto db = bench::filled_database(dir.filePath(QStringLiteral("kestrune.db")), 2, 1, int(state.range(0)), 0,
                                     &document_target);
    std::unique_ptr<KestruneCanvas> canvas;
    for (auto _ : state) {
        canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        canvas->show();
        wait_for_paint(*canvas, 0);
        // Idle: the deferred start-up work has run.
        test::run_events_for(2000);
    }
    state.counters["VmRSS_MB"] = status_kb("VmRSS:") / 1024.0;
    state.counters["VmHWM_MB"] = status_kb("VmHWM:") / 1024.0;
    state.counters["icons"] = double(canvas->_icon_widgets().size());
    canvas.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_IdleMemory)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The items whose icons the canvas shows on its area: a rename of an icon
// past the screen's edge has nothing to paint, and would wait for nothing.
QList<core::DesktopItem> items_on_canvas(KestruneCanvas &canvas)
{
    QList<core::DesktopItem> items;
    for (const ui::desktop::DraggableDesktopIcon *icon : canvas._icon_widgets()) {
        if (icon->isVisible() && canvas.rect().intersects(icon->geometry()))
            items << icon->item();
    }
    return items;
}

void BM_ReloadAfterOneRename(benchmark::State &state)
{
    bench::ShownTwoWorkspaces shown(int(state.range(0)), 0, &document_target);
    core::VirtualEngine engine(shown.canvas().db());
    const QList<core::DesktopItem> items = items_on_canvas(shown.canvas());
    if (items.isEmpty()) {
        state.SkipWithError("no icon on the canvas's area");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const core::DesktopItem &item = items[round % items.size()];
        engine.update_desktop_item(*item.id, QStringLiteral("Renamed %1.txt").arg(++round));
        const int painted = shown.canvas()._paint_count();
        state.ResumeTiming();
        shown.canvas().load_workspace_icons(false);
        wait_for_paint(shown.canvas(), painted);
        // The deletion of anything retired, on the next pass.
        QCoreApplication::processEvents();
    }
    state.counters["icons"] = double(shown.canvas()._icon_widgets().size());
}
BENCHMARK(BM_ReloadAfterOneRename)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(30);

// One switch as the program lives it: painted, then back in the event loop,
// where what the switch retired with deleteLater() goes. Nothing here runs
// an event loop, so those deletions would otherwise pile up and read as
// growth (about 85 KB a switch with fences).
void switch_and_settle(bench::ShownTwoWorkspaces &shown)
{
    const int painted = shown.canvas()._paint_count();
    shown.canvas().switch_workspace(shown.other());
    wait_for_paint(shown.canvas(), painted);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Resident memory after switching back and forth: a level reached in the
// first switches must hold, not grow with their number.
void BM_MemoryAfterSwitches(benchmark::State &state)
{
    const int switches = int(state.range(1));
    bench::ShownTwoWorkspaces shown(int(state.range(0)), kFences, &document_target);
    // Two rounds first, so both workspaces' pictures are cached.
    for (int index = 0; index < 2; ++index)
        switch_and_settle(shown);
    const double start_kb = status_kb("VmRSS:");
    for (auto _ : state) {
        for (int index = 0; index < switches; ++index)
            switch_and_settle(shown);
    }
    test::run_events_for(1000);
    state.counters["VmRSS_start_MB"] = start_kb / 1024.0;
    state.counters["VmRSS_MB"] = status_kb("VmRSS:") / 1024.0;
    state.counters["growth_MB"] = (status_kb("VmRSS:") - start_kb) / 1024.0;
    state.counters["icons"] = double(shown.canvas()._icon_widgets().size());
}
// 50 and 400 switches beside 200 tell a level from a leak.
BENCHMARK(BM_MemoryAfterSwitches)
    ->Args({1000, 50})
    ->Args({1000, 200})
    ->Args({1000, 400})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
