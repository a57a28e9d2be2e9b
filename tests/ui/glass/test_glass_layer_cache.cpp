// Glass layers drawn through their kept device-size copies against the same
// layers painted straight onto the surface, for the placements, ratios and
// painter settings a surface can bring.

#include "support/test_pictures.h"
#include "ui/glass/glass_layer_cache.h"
#include "ui/glass/glass_test_backdrop.h"
#include "ui/glass/liquid_glass_internal.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace KESTRUNE_TEST_FILE {

using kestrune::test::glass_gradient;
using namespace kestrune::ui;

namespace {

// A surface that already holds something, so that blending shows.
QImage surface(QSize size, double ratio)
{
    // The size is in logical units and the pixels are size times ratio, so 220 by 180 at 1.5 gives
    // 330 by 270 pixels. Setting the ratio on the image lets the tests paint in logical units at
    // each ratio.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(30, 60, 20, 120));
    return image;
}

// Both sides of a comparison come through here, so they start from the same ground and the same
// render hints, and differ only in what `paint` does. The painter is ended before the image is
// handed out.
QImage painted(QSize size, double ratio, const std::function<void(QPainter &)> &paint)
{
    QImage image = surface(size, ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paint(painter);
    painter.end();
    return image;
}

// What the glass painter drew before the body was kept: the stretch itself
// through the outline, replacing any clip of the caller.
void stretched(QPainter &painter, const QRectF &rect, double radius, const QImage &body)
{
    // The clip set here replaces the caller's, which is what the row with an ignored clip relies
    // on. Save and restore keep it from leaking into whatever is painted next.
    painter.save();
    painter.setClipPath(_rounded(rect, radius));
    painter.drawImage(rect, body);
    painter.restore();
}

// Several translucent layers, some clipped, some reaching past the
// outline: what blending the prepared copy must reproduce.
void strokes(QPainter &painter, const QRectF &rect, double radius)
{
    // Nothing here is saved or restored: the painter comes back with clipping off and a changed
    // pen. In these tests it is the last thing drawn on its painter, so that does no harm.
    const QPainterPath outline = _rounded(rect, radius);
    painter.setClipPath(outline);
    painter.fillPath(outline, QColor(255, 255, 255, 40));
    QLinearGradient sheen(rect.topLeft(), rect.bottomRight());
    sheen.setColorAt(0.0, QColor(255, 255, 255, 90));
    sheen.setColorAt(1.0, QColor(0, 0, 0, 60));
    painter.fillPath(outline, sheen);
    // Without this the outline would cut the two strokes below. The first runs 1 unit inside the
    // edge with a 2.5 pen and so ends 0.25 outside it; the second runs 1 unit outside with a 1.2
    // pen and reaches 1.6 outside.
    painter.setClipping(false);
    QRadialGradient glint(rect.topLeft(), 40);
    glint.setColorAt(0.0, QColor(255, 255, 255, 200));
    glint.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(QPen(QBrush(glint), 2.5));
    painter.drawPath(_rounded(rect.adjusted(1, 1, -1, -1), radius - 1));
    painter.setPen(QPen(QColor(0, 0, 0, 70), 1.2));
    painter.drawPath(_rounded(rect.adjusted(-1, -1, 1, 1), radius + 1));
}

// A key no other test uses for `rect`, so each row prepares afresh.
GlassLayerKey key_of(qint64 image, const QRectF &rect, double radius, int kind)
{
    // `kind` separates layers that share a rect and radius, such as 1 for the stretched body and 2
    // for the strokes. Strokes depend on no image and pass 0. Ratio, transform and painter
    // settings are not part of the key.
    return {image, rect, radius, kind};
}

} // namespace

// Each row is painted straight first, then twice through `_draw_glass_layer`, for one layer that
// is a stretched image and one that is blended strokes.
TEST(GlassLayerCache, PaintsWhatPaintingStraightOntoTheSurfacePaints)
{
    // The body is far smaller than the rects it fills, so the smooth stretch has to match as well
    // as the outline.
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
    // The half-unit offsets decide how a rect meets the pixels: 0.5 falls on a whole pixel at
    // ratio 2 but between two at ratio 1. A move of 7 and 11 at ratio 2 is 14 and 22 whole pixels,
    // while 3.3 at ratio 1 leaves a fraction. The rotated rect starts at 20.5 so that its lower
    // left corner, turned by 10 degrees, stays on the surface at about x = 6.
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
    // Five rows use the same 119 by 99 rect with radius 14, and so the same two keys, with other
    // ratios, offsets or painter settings. A copy kept for one of them must not show wrongly in
    // the next.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QImage expected_body = painted(size, row.ratio, [&](QPainter &p) {
            row.setup(p);
            stretched(p, row.rect, row.radius, body);
        });
        // In the opacity row, 0.4 applies here to each of the four paints, not once to a finished
        // picture. Two opaque paints over each other at 0.4 would cover 0.64, and the layer has to
        // match that kind of result.
        const QImage expected_strokes = painted(size, row.ratio, [&](QPainter &p) {
            row.setup(p);
            // The expected picture has no caller's clip, since the layer is drawn with the default
            // clip handling, which ignores it.
            p.setClipping(false);
            strokes(p, row.rect, row.radius);
        });
        // Once to prepare the copy, once to draw the kept one.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            const QImage got_body = painted(size, row.ratio, [&](QPainter &p) {
                row.setup(p);
                // The body is cut to its outline, so the rect itself is area enough for the layer.
                _draw_glass_layer(p, key_of(body.cacheKey(), row.rect, row.radius, 1), row.rect,
                                  [&](QPainter &q) { stretched(q, row.rect, row.radius, body); });
            });
            EXPECT_LE(kestrune::test::largest_channel_difference(got_body, expected_body), 1);
            const QImage got_strokes = painted(size, row.ratio, [&](QPainter &p) {
                row.setup(p);
                // The area is 3 units larger on each side than the rect, because the strokes reach
                // 1.6 units past it and antialiasing needs a little more. With the bare rect the
                // outer stroke would be cut off.
                _draw_glass_layer(p, key_of(0, row.rect, row.radius, 2), row.rect.adjusted(-3, -3, 3, 3),
                                  [&](QPainter &q) { strokes(q, row.rect, row.radius); });
            });
            // One step more is allowed than for the body, since several blended paints each round
            // on their own when painted straight, and the copy rounds differently.
            EXPECT_LE(kestrune::test::largest_channel_difference(got_strokes, expected_strokes), 2);
        }
    }
}

