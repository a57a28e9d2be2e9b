// The shadow's blur on small coverage planes against the same blur done
// the plain way, with QImage's smooth scaling on full-size images: one-axis
// weights, and the whole blurred shape for panels, capsules, fractional
// ratios and surfaces smaller than a blur step.

#include "ui/glass/glass_color.h"
#include "ui/glass/glass_shadow_blur.h"
#include "ui/glass/liquid_glass_internal.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::ui;

namespace {

// A row of varied coverage, with flat stretches and steps.
QImage test_row(int width)
{
    // One pixel high, so that resizing it tests a single axis.
    QImage row(width, 1, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < width; ++x) {
        // Pixels 0 to 6 are 255, then x = 7 gives 259 % 256 = 3, a hard step down. The flat runs
        // return every 21 pixels, with uneven values between them.
        const int a = (x / 7) % 3 == 0 ? 255 : (x * 37) % 256;
        // The same value in all four channels is a valid premultiplied pixel, and it lets the
        // tests read coverage from alpha alone.
        row.setPixel(x, 0, qRgba(a, a, a, a));
    }
    return row;
}

// The blur as it reads plainly: the shape filled at device size, then
// three shrink-and-enlarge passes with QImage's smooth scaling.
QImage plain_blur(const QPainterPath &shape, double ratio, QSize device)
{
    QImage mask(device, QImage::Format_ARGB32_Premultiplied);
    mask.fill(0);
    {
        // The inner scope ends the painter before `mask` is replaced below. The ratio is applied
        // as a scale because the mask is measured in device pixels.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.fillPath(shape, QColor(255, 255, 255));
    }
    // The step sizes come from the same function the real blur uses, so the comparison is about
    // how the blur is carried out, not how strong it is.
    const auto [k1, k2] = _shadow_blur_steps(ratio);
    // The shrunk size is a whole division, so with a k of 12 a width of 427 would become 35 and
    // then go back to exactly 427. Every pass ends at device size, ready for the next.
    for (const int k : {k1, k1, k2})
        mask = _scaled(_scaled(mask, device.width() / k, device.height() / k), device.width(), device.height());
    return mask;
}

} // namespace

TEST(ShadowBlur, AxisWeightsResizeAsQtDoes)
{
    struct Row
    {
        const char *name;
        int from;
        int to;
    };
    // The whole factors are 12 in both directions. With 71 and 854 the sample positions drift
    // against each other along the row, and a size of one sample leaves no neighbour to blend
    // with.
    const Row rows[] = {
        {"enlarge by a whole factor", 70, 840},   {"shrink by a whole factor", 840, 70},
        {"enlarge by a fraction", 71, 854},       {"shrink by a fraction", 854, 71},
        {"shrink to one sample", 13, 1},          {"enlarge from one sample", 1, 9},
        {"same size", 17, 17},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QImage in = test_row(row.from);
        const QImage qt = _scaled(in, row.to, 1);
        const ResizeAxis axis = _smooth_axis(row.from, row.to);
        ASSERT_EQ(axis.size(), static_cast<size_t>(row.to));
        for (int x = 0; x < row.to; ++x) {
            // An output pixel is a run of neighbouring input samples from `first` on, each with
            // its weight. The two asserts below keep that run inside the row before it is read.
            const ResizeTaps &taps = axis[static_cast<size_t>(x)];
            ASSERT_GE(taps.first, 0);
            ASSERT_LE(taps.first + static_cast<int>(taps.weights.size()), row.from) << x;
            float sum = 0.0f;
            float weights = 0.0f;
            for (size_t k = 0; k < taps.weights.size(); ++k) {
                sum += taps.weights[k] * qAlpha(in.pixel(taps.first + static_cast<int>(k), 0));
                weights += taps.weights[k];
            }
            // Weights that add up to one keep flat coverage flat; otherwise a resize would lighten
            // or darken the shape.
            EXPECT_NEAR(weights, 1.0f, 1e-5f) << x;
            // Qt keeps whole steps, cutting off the fraction.
            EXPECT_NEAR(sum, qAlpha(qt.pixel(x, 0)), 1.0f) << x;
        }
    }
}

TEST(ShadowBlur, FoldedResizeEqualsOneAfterTheOther)
{
    const QImage in = test_row(40);
    // 40 samples grow to 480 and shrink to 120. The folded axis goes from 40 to 120 directly,
    // without ever making the 480 wide row.
    const ResizeAxis up = _smooth_axis(40, 480);
    const ResizeAxis down = _smooth_axis(480, 120);
    const ResizeAxis folded = _then(up, down);
    ASSERT_EQ(folded.size(), 120u);
    CoveragePlane plane{40, 1, {}};
    for (int x = 0; x < 40; ++x)
        plane.values.push_back(static_cast<float>(qAlpha(in.pixel(x, 0))));
    // One sample to one sample leaves the height alone, so only the width is resized.
    const ResizeAxis same = _smooth_axis(1, 1);
    const CoveragePlane stepwise = _resize_plane(_resize_plane(plane, up, same), down, same);
    const CoveragePlane at_once = _resize_plane(plane, folded, same);
    // Both ways are the same weighted sums in another order, so only float rounding may differ,
    // here a thousandth on a scale of 0 to 255.
    for (int x = 0; x < 120; ++x)
        EXPECT_NEAR(at_once.at(x, 0), stepwise.at(x, 0), 1e-3f) << x;
}

