// One step of a group drag: 200 selected icons on a real offscreen canvas
// (1920 x 1080, a real database file) follow one pointer move. Measured
// twice: the icon's move handler alone (clamp and move every icon, ask the
// dock for a target, the fence highlight, one region update), and the same
// step with the canvas repainted over that region, as the next frame does.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

constexpr int kIcons = 200;
constexpr int kColumns = 20;

// The screen goes in before the canvas is made and out after it is gone:
// the canvas takes the primary screen's size, and only the icons on it get
// a widget.
struct DragStage : test::ScopedCanvasScreen
{
    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<KestruneCanvas> canvas;
    ui::desktop::DraggableDesktopIcon *grabbed = nullptr;
    QPoint press_global;

    DragStage() : test::ScopedCanvasScreen(QSize(1920, 1080))
    {
        db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
        core::VirtualEngine engine(db);
        const qint64 workspace = *engine.get_active_workspace().id;
        QList<core::DesktopItemSpec> specs;
        for (int index = 0; index < kIcons; ++index) {
            core::DesktopItemSpec spec;
            spec.workspace_id = workspace;
            spec.name = QStringLiteral("Document %1.txt").arg(index);
            spec.target_path = QDir::tempPath() + QStringLiteral("/kestrune-bench/doc%1.txt").arg(index);
            spec.pos_x = 40 + 90 * (index % kColumns);
            spec.pos_y = 80 + 96 * (index / kColumns);
            specs << spec;
        }
        engine.add_desktop_items_batch(specs, false);

        canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        canvas->show();
        canvas->setGeometry(0, 0, 1920, 1080);
        canvas->load_workspace_icons();
        QCoreApplication::processEvents();
        canvas->icon_services().select_all_icons();
        grabbed = canvas->_icon_widgets().value(kIcons / 2);
        if (!grabbed)
            return;
        const QPoint grab(51, 54);
        press_global = grabbed->mapToGlobal(grab);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(grab), QPointF(press_global), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grabbed, &press);
    }

    ~DragStage()
    {
        if (!grabbed)
            return;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(press_global), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grabbed, &release);
    }

    // Steps alternate between two places, so every step moves every icon.
    void step(int index)
    {
        const QPoint global = press_global + (index % 2 ? QPoint(24, 12) : QPoint(-12, 24));
        QMouseEvent move(QEvent::MouseMove, QPointF(grabbed->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grabbed, &move);
    }
};

void BM_IconGroupDragStep(benchmark::State &state)
{
    DragStage stage;
    if (!stage.grabbed) {
        state.SkipWithError("the icons are not on show");
        return;
    }
    int index = 0;
    for (auto _ : state)
        stage.step(index++);
    state.counters["icons"] = kIcons;
}
BENCHMARK(BM_IconGroupDragStep)->Unit(benchmark::kMicrosecond);

void BM_IconGroupDragStepPainted(benchmark::State &state)
{
    DragStage stage;
    if (!stage.grabbed) {
        state.SkipWithError("the icons are not on show");
        return;
    }
    int index = 0;
    for (auto _ : state) {
        stage.step(index++);
        QCoreApplication::processEvents();
    }
    state.counters["icons"] = kIcons;
}
BENCHMARK(BM_IconGroupDragStepPainted)->Unit(benchmark::kMicrosecond);

} // namespace
