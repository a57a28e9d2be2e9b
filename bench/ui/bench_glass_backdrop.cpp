// What a glass surface pays when it is shown: finding its backdrop (a sheet
// cache hit, or a miss that shrinks a desktop-sized wallpaper pixmap) and
// the first body over a screen grab, which is recoloured per pixel.

#include "base/models.h"
#include "ui/glass/glass_backdrop.h"
#include "ui/glass/glass_sheet.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace {

using namespace kestrune::ui;

// Serves as both the widget and the glass source that `_canvas_backdrop` takes, so a lookup runs
// without a real desktop; the wallpaper is painted in memory and the file names are only labels
// that this class never opens.
class BenchCanvas : public QWidget, public CanvasGlassSource
{
public:
    BenchCanvas()
    {
        resize(2560, 1440);
        m_workspace.id = 1;
        m_workspace.wallpaper_type = QStringLiteral("IMAGE");
        m_workspace.wallpaper_value = QStringLiteral("hills.jpg");
        QImage picture(2560, 1440, QImage::Format_RGB32);
        // Each channel wraps at 256, so x = 300 gives red 44; the picture varies across its whole
        // area instead of being one flat colour.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        m_pixmap = QPixmap::fromImage(picture);
    }
    const kestrune::core::Workspace *glass_active_workspace() const override { return &m_workspace; }
    // QPixmap is implicitly shared, so returning it by value copies no pixels and adds next to
    // nothing to the timed lookup.
    QPixmap glass_cached_pixmap() const override { return m_pixmap; }
    QString glass_cached_pixmap_path() const override { return QStringLiteral("/wallpapers/hills.jpg"); }

private:
    kestrune::core::Workspace m_workspace;
    QPixmap m_pixmap;
};

QImage screen_grab(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, (x * y) % 256));
    return image;
}

void BM_DesktopBackdrop_Miss(benchmark::State &state)
{
    BenchCanvas canvas;
    const QRect menu(400, 300, 220, 300);
    for (auto _ : state) {
        // Cleared inside the loop, since the call below would otherwise find the sheet left by the
        // previous round; the clearing is therefore part of the measured time.
        _clear_sheet_cache();
        benchmark::DoNotOptimize(_canvas_backdrop(canvas, canvas, menu));
    }
    _clear_sheet_cache();
}
BENCHMARK(BM_DesktopBackdrop_Miss)->Unit(benchmark::kMicrosecond);

void BM_DesktopBackdrop_Hit(benchmark::State &state)
{
    BenchCanvas canvas;
    const QRect menu(400, 300, 220, 300);
    _clear_sheet_cache();
    // This untimed call fills the cache; the loop repeats it with the same canvas and rectangle so
    // that its first round is already a hit.
    _canvas_backdrop(canvas, canvas, menu);
    for (auto _ : state)
        benchmark::DoNotOptimize(_canvas_backdrop(canvas, canvas, menu));
    _clear_sheet_cache();
}
BENCHMARK(BM_DesktopBackdrop_Hit)->Unit(benchmark::kMicrosecond);

// A fresh backdrop each round: bodies are memoised per rectangle.
void BM_BackdropBody(benchmark::State &state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    const QImage grab = screen_grab(w, h);
    for (auto _ : state) {
        // The grab is made once outside the loop, but constructing the backdrop is timed along
        // with its body.
        const Backdrop backdrop(grab);
        benchmark::DoNotOptimize(backdrop.body(QRectF(0, 0, w, h)));
    }
}
// The pairs are width and height: 220 x 300 is 66,000 pixels, 600 x 48 is 28,800.
BENCHMARK(BM_BackdropBody)->Args({220, 300})->Args({600, 48})->Unit(benchmark::kMicrosecond);

// The same over a wallpaper sheet whose variants are already made.
void BM_CroppedBackdropBody(benchmark::State &state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    // The 64 x 36 picture keeps the shape of the 2560 x 1440 canvas, one pixel for 40 each way.
    const auto sheet = std::make_shared<const WallpaperGlass>(QSize(2560, 1440), screen_grab(64, 36));
    sheet->light_sheet();
    sheet->dark_sheet();
    for (auto _ : state) {
        const CroppedBackdrop backdrop(sheet, QPoint(400, 1300), QSize(w, h));
        benchmark::DoNotOptimize(backdrop.body(QRectF(0, 0, w, h)));
    }
}
BENCHMARK(BM_CroppedBackdropBody)->Args({220, 300})->Args({600, 48})->Unit(benchmark::kMicrosecond);

} // namespace
