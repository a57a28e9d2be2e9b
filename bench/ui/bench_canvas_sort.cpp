// Arranging a workspace of 1 000 items: the whole pass on a real database
// file when every icon moves (one write block per moved icon) and when
// every icon already stands in its slot (reads only), and the ordering and
// slot filling alone without the database.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/workspace/icon_arranger.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

// The database benchmarks and the one without a database both build their items through
// item_specs, so this number sizes all of them.
constexpr int kItems = 1000;

QList<core::DesktopItemSpec> item_specs(qint64 workspace_id)
{
    QList<core::DesktopItemSpec> specs;
    for (int index = 0; index < kItems; ++index) {
        core::DesktopItemSpec spec;
        spec.workspace_id = workspace_id;
        // The index is padded to four digits so that plain text order equals index order:
        // "Document 0002.txt" sorts before "Document 0010.txt", while an unpadded 10 would come
        // before 2. This holds up to 10 000 items.
        spec.name = QStringLiteral("Document %1.txt").arg(index, 4, 10, QLatin1Char('0'));
        spec.target_path = QDir::tempPath() + QStringLiteral("/kestrune-bench-sort/doc%1.txt").arg(index);
        // The items start in one row, x from 3000 to 3999 at y 3000, so no two share a position.
        spec.pos_x = 3000 + index;
        spec.pos_y = 3000;
        specs << spec;
    }
    return specs;
}

// Members are destroyed in reverse order, so the directory must stay declared first: it is then
// removed only after the canvas and the database handle held here are gone.
struct SortWorld
{
    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<KestruneCanvas> canvas;
    qint64 workspace = 0;

    SortWorld()
    {
        db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
        core::VirtualEngine engine(db);
        const qint64 active = *engine.get_active_workspace().id;
        // The mark and the items are stored before build_canvas, so the canvas starts from a
        // database that already holds both.
        db->set_setting(QStringLiteral("ws_seeded_%1").arg(active), QStringLiteral("true"));
        engine.add_desktop_items_batch(item_specs(active), false);
        canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        workspace = *canvas->active_workspace().id;
    }
    ~SortWorld()
    {
        // The canvas is reset here rather than left to member destruction, so that deletions it
        // posts with deleteLater() can be delivered by the next line while the database and its
        // directory still exist. No event loop runs here to deliver them later.
        canvas.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void BM_ArrangeAllMoving(benchmark::State &state)
{
    SortWorld world;
    bool reverse = false;
    for (auto _ : state) {
        // Name order and its reverse swap every pair of slots, so each
        // pass writes all 1 000 positions.
        benchmark::DoNotOptimize(
            world.canvas->sorter()._compute_and_persist_sorted_positions(world.workspace, QStringLiteral("NAME"), reverse));
        // The count is even, so no item keeps its slot when the order flips: index i goes to 999 -
        // i, which would equal i only at 499.5. With an odd count the middle icon would stay where
        // it is.
        reverse = !reverse;
    }
    state.counters["written"] = kItems;
}
BENCHMARK(BM_ArrangeAllMoving)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArrangeNoOpRerun(benchmark::State &state)
{
    SortWorld world;
    // This untimed pass puts the icons into their slots. It must use the same arguments as the
    // timed calls, since another order would leave them positions to write.
    world.canvas->sorter()._compute_and_persist_sorted_positions(world.workspace);
    for (auto _ : state) {
        const bool changed = world.canvas->sorter()._compute_and_persist_sorted_positions(world.workspace);
        // A true result means positions were written, so the figure would no longer be that of a
        // pass that only reads. SkipWithError marks the run as failed and the loop stops at its
        // next check.
        if (changed)
            state.SkipWithError("the rerun wrote positions");
        benchmark::DoNotOptimize(changed);
    }
    state.counters["items"] = kItems;
}
BENCHMARK(BM_ArrangeNoOpRerun)->Unit(benchmark::kMillisecond);

// The same items without the database, and without disk probes.
class NoFacts : public core::FileFacts
{
public:
    // The answers are constants, so no path is looked up on disk, and size and time are equal for
    // all items and cannot tell two of them apart.
    bool is_dir(const QString &) const override { return false; }
    std::optional<qint64> regular_file_size(const QString &) const override { return 1; }
    std::optional<double> modified_time(const QString &) const override { return 1.0; }
};

void BM_ArrangeOrderAndSlotsOnly(benchmark::State &state)
{
    core::ArrangeRequest request;
    for (const core::DesktopItemSpec &spec : item_specs(1)) {
        core::DesktopItem item;
        // The size is read before the append, so ids run from 1 to 1000 and are unique.
        item.id = request.items.size() + 1;
        item.item_type = QStringLiteral("FILE");
        item.name = spec.name;
        item.target_path = spec.target_path;
        request.items << item;
    }
    request.icon_area_height = 1080;
    // Argument 0 times the order by name and argument 1 the order by type; both are registered
    // below.
    request.sort_by = state.range(0) ? QStringLiteral("TYPE") : QStringLiteral("NAME");
    const NoFacts facts;
    for (auto _ : state)
        benchmark::DoNotOptimize(core::arrange_icons(request, facts));
}
BENCHMARK(BM_ArrangeOrderAndSlotsOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
