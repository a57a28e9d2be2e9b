// The About window's painted pieces: the emblem's size at each pixel ratio
// and where it is transparent or opaque, the hairline divider, and the
// backdrop's layers at the fixed size.

#include "ui/about/about_emblem.h"
#include "ui/about/about_window_background.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QtMath>

#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

TEST(AboutEmblem, RatioAndDeviceSize)
{
    struct Row
    {
        const char *name;
        std::optional<double> dpr;
        std::optional<double> screen;
        double ratio;
        QSize device;
    };
    const Row rows[] = {
        {"no application or screen", std::nullopt, std::nullopt, 2.0, QSize(304, 248)},
        {"screen at 1.0", std::nullopt, 1.0, 2.0, QSize(304, 248)},
        {"screen at 3.0", std::nullopt, 3.0, 3.0, QSize(456, 372)},
        {"asked 1.0", 1.0, 3.0, 2.0, QSize(304, 248)},
        {"asked 1.5", 1.5, std::nullopt, 2.0, QSize(304, 248)},
        {"asked 2.5", 2.5, 1.0, 2.5, QSize(380, 310)},
        {"asked 3.0", 3.0, std::nullopt, 3.0, QSize(456, 372)},
        // 124 x 2.375 = 294.5 and 152 x 2.125 = 323, 124 x 2.125 = 263.5:
        // halves go to the even neighbour.
        {"asked 2.375", 2.375, std::nullopt, 2.375, QSize(361, 294)},
        {"asked 2.125", 2.125, std::nullopt, 2.125, QSize(323, 264)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const double ratio = ui::_emblem_ratio(row.dpr, row.screen);
        EXPECT_DOUBLE_EQ(ratio, row.ratio);
        EXPECT_EQ(ui::_emblem_device_size(ratio), row.device);
    }
}

TEST(AboutEmblem, PixmapCarriesItsRatioAndLogicalSize)
{
    for (const double dpr : {1.0, 2.375, 3.0}) {
        SCOPED_TRACE(dpr);
        const QPixmap pm = ui::_render_hero_brand_emblem(dpr);
        EXPECT_EQ(pm.size(), ui::_emblem_device_size(std::max(2.0, dpr)));
        EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), std::max(2.0, dpr));
        EXPECT_EQ((pm.deviceIndependentSize().toSize()), QSize(152, 124));
    }
    // Without a ratio the offscreen screen's (1.0) is raised to 2.0.
    EXPECT_EQ(ui::_render_hero_brand_emblem().size(), QSize(304, 248));
}

TEST(AboutEmblem, OutsideTheShapesIsTransparentAndTheTileOpaque)
{
    const QImage image = ui::_render_hero_brand_emblem(2.0).toImage().convertToFormat(QImage::Format_ARGB32);
    const double r = 2.0;
    const auto alpha_at = [&](double x, double y) { return qAlpha(image.pixel(int(x * r), int(y * r))); };
    for (const QPointF corner : {QPointF(0, 0), QPointF(151.5, 0), QPointF(0, 123.5), QPointF(151.5, 123.5)})
        EXPECT_EQ(alpha_at(corner.x(), corner.y()), 0) << corner.x() << "," << corner.y();
    for (int y = 0; y < 124; y += 3) {
        EXPECT_EQ(alpha_at(10, y), 0) << "left band, y " << y;
        EXPECT_EQ(alpha_at(141.5, y), 0) << "right band, y " << y;
    }
    // Below the shadow's end nothing is painted; the tile's centre is opaque.
    EXPECT_EQ(alpha_at(76, 121), 0);
    EXPECT_EQ(alpha_at(76, 65), 255);
    EXPECT_EQ(alpha_at(35, 60), 255);
    // The halo shows above the tile's top edge.
    EXPECT_GT(alpha_at(76, 12), 0);
}

