// A fence's frame as painted: the alphas at each opacity, the drop
// highlight, the shape of the box, the band and the grip, and the repaints
// that the drop flag asks for.

#include "support/doubles/paint_counter.h"
#include "support/event_wait.h"
#include "support/shots.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_paint.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::DesktopFenceWidget;
using ui::desktop::FenceAlphas;

namespace {

using Fence = DesktopFenceWidget;

std::unique_ptr<Fence> make_fence(const QSize &size, QWidget *parent = nullptr)
{
    core::DesktopItem item;
    item.id = 7;
    core::VirtualFolder folder;
    folder.id = 3;
    folder.name = QStringLiteral("Projects");
    folder.fence_width = size.width();
    folder.fence_height = size.height();
    return std::make_unique<Fence>(nullptr, nullptr, nullptr, item, folder, parent);
}

// The fence's own painting only, on a transparent picture.
QImage frame_of(Fence &fence)
{
    QImage image(fence.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    fence.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The alpha of `top` (alpha a) painted over `under` (alpha b).
int over(int a, int b)
{
    return int(a + b * (255 - a) / 255.0 + 0.5);
}

// How much of pixel (x, y) the frame's outline covers at full alpha, in
// 0..255: the rim pixels' alpha is the border alpha scaled by this.
int rim_coverage(const QSize &size, int x, int y)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1.0, 1.0, size.width() - 2, size.height() - 2), 14.0, 14.0);
    painter.end();
    return image.pixelColor(x, y).alpha();
}

void expect_near(int got, int want, int slack, const char *what)
{
    EXPECT_LE(std::abs(got - want), slack) << what << ": got " << got << ", want " << want;
}

// ------------------------------------------------------------------ alphas

struct AlphaRow
{
    int pct;
    int fill;
    int header;
    int border;
};

void PrintTo(const AlphaRow &row, std::ostream *os)
{
    *os << row.pct << "%";
}

class Alphas : public ::testing::TestWithParam<AlphaRow>
{
};

TEST_P(Alphas, RoundHalvesToEven)
{
    const AlphaRow &row = GetParam();
    const FenceAlphas got = ui::desktop::fence_alphas(row.pct);
    EXPECT_EQ(got.fill, row.fill);
    EXPECT_EQ(got.header, row.header);
    EXPECT_EQ(got.border, row.border);
}

// 30, 50 and 70 % give fills of exactly .5; 51, 70 and 95 % borders of .5.
const AlphaRow kAlphaRows[] = {{20, 51, 75, 32},   {30, 76, 100, 32},  {50, 128, 152, 32}, {51, 130, 154, 32},
                               {52, 133, 157, 33}, {70, 178, 202, 44}, {77, 196, 220, 49}, {87, 222, 246, 56},
                               {88, 224, 248, 56}, {95, 242, 248, 60}};

INSTANTIATE_TEST_SUITE_P(Rows, Alphas, ::testing::ValuesIn(kAlphaRows),
                         [](const auto &info) { return std::to_string(info.param.pct); });

TEST(AlphasOverTheRange, BorderAndHeaderStayInTheirBands)
{
    for (int pct = 20; pct <= 95; ++pct) {
        const FenceAlphas got = ui::desktop::fence_alphas(pct);
        EXPECT_EQ(got.border == 32, pct <= 51) << pct;
        EXPECT_LE(got.border, 60) << pct;
        EXPECT_EQ(got.header == 248, pct >= 88) << pct;
        EXPECT_LE(got.header, 248) << pct;
    }
}

// ------------------------------------------------------------------ painted alphas

class PaintedAlphas : public ::testing::TestWithParam<AlphaRow>
{
};

