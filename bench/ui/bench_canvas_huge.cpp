// A workspace far larger than a screen (an import can make one of 100 000
// items): start to the first painted canvas with it active, the resident
// memory then, and a reload of it. The single-instance channel is answered
// by the event loop once the canvas is built, so the start is what keeps a
// second launch waiting.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/desktop_files.h"
#include "support/shown_workspaces.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

double status_mb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// One workspace of `count` grid items, all but the first few columns off
// any screen; none of the targets exists.
std::shared_ptr<core::DatabaseManager> huge_database(const QString &path, int count)
{
    auto db = std::make_shared<core::DatabaseManager>(path);
    core::VirtualEngine engine(db);
    bench::ensure_workspaces(engine, 1);
    test::mark_workspaces_seeded(db);
    const qint64 workspace = *engine.list_workspaces().constFirst().id;
    bench::add_grid_items(engine, workspace, count, [](int index) {
        return QDir::tempPath() + QStringLiteral("/kestrune-bench/huge%1.txt").arg(index);
    });
    engine.set_active_workspace(workspace);
    return db;
}

void BM_StartWithHugeWorkspace(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kestrune.db"));
    huge_database(path, int(state.range(0)));
    double rss = 0;
    int widgets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_shared<core::DatabaseManager>(path);
        state.ResumeTiming();

        auto canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        canvas->show();
        bench::wait_for_paint(*canvas, 0);

        state.PauseTiming();
        rss = status_mb("VmRSS:");
        widgets = int(canvas->_icon_widgets().size());
        canvas.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["items"] = double(state.range(0));
    state.counters["widgets"] = widgets;
    state.counters["VmRSS_MB"] = rss;
}
BENCHMARK(BM_StartWithHugeWorkspace)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