// Each check first leaves a copy in the list and then asks for something that differs from it in
// one respect: the image, its contents, the position or the width.
TEST(GlassLayerCache, ANewBodyOrPlaceIsNeverServedAnOldCopy)
{
    const QImage blue = glass_gradient(QSize(24, 16), QColor(20, 40, 220), QColor(40, 80, 240));
    const QImage red = glass_gradient(QSize(24, 16), QColor(220, 40, 20), QColor(240, 80, 40));
    const QRectF rect(0.5, 0.5, 99, 59);
    const auto draw = [&](const QImage &body, const QRectF &where) {
        return painted(QSize(120, 80), 2.0, [&](QPainter &p) {
            _draw_glass_layer(p, key_of(body.cacheKey(), where, 10, 1), where,
                              [&](QPainter &q) { stretched(q, where, 10, body); });
        });
    };
    const auto direct = [&](const QImage &body, const QRectF &where) {
        return painted(QSize(120, 80), 2.0, [&](QPainter &p) { stretched(p, where, 10, body); });
    };
    // The result is dropped on purpose: the call is there to leave a blue copy for the same rect,
    // which the red draw must not pick up.
    draw(blue, rect);
    EXPECT_LE(kestrune::test::largest_channel_difference(draw(red, rect), direct(red, rect)), 1);

    // The same body object changed in place gets a new cache key.
    QImage changing = blue.copy();
    // This draw keeps a copy of the old contents under the old cache key. The image was copied
    // from `blue`, so filling it leaves `blue` as it was for the checks below.
    draw(changing, rect);
    changing.fill(QColor(10, 200, 10));
    EXPECT_LE(kestrune::test::largest_channel_difference(draw(changing, rect), direct(changing, rect)), 1);

    // At ratio 2 a quarter unit is half a device pixel, so the edges fall on the pixels
    // differently and a copy from the old place would show it.
    const QRectF moved = rect.translated(0.25, 0);
    EXPECT_LE(kestrune::test::largest_channel_difference(draw(blue, moved), direct(blue, moved)), 1);
    const QRectF wider = rect.adjusted(0, 0, 8, 0);
    EXPECT_LE(kestrune::test::largest_channel_difference(draw(blue, wider), direct(blue, wider)), 1);
}