TEST(ShadowBlur, BlurredShapeMatchesThePlainBlur)
{
    struct Row
    {
        const char *name;
        QRectF rect;
        double radius;
        QSize surface;
        double ratio;
    };
    const Row rows[] = {
        {"menu panel at 1", QRectF(3.5, 1.5, 420, 260), 14, QSize(427, 276), 1.0},
        {"menu panel at 2", QRectF(3.5, 1.5, 420, 260), 14, QSize(427, 276), 2.0},
        {"capsule at 1", QRectF(0.5, 0.5, 599, 59), 29.5, QSize(600, 74), 1.0},
        {"capsule at 1.5", QRectF(0.5, 0.5, 599, 59), 29.5, QSize(600, 74), 1.5},
        {"surface without backdrop at 1.25", QRectF(3.5, 1.5, 200, 100), 14, QSize(219, 119), 1.25},
        {"square corners at 2", QRectF(6.5, 4.5, 150, 80), 0, QSize(163, 99), 2.0},
        {"narrower than a blur step", QRectF(0, 0, 4, 3), 1, QSize(5, 4), 2.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Fractional ratios are rounded to the nearest pixel: 219 by 119 at 1.25 is 273.75 by
        // 148.75 and becomes 274 by 149.
        const QSize device(static_cast<int>(std::lround(row.surface.width() * row.ratio)),
                           static_cast<int>(std::lround(row.surface.height() * row.ratio)));
        // The shape is narrower than the glass and sits lower: 420 by 260 at (3.5, 1.5) becomes
        // 404 by 259 at (11.5, 11.5).
        const QPainterPath shape = _rounded(row.rect.adjusted(8, 10, -8, 9), row.radius);
        const QImage expected = plain_blur(shape, row.ratio, device);
        // Asked for in two parts, as the painter asks only where the
        // shadow shows; the seam must not show.
        const int seam = device.height() / 2;
        const QRect upper(0, 0, device.width(), seam);
        const QRect lower(0, seam, device.width(), device.height() - seam);
        // The region names both halves, because `fill` is asked for each of them below.
        const ShadowCoverage coverage(shape, row.ratio, device, _shadow_blur_steps(row.ratio),
                                      QRegion(upper).united(lower));
        QImage actual(device, QImage::Format_ARGB32_Premultiplied);
        actual.fill(0);
        coverage.fill(actual, upper);
        coverage.fill(actual, lower);
        int worst = 0;
        QPoint at;
        for (int y = 0; y < device.height(); ++y) {
            for (int x = 0; x < device.width(); ++x) {
                const QRgb pixel = actual.pixel(x, y);
                // Equal channels make the alpha comparison below stand for the whole pixel.
                ASSERT_TRUE(qRed(pixel) == qAlpha(pixel) && qBlue(pixel) == qAlpha(pixel)) << x << "," << y;
                const int difference = std::abs(qAlpha(pixel) - qAlpha(expected.pixel(x, y)));
                // Only the worst pixel is remembered, so a failing row reports one place instead
                // of thousands.
                if (difference > worst) {
                    worst = difference;
                    at = QPoint(x, y);
                }
            }
        }
        // The plain blur rounds to whole steps after each of its six scalings, so an exact match
        // cannot be asked for.
        EXPECT_LE(worst, 4) << "at " << at.x() << "," << at.y();
    }
}

TEST(ShadowBlur, AskingForPartOfTheSurfaceGivesTheSamePixelsThere)
{
    // A frame round the surface, as the painter asks for: everything but
    // the middle of the glass.
    const QSize device(540, 320);
    // In device pixels the shape spans 23 to 511 across and 23 to 301 down, so all four of its
    // edges lie within the frame below.
    const QPainterPath shape = _rounded(QRectF(3.5, 1.5, 260, 140).adjusted(8, 10, -8, 9), 14);
    const QRect whole(QPoint(0, 0), device);
    // What remains is a band 40 pixels wide at the left and right, 30 at the top and 60 at the
    // bottom.
    const QRegion frame = QRegion(whole).subtracted(QRect(40, 30, 460, 230));
    const ShadowCoverage everywhere(shape, 2.0, device, _shadow_blur_steps(2.0), QRegion(whole));
    const ShadowCoverage framed(shape, 2.0, device, _shadow_blur_steps(2.0), frame);
    QImage expected(device, QImage::Format_ARGB32_Premultiplied);
    expected.fill(0);
    everywhere.fill(expected, whole);
    QImage actual(device, QImage::Format_ARGB32_Premultiplied);
    actual.fill(0);
    // The region hands out rectangles that do not overlap, and each is filled on its own.
    for (const QRect &part : frame)
        framed.fill(actual, part);
    for (int y = 0; y < device.height(); ++y) {
        for (int x = 0; x < device.width(); ++x) {
            if (frame.contains(QPoint(x, y))) {
                // No tolerance here: both sides use the same blur and differ only in the region
                // asked for.
                ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
            } else {
                // Pixels outside the frame must still hold the zero they were cleared to, so
                // `fill` may not write past its part.
                ASSERT_EQ(actual.pixel(x, y), 0u) << x << "," << y;
            }
        }
    }
}

} // namespace KESTRUNE_TEST_FILE
