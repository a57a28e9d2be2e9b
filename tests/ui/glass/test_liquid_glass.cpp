// The glass painters: the shadow's surface, device size and blur steps, the
// shape it leaves, the depth layer's bands, the body's layers in order,
// glints and specks, the pill, and that no painter leaves its state behind.

#include "support/test_pictures.h"
#include "ui/glass/glass_recorder.h"
#include "ui/glass/glass_test_backdrop.h"

#include "ui/glass/liquid_glass.h"
#include "ui/glass/liquid_glass_internal.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::test::FixedBackdrop;
using kestrune::test::is_gradient;
using kestrune::test::PaintOp;
using kestrune::test::RecordingDevice;
using kestrune::test::stops_of;
using namespace kestrune::ui;

namespace {

// Colours in these tests are compared with QColor's ==, which looks at all channels even when
// alpha is 0. So white(0) and QColor(0, 0, 0, 0) are different expected values, and both occur in
// the gradient stops checked below.
QColor white(int alpha)
{
    return QColor(255, 255, 255, alpha);
}

// Runs `paint` against a recording device, so a test can look at single drawing calls instead of
// pixels. `ratio` is handed to the device as its pixel ratio. The list is returned by value and
// therefore outlives the local device.
std::vector<PaintOp> record(double ratio, const std::function<void(QPainter &)> &paint)
{
    RecordingDevice device(ratio);
    QPainter painter(&device);
    paint(painter);
    // Ended before the list is read, so what comes back belongs to a finished painting. The
    // painter is declared after the device, so it is also destroyed first if `paint` throws.
    painter.end();
    return device.ops();
}

// `size` is in logical units. At ratio 2 a 240 x 80 request gives 480 x 160 device pixels, and Qt
// scales painting to match, so painters keep using logical coordinates while pixel() takes device
// ones.
QImage transparent_image(QSize size, double ratio = 1.0)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised memory. Without this fill the alpha == 0 checks and the
    // comparisons of whole images would depend on leftover bytes.
    image.fill(Qt::transparent);
    return image;
}

// The pixel counterpart of record(): the same kind of callback, but run through Qt's raster
// engine. Use it where the blended result counts, and record() where the order or the parameters
// of the calls count.
QImage painted(QSize size, double ratio, const std::function<void(QPainter &)> &paint)
{
    QImage image = transparent_image(size, ratio);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

// The operations are copied in painting order, so an index into the result still tells which one
// was painted earlier.
std::vector<PaintOp> of_kind(const std::vector<PaintOp> &ops, PaintOp::Kind kind)
{
    std::vector<PaintOp> found;
    for (const PaintOp &op : ops) {
        if (op.kind == kind)
            found.push_back(op);
    }
    return found;
}

// Strokes whose pen is a radial gradient: the glints.
std::vector<PaintOp> glint_strokes(const std::vector<PaintOp> &ops)
{
    // Painting order is kept here as well. The corner test relies on it, pairing entries 2i and 2i
    // + 1 as the two passes of one corner.
    std::vector<PaintOp> found;
    for (const PaintOp &op : ops) {
        if (op.kind == PaintOp::Kind::path && is_gradient(op.pen.brush(), QGradient::RadialGradient))
            found.push_back(op);
    }
    return found;
}

// The one colour a brush paints: a solid brush's colour, or that of a
// gradient whose stops all hold the same colour (the painters fill with
// such gradients where Qt blends them faster); invalid for anything else.
QColor one_colour(const QBrush &brush)
{
    if (brush.style() == Qt::SolidPattern)
        return brush.color();
    const QGradientStops stops = stops_of(brush);
    // An invalid QColor is unequal to any valid one. An operation without a single fill colour
    // therefore passes the EXPECT_NE checks on tints and fails the EXPECT_EQ ones.
    if (stops.isEmpty())
        return {};
    // Two stops that both hold (18, 20, 26, 90) give that colour. White stops with alphas 54, 13
    // and 0 differ from the first one and give the invalid colour.
    for (const QGradientStop &stop : stops) {
        if (stop.second != stops.front().second)
            return {};
    }
    return stops.front().second;
}

// A stroke with `pen` as Qt's raster engine paints it into a transparent
// image of `size` at `ratio`, clipped to `clip`.
QImage stroke_image(QSize size, double ratio, const QPainterPath &path, const QPen &pen, const QPainterPath &clip)
{
    // Both sides of a comparison go through this function with the same hints, clip and pen, so a
    // difference between two results can come only from their paths.
    return painted(size, ratio, [&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipPath(clip);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    });
}

// Finds the stop by position, not by index, with a small tolerance because positions are floating
// point. A missing stop gives -1, which is no valid alpha, so an expectation on it fails rather
// than matching a real 0.
int alpha_at(const QGradientStops &stops, double position)
{
    for (const QGradientStop &stop : stops) {
        if (std::abs(stop.first - position) < 1e-9)
            return stop.second.alpha();
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// The shadow

TEST(GlassShadow, SurfaceWithoutBackdropReachesPastTheRectangle)
{
    // The surface starts at the painter's origin, not at the rectangle. The expected size fits the
    // right edge plus 16 and the bottom plus 18 with the fraction dropped: 203.5 + 16 = 219.5
    // gives 219, and 101.5 + 18 = 119.5 gives 119.
    const auto ops = record(1.0, [](QPainter &p) { paint_glass_shadow(p, QRectF(3.5, 1.5, 200, 100), 12, nullptr); });
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, PaintOp::Kind::image);
    EXPECT_EQ(ops[0].image.size(), QSize(219, 119));
    EXPECT_EQ(ops[0].rect, QRectF(0, 0, 219, 119));
}

TEST(GlassShadow, SurfaceWithBackdropIsTheDeepImageWhateverTheRectangle)
{
    const FixedBackdrop backdrop(QSize(300, 90));
    // One rectangle lies well inside the 300 x 90 backdrop and the other is larger than it both
    // ways. The same result for both shows that the size is taken from the backdrop and not from
    // the rectangle.
    for (const QRectF &rect : {QRectF(3, 1, 50, 20), QRectF(0, 0, 600, 400)}) {
        const auto ops = record(1.0, [&](QPainter &p) { paint_glass_shadow(p, rect, 12, &backdrop); });
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].image.size(), QSize(300, 90));
        EXPECT_EQ(ops[0].rect, QRectF(0, 0, 300, 90));
    }
}

