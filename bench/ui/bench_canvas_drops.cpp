// A drop of 1 000 files from the file manager onto the wallpaper of a
// workspace that already shows 500 file items, on a real database file and
// a shown canvas: the drop reads the workspace once, resolves and places
// every path, writes all new items in one transaction (their metadata
// deferred to the back-fill) and rebuilds the icons once.

#include "core/database.h"
#include "core/engine.h"
#include "support/desktop_files.h"
#include "support/empty_canvas.h"
#include "support/fixed_canvas_screen.h"
#include "ui/desktop/canvas.h"
#include "platform/paths.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/desktop/drop_plan.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using namespace kestrune;

namespace {

constexpr int kExisting = 500;
constexpr int kDropped = 1000;

// Counts the widgets made on the canvas: a reload makes one per icon.
class ChildCounter : public QObject
{
public:
    int widgets = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            ++widgets;
        return false;
    }
};

// The screen goes in before the canvas is made and out after it is gone.
struct World : test::ScopedCanvasScreen, bench::EmptyCanvas
{
    QList<QUrl> urls;

    World() : test::ScopedCanvasScreen(QSize(1920, 1080))
    {
        core::VirtualEngine &engine = *canvas->engine();
        bench::add_file_items(engine, workspace, dir, kExisting, QStringLiteral("Shown "), bench::grid_place);
        QDir().mkpath(dir.filePath(QStringLiteral("dropped")));
        for (int index = 0; index < kDropped; ++index) {
            const QString path = dir.filePath(QStringLiteral("dropped/report %1.txt").arg(index));
            bench::write_file(path, "x");
            urls << QUrl::fromLocalFile(path);
        }
        canvas->show();
        canvas->load_workspace_icons();
    }

    // Takes the dropped items away again.
    void reset()
    {
        core::VirtualEngine &engine = *canvas->engine();
        for (const core::DesktopItem &item : engine.get_desktop_items(workspace)) {
            if (!item.name.startsWith(QLatin1String("Shown ")))
                engine.delete_desktop_item(*item.id);
        }
        canvas->load_workspace_icons();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool drop()
    {
        QMimeData md;
        md.setUrls(urls);
        const QPoint at(500, 300);
        const auto actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, &md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &enter);
        QDropEvent event(QPointF(at), actions, &md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &event);
        return event.isAccepted();
    }
};

void BM_DropThousandFilesOntoFiveHundredItems(benchmark::State &state)
{
    World world;
    ChildCounter counter;
    world.canvas->installEventFilter(&counter);
    int widgets = 0;
    for (auto _ : state) {
        counter.widgets = 0;
        if (!world.drop())
            state.SkipWithError("the drop was not accepted");
        widgets = counter.widgets;

        state.PauseTiming();
        const qsizetype shown = world.canvas->_icon_widgets().size();
        if (shown != kExisting + kDropped)
            state.SkipWithError("not every dropped file became an icon");
        world.reset();
        state.ResumeTiming();
    }
    state.counters["items_after"] = kExisting + kDropped;
    // One rebuild makes one widget per icon: 1.0 means a single reload.
    state.counters["reloads"] = double(widgets) / double(kExisting + kDropped);
}
BENCHMARK(BM_DropThousandFilesOntoFiveHundredItems)->Unit(benchmark::kMillisecond)->Iterations(3);

// The drop's own share without the write and the rebuild: reading the
// workspace's targets, resolving and classifying 1 000 paths and finding
// each a free place among 1 500.
void BM_PlanThousandFiles(benchmark::State &state)
{
    World world;
    KestruneCanvas &canvas = *world.canvas;
    ui::desktop::DropSources sources;
    for (const QUrl &url : world.urls)
        sources.paths << url.toLocalFile();
    qsizetype planned = 0;
    for (auto _ : state) {
        ui::desktop::DesktopDropContext context;
        context.workspace_id = world.workspace;
        for (const core::DesktopItem &item : canvas.engine()->get_desktop_items(world.workspace))
            context.known.add_item_target(item.target_path);
        context.occupied = canvas.get_occupied_positions();
        context.nearest = [&canvas](int x, int y, const KestruneCanvas::Positions &occupied) {
            return canvas.find_nearest_non_overlapping_pos(x, y, occupied);
        };
        context.classify = [](const QString &path) { return platform::paths::classify_path(path); };
        planned = ui::desktop::plan_desktop_drop(sources, QPoint(500, 300), context).records.size();
    }
    if (planned != kDropped)
        state.SkipWithError("not every file was planned");
}
BENCHMARK(BM_PlanThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The single rebuild the drop ends with, alone: what remains of the drop's
// time above this is its own reading, resolving, placing and writing.
void BM_ReloadAfterTheDrop(benchmark::State &state)
{
    World world;
    world.drop();
    for (auto _ : state) {
        world.canvas->load_workspace_icons(false);
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["icons"] = double(world.canvas->_icon_widgets().size());
}
BENCHMARK(BM_ReloadAfterTheDrop)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
