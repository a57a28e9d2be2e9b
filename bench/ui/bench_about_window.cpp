// The About window: building it (content, emblem, sheets) up to its first
// paint, the emblem alone at ratio 3, and one paint of the backdrop at the
// window's size. The offscreen screen has a ratio of 1, so the window's
// own emblem is painted at 2.0; QT_SCALE_FACTOR=3 in the environment times
// the window with its emblem at ratio 3. A background paint copies the
// picture kept for its size; rendering it is timed apart.

#include "ui/about/about_dialog.h"
#include "ui/about/about_emblem.h"
#include "ui/about/about_window_background.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

using namespace kestrune;

namespace {

void BM_AboutWindowToFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        ui::AboutKestruneDialog dialog(nullptr, nullptr);
        dialog.show();
        dialog.repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_AboutWindowToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_EmblemAtRatio3(benchmark::State &state)
{
    for (auto _ : state) {
        QPixmap pm = ui::_render_hero_brand_emblem(3.0);
        benchmark::DoNotOptimize(pm);
    }
}
BENCHMARK(BM_EmblemAtRatio3)->Unit(benchmark::kMillisecond);

void BM_BackgroundPaint(benchmark::State &state)
{
    QImage target(496, 650, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        ui::paint_about_background(painter, QSizeF(496, 650));
    }
}
BENCHMARK(BM_BackgroundPaint)->Unit(benchmark::kMillisecond);

// Rendering every layer, as the first paint at a size and ratio does.
void BM_BackgroundRender(benchmark::State &state)
{
    QImage target(496, 650, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        ui::render_about_background(painter, QSizeF(496, 650));
    }
}
BENCHMARK(BM_BackgroundRender)->Unit(benchmark::kMillisecond);

} // namespace
