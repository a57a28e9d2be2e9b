/*
 * Checks the colour arithmetic under the glass: mean luminance, exact scaling, the pixel-by-pixel
 * recolouring pass, and the light, dark and shadow functions that can be handed to it. Most cases
 * are tables of worked values, named with SCOPED_TRACE so a failure points at its row. Results are
 * compared as HSV where saturation and value are the point, and as whole RGB channels where
 * truncation is.
 */
#include "support/test_pictures.h"
#include "ui/glass/glass_color.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <array>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::ui;

using kestrune::test::filled;

namespace {

// All three parts run from 0 to 1, hue included, as the recolouring functions expect them. Read
// back through hsv_of, a colour without saturation has hue -1 instead.
struct Hsv
{
    double h;
    double s;
    double v;
};

Hsv hsv_of(const QColor &colour)
{
    float h = 0;
    float s = 0;
    float v = 0;
    colour.getHsvF(&h, &s, &v);
    return {h, s, v};
}

// Qt keeps 16 bits a channel, so HSV read back is exact to about 1e-4.
constexpr double kHsvTolerance = 1e-3;

void expect_hsv(const QColor &colour, Hsv expected)
{
    const Hsv got = hsv_of(colour);
    // A grey or black colour has no hue and reads back as -1, so comparing it with the table's 0
    // would fail for no reason.
    if (expected.s > 0 && expected.v > 0) {
        EXPECT_NEAR(got.h, expected.h, kHsvTolerance);
    }
    EXPECT_NEAR(got.s, expected.s, kHsvTolerance);
    EXPECT_NEAR(got.v, expected.v, kHsvTolerance);
    EXPECT_EQ(colour.alpha(), 255);
}

// With the default tolerance of 0 the channels must match exactly, which is what lets the
// truncation tests tell 96 from 97.
void expect_rgb(const QColor &colour, int r, int g, int b, int tolerance = 0)
{
    EXPECT_NEAR(colour.red(), r, tolerance);
    EXPECT_NEAR(colour.green(), g, tolerance);
    EXPECT_NEAR(colour.blue(), b, tolerance);
    EXPECT_EQ(colour.alpha(), 255);
}

// Red, green and blue weigh 0.299, 0.587 and 0.114, which add up to 1, so a grey gives its level /
// 255. The half-and-half picture needs more slack because its mean falls between two whole levels,
// 127 and 128.
TEST(GlassLuminance, IsTheLumaOfTheMeanColour)
{
    struct Row
    {
        const char *name;
        QImage image;
        double expected;
        double tolerance;
    };
    QImage halves = filled(20, 20, Qt::black);
    {
        QPainter painter(&halves);
        painter.fillRect(10, 0, 10, 20, Qt::white);
    }
    const std::array rows{
        Row{"white", filled(8, 8, Qt::white), 1.0, 1e-12},
        Row{"black", filled(8, 8, Qt::black), 0.0, 1e-12},
        Row{"red", filled(8, 8, QColor(255, 0, 0)), 0.299, 1e-12},
        Row{"green", filled(8, 8, QColor(0, 255, 0)), 0.587, 1e-12},
        Row{"blue", filled(8, 8, QColor(0, 0, 255)), 0.114, 1e-12},
        Row{"grey128", filled(8, 8, QColor(128, 128, 128)), 128.0 / 255.0, 1e-12},
        // The mean of the picture, not the colour of any one of its pixels.
        Row{"half_black_half_white", halves, 0.5, 0.01},
        // No pixel to read: Qt would answer an out-of-range read with junk.
        Row{"null_image", QImage(), 0.0, 0.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(_luminance(row.image), row.expected, row.tolerance);
    }
}

// Width and height are set independently, so the aspect is not kept, and sizes below 1 are raised
// to 1. A null image stays null whatever size is asked for.
TEST(GlassScaled, GivesExactlyTheSizeAskedForAtLeastOnePixel)
{
    struct Row
    {
        const char *name;
        QSize source;
        int w;
        int h;
        QSize expected;
    };
    const std::array rows{
        Row{"zero_and_negative", {10, 10}, 0, -5, {1, 1}},
        Row{"stretched_not_cropped", {10, 10}, 40, 10, {40, 10}},
        Row{"shrunk", {600, 48}, 48, 4, {48, 4}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(_scaled(filled(row.source.width(), row.source.height(), Qt::red), row.w, row.h).size(), row.expected);
    }
    EXPECT_TRUE(_scaled(QImage(), 5, 5).isNull());
}

TEST(GlassRecolor, VisitsEveryPixelOnceInRowOrder)
{
    QImage image = filled(3, 2, Qt::black);
    // The single red pixel is second in the top row, so it must turn up as seen[1]; visiting by
    // columns would put it at index 2.
    image.setPixelColor(1, 0, QColor(255, 0, 0));
    std::vector<Hsv> seen;
    const QImage out = _recolor(image, [&seen](double h, double s, double v) {
        seen.push_back({h, s, v});
        return QColor(0, 0, 255);
    });
    ASSERT_EQ(seen.size(), 6u);
    // Black reports hue -1; the colour function is handed 0 instead.
    EXPECT_EQ(seen[0].h, 0.0);
    EXPECT_EQ(seen[0].v, 0.0);
    EXPECT_NEAR(seen[1].s, 1.0, 1e-6);
    EXPECT_NEAR(seen[1].v, 1.0, 1e-6);
    for (const Hsv &pixel : seen)
        EXPECT_GE(pixel.h, 0.0);
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(out.pixelColor(2, 1), QColor(0, 0, 255));
    // The image handed in stays as it was.
    EXPECT_EQ(image.pixelColor(1, 0), QColor(255, 0, 0));
}

TEST(GlassRecolor, EdgeImages)
{
    int calls = 0;
    const auto counting = [&calls](double, double, double) {
        ++calls;
        return QColor(10, 20, 30);
    };
    // A null image comes back null without a single call, so a colour function need not expect
    // made-up pixels.
    EXPECT_TRUE(_recolor(QImage(), counting).isNull());
    EXPECT_EQ(calls, 0);

    EXPECT_EQ(_recolor(filled(1, 1, Qt::white), counting).size(), QSize(1, 1));
    EXPECT_EQ(calls, 1);

    // Grey, white and black all reach the function with hue 0, never -1.
    for (const QColor grey : {QColor(Qt::white), QColor(128, 128, 128), QColor(Qt::black)}) {
        // Starts at a value that is neither 0 nor -1, so a colour function that was not called at
        // all would also fail the check.
        double hue = -5;
        _recolor(filled(1, 1, grey), [&hue](double h, double, double) {
            hue = h;
            return QColor(Qt::black);
        });
        EXPECT_EQ(hue, 0.0) << grey.name().toStdString();
    }

    // The input is mostly transparent; the result must be opaque, because the RGB32 format carries
    // no alpha.
    const QImage alpha = filled(5, 4, QColor(200, 100, 50, 40), QImage::Format_ARGB32);
    const QImage out = _recolor(alpha, [](double, double, double) { return QColor(1, 2, 3); });
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(out.size(), QSize(5, 4));
    EXPECT_EQ(qAlpha(out.pixel(4, 3)), 255);
}

// The rows agree with adding 0.38 of the distance to 255 and cutting the fraction: 100 + 155 *
// 0.38 = 158.9 gives 158, and 0 gives 96.9, so 96. Rounding would break several rows.
TEST(GlassLightPixel, MovesEveryChannelTowardWhiteTruncated)
{
    struct Row
    {
        int channel;
        int expected;
    };
    const std::array rows{Row{0, 96},    Row{1, 97},    Row{50, 127},  Row{100, 158},
                          Row{128, 176}, Row{200, 220}, Row{254, 254}, Row{255, 255}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.channel);
        // A grey of that channel value reaches the whitening unchanged.
        expect_rgb(_light_pixel(0.0, 0.0, row.channel / 255.0), row.expected, row.expected, row.expected);
    }
}

TEST(GlassLightPixel, WholePixels)
{
    struct Row
    {
        const char *name;
        Hsv in;
        int r, g, b;
    };
    const std::array rows{
        Row{"black", {0, 0, 0}, 96, 96, 96},
        Row{"white", {0, 0, 1}, 255, 255, 255},
        Row{"pure_red", {0, 1, 1}, 255, 96, 96},
        // Saturation 0.8 is raised to 1: the same as pure red.
        Row{"saturation_capped", {0, 0.8, 1}, 255, 96, 96},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        expect_rgb(_light_pixel(row.in.h, row.in.s, row.in.v), row.r, row.g, row.b);
    }
}

// With x = v * shade, x is kept up to 0.4, and what lies beyond is pressed to 0.22 of itself. For
// 0.5 that is x = 0.47 and 0.4 + 0.07 * 0.22 = 0.4154. Both branches meet at 0.4, so the curve has
// no jump.
TEST(GlassDarkValue, FollowsTheKneeCurve)
{
    struct Row
    {
        const char *name;
        double v;
        double shade;
        double expected;
    };
    const std::array rows{
        Row{"zero", 0.0, 0.94, 0.0},
        Row{"low", 0.2, 0.94, 0.188},
        Row{"below_knee", 0.4, 0.94, 0.376},
        Row{"at_knee", 0.4 / 0.94, 0.94, 0.4},
        Row{"above_knee", 0.5, 0.94, 0.4154},
        Row{"bright", 0.8, 0.94, 0.47744},
        Row{"white", 1.0, 0.94, 0.5188},
        Row{"half_shade", 1.0, 0.5, 0.422},
        // x exactly at the knee takes the lower branch and stays 0.4.
        Row{"knee_unshaded", 0.4, 1.0, 0.4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(_dark_value(row.v, row.shade), row.expected, 1e-12);
    }
    // Called without a shade, the function uses 0.94, the same as the "white" row.
    EXPECT_NEAR(_dark_value(1.0), 0.5188, 1e-12);
}

TEST(GlassDarkAndShadowPixels, HsvExamples)
{
    using Fn = QColor (*)(double, double, double);
    // Holding the function in the row lets one loop check both recolourings.
    struct Row
    {
        const char *name;
        Fn fn;
        Hsv in;
        Hsv expected;
    };
    // The dark rows multiply saturation by 1.35 and the shadow rows by 1.7, capped at 1. The
    // shadow's value factor grows from 0.18 without saturation to 0.52 at a saturation of 0.25 and
    // stays there: 0.125 is halfway, 0.18 + 0.34 / 2 = 0.35. The last row gives 0.5 * 0.52 = 0.26.
    const std::array rows{
        Row{"dark_white", _dark_pixel, {0, 0, 1}, {0, 0, 0.5188}},
        Row{"dark_red", _dark_pixel, {0, 1, 1}, {0, 1, 0.5188}},
        Row{"dark_saturation_0.4", _dark_pixel, {0.5, 0.4, 0.3}, {0.5, 0.54, 0.282}},
        Row{"dark_saturation_0.8_capped", _dark_pixel, {0.5, 0.8, 0.3}, {0.5, 1.0, 0.282}},
        Row{"shadow_white", _shadow_pixel, {0, 0, 1}, {0, 0, 0.18}},
        Row{"shadow_saturation_0.125", _shadow_pixel, {0.6, 0.125, 1}, {0.6, 0.2125, 0.35}},
        Row{"shadow_saturation_0.25", _shadow_pixel, {0.6, 0.25, 1}, {0.6, 0.425, 0.52}},
        Row{"shadow_red", _shadow_pixel, {0, 1, 1}, {0, 1, 0.52}},
        Row{"shadow_saturation_capped", _shadow_pixel, {0.3, 0.9, 0.5}, {0.3, 1.0, 0.26}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        expect_hsv(row.fn(row.in.h, row.in.s, row.in.v), row.expected);
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