TEST(GlassShadow, DeviceSizeFollowsTheRatioRoundingHalfToEven)
{
    struct Row
    {
        const char *name;
        double device_ratio;
        QSize device_size;
        double image_ratio;
    };
    // A 15 x 21 surface: 22.5 goes to 22, 31.5 to 32, 18.75 to 19, 26.25 to 26.
    const Row rows[] = {
        {"ratio 1", 1.0, QSize(15, 21), 1.0},
        {"ratio 1.25", 1.25, QSize(19, 26), 1.25},
        {"ratio 1.5", 1.5, QSize(22, 32), 1.5},
        {"ratio 2", 2.0, QSize(30, 42), 2.0},
        {"ratio 0.5 counts as 1", 0.5, QSize(15, 21), 1.0},
    };
    // At ratio 1.5 both sides of this size end in a tie. The width is the telling one: rounding
    // half up would give 23 instead of 22, while the height is 32 under either rule.
    const FixedBackdrop backdrop(QSize(15, 21));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto ops = record(row.device_ratio, [&](QPainter &p) {
            paint_glass_shadow(p, QRectF(1, 1, 10, 4), 3, &backdrop);
        });
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].image.size(), row.device_size);
        EXPECT_DOUBLE_EQ(ops[0].image.devicePixelRatio(), row.image_ratio);
        // Only the corner is pinned here. After rounding, the image need not cover exactly 15
        // logical units: 22 device pixels at ratio 1.5 are about 14.67.
        EXPECT_EQ(ops[0].rect.topLeft(), QPointF(0, 0));
    }
}

TEST(GlassShadow, RatioIsReadFromThePaintersDevice)
{
    // A painter that was never begun has no device to ask, and the ratio must then fall back to 1
    // instead of reading through a null device.
    QPainter without_device;
    EXPECT_DOUBLE_EQ(_shadow_ratio(without_device), 1.0);

    // Ratios below 1 are raised to 1, so 0.5 must read as 1.0, while 1.5 and above pass through
    // unchanged.
    for (const double ratio : {0.5, 1.0, 1.5, 2.0, 3.0}) {
        RecordingDevice device(ratio);
        QPainter painter(&device);
        EXPECT_DOUBLE_EQ(_shadow_ratio(painter), std::max(1.0, ratio)) << ratio;
    }
}

TEST(GlassShadow, BlurStepsFollowTheRatio)
{
    struct Row
    {
        double ratio;
        int k1;
        int k2;
    };
    // 7.5 rounds up to 8 and 2.5 down to 2: both ties go to the even side.
    const Row rows[] = {{1.0, 6, 2}, {1.25, 8, 2}, {1.5, 9, 3}, {2.0, 12, 4}};
    for (const Row &row : rows) {
        const auto [k1, k2] = _shadow_blur_steps(row.ratio);
        EXPECT_EQ(k1, row.k1) << row.ratio;
        EXPECT_EQ(k2, row.k2) << row.ratio;
    }
}

TEST(GlassShadow, RadiusIsLimitedToHalfTheShorterSide)
{
    // Qt would cap only the vertical radius of a 40-high rectangle; the
    // horizontal one must be limited to 20 as well.
    const QRectF rect(10, 5, 200, 40);
    const auto shadow = [&](double radius) {
        return painted(QSize(240, 80), 1.0, [&](QPainter &p) { paint_glass_shadow(p, rect, radius, nullptr); });
    };
    // Half of the 40 high side is 20, so 30 must give the very same pixels as 20. The comparison
    // with 12 then shows that the radius does matter, which equal images alone would not.
    EXPECT_EQ(shadow(30), shadow(20));
    EXPECT_NE(shadow(30), shadow(12));
}

TEST(GlassShadow, TinySurfacesPaintWithoutFailure)
{
    // At ratio 2 this surface is 6 pixels wide, less than the first blur step of 12 expected for
    // that ratio above. The radius of 4 is also more than half of the 2 x 2 rectangle.
    const FixedBackdrop three(QSize(3, 3));
    const auto with_backdrop = record(2.0, [&](QPainter &p) { paint_glass_shadow(p, QRectF(0, 0, 2, 2), 4, &three); });
    ASSERT_EQ(with_backdrop.size(), 1u);
    EXPECT_EQ(with_backdrop[0].image.size(), QSize(6, 6));

    // A rectangle far up-left of the origin leaves a surface of one pixel.
    const auto tiny = record(1.0, [](QPainter &p) { paint_glass_shadow(p, QRectF(-40, -40, 2, 2), 1, nullptr); });
    ASSERT_EQ(tiny.size(), 1u);
    EXPECT_EQ(tiny[0].image.size(), QSize(1, 1));

    // An empty rectangle with radius 0. What counts is that the call comes back: the image is made
    // by painted() and exists whatever the shadow draws.
    const QImage zero = painted(QSize(20, 20), 1.0, [](QPainter &p) { paint_glass_shadow(p, QRectF(2, 2, 0, 0), 0, nullptr); });
    EXPECT_FALSE(zero.isNull());
}