TEST(GlassLayerCache, KeepsOnlyTheLastFewLayers)
{
    // Widths 50 to 69 give twenty different keys. Other tests in the same process may have filled
    // the list already, so inside the loop only the upper bound can be checked; the exact count
    // holds after more than twelve new keys.
    for (int i = 0; i < 20; ++i) {
        const QRectF rect(0.5, 0.5, 50 + i, 40);
        painted(QSize(120, 80), 1.0, [&](QPainter &p) {
            _draw_glass_layer(p, key_of(0, rect, 8, 2), rect, [&](QPainter &q) { strokes(q, rect, 8); });
        });
        EXPECT_LE(_kept_glass_layers(), 12);
    }
    EXPECT_EQ(_kept_glass_layers(), 12);
}

TEST(GlassLayerCache, ALayerThatKeepsTheCallersClipIsCutByIt)
{
    const QImage body = glass_gradient(QSize(24, 16), QColor(60, 120, 200), QColor(240, 180, 110));
    const QRectF rect(0.5, 0.5, 119, 99);
    // The layer sets no clip of its own, so the cut seen in the picture can come only from the
    // caller.
    const auto layer = [&](QPainter &p) { p.drawImage(rect, body); };
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // The clip is set after the translation and moves with it: its left edge is at 10.5 + 4 =
        // 14.5, the middle of a pixel at ratio 1 and a whole pixel at ratio 2.
        const auto clipped = [&](QPainter &p) {
            p.translate(4, 6);
            p.setClipRect(QRectF(10.5, 20, 50, 40));
        };
        const QImage expected = painted(QSize(140, 120), ratio, [&](QPainter &p) {
            clipped(p);
            layer(p);
        });
        // The clip has to hold both when the copy is prepared and when the kept one is drawn.
        for (int round = 0; round < 2; ++round) {
            const QImage got = painted(QSize(140, 120), ratio, [&](QPainter &p) {
                clipped(p);
                _draw_glass_layer(p, key_of(body.cacheKey(), rect, 0, 99), rect, layer, CallerClip::kept);
            });
            EXPECT_LE(kestrune::test::largest_channel_difference(got, expected), 1) << round;
        }
    }
}

namespace {

// A widget that paints the stroked layer, kept or straight.
class LayerWidget final : public QWidget
{
public:
    LayerWidget(QWidget *parent, bool kept) : QWidget(parent), m_kept(kept) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The painter and its hint are set up the same for both ways of drawing, so a difference
        // can come only from the layer.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF rect(0.5, 0.5, 119, 79);
        if (m_kept)
            _draw_glass_layer(painter, key_of(0, rect, 12, 50), rect.adjusted(-3, -3, 3, 3),
                              [&](QPainter &p) { strokes(p, rect, 12); });
        else
            strokes(painter, rect, 12);
    }

private:
    bool m_kept;
};

} // namespace

