// One glass panel frame: the shadow and the glass body painted into a
// transparent premultiplied image, over a backdrop the surface already
// holds (its body and deep images made on the first frame, as a shown menu
// or dock keeps them). The dock's capsule (900 x 70, round ends, four
// corners) and the popover (420 x 520), at device pixel ratio 1 and 2.

#include "ui/glass_backdrop.h"
#include "ui/liquid_glass.h"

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

void BM_GlassPanelFrame(benchmark::State &state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const double ratio = static_cast<double>(state.range(2));
    const bool capsule = width > 2 * height;
    const QSize surface(width, height + SHADOW_SPACE);
    const QRectF rect(0.5, 0.5, width - 1.0, height - 1.0);
    const double radius = capsule ? rect.height() / 2.0 : 14.0;
    const Backdrop backdrop(wallpaper(surface));

    QImage image(surface * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        kestrune::ui::paint_glass_shadow(painter, rect, radius, &backdrop);
        kestrune::ui::paint_liquid_glass(painter, rect, radius, &backdrop, capsule);
        painter.end();
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_GlassPanelFrame)
    ->ArgNames({"w", "h", "ratio"})
    ->Args({900, 70, 1})
    ->Args({900, 70, 2})
    ->Args({420, 520, 1})
    ->Args({420, 520, 2})
    ->Unit(benchmark::kMillisecond);

} // namespace