TEST(AboutEmblem, TwoCallsGiveEqualButSeparatePixmaps)
{
    const QPixmap first = ui::_render_hero_brand_emblem(2.5);
    const QPixmap second = ui::_render_hero_brand_emblem(2.5);
    EXPECT_NE(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(first.toImage(), second.toImage());
}

TEST(AboutEmblem, DividerStaysOnePixelAndPeaksInTheMiddle)
{
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    row->setContentsMargins(0, 0, 0, 0);
    auto *divider = new ui::HairlineDivider(&host);
    row->addWidget(divider);
    host.resize(400, 60);
    host.show();
    EXPECT_EQ(divider->height(), 1);
    EXPECT_EQ(divider->width(), 400);

    // Rendered without the window's background, so only the rule's own
    // alpha shows.
    QImage rule(divider->size(), QImage::Format_ARGB32);
    rule.fill(Qt::transparent);
    divider->render(&rule, QPoint(), QRegion(), QWidget::RenderFlags());
    ASSERT_EQ(rule.height(), 1);
    const QRgb middle = rule.pixel(200, 0);
    // Premultiplied painting rounds a channel by a step or two.
    EXPECT_NEAR(qAlpha(middle), 88, 1);
    EXPECT_NEAR(qRed(middle), 186, 3);
    EXPECT_NEAR(qGreen(middle), 230, 3);
    EXPECT_NEAR(qBlue(middle), 253, 3);
    EXPECT_LE(qAlpha(rule.pixel(0, 0)), 1);
    EXPECT_LE(qAlpha(rule.pixel(399, 0)), 1);
    EXPECT_LT(qAlpha(rule.pixel(40, 0)), qAlpha(rule.pixel(100, 0)));

    divider->resize(0, 1);
    QImage empty(1, 1, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    divider->render(&empty);
    EXPECT_EQ(qAlpha(empty.pixel(0, 0)), 0);
}

namespace {

QImage backdrop(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ui::paint_about_background(painter, QSizeF(size));
    return image;
}

} // namespace

TEST(AboutBackground, OpaqueEverywhereWithItsBaseColoursAtTheEnds)
{
    const QImage image = backdrop(QSize(496, 650));
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << x << "," << y;
    // Far from the blooms and waves only the base shows.
    EXPECT_EQ(QColor(image.pixel(10, 649)), QColor(0x04, 0x09, 0x1B));
    // Near the top left the cyan bloom lifts the navy towards blue.
    const QColor top(image.pixel(119, 52));
    EXPECT_GT(top.blue(), 0x46);
    EXPECT_GT(top.green(), 0x1B);
}

TEST(AboutBackground, WavesFollowTheHeightAndOverhangTheSides)
{
    const QImage image = backdrop(QSize(496, 650));
    // Inside both wave bands at x = 248 (0.5 w) versus the same column
    // well below them: the bands add colour.
    const QColor in_band(image.pixel(248, 150));
    const QColor below(image.pixel(248, 320));
    EXPECT_GT(in_band.blue() + in_band.green(), below.blue() + below.green());
    // A narrower window keeps the bands reaching both edges.
    const QImage narrow = backdrop(QSize(360, 472));
    EXPECT_EQ(qAlpha(narrow.pixel(0, 100)), 255);
    EXPECT_EQ(qAlpha(narrow.pixel(359, 100)), 255);
}

// One paint of the backdrop at `size` into an image of ratio `ratio` just
// large enough for it, through a painter shifted by `shift` and at
// `opacity`; the image is first filled with a colour the backdrop never
// has, so a pixel left unpainted shows.
struct BackdropPaint
{
    QSize size;
    double ratio = 1;
    QPointF shift;
    double opacity = 1;
};

QImage painted(const BackdropPaint &how, void (*paint)(QPainter &, const QSizeF &))
{
    const QSizeF room = (QSizeF(how.size) + QSizeF(how.shift.x(), how.shift.y())) * how.ratio;
    QImage image(QSize(qCeil(room.width()), qCeil(room.height())), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(how.ratio);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.translate(how.shift);
    painter.setOpacity(how.opacity);
    paint(painter, QSizeF(how.size));
    return image;
}

// How many pixels of two images of one size differ, and the first of them.
struct PixelDifference
{
    int count = 0;
    QPoint first{-1, -1};
};

PixelDifference compare_pixels(const QImage &a, const QImage &b)
{
    PixelDifference difference;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            if (difference.count++ == 0)
                difference.first = QPoint(x, y);
        }
    }
    return difference;
}

// Painting anew gives a few edge pixels of the waves otherwise where the
// device is larger than the backdrop, so each case paints into an image
// of the backdrop's own size, as a window's paint does.
TEST(AboutBackground, EveryPaintGivesThePixelsOfPaintingEveryLayerAnew)
{
    // In this order, so the kept picture is made, kept, replaced by
    // another size or ratio and made again, and ways of painting that
    // cannot copy it pixel for pixel come in between.
    const BackdropPaint cases[] = {
        {QSize(496, 650), 1.0, QPointF(), 1.0},
        {QSize(496, 650), 1.0, QPointF(), 1.0},
        {QSize(496, 650), 2.0, QPointF(), 1.0},
        {QSize(360, 472), 1.0, QPointF(), 1.0},
        {QSize(496, 650), 1.5, QPointF(), 1.0},
        {QSize(496, 650), 1.25, QPointF(), 1.0},
        {QSize(496, 650), 1.0, QPointF(0.5, 3), 1.0},
        {QSize(496, 650), 1.0, QPointF(), 0.5},
        {QSize(496, 650), 3.0, QPointF(), 1.0},
        {QSize(496, 650), 1.0, QPointF(), 1.0},
    };
    for (const BackdropPaint &how : cases) {
        const QImage kept = painted(how, &ui::paint_about_background);
        const QImage anew = painted(how, &ui::render_about_background);
        ASSERT_EQ(kept.size(), anew.size());
        const PixelDifference difference = compare_pixels(kept, anew);
        EXPECT_EQ(difference.count, 0) << "first at " << difference.first.x() << "," << difference.first.y() << ", "
                                       << how.size.width() << "x" << how.size.height() << " at " << how.ratio
                                       << " shifted " << how.shift.x() << "," << how.shift.y() << " opacity "
                                       << how.opacity;
    }
}

TEST(AboutBackground, AWholePixelShiftMovesThePictureAndPaintsNothingBeside)
{
    for (const double ratio : {1.0, 2.0}) {
        const QImage alone = painted({QSize(496, 650), ratio, QPointF(), 1.0}, &ui::paint_about_background);
        const QImage shifted = painted({QSize(496, 650), ratio, QPointF(7, 5), 1.0}, &ui::paint_about_background);
        const QPoint at = (QPointF(7, 5) * ratio).toPoint();
        const PixelDifference difference = compare_pixels(shifted.copy(QRect(at, alone.size())), alone);
        EXPECT_EQ(difference.count, 0) << ratio;
        // The waves run past the sides, but not onto the pixels beside.
        EXPECT_EQ(shifted.pixelColor(at.x() - 1, at.y() + int(125 * ratio)), QColor(255, 0, 255)) << ratio;
        EXPECT_EQ(shifted.pixelColor(0, 0), QColor(255, 0, 255)) << ratio;
    }
}

TEST(AboutBackground, PainterStateIsKept)
{
    QImage image(50, 50, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::red, 3));
    painter.setBrush(Qt::green);
    ui::paint_about_background(painter, QSizeF(50, 50));
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::green));
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
}

} // namespace KESTRUNE_TEST_FILE
