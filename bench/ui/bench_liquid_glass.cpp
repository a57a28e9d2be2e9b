// One glass panel frame: the shadow and the glass body painted into a
// transparent premultiplied image. A repeated frame paints over a backdrop
// the surface already holds, as a shown popover repaints; a first frame
// over a backdrop just taken, as a menu or the dock paints when shown. The
// dock's capsule (900 x 70, round ends, four corners) and the popover
// (420 x 520), at device pixel ratio 1 and 2.

#include "ui/glass/glass_backdrop.h"
#include "ui/glass/liquid_glass.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace {

using kestrune::ui::Backdrop;
using kestrune::ui::SHADOW_SPACE;

QImage wallpaper(QSize size)
{
    QImage wall(size, QImage::Format_RGB32);
    QPainter painter(&wall);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0.0, QColor("#1E3A8A"));
    gradient.setColorAt(1.0, QColor("#F9A8D4"));
    painter.fillRect(wall.rect(), gradient);
    return wall;
}

struct Panel
{
    QSize surface;
    QRectF rect;
    double radius;
    bool capsule;
    double ratio;
};

Panel panel_of(const benchmark::State &state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool capsule = width > 2 * height;
    const QRectF rect(0.5, 0.5, width - 1.0, height - 1.0);
    return {QSize(width, height + SHADOW_SPACE), rect, capsule ? rect.height() / 2.0 : 14.0, capsule,
            static_cast<double>(state.range(2))};
}

void paint_frame(QImage &image, const Panel &panel, const Backdrop &backdrop)
{
    image.fill(Qt::transparent);
    QPainter painter(&image);
    kestrune::ui::paint_glass_shadow(painter, panel.rect, panel.radius, &backdrop);
    kestrune::ui::paint_liquid_glass(painter, panel.rect, panel.radius, &backdrop, panel.capsule);
}

QImage device_image(const Panel &panel)
{
    QImage image(panel.surface * panel.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(panel.ratio);
    return image;
}

// The dock's capsule and the popover, at device pixel ratio 1 and 2.
void panel_sizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"w", "h", "ratio"})
        ->Args({900, 70, 1})
        ->Args({900, 70, 2})
        ->Args({420, 520, 1})
        ->Args({420, 520, 2})
        ->Unit(benchmark::kMillisecond);
}

void BM_GlassPanelFirstFrame(benchmark::State &state)
{
    const Panel panel = panel_of(state);
    const QImage wall = wallpaper(panel.surface);
    QImage image = device_image(panel);
    for (auto _ : state) {
        state.PauseTiming();
        // A new backdrop: its body, deep image and every layer drawn afresh.
        const Backdrop backdrop(wall.copy());
        state.ResumeTiming();
        paint_frame(image, panel, backdrop);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_GlassPanelFirstFrame)
    ->Apply(panel_sizes);

void BM_GlassPanelFrame(benchmark::State &state)
{
    const Panel panel = panel_of(state);
    const Backdrop backdrop(wallpaper(panel.surface));
    QImage image = device_image(panel);
    for (auto _ : state) {
        paint_frame(image, panel, backdrop);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_GlassPanelFrame)
    ->Apply(panel_sizes);

} // namespace