TEST(GlassShadow, FallsOnlyBelowAndAtTheBottomOfTheBody)
{
    struct Row
    {
        const char *name;
        double ratio;
        bool backdrop;
    };
    const Row rows[] = {{"tint at ratio 1", 1.0, false},
                        {"tint at ratio 2", 2.0, false},
                        {"deep image at ratio 1", 1.0, true},
                        {"deep image at ratio 1.5", 1.5, true}};
    // The surface without a backdrop, and a backdrop of the same size.
    const QRectF rect(3.5, 1.5, 200, 100);
    // One size serves all four rows, so the same coordinates can be checked with and without a
    // backdrop.
    const QSize surface(219, 119);
    const FixedBackdrop backdrop(surface);
    // The body less its bottom 4 px, one pixel in from its outline.
    const QPainterPath cleared = _rounded(rect.adjusted(1, 1, -1, -5), 13);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QImage image = painted(surface, row.ratio, [&](QPainter &p) {
            paint_glass_shadow(p, rect, 14, row.backdrop ? &backdrop : nullptr);
        });
        const double d = row.ratio;
        // Has to hold before the loops, which turn pixel positions into logical ones by dividing
        // by d.
        ASSERT_EQ(image.size(), surface * d);
        for (int py = 0; py < image.height(); ++py) {
            for (int px = 0; px < image.width(); ++px) {
                // Tests the centre of the device pixel in logical units: at ratio 2, pixel 0
                // stands for 0.25. ASSERT ends the test at the first wrong pixel instead of
                // reporting thousands.
                if (cleared.contains(QPointF((px + 0.5) / d, (py + 0.5) / d))) {
                    ASSERT_EQ(qAlpha(image.pixel(px, py)), 0) << px << "," << py;
                }
            }
        }
        // The last row must be fully transparent, otherwise the shadow would end in a visible line
        // where its surface stops.
        for (int px = 0; px < image.width(); ++px)
            ASSERT_EQ(qAlpha(image.pixel(px, image.height() - 1)), 0) << px;

        // Takes logical coordinates and picks the device pixel that holds the point. At ratio 1.5
        // the middle, 103.5, becomes 155.25 and so column 155.
        const auto alpha = [&](double x, double y) { return qAlpha(image.pixel(int(x * d), int(y * d))); };
        const double middle = rect.center().x();
        // The body's bottom 4 px and the band below it carry the shadow,
        // strongest near the body.
        EXPECT_GT(alpha(middle, rect.bottom() - 2), 0);
        EXPECT_GT(alpha(middle, rect.bottom() + 3), alpha(middle, rect.bottom() + 12));
        // Without a backdrop the shadow has one fixed tint, so its colour can be stated. With one,
        // the colour depends on the deep image.
        if (!row.backdrop) {
            const QColor shade = QColor::fromRgba(image.pixel(int(middle * d), int((rect.bottom() + 2) * d)));
            EXPECT_GT(shade.alpha(), 100);
            EXPECT_LE(shade.alpha(), 190);
            // For this image format pixel() returns premultiplied channels, so the tint must be
            // divided out by alpha first. Red 12 at alpha 150 is stored as 7 and comes back as 12.
            // With alpha above 100 the rounding error stays under 2, which the tolerance allows.
            const QColor plain = QColor::fromRgba(qUnpremultiply(shade.rgba()));
            EXPECT_NEAR(plain.red(), 12, 2);
            EXPECT_NEAR(plain.green(), 15, 2);
            EXPECT_NEAR(plain.blue(), 24, 2);
        }
    }
}

TEST(GlassShadow, LowestTenPixelsFadeOut)
{
    // Without a backdrop this surface is 120 x 62; the fade covers rows
    // 52 to 61 and runs through the shadow's tail below the body.
    const QImage image = painted(QSize(120, 62), 1.0, [](QPainter &p) {
        paint_glass_shadow(p, QRectF(4, 4, 100, 40), 10, nullptr);
    });
    // Column 54 is the middle of the body, 4 + 50, away from the rounded corners. Row 51 is the
    // last one before the fade, row 56 lies inside it, and row 61 is the last of the surface.
    const int x = 54;
    const int before = qAlpha(image.pixel(x, 51));
    const int inside = qAlpha(image.pixel(x, 56));
    const int last = qAlpha(image.pixel(x, 61));
    EXPECT_GT(before, 0);
    EXPECT_GT(before, inside);
    EXPECT_GT(inside, last);
    EXPECT_EQ(last, 0);
}

// ---------------------------------------------------------------------------
// No painter leaves its state behind

TEST(GlassShadow, PaintedAgainOnlyWhileItsDeepImageStaysTheSame)
{
    // A surface painted again may draw the shadow it made before; one over
    // another backdrop must not.
    const QSize size(200, 60 + SHADOW_SPACE);
    const QRectF rect(0.5, 0.5, 199, 59);
    const FixedBackdrop dark(size, QColor(10, 20, 60), QColor(40, 10, 30));
    const FixedBackdrop warm(size, QColor(200, 120, 40), QColor(240, 200, 90));
    const auto shadow = [&](const FixedBackdrop &backdrop) {
        return painted(size, 2.0, [&](QPainter &p) { paint_glass_shadow(p, rect, 30, &backdrop); });
    };
    // The order matters. The dark shadow is painted twice, so the second call may reuse the first
    // result, and the warm one follows with the same size, rectangle, radius and ratio. A reuse
    // that ignored the backdrop would return the dark picture here.
    const QImage first = shadow(dark);
    EXPECT_EQ(shadow(dark), first);
    const QImage other = shadow(warm);
    EXPECT_NE(other, first);
    // Below the body the shadow takes the deep image's colour.
    const QRgb below = other.pixel(200, 2 * 62);
    EXPECT_GT(qRed(below), qBlue(below));
}