TEST_P(PaintedAlphas, FillBandAndRimCarryTheAlphas)
{
    const AlphaRow &row = GetParam();
    const std::unique_ptr<Fence> fence = make_fence({360, 270});
    fence->set_opacity_pct(row.pct);
    const QImage image = frame_of(*fence);
    const int w = image.width();
    const int h = image.height();

    const QColor fill = image.pixelColor(w / 2, h - 4);
    EXPECT_EQ(fill.alpha(), row.fill);
    expect_near(fill.red(), 15, 2, "fill red");
    expect_near(fill.green(), 19, 2, "fill green");
    expect_near(fill.blue(), 31, 2, "fill blue");

    // The band is painted over the box's fill.
    const QColor band = image.pixelColor(w / 2, 20);
    expect_near(band.alpha(), over(row.header, row.fill), 1, "band alpha");
    EXPECT_GT(band.blue(), fill.blue()) << "the band is the lighter blue-grey";

    const int cover = rim_coverage(image.size(), 0, h / 2);
    ASSERT_GT(cover, 64);
    const QColor rim = image.pixelColor(0, h / 2);
    expect_near(rim.alpha(), int(row.border * cover / 255.0 + 0.5), 1, "rim alpha");
    EXPECT_EQ(rim.red(), rim.blue()) << "the rim is white";
}

INSTANTIATE_TEST_SUITE_P(Rows, PaintedAlphas,
                         ::testing::Values(AlphaRow{20, 51, 75, 32}, AlphaRow{30, 76, 100, 32},
                                           AlphaRow{50, 128, 152, 32}, AlphaRow{70, 178, 202, 44},
                                           AlphaRow{77, 196, 220, 49}, AlphaRow{95, 242, 248, 60}),
                         [](const auto &info) { return std::to_string(info.param.pct); });

struct HoverRow
{
    int pct;
    int fill;
    int header;
};

void PrintTo(const HoverRow &row, std::ostream *os)
{
    *os << row.pct << "%";
}

class DropHovered : public ::testing::TestWithParam<HoverRow>
{
};

TEST_P(DropHovered, FillsAtLeast214WithinABlueRim)
{
    const HoverRow &row = GetParam();
    const std::unique_ptr<Fence> fence = make_fence({360, 270});
    fence->set_opacity_pct(row.pct);
    fence->set_drop_hovered(true);
    const QImage image = frame_of(*fence);
    const int w = image.width();
    const int h = image.height();

    const QColor fill = image.pixelColor(w / 2, h - 5);
    EXPECT_EQ(fill.alpha(), row.fill);
    expect_near(fill.red(), 24, 2, "fill red");
    expect_near(fill.green(), 38, 2, "fill green");
    expect_near(fill.blue(), 68, 2, "fill blue");
    expect_near(image.pixelColor(w / 2, 20).alpha(), over(row.header, row.fill), 1, "band alpha");

    // The 2 px pen on x = 1 covers columns 0 and 1 wholly.
    for (const QPoint &p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)}) {
        const QColor rim = image.pixelColor(p);
        expect_near(rim.alpha(), 230, 2, "rim alpha");
        expect_near(rim.red(), 59, 2, "rim red");
        expect_near(rim.green(), 130, 2, "rim green");
        expect_near(rim.blue(), 246, 2, "rim blue");
    }
    EXPECT_GT(image.pixelColor(1, h / 2).blue(), 200);
    EXPECT_EQ(image.pixelColor(3, h / 2), image.pixelColor(w / 2, h - 5)) << "the rim is 2 px wide";
}

INSTANTIATE_TEST_SUITE_P(Rows, DropHovered,
                         ::testing::Values(HoverRow{20, 214, 75}, HoverRow{77, 214, 220}, HoverRow{95, 242, 248}),
                         [](const auto &info) { return std::to_string(info.param.pct); });

// ------------------------------------------------------------------ shape

