// A drop of 1 000 files from the file manager onto the wallpaper of a
// workspace that already shows 500 file items, on a real database file and
// a shown canvas: the drop reads the workspace once, resolves and places
// every path, writes all new items in one transaction (their metadata
// deferred to the back-fill) and adds the new icons a slice at a time. The
// reading, placing and writing are done on the drop worker; the drop ends
// when the icons are shown and painted.
//
// BM_DropStallWithFiveThousandTracked times what the user feels while such
// a drop runs with 5 000 tracked items of which 100 are missing: the
// longest stretch the GUI thread is held at a time (one event handled, or
// one pass of the event loop), not the drop's whole time.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/desktop_files.h"
#include "support/empty_canvas.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "support/event_wait.h"
#include "ui/desktop/canvas/canvas.h"
#include "platform/paths.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/drops/drop_plan.h"
#include "ui/prompts.h"
#include "support/prompts/silent_prompts.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <memory>

using namespace kestrune;

namespace {

constexpr int kExisting = 500;
constexpr int kDropped = 1000;
constexpr int kTracked = 5000;
constexpr int kMissing = 100;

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
        settle();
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
        settle();
    }

    // Lets the deferred work of the last step (the deletion of retired
    // widgets, the dock's backdrop) run before the next drop is timed.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::run_events_for(500);
    }

    // Sends the drop and runs the event loop until every dropped file is
    // shown. The longest single hold of the GUI thread, in seconds, goes
    // to `longest` when given.
    bool drop(double *longest = nullptr)
    {
        QMimeData md;
        md.setUrls(urls);
        const QPoint at(500, 300);
        const auto actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, &md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &enter);
        QDropEvent event(QPointF(at), actions, &md, Qt::LeftButton, Qt::NoModifier);
        QElapsedTimer held;
        held.start();
        QCoreApplication::sendEvent(canvas.get(), &event);
        double worst = held.nsecsElapsed() / 1e9;
        const qsizetype wanted = shown_before + kDropped;
        QElapsedTimer waited;
        waited.start();
        while (canvas->icon_pool().items().size() < wanted && waited.elapsed() < 60000) {
            held.restart();
            // One event at most per pass, so each pass is one hold.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            worst = std::max(worst, held.nsecsElapsed() / 1e9);
            if (canvas->icon_pool().items().size() < wanted)
                QThread::usleep(200);
        }
        // The last icons' repaint, and whatever else the drop left queued.
        held.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        worst = std::max(worst, held.nsecsElapsed() / 1e9);
        if (longest)
            *longest = worst;
        return event.isAccepted();
    }

    qsizetype shown_before = kExisting;
};

// The same desktop, with 4 500 more tracked files on another workspace, all
// fingerprinted, and 100 of the 5 000 gone from the disk: each dropped file
// is compared with the missing ones before it is added.
struct TrackedWorld : World
{
    QTemporaryDir archive;

    TrackedWorld()
    {
        core::VirtualEngine &engine = *canvas->engine();
        const qint64 other = *engine.create_workspace(QStringLiteral("Archive")).id;
        bench::add_file_items(engine, other, archive, kTracked - kExisting, QStringLiteral("Kept "),
                              bench::grid_place);
        int removed = 0;
        for (const core::DesktopItem &item : engine.get_desktop_items(other)) {
            if (removed == kMissing)
                break;
            if (QFile::remove(item.target_path))
                ++removed;
        }
        settle();
    }
};

void BM_DropThousandFilesOntoFiveHundredItems(benchmark::State &state)
{
    World world;
    ChildCounter counter;
    world.canvas->installEventFilter(&counter);
    int widgets = 0;
    qsizetype on_show = 0;
    for (auto _ : state) {
        counter.widgets = 0;
        if (!world.drop())
            state.SkipWithError("the drop was not accepted");
        widgets = counter.widgets;
        on_show = world.canvas->_icon_widgets().size();

        state.PauseTiming();
        const qsizetype shown = world.canvas->icon_pool().items().size();
        if (shown != kExisting + kDropped)
            state.SkipWithError("not every dropped file became an icon");
        world.reset();
        state.ResumeTiming();
    }
    state.counters["items_after"] = kExisting + kDropped;
    // Only the icons on the screen have widgets: 1.0 means the drop made
    // each of them again, as a whole reload would.
    state.counters["reloads"] = on_show > 0 ? double(widgets) / double(on_show) : 0.0;
}
BENCHMARK(BM_DropThousandFilesOntoFiveHundredItems)->Unit(benchmark::kMillisecond)->Iterations(3);

// The figure is the longest hold of the GUI thread during the drop (manual
// time); the drop's whole time, up to the shown icons, is a counter.
void BM_DropStallWithFiveThousandTracked(benchmark::State &state)
{
    TrackedWorld world;
    // Any relink offer is answered "add as new" at once.
    test::SilentPrompts silent;
    const ui::ScopedPrompts prompts(silent);
    double whole = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        double longest = 0;
        if (!world.drop(&longest))
            state.SkipWithError("the drop was not accepted");
        whole += timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(longest);
        if (world.canvas->icon_pool().items().size() != kExisting + kDropped)
            state.SkipWithError("not every dropped file became an icon");
        world.reset();
    }
    state.counters["drop_ms"] = benchmark::Counter(whole, benchmark::Counter::kAvgIterations);
    state.counters["tracked"] = kTracked;
    state.counters["missing"] = kMissing;
}
BENCHMARK(BM_DropStallWithFiveThousandTracked)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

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
        context.occupied = canvas.grid().get_occupied_positions();
        context.nearest = [&canvas](int x, int y, const KestruneCanvas::Positions &occupied) {
            return canvas.grid().find_nearest_non_overlapping_pos(x, y, occupied);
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