TEST(GlassPainters, CallerPainterStateIsUnchanged)
{
    const FixedBackdrop backdrop(QSize(240, 160));
    struct Row
    {
        const char *name;
        std::function<void(QPainter &)> paint;
    };
    const QRectF rect(10.5, 8.5, 200, 120);
    const Row rows[] = {
        {"shadow", [&](QPainter &p) { paint_glass_shadow(p, rect, 14, &backdrop); }},
        {"liquid glass", [&](QPainter &p) { paint_liquid_glass(p, rect, 14, &backdrop, true); }},
        {"pill", [&](QPainter &p) { paint_glass_pill(p, rect, QStringLiteral("#3366FF"), true); }},
        {"depth", [&](QPainter &p) { _depth(p, rect, 14); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage image = transparent_image(QSize(240, 160));
        QPainter painter(&image);
        // Composition mode, transform, clip, pen, brush and opacity are all moved away from their
        // defaults, so a painter that resets them instead of restoring them is caught.
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.setTransform(QTransform::fromTranslate(1, 2));
        // Set after the transform, so the rectangle is in translated coordinates.
        // clipBoundingRect() answers in logical coordinates as well, so the check below needs both
        // the clip and the transform to be back.
        painter.setClipRect(QRect(0, 0, 150, 100));
        painter.setPen(QPen(Qt::red, 2.5));
        painter.setBrush(Qt::green);
        painter.setRenderHints(QPainter::TextAntialiasing);
        painter.setOpacity(0.75);

        row.paint(painter);

        EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_Plus);
        EXPECT_EQ(painter.transform(), QTransform::fromTranslate(1, 2));
        EXPECT_TRUE(painter.hasClipping());
        EXPECT_EQ(painter.clipBoundingRect(), QRectF(0, 0, 150, 100));
        EXPECT_EQ(painter.pen(), QPen(Qt::red, 2.5));
        EXPECT_EQ(painter.brush(), QBrush(Qt::green));
        EXPECT_EQ(painter.renderHints(), QPainter::TextAntialiasing);
        EXPECT_DOUBLE_EQ(painter.opacity(), 0.75);
    }
}

// ---------------------------------------------------------------------------
// The depth layer

TEST(GlassDepth, ThreeBandsThenTheLowerRimAllClippedToTheOutline)
{
    const QRectF rect(10, 10, 120, 60);
    const auto ops = record(1.0, [&](QPainter &p) { _depth(p, rect, 12); });
    ASSERT_EQ(ops.size(), 4u);

    struct Band
    {
        double width;
        int top;
        int bottom;
    };
    // From the widest band to the narrowest. A pen is centred on its path and the clip keeps the
    // inner half, so widths 16, 10 and 5 show as 8, 5 and 2.5 inside the outline. The overlap
    // makes the shading strongest at the edge.
    const Band bands[] = {{16, 3, 19}, {10, 3, 24}, {5, 4, 28}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PaintOp &op = ops[i];
        EXPECT_EQ(op.kind, PaintOp::Kind::path);
        EXPECT_EQ(op.path, _rounded(rect, 12));
        EXPECT_DOUBLE_EQ(op.pen.widthF(), bands[i].width);
        EXPECT_EQ(op.brush.style(), Qt::NoBrush);
        // Must be an ASSERT: the cast below is valid only for a linear gradient, and a brush
        // without a gradient gives a null pointer.
        ASSERT_TRUE(is_gradient(op.pen.brush(), QGradient::LinearGradient));
        // pen.brush() returns a temporary, but Qt brushes share their data. The gradient stays
        // alive as long as `op` holds its pen.
        const auto *gradient = static_cast<const QLinearGradient *>(op.pen.brush().gradient());
        // Start and end share the left edge, so the shading runs straight down: light at the top,
        // nothing at 45 percent, dark at the bottom.
        EXPECT_EQ(gradient->start(), rect.topLeft());
        EXPECT_EQ(gradient->finalStop(), rect.bottomLeft());
        const QGradientStops stops = stops_of(op.pen.brush());
        ASSERT_EQ(stops.size(), 3);
        EXPECT_EQ(stops[0], QGradientStop(0.0, white(bands[i].top)));
        EXPECT_EQ(stops[1], QGradientStop(0.45, QColor(0, 0, 0, 0)));
        EXPECT_EQ(stops[2], QGradientStop(1.0, QColor(0, 0, 0, bands[i].bottom)));
        EXPECT_TRUE(op.clipped);
        EXPECT_EQ(op.clip, _rounded(rect, 12));
    }

    const PaintOp &rim = ops[3];
    // The rim lies 2.4 inside the outline and its radius shrinks by the same amount, 12 - 2.4 =
    // 9.6, which keeps the two curves parallel.
    EXPECT_EQ(rim.path, _rounded(rect.adjusted(2.4, 2.4, -2.4, -2.4), 9.6));
    EXPECT_DOUBLE_EQ(rim.pen.widthF(), 1.2);
    EXPECT_TRUE(rim.clipped);
    const QGradientStops stops = stops_of(rim.pen.brush());
    ASSERT_EQ(stops.size(), 3);
    EXPECT_EQ(stops[0], QGradientStop(0.0, white(0)));
    // Still transparent at 62 percent of the height, so the light shows on the lower part alone
    // and reaches 48 at the bottom.
    EXPECT_EQ(stops[1], QGradientStop(0.62, white(0)));
    EXPECT_EQ(stops[2], QGradientStop(1.0, white(48)));
}

TEST(GlassDepth, SmallRadiusGivesTheLowerRimRadiusOne)
{
    const QRectF rect(0, 0, 80, 30);
    // Less the inset of 2.4 these radii become -2.4, -0.4 and 0.9. The last is positive and must
    // still be raised, which shows that the lower limit is 1 and not 0.
    for (const double radius : {0.0, 2.0, 3.3}) {
        const auto ops = record(1.0, [&](QPainter &p) { _depth(p, rect, radius); });
        ASSERT_EQ(ops.size(), 4u);
        EXPECT_EQ(ops[3].path, _rounded(rect.adjusted(2.4, 2.4, -2.4, -2.4), 1.0)) << radius;
    }
}

// ---------------------------------------------------------------------------
// The glass body

TEST(LiquidGlass, WithoutBackdropTheBodyIsTheDarkTintAlone)
{
    const QRectF rect(4, 4, 200, 80);
    const auto ops = record(1.0, [&](QPainter &p) { paint_liquid_glass(p, rect, 14); });
    EXPECT_TRUE(of_kind(ops, PaintOp::Kind::image).empty());
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(one_colour(ops[0].brush), QColor(18, 20, 26, 90));
    EXPECT_EQ(ops[0].path, _rounded(rect, 14));
    EXPECT_TRUE(ops[0].clipped);
    // The faint white veil goes with a backdrop image, so no operation may paint it here. The test
    // with a backdrop makes the opposite check for the dark tint.
    for (const PaintOp &op : ops)
        EXPECT_NE(one_colour(op.brush), white(14));
}

TEST(LiquidGlass, WithBackdropTheBodyImageIsStretchedUnderTheVeil)
{
    const QRectF rect(4, 4, 200, 80);
    const FixedBackdrop backdrop(QSize(210, 100));
    const auto ops = record(1.0, [&](QPainter &p) { paint_liquid_glass(p, rect, 14, &backdrop); });
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, PaintOp::Kind::image);
    // The target is the glass rectangle itself, whatever size the body image has, and the image
    // must be the one the backdrop hands out for this rectangle.
    EXPECT_EQ(ops[0].rect, rect);
    EXPECT_EQ(ops[0].image, backdrop.body(rect).first);
    EXPECT_EQ(ops[0].clip, _rounded(rect, 14));
    EXPECT_EQ(one_colour(ops[1].brush), white(14));
    for (const PaintOp &op : ops)
        EXPECT_NE(one_colour(op.brush), QColor(18, 20, 26, 90));
}

