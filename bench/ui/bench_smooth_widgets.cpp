// The painted widgets: the popup menu's glass painted once per show and the
// hover repaints that reuse it, the plain panel, and one paint of the button
// and of the swatch.

#include "ui/widgets/color_swatch_button.h"
#include "ui/glass/glass_backdrop.h"
#include "ui/widgets/smooth_button.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <memory>

using namespace kestrune::ui;

namespace {

// A menu whose backdrop is a fixed wallpaper-like picture, so every show
// samples a real image as it would over the canvas.
class PictureMenu : public SmoothMenu
{
protected:
    // Only the size of the rectangle is used, not its position, so the picture is the same
    // wherever the menu opens.
    std::shared_ptr<Backdrop> take_backdrop(const QRect &global_rect) const override
    {
        // A QImage made from a size starts with undefined pixels. That does no harm here, because
        // the opaque gradient is then filled over the whole rectangle.
        QImage wall(global_rect.size(), QImage::Format_RGB32);
        QPainter painter(&wall);
        QLinearGradient gradient(0, 0, wall.width(), wall.height());
        gradient.setColorAt(0.0, QColor("#1E3A8A"));
        gradient.setColorAt(1.0, QColor("#F9A8D4"));
        painter.fillRect(wall.rect(), gradient);
        // The painter is ended by hand so that the picture is finished and has no active painter
        // when Backdrop receives it.
        painter.end();
        return std::make_shared<Backdrop>(wall);
    }
};

void fill(QMenu &menu)
{
    for (int i = 0; i < 12; ++i)
        menu.addAction(QStringLiteral("Entry %1").arg(i));
}

QImage canvas_for(const QWidget &widget)
{
    // The image takes the widget's size at the time of the call, so set the size first. A 220 x
    // 400 menu gives 88 000 pixels of 4 bytes each.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A show: a new backdrop, then the first paint, which paints the glass.
void BM_MenuGlassShow(benchmark::State &state)
{
    // The theme is set before the menu is built, so the menu never exists under whatever theme an
    // earlier benchmark left active.
    styles::set_active_theme(QStringLiteral("liquid_glass"));
    PictureMenu menu;
    fill(menu);
    menu.setFixedSize(220, 400);
    for (auto _ : state) {
        // popup() returns at once, unlike exec(), so the loop can go on to paint without any user
        // input.
        menu.popup(QPoint(0, 0));
        QImage image = canvas_for(menu);
        menu.render(&image);
        // Hiding the menu lets the next pass open it again, which is what asks for a new backdrop.
        // It also counts towards the time, as do the popup and the new canvas.
        menu.hide();
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_MenuGlassShow)->Unit(benchmark::kMillisecond);

// A hover repaint while the menu stays open: the glass comes from the cache.
void BM_MenuGlassHoverRepaint(benchmark::State &state)
{
    styles::set_active_theme(QStringLiteral("liquid_glass"));
    PictureMenu menu;
    fill(menu);
    menu.setFixedSize(220, 400);
    menu.popup(QPoint(0, 0));
    QImage image = canvas_for(menu);
    // This first paint after the popup does the glass work off the clock. Without it the first
    // timed pass would be a show and not a hover repaint.
    menu.render(&image);
    for (auto _ : state) {
        // The image is not cleared between passes, which keeps the fill out of the time.
        // Translucent parts therefore add up over the passes, so the final picture is not a
        // faithful menu.
        menu.render(&image);
        benchmark::DoNotOptimize(image);
    }
    menu.hide();
}
BENCHMARK(BM_MenuGlassHoverRepaint)->Unit(benchmark::kMicrosecond);

void BM_MenuPlainRepaint(benchmark::State &state)
{
    styles::set_active_theme(QStringLiteral("mica_dark"));
    SmoothMenu menu;
    menu.setStyleSheet(QStringLiteral("QMenu { background: #1E1E28; border: 1px solid #374151; border-radius: 8px; }"));
    fill(menu);
    menu.resize(220, 400);
    QImage image = canvas_for(menu);
    for (auto _ : state) {
        // The menu is never opened here: render() also paints a hidden widget, so resize() is all
        // the preparation it needs.
        menu.render(&image);
        benchmark::DoNotOptimize(image);
    }
    // The active theme outlives this function, and the button and swatch benchmarks below set none
    // of their own. Run in registration order, they come after this one and would otherwise be
    // painted under mica_dark.
    styles::set_active_theme(QStringLiteral("liquid_glass"));
}
BENCHMARK(BM_MenuPlainRepaint)->Unit(benchmark::kMicrosecond);

void BM_ButtonLookPaint(benchmark::State &state)
{
    SmoothButton button(QStringLiteral("Workspace"));
    button.resize(96, 30);
    button.set_look({{QStringLiteral("normal"), ButtonLook{QStringLiteral("#1E1E28"), QStringLiteral("#374151")}},
                     {QStringLiteral("hover"), ButtonLook{QStringLiteral("#2A2D3A"), QStringLiteral("#4B5563")}}},
                    7.0, QStringLiteral("color: #F3F4F6; font-size: 12px; padding: 4px 10px;"));
    // No pointer is over the button in a benchmark, so the attribute is set by hand; underMouse()
    // then answers true, as it does for a hovered button.
    button.setAttribute(Qt::WA_UnderMouse, true);
    QImage image = canvas_for(button);
    for (auto _ : state) {
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ButtonLookPaint)->Unit(benchmark::kMicrosecond);

void BM_ButtonGlassPaint(benchmark::State &state)
{
    SmoothButton button(QStringLiteral("Workspace"));
    button.resize(96, 30);
    button.set_glass(QStringLiteral("active"), QStringLiteral("#F3F4F6"), QStringLiteral("#3B82F6"));
    QImage image = canvas_for(button);
    for (auto _ : state) {
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ButtonGlassPaint)->Unit(benchmark::kMicrosecond);

void BM_SwatchPaint(benchmark::State &state)
{
    ColorSwatchButton swatch(QStringLiteral("#3B82F6"));
    // The state is set once before the loop, so a change of state is not part of the time.
    // QAbstractButton ignores setChecked() unless the button is checkable.
    swatch.setChecked(true);
    // Nothing resizes the swatch here, so the canvas takes the size the swatch has after
    // construction.
    QImage image = canvas_for(swatch);
    for (auto _ : state) {
        swatch.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_SwatchPaint)->Unit(benchmark::kMicrosecond);

} // namespace
