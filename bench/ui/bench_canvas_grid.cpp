// The icon grid and the rubber band at scale, on a real canvas over a real
// database file on a full-HD screen: placing 1 000 new items one after
// another with one shared set of taken places (as a drop of many files
// does), and one move of the rubber band over 2 000 icons.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

class FullHdScreen : public ui::desktop::CanvasScreens
{
public:
    QObject *primary() const override { return const_cast<FullHdScreen *>(this); }
    QRect geometry(const QObject *) const override { return QRect(0, 0, 1920, 1080); }
    QRect available_geometry(const QObject *) const override { return QRect(0, 0, 1920, 1080); }
};

// A canvas over a fresh database whose active workspace holds `items` files,
// 50 to a row 38 px apart and rows 26 px apart, so 2 000 of them cover the
// screen, overlapping, each at a place of its own.
struct Stage
{
    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<KestruneCanvas> canvas;

    explicit Stage(int items)
    {
        ui::desktop::set_canvas_screens(std::make_shared<FullHdScreen>());
        db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
        core::VirtualEngine engine(db);
        const qint64 workspace = *engine.get_active_workspace().id;
        for (const core::Workspace &ws : engine.list_workspaces())
            db->set_setting(QStringLiteral("ws_seeded_%1").arg(*ws.id), QStringLiteral("true"));
        QList<core::DesktopItemSpec> specs;
        for (int index = 0; index < items; ++index) {
            core::DesktopItemSpec spec;
            spec.workspace_id = workspace;
            spec.name = QStringLiteral("Document %1.txt").arg(index);
            spec.target_path = dir.filePath(QStringLiteral("doc%1.txt").arg(index));
            spec.pos_x = 10 + 38 * (index % 50);
            spec.pos_y = 10 + 26 * (index / 50);
            specs << spec;
        }
        if (!specs.isEmpty())
            engine.add_desktop_items_batch(specs, false);
        canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        canvas->show();
        QCoreApplication::processEvents();
    }

    ~Stage()
    {
        canvas.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::desktop::set_canvas_screens(nullptr);
    }
};

void BM_PlaceThousandItemsWithASharedSet(benchmark::State &state)
{
    Stage stage(0);
    for (auto _ : state) {
        KestruneCanvas::Positions taken;
        for (int index = 0; index < 1000; ++index) {
            const auto slot = stage.canvas->grid().find_next_free_slot(taken);
            taken.insert(slot);
        }
        benchmark::DoNotOptimize(taken.size());
    }
    state.counters["items"] = 1000;
}
BENCHMARK(BM_PlaceThousandItemsWithASharedSet)->Unit(benchmark::kMillisecond);

void BM_RubberBandMoveOverTwoThousandIcons(benchmark::State &state)
{
    Stage stage(2000);
    KestruneCanvas &canvas = *stage.canvas;
    const QPoint origin(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(origin), QPointF(canvas.mapToGlobal(origin)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &press);
    // The pointer sweeps the screen diagonally in steps of 8 px, as a hand
    // drags, back and forth: every move takes some icons in or out.
    int step = 0;
    for (auto _ : state) {
        const int phase = step++ % 400;
        const int along = phase < 200 ? phase : 400 - phase;
        const QPoint to(20 + 8 * along + 8, 10 + 4 * along + 8);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(canvas.mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(origin), QPointF(canvas.mapToGlobal(origin)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &release);
    state.counters["icons"] = double(canvas._icon_widgets().size());
}
BENCHMARK(BM_RubberBandMoveOverTwoThousandIcons)->Unit(benchmark::kMicrosecond);

} // namespace