TEST(LiquidGlass, GlintsAndSpecksPerCornerSet)
{
    // Alphas of one corner's two strokes: the peaks at the corner itself, position 0, and the mid
    // values at 0.4 of the gradient's radius.
    struct Glint
    {
        QPointF corner;
        int thin_peak;
        int thin_mid;
        int wide_peak;
        int wide_mid;
    };
    const QRectF rect(10, 10, 300, 100);
    // In painting order, so the first two are the corners lit when four_corners is false. Each mid
    // value is a fifth of its peak with the fraction dropped: 103 / 5 = 20.6 gives 20, and 9 / 5 =
    // 1.8 gives 1.
    const Glint all[] = {
        {rect.topLeft(), 115, 23, 16, 3},
        {rect.bottomRight(), 103, 20, 14, 2},
        {rect.topRight(), 80, 16, 11, 2},
        {rect.bottomLeft(), 69, 13, 9, 1},
    };
    struct Row
    {
        const char *name;
        bool four_corners;
        std::size_t glints;
        std::vector<std::pair<QPointF, double>> specks;
    };
    const double r = 20;
    // A speck is given by centre and radius, measured from its corner. With r = 20 the first sits
    // at 10 + 12.4, 10 + 6. Four corners add a speck at the top right but none at the bottom left,
    // so there are three specks for four glints.
    const Row rows[] = {
        {"two corners", false, 2, {{{10 + 0.62 * r, 10 + 0.3 * r}, 5.0}, {{310 - 0.62 * r, 110 - 0.3 * r}, 3.6}}},
        {"four corners",
         true,
         4,
         {{{10 + 0.62 * r, 10 + 0.3 * r}, 5.0}, {{310 - 0.62 * r, 110 - 0.3 * r}, 3.6}, {{310 - 0.62 * r, 10 + 0.3 * r}, 3.2}}},
    };
    // The line the glints follow, 0.75 inside the glass with the radius reduced to match. Half of
    // the thin pen is 0.7, so that stroke just stays within the rectangle.
    const QPainterPath edge = _rounded(rect.adjusted(0.75, 0.75, -0.75, -0.75), r - 0.75);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto ops = record(1.0, [&](QPainter &p) { paint_liquid_glass(p, rect, r, nullptr, row.four_corners); });

        const auto glints = glint_strokes(ops);
        ASSERT_EQ(glints.size(), row.glints * 2);
        for (std::size_t i = 0; i < row.glints; ++i) {
            SCOPED_TRACE(i);
            const PaintOp &thin = glints[2 * i];
            const PaintOp &wide = glints[2 * i + 1];
            const auto *gradient = static_cast<const QRadialGradient *>(thin.pen.brush().gradient());
            EXPECT_EQ(gradient->center(), all[i].corner);
            EXPECT_DOUBLE_EQ(gradient->radius(), 48.0); // 2.4 x 20
            EXPECT_DOUBLE_EQ(thin.pen.widthF(), 1.4);
            EXPECT_DOUBLE_EQ(wide.pen.widthF(), 4.0);
            EXPECT_EQ(alpha_at(stops_of(thin.pen.brush()), 0.0), all[i].thin_peak);
            EXPECT_EQ(alpha_at(stops_of(thin.pen.brush()), 0.4), all[i].thin_mid);
            EXPECT_EQ(alpha_at(stops_of(wide.pen.brush()), 0.0), all[i].wide_peak);
            EXPECT_EQ(alpha_at(stops_of(wide.pen.brush()), 0.4), all[i].wide_mid);
            EXPECT_EQ(alpha_at(stops_of(wide.pen.brush()), 1.0), 0);
            // The wide pass is clipped to the glass. Any clip on the thin
            // one must keep the whole of its stroke that the gradient
            // reaches, so that it loses no pixel.
            if (thin.clipped) {
                QPainterPathStroker stroker;
                stroker.setWidth(1.4);
                QPainterPath reach;
                reach.addRect(QRectF(all[i].corner - QPointF(48, 48), QSizeF(96, 96)));
                EXPECT_TRUE(thin.clip.contains(stroker.createStroke(edge).intersected(reach)));
            }
            EXPECT_TRUE(wide.clipped);
            EXPECT_EQ(wide.clip, _rounded(rect, r));
            // Only part of the outline may be stroked, but within the clip
            // it must paint exactly what the whole outline paints.
            EXPECT_EQ(thin.path, wide.path);
            for (const PaintOp *pass : {&thin, &wide}) {
                // A thin pass recorded without a clip gets one 9 wider than the glass on all
                // sides, which cannot cut its stroke.
                const QPainterPath clip = pass->clipped ? pass->clip : _rounded(rect.adjusted(-9, -9, 9, 9), r);
                // One step per channel is allowed, because a shortened path may round its edge
                // coverage differently from the whole one.
                EXPECT_LE(kestrune::test::largest_channel_difference(
                              stroke_image(QSize(330, 130), 2.0, pass->path, pass->pen, clip),
                              stroke_image(QSize(330, 130), 2.0, edge, pass->pen, clip)),
                          1);
            }
        }

        const auto specks = of_kind(ops, PaintOp::Kind::ellipse);
        ASSERT_EQ(specks.size(), row.specks.size());
        for (std::size_t i = 0; i < specks.size(); ++i) {
            const auto [centre, size] = row.specks[i];
            // The ellipse is recorded by its bounding rectangle, so a centre of 22.4, 16 with
            // radius 5 becomes 17.4, 11 with sides of 10.
            EXPECT_EQ(specks[i].rect, QRectF(centre - QPointF(size, size), QSizeF(2 * size, 2 * size))) << i;
            EXPECT_EQ(specks[i].pen.style(), Qt::NoPen);
            EXPECT_FALSE(specks[i].clipped);
            const QGradientStops stops = stops_of(specks[i].brush);
            ASSERT_EQ(stops.size(), 3);
            EXPECT_EQ(stops[0], QGradientStop(0.0, white(170)));
            EXPECT_EQ(stops[1], QGradientStop(0.35, white(70)));
            EXPECT_EQ(stops[2], QGradientStop(1.0, white(0)));
        }
    }
}

