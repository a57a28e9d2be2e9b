// The canvas's paint: a repaint of a canvas with a picture wallpaper and 500
// icons (and with none) (one 60 Hz frame is the budget), the paint of a
// large picture not decoded yet, and the cover decode of large JPEG and PNG
// pictures to a 2560 x 1440 canvas.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "support/event_wait.h"
#include "support/test_pictures.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_image_loader.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {


QString write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Argument: the number of icons (0 shows the wallpaper's own share).
void BM_CanvasRepaint(benchmark::State &state)
{
    const int icons = int(state.range(0));
    QTemporaryDir dir;
    test::ScopedCanvasScreen screen(QSize(1920, 1080));
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
    core::VirtualEngine engine(db);
    const qint64 workspace = *engine.get_active_workspace().id;
    const QString wallpaper = write_file(dir.filePath(QStringLiteral("wall.jpg")), test::jpeg_bytes(2560, 1440));
    engine.update_workspace_wallpaper(workspace, QStringLiteral("IMAGE"), wallpaper);
    QList<core::DesktopItemSpec> specs;
    for (int index = 0; index < icons; ++index) {
        core::DesktopItemSpec spec;
        spec.workspace_id = workspace;
        spec.name = QStringLiteral("Document %1.txt").arg(index);
        spec.target_path = write_file(dir.filePath(QStringLiteral("doc%1.txt").arg(index)), "x");
        // Overlapping, all inside the canvas, so every icon is painted.
        spec.pos_x = 40 + 70 * (index % 25);
        spec.pos_y = 80 + 48 * (index / 25);
        specs << spec;
    }
    engine.add_desktop_items_batch(specs, false);

    auto canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
    canvas->load_workspace_icons(false);
    canvas->show();
    // The first paint asks the worker to decode the wallpaper and the
    // frames are measured once it shows: they decode nothing.
    canvas->repaint();
    test::run_events_until(
        [&] {
            if (!canvas->painter().wallpaper().decode_pending() && !canvas->painter().cached_pixmap().isNull())
                return true;
            canvas->repaint();
            return false;
        },
        30000);
    if (canvas->painter().cached_pixmap().isNull())
        state.SkipWithError("the wallpaper was not decoded");
    for (auto _ : state) {
        canvas->repaint();
        benchmark::DoNotOptimize(canvas->_paint_count());
    }
    state.counters["icons"] = double(canvas->_icon_widgets().size());
    canvas.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_CanvasRepaint)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

// The paint of a 6000 x 4000 JPEG wallpaper that is neither cached nor
// pre-warmed (before each frame the file gets a new modification time and
// the workspace is shown again): it paints the colour and hands the decode
// to the worker, so it costs a frame, not a decode.
void BM_CanvasPaintOfAnUndecodedPicture(benchmark::State &state)
{
    QTemporaryDir dir;
    test::ScopedCanvasScreen screen(QSize(1920, 1080));
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
    core::VirtualEngine engine(db);
    const QString wallpaper = write_file(dir.filePath(QStringLiteral("big.jpg")), test::jpeg_bytes(6000, 4000));
    const qint64 workspace = *engine.get_active_workspace().id;
    engine.update_workspace_wallpaper(workspace, QStringLiteral("IMAGE"), wallpaper);
    auto canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
    // Rendered into an image: the frame is the paint handler's work alone.
    QImage frame_image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    QFile file(wallpaper);
    if (!file.open(QIODevice::ReadWrite))
        qFatal("cannot open %s", qPrintable(wallpaper));
    const QDateTime start = QDateTime::currentDateTime();
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        file.setFileTime(start.addSecs(++frame), QFileDevice::FileModificationTime);
        canvas->navigator()._switch_to_workspace(workspace);
        state.ResumeTiming();
        canvas->render(&frame_image);
    }
    state.counters["paints"] = double(canvas->_paint_count());
    state.counters["decodes_asked"] = double(canvas->painter().wallpaper().decodes_requested());
    canvas.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_CanvasPaintOfAnUndecodedPicture)->Unit(benchmark::kMillisecond)->Iterations(50);

// Argument 0: JPEG, 1: PNG; both 6000 x 4000.
void BM_CoverDecode6000x4000(benchmark::State &state)
{
    QTemporaryDir dir;
    const bool png = state.range(0) == 1;
    const QString path = write_file(dir.filePath(png ? QStringLiteral("big.png") : QStringLiteral("big.jpg")),
                                    png ? test::png_bytes(6000, 4000) : test::jpeg_bytes(6000, 4000));
    for (auto _ : state) {
        const std::optional<QImage> image = ui::desktop::load_cover_image(path, 2560, 1440);
        if (!image || image->size() != QSize(2560, 1440))
            state.SkipWithError("the picture did not decode to the canvas size");
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel(png ? "png" : "jpeg");
}
BENCHMARK(BM_CoverDecode6000x4000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