TEST(GlassLayerCache, AWidgetPaintedAwayFromItsWindowsCornerGetsItsLayerInPlace)
{
    // A child widget paints through an offset into its window's picture.
    QImage pictures[2];
    // Each pass builds its own window and fills its own picture, straight at index 0 and kept at
    // index 1.
    for (const bool kept : {false, true}) {
        QWidget window;
        window.resize(200, 140);
        window.setStyleSheet(QStringLiteral("background: #203040;"));
        // The window owns the child and deletes it at the end of each pass.
        auto *child = new LayerWidget(&window, kept);
        // The offset is what the test is about: a copy placed by window coordinates instead of the
        // child's would land 37 and 23 units away.
        child->setGeometry(37, 23, 130, 90);
        // The second grab overwrites the first, so the picture compared is one painted after a
        // copy could already be kept.
        for (int round = 0; round < 2; ++round)
            pictures[kept ? 1 : 0] = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    EXPECT_LE(kestrune::test::largest_channel_difference(pictures[0], pictures[1]), 2);
}

// A layer its surface keeps: painted once per key and placement, landing as
// the shared list's copy lands, and never in that list.
TEST(OwnGlassLayer, PaintsOncePerKeyAndPlaceAndLandsAsTheSharedCopy)
{
    const QRectF rect(0.5, 0.5, 119, 99);
    const QSize size(140, 120);
    int paints = 0;
    // Counting inside the paint function tells a repaint from a reuse, which the pixels alone
    // could not show.
    const auto counted = [&](QPainter &q) {
        ++paints;
        strokes(q, rect, 12);
    };
    const QImage expected = painted(size, 2.0, [&](QPainter &p) { strokes(p, rect, 12); });
    // The count is taken before the layer is used and compared afterwards, because earlier tests
    // may have left copies in the shared list.
    const int shared = _kept_glass_layers();
    OwnGlassLayer layer;
    EXPECT_FALSE(layer.held());
    struct Step
    {
        const char *name;
        GlassLayerKey key;
        QPointF moved;
        // A running total over all steps so far, not the paints of this step.
        int paints_after;
    };
    // The order matters, as each step is judged against the copy the one before left behind. At
    // ratio 2 a move of 3 and 5 is 6 and 10 whole pixels, so the copy still fits; 0.25 is half a
    // pixel and needs a new one.
    const Step steps[] = {
        {"first draw paints", key_of(0, rect, 12, 70), {}, 1},
        {"the same again is drawn from the copy", key_of(0, rect, 12, 70), {}, 1},
        {"a whole-pixel move keeps the copy", key_of(0, rect, 12, 70), {3, 5}, 1},
        {"a part-pixel move paints again", key_of(0, rect, 12, 70), {0.25, 0}, 2},
        {"a new key paints again", key_of(7, rect, 12, 70), {}, 3},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const QImage got = painted(size, 2.0, [&](QPainter &p) {
            p.translate(step.moved);
            layer.draw(p, step.key, rect.adjusted(-3, -3, 3, 3), counted);
        });
        EXPECT_EQ(paints, step.paints_after);
        // `expected` was painted without a move, so only the unmoved steps can be compared with
        // it. The moved ones are checked by their paint count.
        if (step.moved.isNull()) {
            EXPECT_LE(kestrune::test::largest_channel_difference(got, expected), 2);
        }
        EXPECT_TRUE(layer.held());
    }
    EXPECT_EQ(_kept_glass_layers(), shared) << "the shared list is left alone";
    layer.clear();
    EXPECT_FALSE(layer.held());
    // The key and place are those of the last step, so without the clear this would be drawn from
    // the copy and the count would stay at 3.
    painted(size, 2.0, [&](QPainter &p) { layer.draw(p, key_of(7, rect, 12, 70), rect.adjusted(-3, -3, 3, 3), counted); });
    EXPECT_EQ(paints, 4) << "a cleared layer paints again";
}

} // namespace KESTRUNE_TEST_FILE