TEST(LiquidGlass, OutlineNearABoxStrokesAsTheWholeOutlineThere)
{
    // Each box is stroked over with the whole outline and with the part
    // kept for it, clipped to the box shrunk by 6 (as the glints clip).
    struct Row
    {
        const char *name;
        QRectF rect;
        double radius;
        QRectF box;
        bool whole; // the whole outline comes back
        int tolerance;
    };
    const QRectF capsule(0.5, 0.5, 899, 69);
    const QRectF panel(0.5, 0.5, 419, 519);
    // The corner boxes match the glints' reach of 2.4 radii. For the capsule that is 82.8, and a
    // half side of 89 less the 6 taken off for the clip leaves 83. For the panel it is 33.6, and
    // 40 less 6 leaves 34.
    const Row rows[] = {
        // Qt starts a rounded outline on its left side, below the top left
        // corner: the kept part runs through that point.
        {"capsule end where the outline starts", capsule, 34.5, QRectF(-89, -89, 178, 178), false, 1},
        {"capsule far end", capsule, 34.5, QRectF(810, -89, 178, 178), false, 1},
        {"panel corner where the outline starts", panel, 14, QRectF(-40, -40, 80, 80), false, 1},
        {"panel lower corner", panel, 14, QRectF(380, 480, 80, 80), false, 1},
        // A lone straight stroke goes through Qt's own line routine, which
        // rounds its coverage up to two steps apart from the outline's.
        {"panel side only", panel, 14, QRectF(-20, 200, 40, 60), false, 2},
        {"box holding it all", QRectF(10, 10, 60, 30), 8, QRectF(0, 0, 100, 60), true, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QPainterPath outline = _rounded(row.rect.adjusted(0.75, 0.75, -0.75, -0.75), row.radius - 0.75);
        const QPainterPath part = _outline_within(outline, row.box);
        if (row.whole) {
            EXPECT_EQ(part, outline);
        } else {
            ASSERT_GT(part.elementCount(), 1);
            // The elements include the control points of curves, so those must stay within the box
            // as well, give or take one unit.
            for (int i = 0; i < part.elementCount(); ++i)
                EXPECT_TRUE(row.box.adjusted(-1, -1, 1, 1).contains(QPointF(part.elementAt(i)))) << i;
        }
        QPainterPath clip;
        clip.addRect(row.box.adjusted(6, 6, -6, -6));
        // The image starts at 0, 0, so the parts of a box at negative coordinates are not painted.
        // The joined size plus 100 leaves room for the rest, including the far end of the capsule.
        const QSize size = (row.rect | row.box).toAlignedRect().size() + QSize(100, 100);
        for (const double width : {1.4, 4.0}) {
            const QPen pen(QColor(255, 255, 255, 200), width);
            for (const double ratio : {1.0, 2.0}) {
                // Puts both loop values into one number: width 1.4 at ratio 2 traces as 16, width
                // 4 at ratio 1 as 41.
                SCOPED_TRACE(width * 10 + ratio);
                EXPECT_LE(kestrune::test::largest_channel_difference(stroke_image(size, ratio, part, pen, clip),
                                                                     stroke_image(size, ratio, outline, pen, clip)),
                          row.tolerance);
            }
        }
    }
}

TEST(LiquidGlass, OutlineFarFromTheBoxOrNotOneClosedShapeComesBackAsItIs)
{
    const QPainterPath outline = _rounded(QRectF(0, 0, 200, 100), 20);
    // A box that the outline does not reach gives an empty path, so there is nothing to stroke
    // there.
    EXPECT_TRUE(_outline_within(outline, QRectF(500, 500, 50, 50)).isEmpty());

    // With a second closed shape the path is handed back whole, although the ellipse is nowhere
    // near the box. The open line below is also kept in full, out to x = 300.
    QPainterPath two = outline;
    two.addEllipse(QRectF(300, 0, 40, 40));
    EXPECT_EQ(_outline_within(two, QRectF(-10, -10, 30, 30)), two);
    QPainterPath open;
    open.moveTo(0, 0);
    open.lineTo(300, 0);
    EXPECT_EQ(_outline_within(open, QRectF(-10, -10, 30, 30)), open);
}

TEST(LiquidGlass, GlintReachNeverFallsBelowThirty)
{
    // The reach is 2.4 times the radius but at least 30. Radius 4 would give 9.6 and is raised,
    // 12.5 gives 30 exactly, where the two rules meet, and 20 gives 48.
    for (const auto &[radius, reach] : {std::pair{4.0, 30.0}, std::pair{12.5, 30.0}, std::pair{20.0, 48.0}}) {
        const auto ops = record(1.0, [&](QPainter &p) { paint_liquid_glass(p, QRectF(0, 0, 300, 100), radius); });
        const auto glints = glint_strokes(ops);
        ASSERT_FALSE(glints.empty());
        EXPECT_DOUBLE_EQ(static_cast<const QRadialGradient *>(glints[0].pen.brush().gradient())->radius(), reach)
            << radius;
    }
}

TEST(LiquidGlass, SheenEndsInALineFromSixtyTwoToSevenPercent)
{
    struct Row
    {
        const char *name;
        QRectF rect;
    };
    const Row rows[] = {{"panel", QRectF(3, 5, 420, 260)}, {"capsule", QRectF(0.5, 0.5, 900, 70)},
                        {"narrower than one pixel", QRectF(0, 0, 0.5, 0.25)}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto ops = record(1.0, [&](QPainter &p) { paint_liquid_glass(p, row.rect, 14); });
        const PaintOp *sheen = nullptr;
        for (const PaintOp &op : ops) {
            // The sheen is recognised by its first stop, white at alpha 54, since its place in the
            // list is not fixed here. If that alpha changes, this search must change with it.
            if (is_gradient(op.brush, QGradient::LinearGradient) && alpha_at(stops_of(op.brush), 0.0) == 54)
                sheen = &op;
        }
        ASSERT_NE(sheen, nullptr);
        const QGradientStops stops = stops_of(sheen->brush);
        ASSERT_EQ(stops.size(), 3);
        // The sheen still has alpha 13 at 99.5 percent and drops to nothing in the last half
        // percent, which makes its end look like a drawn line and not a soft fade.
        EXPECT_EQ(stops[1], QGradientStop(0.995, white(13)));
        EXPECT_EQ(stops[2], QGradientStop(1.0, white(0)));

        const auto *gradient = static_cast<const QLinearGradient *>(sheen->brush.gradient());
        const QPointF start = gradient->start();
        const QPointF axis = gradient->finalStop() - start;
        // Projects a point onto the gradient's axis: 0 at the start, 1 at the final stop. Points
        // with equal values lie on a line across the axis, which is how a slanted end can be
        // tested.
        const auto position = [&](QPointF point) {
            const QPointF v = point - start;
            return (v.x() * axis.x() + v.y() * axis.y()) / (axis.x() * axis.x() + axis.y() * axis.y());
        };
        EXPECT_EQ(start, row.rect.topLeft());
        // Sides below one pixel count as 1. For the 0.5 x 0.25 rectangle the line is therefore
        // measured on a 1 x 1 square, which keeps the axis from shrinking towards zero length.
        const double w = std::max(row.rect.width(), 1.0);
        const double h = std::max(row.rect.height(), 1.0);
        const QPointF left_end = row.rect.topLeft() + QPointF(0, 0.62 * h);
        const QPointF right_end = row.rect.topLeft() + QPointF(w, 0.07 * h);
        // Two points at position 1 fix the whole end line. For the panel it runs from y = 166.2 on
        // the left side, 5 + 0.62 x 260, up to 23.2 on the right.
        EXPECT_NEAR(position(left_end), 1.0, 1e-9);
        EXPECT_NEAR(position(right_end), 1.0, 1e-9);
        EXPECT_LT(position(row.rect.topLeft() + QPointF(0, 0.5 * h)), 1.0);
    }
}

TEST(LiquidGlass, RadiusIsClampedToHalfTheShorterSide)
{
    const QRectF rect(2, 2, 300, 40);
    const auto glass = [&](double radius) {
        return painted(QSize(304, 44), 1.0, [&](QPainter &p) { paint_liquid_glass(p, rect, radius, nullptr, true); });
    };
    EXPECT_EQ(glass(100), glass(20));
    // The equal pictures show that 100 acts like 20, and the recorded clip shows that the limited
    // radius is used for the outline as well.
    const auto ops = record(1.0, [&](QPainter &p) { paint_liquid_glass(p, rect, 100); });
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[0].clip, _rounded(rect, 20));
}

