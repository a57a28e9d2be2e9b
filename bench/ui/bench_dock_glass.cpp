// One frame of the dock's live glass: the glass of a 1900 x 62 dock window
// judged and rendered from the wallpaper of the canvas behind it, and then
// painted by the window. The device pixel ratio is the window's own: run
// once as is (ratio 1 offscreen) and once with QT_SCALE_FACTOR=2 for the
// high-density figure; the "ratio" counter says which one ran.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

constexpr int kDockWidth = 1900;

struct GlassStage
{
    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<KestruneCanvas> canvas;
    std::unique_ptr<ui::KestruneDock> dock;

    GlassStage()
    {
        ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
        db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
        core::VirtualEngine engine(db);
        while (engine.list_workspaces().size() < 5)
            engine.create_workspace(QStringLiteral("Workspace %1").arg(engine.list_workspaces().size()));
        engine.update_workspace_wallpaper(*engine.get_active_workspace().id, QStringLiteral("COLOR"),
                                          QStringLiteral("#3B6EA5"));
        canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        canvas->show();
        dock = std::make_unique<ui::KestruneDock>(db);
        dock->show();
        dock->setFixedWidth(kDockWidth);
        dock->capsule()->setFixedWidth(kDockWidth);
        QCoreApplication::processEvents();
    }
};

QImage window_image(const ui::KestruneDock &dock)
{
    const qreal ratio = dock.devicePixelRatioF();
    QImage image(dock.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

// A refresh without fade (a move of the dock) and the paint that shows it.
void BM_DockGlassFrame(benchmark::State &state)
{
    GlassStage stage;
    QImage image = window_image(*stage.dock);
    for (auto _ : state) {
        stage.dock->_refresh_glass(false);
        image.fill(Qt::transparent);
        stage.dock->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        benchmark::DoNotOptimize(image);
    }
    state.counters["ratio"] = stage.dock->devicePixelRatioF();
    state.counters["width"] = stage.dock->width();
    state.counters["height"] = stage.dock->height();
}
BENCHMARK(BM_DockGlassFrame)->Unit(benchmark::kMillisecond);

// A frame after a move: the dock stands at a new height each time, far
// enough apart that what it cuts from the wallpaper changes and only what
// follows its size can be reused.
void BM_DockGlassMovedFrame(benchmark::State &state)
{
    GlassStage stage;
    QImage image = window_image(*stage.dock);
    const QPoint home = stage.dock->pos();
    constexpr int kPlaces = 16;
    int place = 0;
    for (auto _ : state) {
        place = (place + 1) % kPlaces;
        stage.dock->move(home.x(), place * 30);
        stage.dock->_refresh_glass(false);
        image.fill(Qt::transparent);
        stage.dock->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        benchmark::DoNotOptimize(image);
    }
    state.counters["ratio"] = stage.dock->devicePixelRatioF();
}
BENCHMARK(BM_DockGlassMovedFrame)->Unit(benchmark::kMillisecond);

// The two halves of a refresh: judging light or dark, and rendering.
void BM_DockGlassJudge(benchmark::State &state)
{
    GlassStage stage;
    for (auto _ : state)
        benchmark::DoNotOptimize(stage.dock->_glass_light_now());
    state.counters["ratio"] = stage.dock->devicePixelRatioF();
}
BENCHMARK(BM_DockGlassJudge)->Unit(benchmark::kMillisecond);

void BM_DockGlassRender(benchmark::State &state)
{
    GlassStage stage;
    for (auto _ : state)
        benchmark::DoNotOptimize(stage.dock->_render_glass());
    state.counters["ratio"] = stage.dock->devicePixelRatioF();
}
BENCHMARK(BM_DockGlassRender)->Unit(benchmark::kMillisecond);

// Only the paint of the cached glass, as every repaint of the bar does.
void BM_DockGlassCachedPaint(benchmark::State &state)
{
    GlassStage stage;
    QImage image = window_image(*stage.dock);
    stage.dock->_refresh_glass(false);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        stage.dock->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        benchmark::DoNotOptimize(image);
    }
    state.counters["ratio"] = stage.dock->devicePixelRatioF();
}
BENCHMARK(BM_DockGlassCachedPaint)->Unit(benchmark::kMillisecond);

} // namespace