TEST(FrameShape, RoundedBoxBandAndSeparator)
{
    const std::unique_ptr<Fence> fence = make_fence({360, 270});
    const QImage image = frame_of(*fence);
    const int w = image.width();
    const int h = image.height();
    const QColor fill = image.pixelColor(w / 2, h - 4);

    // Radius 14: the corners' outer pixels stay clear, (6, 6) is inside.
    for (const QPoint &p : {QPoint(3, 3), QPoint(w - 4, 3), QPoint(3, h - 4), QPoint(w - 4, h - 4)})
        EXPECT_EQ(image.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();
    EXPECT_GT(image.pixelColor(6, 6).alpha(), fill.alpha());
    EXPECT_EQ(image.pixelColor(6, h - 7), fill);

    // The band reaches down to y = 38, where the separator runs from x 8
    // to w - 8; below it the plain fill.
    EXPECT_EQ(image.pixelColor(w / 2, 36), image.pixelColor(w / 2, 20));
    EXPECT_NE(image.pixelColor(w / 2, 36), fill);
    EXPECT_EQ(image.pixelColor(w / 2, 39), fill);
    EXPECT_GT(image.pixelColor(w / 2, 38).red(), fill.red() + 5);
    EXPECT_GT(image.pixelColor(9, 38).red(), fill.red() + 5);
    EXPECT_EQ(image.pixelColor(6, 38), fill);
    EXPECT_EQ(image.pixelColor(w - 7, 38), fill);
}

class Grip : public ::testing::TestWithParam<QSize>
{
};

// The two strokes lie on x + y = w + h - 18 and w + h - 14 and end 5 px
// from the right and bottom edges; pixels on their lines 2 px past either
// end show the plain fill.
TEST_P(Grip, StrokesEndFivePixelsFromTheEdges)
{
    const std::unique_ptr<Fence> fence = make_fence(GetParam());
    const QImage image = frame_of(*fence);
    ASSERT_EQ(image.size(), GetParam());
    const int w = image.width();
    const int h = image.height();
    const QColor fill = image.pixelColor(w / 2, h - 4);

    const QPoint on_grip[] = {{w - 13, h - 6}, {w - 10, h - 9}, {w - 6, h - 13},
                              {w - 9, h - 6},  {w - 8, h - 7},  {w - 6, h - 9}};
    for (const QPoint &p : on_grip)
        EXPECT_GT(image.pixelColor(p).red(), fill.red() + 40) << "grip at w-" << w - p.x() << ", h-" << h - p.y();
    const QPoint past_ends[] = {{w - 15, h - 4}, {w - 4, h - 15}, {w - 11, h - 4}, {w - 4, h - 11}};
    for (const QPoint &p : past_ends)
        EXPECT_EQ(image.pixelColor(p), fill) << "clear at w-" << w - p.x() << ", h-" << h - p.y();
}

INSTANTIATE_TEST_SUITE_P(Sizes, Grip, ::testing::Values(QSize(240, 170), QSize(360, 270), QSize(1200, 900)),
                         [](const auto &info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// ------------------------------------------------------------------ kept pictures

// A backdrop with every kind of pixel under the frame: dark, light, a
// gradient and stripes that change at every few pixels.
QImage backdrop(const QSize &size, QImage::Format format)
{
    QImage image(size, format);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0.0, QColor(0x0F, 0x17, 0x2A));
    sky.setColorAt(0.5, QColor(0x1E, 0x3A, 0x8A));
    sky.setColorAt(1.0, QColor(0xF9, 0xA8, 0xD4));
    painter.fillRect(image.rect(), sky);
    for (int x = 0; x < size.width(); x += 7)
        painter.fillRect(QRect(x, 0, 3, size.height()), QColor(255, 255, 255, 90));
    for (int y = 0; y < size.height(); y += 11)
        painter.fillRect(QRect(0, y, size.width(), 2), QColor(0, 0, 0, 120));
    return image;
}

struct LookRow
{
    const char *name;
    QSize size;
    int pct;
    bool drop;
};

void PrintTo(const LookRow &row, std::ostream *os)
{
    *os << row.name;
}

// The look the fence paints at `pct` percent, as its paint handler makes it.
ui::desktop::FenceFrameLook look_of(const LookRow &row)
{
    const FenceAlphas alphas = ui::desktop::fence_alphas(row.pct);
    ui::desktop::FenceFrameLook look;
    look.size = row.size;
    look.fill = row.drop ? QColor(24, 38, 68, std::max(alphas.fill, 214)) : QColor(15, 19, 31, alphas.fill);
    look.border =
        row.drop ? QPen(QColor(59, 130, 246, 230), 2.0) : QPen(QColor(255, 255, 255, alphas.border), 1.2);
    look.header = QColor(24, 31, 48, alphas.header);
    return look;
}

// The number of pixels that differ between two pictures of one size.
int differing_pixels(const QImage &a, const QImage &b)
{
    int differ = 0;
    const qsizetype row_bytes = qsizetype(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        const auto *one = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *other = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        if (std::memcmp(one, other, size_t(row_bytes)) == 0)
            continue;
        for (int x = 0; x < a.width(); ++x)
            differ += one[x] != other[x];
    }
    return differ;
}

// A widget that paints one frame, afresh or from the kept pictures.
class FramePainter : public QWidget
{
public:
    FramePainter(const ui::desktop::FenceFrameLook &look, bool afresh)
        : m_look(look)
        , m_afresh(afresh)
    {
        resize(look.size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_afresh)
            ui::desktop::paint_fence_frame_afresh(painter, m_look);
        else
            ui::desktop::paint_fence_frame(painter, m_look);
    }

private:
    ui::desktop::FenceFrameLook m_look;
    bool m_afresh;
};

class KeptFrame : public ::testing::TestWithParam<LookRow>
{
};

// Painted from the kept pictures, a frame is the frame painted shape by
// shape, to the bit: over a busy backdrop of both 32-bit kinds, at offsets
// near and far (a canvas's right edge) and partly off the canvas, and for a
// repaint of the whole frame or of a few areas of it.
TEST_P(KeptFrame, IsTheFramePaintedAfreshToTheBit)
{
    const ui::desktop::FenceFrameLook look = look_of(GetParam());
    FramePainter afresh(look, true);
    FramePainter kept(look, false);
    const QSize canvas(look.size.width() + 1700, look.size.height() + 300);
    const int w = look.size.width();
    const int h = look.size.height();
    const QRegion areas[] = {QRegion(),
                             QRegion(5, 10, w / 2, 60) + QRegion(0, h - 40, 90, 40) + QRegion(w - 30, 0, 30, h)};
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage under = backdrop(canvas, format);
        // Near and far, and partly off the surface on either side.
        const QPoint offsets[] = {QPoint(0, 0), QPoint(40, 80), QPoint(1333, 117), QPoint(1697, 299),
                                  QPoint(-37, -21), QPoint(canvas.width() - 150, canvas.height() - 90)};
        for (const QPoint &at : offsets) {
            for (const QRegion &area : areas) {
                SCOPED_TRACE(std::to_string(int(format)) + " at " + std::to_string(at.x()) + "," +
                             std::to_string(at.y()) + (area.isEmpty() ? "" : " in parts"));
                QImage fresh = under;
                afresh.render(&fresh, at, area, QWidget::RenderFlags());
                // The first paint of a look notes it, the second keeps it.
                for (int round = 0; round < 3; ++round) {
                    QImage painted = under;
                    kept.render(&painted, at, area, QWidget::RenderFlags());
                    EXPECT_EQ(differing_pixels(fresh, painted), 0) << "round " << round;
                }
                EXPECT_TRUE(ui::desktop::fence_frame_look_kept(look)) << "painted from the kept pictures";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, KeptFrame,
                         ::testing::Values(LookRow{"smallest", {240, 170}, 77, false},
                                           LookRow{"odd_sides", {333, 271}, 50, false},
                                           LookRow{"usual", {420, 600}, 77, false},
                                           LookRow{"faint", {360, 270}, 20, false},
                                           LookRow{"dense", {601, 455}, 95, false},
                                           LookRow{"drop_target", {420, 600}, 77, true},
                                           LookRow{"drop_target_faint", {241, 171}, 20, true},
                                           LookRow{"largest", {1200, 900}, 88, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A look is kept from its second paint on, and a painter that would blend
// kept pictures differently (scaled, translucent, at a fraction of a pixel,
// clipped by its own clip that the band's clip would replace) paints
// afresh.
TEST(KeptFrames, AreMadeOnTheSecondPaintAndOnlyForPaintersThatBlendAlike)
{
    const ui::desktop::FenceFrameLook look = look_of(LookRow{"once", {517, 333}, 63, false});
    const QImage under = backdrop({600, 400}, QImage::Format_ARGB32_Premultiplied);
    QImage first = under;
    {
        QPainter painter(&first);
        ui::desktop::paint_fence_frame(painter, look);
    }
    EXPECT_FALSE(ui::desktop::fence_frame_look_kept(look)) << "a look painted once";

    using Setup = std::function<void(QPainter &)>;
    const std::pair<const char *, Setup> unlike[] = {
        {"scaled", [](QPainter &painter) { painter.scale(2.0, 2.0); }},
        {"translucent", [](QPainter &painter) { painter.setOpacity(0.5); }},
        {"half a pixel over", [](QPainter &painter) { painter.translate(0.5, 0.0); }},
        {"clipped", [](QPainter &painter) { painter.setClipRect(10, 10, 200, 100); }},
    };
    for (const auto &[what, setup] : unlike) {
        SCOPED_TRACE(what);
        QImage fresh = under;
        QImage painted = under;
        {
            QPainter painter(&fresh);
            setup(painter);
            ui::desktop::paint_fence_frame_afresh(painter, look);
        }
        {
            QPainter painter(&painted);
            setup(painter);
            ui::desktop::paint_fence_frame(painter, look);
        }
        EXPECT_EQ(differing_pixels(fresh, painted), 0);
        EXPECT_FALSE(ui::desktop::fence_frame_look_kept(look)) << "kept for such a painter";
    }

    QImage second = under;
    {
        QPainter painter(&second);
        ui::desktop::paint_fence_frame(painter, look);
    }
    EXPECT_TRUE(ui::desktop::fence_frame_look_kept(look)) << "a look painted twice";
    EXPECT_EQ(differing_pixels(first, second), 0);
}

// ------------------------------------------------------------------ repaints

TEST(DropFlag, RepaintsOnlyOnAChange)
{
    QWidget stage;
    stage.resize(500, 400);
    const std::unique_ptr<Fence> fence = make_fence({360, 270}, &stage);
    test::PaintCounter counter;
    fence->installEventFilter(&counter);
    stage.show();
    ASSERT_TRUE(test::run_events_until([&] { return counter.paints > 0; }));
    // Let the deferred title and grid placement settle.
    test::run_events_for(100);

    counter.paints = 0;
    fence->set_drop_hovered(false);
    test::run_events_for(100);
    EXPECT_EQ(counter.paints, 0) << "an unchanged flag";

    fence->set_drop_hovered(true);
    fence->set_drop_hovered(true);
    ASSERT_TRUE(test::run_events_until([&] { return counter.paints > 0; }));
    test::run_events_for(100);
    EXPECT_EQ(counter.paints, 1);
    EXPECT_TRUE(fence->drop_hovered());

    counter.paints = 0;
    fence->set_drop_hovered(false);
    ASSERT_TRUE(test::run_events_until([&] { return counter.paints > 0; }));
    EXPECT_FALSE(fence->drop_hovered());
}

// ------------------------------------------------------------------ pictures

QPixmap wallpaper(const QSize &size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0.0, QColor(0x1E, 0x3A, 0x8A));
    sky.setColorAt(0.5, QColor(0xC0, 0x84, 0xFC));
    sky.setColorAt(1.0, QColor(0xF9, 0x73, 0x16));
    painter.fillRect(picture.rect(), sky);
    return picture;
}

class Pictures : public ::testing::TestWithParam<const char *>
{
protected:
    void TearDown() override { ui::styles::set_active_theme(std::nullopt); }
};

// Written only with KESTRUNE_SHOT_DIR set, for a person to look at.
TEST_P(Pictures, FenceOverAWallpaper)
{
    ui::styles::set_active_theme(QString::fromLatin1(GetParam()));
    QLabel stage;
    stage.setPixmap(wallpaper({440, 330}));
    stage.resize(440, 330);
    const std::unique_ptr<Fence> fence = make_fence({360, 270}, &stage);
    fence->move(40, 30);
    stage.show();
    ASSERT_TRUE(test::run_events_until([&] { return fence->isVisible(); }));
    test::run_events_for(50);

    const struct
    {
        const char *name;
        int pct;
        bool hovered;
    } states[] = {{"20", 20, false}, {"77", 77, false}, {"95", 95, false}, {"77-drop", 77, true}};
    for (const auto &state : states) {
        fence->set_opacity_pct(state.pct);
        fence->set_drop_hovered(state.hovered);
        const QImage shot = stage.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        test::save_shot(shot, QStringLiteral("fence-%1-%2").arg(QString::fromLatin1(GetParam()),
                                                                 QString::fromLatin1(state.name)));
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, Pictures, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