TEST(LiquidGlass, NothingSpillsOutsideTheRectangle)
{
    // The wide glint pass reaches past the outline; its clip keeps it in.
    const QRectF rect(6, 6, 200, 60);
    const QImage image = painted(QSize(212, 72), 1.0, [&](QPainter &p) { paint_liquid_glass(p, rect, 30, nullptr, true); });
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // One pixel of slack is left for antialiased edges. The image is 6 wider than the
            // glass on all sides, so there is room outside where spilled paint would show.
            if (!rect.adjusted(-1, -1, 1, 1).contains(QPointF(x + 0.5, y + 0.5))) {
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
            }
        }
    }
    // Corners get glints: the top-left edge is brighter than the top middle.
    EXPECT_GT(qAlpha(image.pixel(7, 30)), 0);
}

// ---------------------------------------------------------------------------
// The pill

TEST(GlassPill, RadiusIsEightAtEverySize)
{
    // The smallest rectangle has half a side of 9, still above 8, so the fixed radius fits all
    // three without being limited.
    for (const QRectF &rect : {QRectF(0.6, 0.6, 18, 18), QRectF(0.6, 0.6, 120, 30), QRectF(3, 4, 400, 90)}) {
        const auto ops = record(1.0, [&](QPainter &p) { paint_glass_pill(p, rect); });
        ASSERT_EQ(ops.size(), 7u); // body, sheen, rim, depth (4)
        EXPECT_EQ(ops[0].path, _rounded(rect, 8.0));
        EXPECT_EQ(ops[2].path, _rounded(rect, 8.0));
        EXPECT_EQ(ops[3].clip, _rounded(rect, 8.0));
        EXPECT_EQ(ops[6].path, _rounded(rect.adjusted(2.4, 2.4, -2.4, -2.4), 5.6));
    }
}

