// The glass body drawn through its kept device-size copy against the same
// stretch drawn through the outline as clip, for the placements, ratios and
// painter settings a surface can bring.

#include "ui/glass_body_cache.h"
#include "ui/glass_test_backdrop.h"
#include "ui/liquid_glass_internal.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>
#include <functional>

using kestrune::test::glass_gradient;
using namespace kestrune::ui;

namespace {

// A surface that already holds something, so that blending shows.
QImage surface(QSize size, double ratio)
{
    // The pixel buffer is sized in device pixels, so 220 by 180 at a ratio of 1.5 becomes 330 by
    // 270. Setting the ratio on the image afterwards lets the tests keep giving their rectangles
    // in logical units.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(30, 60, 20, 120));
    return image;
}

QImage painted(QSize size, double ratio, const std::function<void(QPainter &)> &paint)
{
    QImage image = surface(size, ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paint(painter);
    // Painting is ended before the return, so no painter is still active on the image when it is
    // handed out.
    painter.end();
    return image;
}

// The result runs from 0 for equal pictures to 255 for a channel that is fully off. Pictures of
// different size give 256, which no pair of channels can reach, so a wrong size fails whatever
// tolerance the caller allows.
int largest_difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// What the glass painter drew before the body was kept: the stretch itself
// through the outline, replacing any clip of the caller.
void stretched(QPainter &painter, const QRectF &rect, double radius, const QImage &body)
{
    painter.save();
    // Setting a clip path without naming an operation replaces the clip in force. The save and
    // restore around it keep this clip from reaching whatever the caller paints next.
    painter.setClipPath(_rounded(rect, radius));
    painter.drawImage(rect, body);
    painter.restore();
}

} // namespace

TEST(GlassBodyCache, PaintsWhatTheStretchThroughTheOutlinePaints)
{
    const QImage body = glass_gradient(QSize(24, 16), QColor(60, 120, 200), QColor(240, 180, 110));
    struct Row
    {
        const char *name;
        double ratio;
        QRectF rect;
        double radius;
        std::function<void(QPainter &)> setup;
    };
    const auto nothing = [](QPainter &) {};
    // The rows mix placements that land on whole device pixels with some that do not. At ratio 2 a
    // left edge of 0.5 falls on device pixel 1, at 1.5 it falls on 0.75, and at -10.25 the panel
    // starts 20.5 device pixels outside the surface. The capsule's radius of 19.5 is half its
    // height of 39, so its ends are full half circles. The later rows change the painter through
    // setup before the glass is drawn.
    const Row rows[] = {
        {"capsule at 1", 1.0, QRectF(0.5, 0.5, 199, 39), 19.5, nothing},
        {"capsule at 2", 2.0, QRectF(0.5, 0.5, 199, 39), 19.5, nothing},
        {"panel at 1.5", 1.5, QRectF(0.5, 0.5, 119, 149), 14, nothing},
        {"panel at 2 off the edge", 2.0, QRectF(-10.25, 3.3, 119, 149), 14, nothing},
        {"whole-pixel translation", 2.0, QRectF(0.5, 0.5, 119, 99), 14, [](QPainter &p) { p.translate(7, 11); }},
        {"part-pixel translation", 1.0, QRectF(0.5, 0.5, 119, 99), 14,
         [](QPainter &p) { p.translate(3.3, 5.7); }},
        {"caller's scale", 1.0, QRectF(0.5, 0.5, 99, 79), 14, [](QPainter &p) { p.scale(1.25, 1.25); }},
        {"caller's rotation", 1.0, QRectF(20.5, 0.5, 99, 79), 14, [](QPainter &p) { p.rotate(10); }},
        {"caller's clip is ignored", 2.0, QRectF(0.5, 0.5, 119, 99), 14,
         [](QPainter &p) { p.setClipRect(QRect(0, 0, 40, 40)); }},
        {"caller's opacity", 2.0, QRectF(0.5, 0.5, 119, 99), 14, [](QPainter &p) { p.setOpacity(0.4); }},
        {"caller's mode", 1.0, QRectF(0.5, 0.5, 119, 99), 14,
         [](QPainter &p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }},
    };
    const QSize size(220, 180);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The reference runs the same setup on an equal surface, so the row's transform, opacity
        // or mode affects both pictures alike.
        const QImage expected = painted(size, row.ratio, [&](QPainter &p) {
            row.setup(p);
            stretched(p, row.rect, row.radius, body);
        });
        // Once to prepare the copy, once to draw the kept one.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            // Both rounds start from a new surface, so the second picture is not blended over the
            // first and can be held against the same reference. One step per channel is allowed
            // for rounding.
            const QImage got = painted(size, row.ratio, [&](QPainter &p) {
                row.setup(p);
                _draw_glass_body(p, row.rect, row.radius, body);
            });
            EXPECT_LE(largest_difference(got, expected), 1);
        }
    }
}

TEST(GlassBodyCache, ANewBodyOrPlaceIsNeverServedAnOldCopy)
{
    const QImage blue = glass_gradient(QSize(24, 16), QColor(20, 40, 220), QColor(40, 80, 240));
    const QImage red = glass_gradient(QSize(24, 16), QColor(220, 40, 20), QColor(240, 80, 40));
    const QRectF rect(0.5, 0.5, 99, 59);
    const auto draw = [&](const QImage &body, const QRectF &where) {
        return painted(QSize(120, 80), 2.0, [&](QPainter &p) { _draw_glass_body(p, where, 10, body); });
    };
    const auto direct = [&](const QImage &body, const QRectF &where) {
        return painted(QSize(120, 80), 2.0, [&](QPainter &p) { stretched(p, where, 10, body); });
    };
    // The picture is thrown away: this call is there to leave a blue copy behind for the same
    // rectangle, which the red body must not be given.
    draw(blue, rect);
    EXPECT_LE(largest_difference(draw(red, rect), direct(red, rect)), 1);

    // The same body object changed in place gets a new cache key.
    QImage changing = blue.copy();
    draw(changing, rect);
    changing.fill(QColor(10, 200, 10));
    EXPECT_LE(largest_difference(draw(changing, rect), direct(changing, rect)), 1);

    // A shift of 0.25 is half a device pixel at ratio 2: the left edge goes from 1.0 to 1.5. The
    // edge pixels change though the size does not, so a copy matched by size alone would show
    // here.
    const QRectF moved = rect.translated(0.25, 0);
    EXPECT_LE(largest_difference(draw(blue, moved), direct(blue, moved)), 1);
    const QRectF wider = rect.adjusted(0, 0, 8, 0);
    EXPECT_LE(largest_difference(draw(blue, wider), direct(blue, wider)), 1);
}

TEST(GlassBodyCache, KeepsOnlyTheLastFewBodies)
{
    const QImage body = glass_gradient(QSize(24, 16), QColor(20, 40, 220), QColor(40, 80, 240));
    // The body stays the same while the width runs from 50 to 59, so the ten draws ask for ten
    // different shapes of it. The limit is checked after every draw, and the exact count once
    // there have been more shapes than places.
    for (int i = 0; i < 10; ++i) {
        painted(QSize(120, 80), 1.0, [&](QPainter &p) { _draw_glass_body(p, QRectF(0.5, 0.5, 50 + i, 40), 8, body); });
        EXPECT_LE(_kept_glass_bodies(), 4);
    }
    EXPECT_EQ(_kept_glass_bodies(), 4);
}