TEST(GlassPill, AccentGlowsOnlyWhenGivenAndReadable)
{
    struct Row
    {
        const char *name;
        std::optional<QString> accent;
        bool glow;
    };
    const Row rows[] = {{"none", std::nullopt, false},
                        {"empty", QString(), false},
                        {"unreadable", QStringLiteral("not a colour"), false},
                        {"accent", QStringLiteral("#3366FF"), true}};
    const QRectF rect(0.6, 0.6, 100, 30);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto ops = record(1.0, [&](QPainter &p) { paint_glass_pill(p, rect, row.accent); });
        // The glow is one extra operation painted first. It moves the others up by one, so the
        // body is at index 1 with an accent and at index 0 without.
        ASSERT_EQ(ops.size(), row.glow ? 8u : 7u);
        if (!row.glow)
            continue;
        ASSERT_TRUE(is_gradient(ops[0].brush, QGradient::RadialGradient));
        const auto *gradient = static_cast<const QRadialGradient *>(ops[0].brush.gradient());
        EXPECT_EQ(gradient->center(), rect.center());
        EXPECT_DOUBLE_EQ(gradient->radius(), 62.0);
        const QGradientStops stops = stops_of(ops[0].brush);
        ASSERT_EQ(stops.size(), 2);
        EXPECT_EQ(stops[0], QGradientStop(0.0, QColor(0x33, 0x66, 0xFF, 110)));
        EXPECT_EQ(stops[1].second.alpha(), 0);
        // The outer stop keeps the accent's own red, green and blue and drops only its alpha.
        // rgb() leaves alpha out, so this compares just the colour channels.
        EXPECT_EQ(stops[1].second.rgb(), QColor(0x33, 0x66, 0xFF).rgb());
        EXPECT_EQ(ops[1].brush, QBrush(white(30)));
    }
}

TEST(GlassPill, StrongRaisesTheBodyAndNothingElse)
{
    const QRectF rect(0.6, 0.6, 100, 30);
    const auto plain = record(1.0, [&](QPainter &p) { paint_glass_pill(p, rect, QStringLiteral("#10B981")); });
    const auto strong = record(1.0, [&](QPainter &p) { paint_glass_pill(p, rect, QStringLiteral("#10B981"), true); });
    // Both lists are indexed together below, so their lengths must match first.
    ASSERT_EQ(plain.size(), strong.size());
    ASSERT_EQ(plain.size(), 8u);
    EXPECT_EQ(plain[1].brush, QBrush(white(30)));
    EXPECT_EQ(strong[1].brush, QBrush(white(46)));
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Index 1 is the body, because the accent puts the glow at 0. It is the one operation
        // allowed to differ, with its alpha going from 30 to 46.
        if (i == 1)
            continue;
        EXPECT_EQ(plain[i].path, strong[i].path) << i;
        EXPECT_EQ(plain[i].brush, strong[i].brush) << i;
        EXPECT_EQ(plain[i].pen, strong[i].pen) << i;
    }
}

} // namespace KESTRUNE_TEST_FILE
