/*
 * Checks how glass backdrops measure, recolour and cut what lies behind a surface, from pure size
 * arithmetic up to whole desktop pictures. Flat greys give body levels that can be worked out by
 * hand, while patterned images show wrong crops. Memos are checked by identity: equal cacheKey
 * values or equal sheet pointers mean that nothing was made anew. The canvas cases feed a fake
 * widget to _canvas_backdrop, and the desktop picture cases script the settings command and set
 * file times before they ask for a backdrop.
 */
#include "support/test_pictures.h"
#include "ui/glass/glass_backdrop.h"

#include "base/models.h"
#include "platform/mac/glass_sources.h"
#include "platform/native/command_runner.h"
#include "platform/linux/gnome_picture_cache.h"
#include "base/profile.h"
#include "ui/glass/glass_color.h"
#include "ui/glass/glass_sheet.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QUrl>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::ui;
using kestrune::core::Workspace;
namespace native = kestrune::platform::native;

using kestrune::test::filled;

namespace {

// With equal channels the luminance is simply level / 255, for example 153 / 255 = 0.6, so tests
// can aim at a threshold exactly.
QImage grey(int w, int h, int level)
{
    return filled(w, h, QColor(level, level, level));
}

// Every pixel different, so a wrong crop or a lost memo shows.
QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 91) % 256, (x * y) % 256));
    // The values come from fixed arithmetic rather than a random source, so a failure repeats on
    // the next run.
    return image;
}

// With the default full size, a 60 x 36 small image has one pixel for every 24 x 25 pixels of
// wallpaper. The positions in the cropped backdrop tests rest on that ratio.
std::shared_ptr<const WallpaperGlass> sheet_of(const QImage &small, QSize full = QSize(1440, 900))
{
    return std::make_shared<const WallpaperGlass>(full, small);
}

// An image without pixels counts as equal, so check the size first where that matters.
bool all_pixels_equal(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}

// One level of slack absorbs rounding in scaling and in the HSV round trip.
void expect_grey_near(const QColor &colour, int level)
{
    EXPECT_NEAR(colour.red(), level, 1);
    EXPECT_NEAR(colour.green(), level, 1);
    EXPECT_NEAR(colour.blue(), level, 1);
}

// ---- The shape of a body ----------------------------------------------------

TEST(GlassBodyPlan, InsetShrinkAndEnlargeSizes)
{
    // The clipped rectangle is inset by 6 at the sides and 4 at top and bottom, unless it is tiny.
    // The small size agrees with a tenth of the clipped size, rounded down and held to 1..48;
    // through agrees with a quarter, at least 1. For 600 x 48 a tenth is 60 x 4.8, giving 48 x 4,
    // and a quarter is 150 x 12.
    struct Row
    {
        const char *name;
        QRect clipped;
        QRect inner;
        QSize small;
        QSize through;
    };
    const std::array rows{
        Row{"dock_capsule", {0, 0, 600, 48}, {6, 4, 588, 40}, {48, 4}, {150, 12}},
        Row{"menu_glass", {0, 0, 220, 300}, {6, 4, 208, 292}, {22, 30}, {55, 75}},
        Row{"tiny_flat", {3, 3, 8, 8}, {3, 3, 8, 8}, {1, 1}, {2, 2}},
        Row{"capped_at_48", {0, 0, 1000, 1000}, {6, 4, 988, 992}, {48, 48}, {250, 250}},
        Row{"one_pixel", {0, 0, 1, 1}, {0, 0, 1, 1}, {1, 1}, {1, 1}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const BodyPlan plan = _body_plan(row.clipped);
        EXPECT_EQ(plan.inner, row.inner);
        EXPECT_EQ(plan.small, row.small);
        EXPECT_EQ(plan.through, row.through);
        EXPECT_EQ(plan.size, row.clipped.size());
    }
    // The deep image agrees with an eighth instead, held to the same 1..48: 640 / 8 = 80 becomes
    // 48, 100 / 8 = 12.5 becomes 12, and 7 / 8 is raised to 1.
    EXPECT_EQ(_deep_small_size(QSize(640, 80)), QSize(48, 10));
    EXPECT_EQ(_deep_small_size(QSize(100, 7)), QSize(12, 1));
}

// The shade is 0.94 up to a luminance of 0.35 and then falls by 0.8 per unit: at 0.5 it is 0.94 -
// 0.15 * 0.8 = 0.82. The veil grows from the same knee but drops to 0 above 0.6, where a wallpaper
// counts as light, although the shade goes on falling.
TEST(GlassVeil, DimsMidDarkWallpapersOnly)
{
    struct Row
    {
        const char *name;
        double lum;
        double shade;
        int alpha;
    };
    const std::array rows{
        Row{"dark", 0.2, 0.94, 0},        Row{"knee_0.35", 0.35, 0.94, 0}, Row{"just_above", 0.355, 0.936, 1},
        Row{"lum_0.4", 0.4, 0.90, 10},   Row{"lum_0.5", 0.5, 0.82, 32},   Row{"exactly_light_above", 0.6, 0.74, 54},
        Row{"light", 0.61, 0.732, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(_dark_shade(row.lum), row.shade, 1e-12);
        EXPECT_EQ(_veil_alpha(row.lum), row.alpha);
    }
    // The slope alone would give 0.46 here; the shade has a floor of 0.5.
    EXPECT_EQ(_dark_shade(0.95), 0.5);
}

// ---- Backdrop over an image of its own --------------------------------------

TEST(GlassBackdrop, AlignsAndClipsRectanglesIntoOneMemo)
{
    const Backdrop backdrop(noise(200, 100));
    // Alignment goes outward: x runs from 10.2 to 110.3 and becomes 10 to 111, a width of 101; y
    // runs from 5.7 to 25.7 and becomes 5 to 26, a height of 21.
    const auto [body, lum] = backdrop.body(QRectF(10.2, 5.7, 100.1, 20.0));
    EXPECT_EQ(body.size(), QSize(101, 21));
    EXPECT_GE(lum, 0.0);
    EXPECT_LE(lum, 1.0);
    // The same aligned rectangle is answered from the memo.
    EXPECT_EQ(backdrop.body(QRectF(10, 5, 101, 21)).first.cacheKey(), body.cacheKey());
    // A rectangle that sticks out is clipped first.
    EXPECT_EQ(backdrop.body(QRectF(150, 50, 100, 100)).first.size(), QSize(50, 50));
    EXPECT_EQ(backdrop.size(), QSize(200, 100));
}

// An 8 x 8 rectangle shrinks to a single pixel in its body plan, so enlarging it again can give
// just one colour. The 64 x 64 rectangle keeps several pixels and therefore still varies.
TEST(GlassBackdrop, ATinyRectangleIsOneFlatColour)
{
    const Backdrop backdrop(noise(64, 64));
    const QImage body = backdrop.body(QRectF(20, 20, 8, 8)).first;
    ASSERT_EQ(body.size(), QSize(8, 8));
    EXPECT_TRUE(all_pixels_equal(body));
    EXPECT_FALSE(all_pixels_equal(backdrop.body(QRectF(0, 0, 64, 64)).first));
}

// Light rows move toward white by 0.38 of the remaining distance: 154 + 101 * 0.38 = 192.38, read
// as 192. Dark rows are multiplied by the shade for their luminance and flattened above 0.4.
TEST(GlassBackdrop, LightnessAndRecolouringByLuminance)
{
    struct Row
    {
        const char *name;
        int level;
        bool light;
        int body_level;
    };
    const std::array rows{
        // 153 is a luminance of exactly 0.6: dark. Its shade is 0.74, so the
        // value 0.6 falls to 0.4 + (0.444 - 0.4) * 0.22.
        Row{"exactly_0.6_is_dark", 153, false, 104},
        Row{"above_0.6_is_light", 154, true, 192},
        Row{"white", 255, true, 255},
        Row{"black", 0, false, 0},
        // Up to 0.35 the shade stays 0.94: 0.3 * 0.94 = 0.282.
        Row{"dark_grey", 77, false, 72},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Backdrop backdrop(grey(100, 60, row.level));
        const QRectF rect(0, 0, 100, 60);
        EXPECT_EQ(backdrop.is_light(rect), row.light);
        const auto [body, lum] = backdrop.body(rect);
        EXPECT_EQ(lum > 0.6, row.light);
        expect_grey_near(body.pixelColor(50, 30), row.body_level);
        // Asked a second time because body() has by now stored a luminance of its own. On a flat
        // colour the inset makes no difference, so the answer must hold.
        EXPECT_EQ(backdrop.is_light(rect), row.light);
    }
}

// By area the whole rectangle averages about (8096 * 140 + 1904 * 255) / 10000 = 162, or 0.63,
// which is light. Its inner part is 140 / 255 = 0.55, which is dark. Callers that need one steady
// answer must therefore mind whether body() ran before is_light().
TEST(GlassBackdrop, LightnessMayChangeOnceTheBodyIsMeasured)
{
    // A white rim around grey 140: the whole rectangle is light, the inset
    // part the body reads is not.
    QImage image = filled(100, 100, Qt::white);
    {
        QPainter painter(&image);
        // This is exactly the inset rectangle of a 100 x 100 body: 6 off the sides, 4 off top and
        // bottom.
        painter.fillRect(QRect(6, 4, 88, 92), QColor(140, 140, 140));
    }
    const Backdrop backdrop(image);
    const QRectF rect(0, 0, 100, 100);
    ASSERT_GT(backdrop._rect_lum(rect), 0.6);
    EXPECT_TRUE(backdrop.is_light(rect));
    const double body_lum = backdrop.body(rect).second;
    EXPECT_NEAR(body_lum, 140 / 255.0, 0.01);
    EXPECT_FALSE(backdrop.is_light(rect));
    // body() replaces the remembered luminance of the rectangle with the one it measured, which is
    // what turned is_light() around.
    EXPECT_EQ(backdrop._rect_lum(rect), body_lum);
}

// The image is pure white, so a luminance of 0 shows that nothing was read from it. The body is
// still a usable image, which spares painters a null check.
TEST(GlassBackdrop, ARectangleOutsideIsDark)
{
    const Backdrop backdrop(grey(50, 50, 255));
    EXPECT_EQ(backdrop._rect_lum(QRectF(100, 100, 10, 10)), 0.0);
    EXPECT_FALSE(backdrop.is_light(QRectF(100, 100, 10, 10)));
    EXPECT_FALSE(backdrop.body(QRectF(100, 100, 10, 10)).first.isNull());
}

TEST(GlassBackdrop, OverNoImageItAnswersDarkWithAOnePixelBody)
{
    const Backdrop backdrop{QImage()};
    EXPECT_FALSE(backdrop.is_light(QRectF(0, 0, 20, 20)));
    const auto [body, lum] = backdrop.body(QRectF(0, 0, 20, 20));
    EXPECT_EQ(lum, 0.0);
    ASSERT_EQ(body.size(), QSize(1, 1));
    EXPECT_EQ(body.pixelColor(0, 0), QColor(Qt::black));
}

TEST(GlassBackdrop, DeepImageIsMadeOnceAtTheBackdropSize)
{
    const Backdrop backdrop(grey(640, 80, 255));
    const QImage deep = backdrop.deep();
    EXPECT_EQ(deep.size(), QSize(640, 80));
    EXPECT_EQ(backdrop.deep().cacheKey(), deep.cacheKey());
    // White keeps 18 % of its value in the shadow tone.
    expect_grey_near(deep.pixelColor(320, 40), 46);
}

// ---- Backdrop over a wallpaper sheet ----------------------------------------

TEST(GlassCroppedBackdrop, BodiesComeFromTheLightOrVeiledDarkSheet)
{
    // The dark sheet is made with the default shade of 0.94, and the veil does the extra dimming.
    // Level 153 gives 111 on the sheet, and 111 * (1 - 54 / 255) = 87, where a backdrop over its
    // own image gives 104 for the same grey.
    struct Row
    {
        const char *name;
        int level;
        bool light;
        int body_level;
    };
    const std::array rows{
        // Luminance exactly 0.6: the dark sheet (value 0.43608, level 111)
        // under the strongest veil, alpha 54.
        Row{"exactly_0.6_dark_and_veiled", 153, false, 87},
        Row{"light", 200, true, 220},
        // 0.2 stays under the knee and gets no veil: 0.2 * 0.94.
        Row{"dark_unveiled", 51, false, 48},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CroppedBackdrop backdrop(sheet_of(grey(60, 36, row.level)), QPoint(420, 8), QSize(600, 64));
        const QRectF rect(0, 0, 600, 48);
        // Taken before body() runs: over a sheet, unlike over an image of its own, asking for the
        // body must not change the answer.
        const bool before = backdrop.is_light(rect);
        const auto [body, lum] = backdrop.body(rect);
        EXPECT_EQ(before, row.light);
        EXPECT_EQ(backdrop.is_light(rect), before);
        EXPECT_EQ(lum, backdrop._rect_lum(rect));
        ASSERT_EQ(body.size(), QSize(600, 48));
        expect_grey_near(body.pixelColor(300, 24), row.body_level);
    }
}

TEST(GlassCroppedBackdrop, CutsItsRectangleOutOfTheSheet)
{
    // Left half black, right half white in a 1440 x 900 area.
    QImage small = grey(60, 36, 0);
    {
        QPainter painter(&small);
        // Column 30 of the small image is x = 720 of the wallpaper. The window starts at x = 600,
        // so its own x = 120 is where black turns to white.
        painter.fillRect(QRect(30, 0, 30, 36), Qt::white);
    }
    const CroppedBackdrop backdrop(sheet_of(small), QPoint(600, 100), QSize(240, 100));
    // The window's origin is added, 20 + 600 and 10 + 100, and an empty size is raised to 1 x 1 so
    // that there is a pixel to read.
    EXPECT_EQ(backdrop._full_rect(QRect(20, 10, 0, 0)), QRect(620, 110, 1, 1));
    // This rectangle covers wallpaper x 600 to 700, left of the edge at 720; the next covers 740
    // to 840, right of it.
    EXPECT_FALSE(backdrop.is_light(QRectF(0, 0, 100, 100)));
    EXPECT_TRUE(backdrop.is_light(QRectF(140, 0, 100, 100)));
    EXPECT_EQ(backdrop.body(QRectF(-50, -50, 1000, 1000)).first.size(), QSize(240, 100));
}

// A rectangle wholly outside the surface falls back to one pixel at the window's origin. A
// backdrop over its own image answers dark in that case instead.
TEST(GlassCroppedBackdrop, AnEmptyClipReadsTheWindowsTopLeftPixel)
{
    QImage small = grey(60, 36, 0);
    // Small pixel (20, 12) covers the wallpaper from (20 * 24, 12 * 25) = (480, 300), which is the
    // window's origin below. One white pixel in a black picture proves that this spot is the one
    // read.
    small.setPixel(20, 12, qRgb(255, 255, 255));
    const CroppedBackdrop backdrop(sheet_of(small), QPoint(480, 300), QSize(100, 50));
    const QRectF outside(500, 500, 10, 10);
    EXPECT_EQ(backdrop._rect_lum(outside), 1.0);
    EXPECT_TRUE(backdrop.is_light(outside));
    const QImage body = backdrop.body(outside).first;
    ASSERT_EQ(body.size(), QSize(1, 1));
    EXPECT_EQ(body.pixelColor(0, 0), QColor(255, 255, 255));
}

TEST(GlassCroppedBackdrop, DeepIsTheSheetsShadowAtTheSurfaceSize)
{
    // An empty surface is raised to 1 x 1, even with an origin outside the wallpaper.
    const CroppedBackdrop backdrop(sheet_of(grey(60, 36, 255)), QPoint(-30, 850), QSize(0, 0));
    EXPECT_EQ(backdrop.size(), QSize(1, 1));
    const CroppedBackdrop menu(sheet_of(grey(60, 36, 255)), QPoint(100, 100), QSize(220, 300));
    const QImage deep = menu.deep();
    EXPECT_EQ(deep.size(), QSize(220, 300));
    EXPECT_EQ(menu.deep().cacheKey(), deep.cacheKey());
    expect_grey_near(deep.pixelColor(110, 150), 46);
}

// ---- The canvas as a source -------------------------------------------------

class FakeCanvas : public QWidget, public CanvasGlassSource
{
public:
    // Points into this widget's own member, so the pointer lasts until the workspace is assigned
    // or reset; null stands for no workspace.
    const Workspace *glass_active_workspace() const override { return workspace ? &*workspace : nullptr; }
    QPixmap glass_cached_pixmap() const override { return pixmap; }
    QString glass_cached_pixmap_path() const override { return pixmap_path; }

    std::optional<Workspace> workspace;
    QPixmap pixmap;
    QString pixmap_path;
    QColor face = Qt::red;
    // Rendering the widget into a pixmap runs paintEvent, so this count tells whether the glass
    // grabbed the canvas or managed without.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), face);
    }
};

Workspace workspace_with(std::optional<qint64> id, const QString &type, const QString &value)
{
    Workspace ws;
    ws.id = id;
    ws.wallpaper_type = type;
    ws.wallpaper_value = value;
    return ws;
}

// Gives null for a null backdrop as well as for one that is not cropped. Holding the returned
// pointer keeps the sheet alive, so a later sheet cannot reuse its address and pass for the same
// one.
std::shared_ptr<const WallpaperGlass> sheet_behind(const std::shared_ptr<Backdrop> &backdrop)
{
    const auto *cropped = dynamic_cast<const CroppedBackdrop *>(backdrop.get());
    return cropped ? cropped->sheet() : nullptr;
}

class GlassCanvasSource : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The canvas starts 25 pixels down, so global and canvas coordinates differ and a missing
        // conversion shows in the origin.
        canvas.move(0, 25);
        canvas.resize(480, 300);
    }

    std::shared_ptr<const WallpaperGlass> sheet_for(const QRect &global_rect = QRect(100, 40, 300, 200))
    {
        return sheet_behind(_canvas_backdrop(canvas, canvas, global_rect));
    }

    FakeCanvas canvas;
};

// The value is read as a colour whatever the type says, as the GRADIENT row shows; an unreadable
// value or a missing workspace falls back to #0D0F18. The sheet keeps the canvas size as its full
// size although its image is just 16 x 16.
TEST_F(GlassCanvasSource, ColourWallpapersMakeAFlatSixteenPixelSheet)
{
    struct Row
    {
        const char *name;
        std::optional<Workspace> workspace;
        QColor expected;
    };
    const std::array rows{
        Row{"valid_colour", workspace_with(3, QStringLiteral("COLOR"), QStringLiteral("#336699")), QColor(0x33, 0x66, 0x99)},
        Row{"invalid_colour", workspace_with(4, QStringLiteral("COLOR"), QStringLiteral("nonsense")), QColor(0x0D, 0x0F, 0x18)},
        Row{"other_type", workspace_with(5, QStringLiteral("GRADIENT"), QStringLiteral("#FFFFFF")), QColor(0xFF, 0xFF, 0xFF)},
        Row{"no_workspace", std::nullopt, QColor(0x0D, 0x0F, 0x18)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        canvas.workspace = row.workspace;
        const auto sheet = sheet_for();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->raw_small.size(), QSize(16, 16));
        EXPECT_EQ(sheet->raw_small.pixelColor(8, 8), row.expected);
        EXPECT_EQ(sheet->full_w, 480);
        EXPECT_EQ(sheet->full_h, 300);
    }
    // A colour can be filled in directly, so the canvas must not have been painted for it.
    EXPECT_EQ(canvas.paints, 0);
}

// The sheet is remembered under the workspace id together with its wallpaper. No workspace is the
// same key as no id with the default colour, while id 1 with that very colour gets a sheet of its
// own.
TEST_F(GlassCanvasSource, NoWorkspaceKeysAsAnUnnumberedDefaultColour)
{
    const auto without = sheet_for();
    canvas.workspace = workspace_with(std::nullopt, QStringLiteral("COLOR"), QStringLiteral("#0D0F18"));
    EXPECT_EQ(sheet_for(), without);
    canvas.workspace = workspace_with(1, QStringLiteral("COLOR"), QStringLiteral("#0D0F18"));
    EXPECT_NE(sheet_for(), without);
}

TEST_F(GlassCanvasSource, APendingImageWallpaperIsGrabbedThenReplacedWhenReady)
{
    // No pixmap is cached yet, so the glass has to paint the canvas, whose red face then shows in
    // the sheet.
    canvas.workspace = workspace_with(2, QStringLiteral("IMAGE"), QStringLiteral("hills.jpg"));
    const auto pending = sheet_for();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(canvas.paints, 1);
    EXPECT_EQ(pending->raw_small.size(), QSize(20, 12));
    EXPECT_EQ(pending->raw_small.pixelColor(10, 6), QColor(Qt::red));

    // Another rectangle over the same canvas shares the sheet: no new grab.
    const auto second = _canvas_backdrop(canvas, canvas, QRect(0, 25, 50, 50));
    EXPECT_EQ(sheet_behind(second), pending);
    EXPECT_EQ(canvas.paints, 1);

    QPixmap loaded(480, 300);
    loaded.fill(Qt::blue);
    // Pixmap and path are set together: the path ends in the workspace's hills.jpg, and the blue
    // picture now stands for that wallpaper.
    canvas.pixmap = loaded;
    canvas.pixmap_path = QStringLiteral("/wallpapers/hills.jpg");
    const auto ready = sheet_for();
    ASSERT_NE(ready, nullptr);
    EXPECT_NE(ready, pending);
    // Still one paint: the finished picture is read from the cached pixmap instead of grabbing the
    // canvas again.
    EXPECT_EQ(canvas.paints, 1);
    EXPECT_EQ(ready->raw_small.size(), QSize(20, 12));
    EXPECT_EQ(ready->raw_small.pixelColor(10, 6), QColor(Qt::blue));
    EXPECT_EQ(sheet_for(QRect(5, 5, 10, 10)), ready);
}

TEST_F(GlassCanvasSource, OriginIsTheRectangleInCanvasCoordinates)
{
    canvas.resize(1440, 900);
    const auto backdrop = _canvas_backdrop(canvas, canvas, QRect(100, 40, 300, 200));
    const auto *cropped = dynamic_cast<const CroppedBackdrop *>(backdrop.get());
    ASSERT_NE(cropped, nullptr);
    // The global point (100, 40) less the canvas position (0, 25) gives (100, 15).
    EXPECT_EQ(cropped->origin(), QPoint(100, 15));
    EXPECT_EQ(cropped->size(), QSize(300, 200));
    // Another canvas size is another sheet.
    const auto before = cropped->sheet();
    canvas.resize(1280, 800);
    EXPECT_NE(sheet_for(), before);
}

TEST_F(GlassCanvasSource, OnlyAVisibleCanvasClassIsFound)
{
    canvas.show();
    EXPECT_EQ(_find_canvas(), nullptr) << "a widget of another class is no canvas";
}

// ---- The system desktop picture ---------------------------------------------

class GlassSystemPicture : public ::testing::Test
{
protected:
    // The runner must be in place before the cache asks, or the question would go to the real
    // command. The scripted reply has the form the settings tool prints: a quoted file URL and a
    // newline.
    void SetUp() override
    {
        runner = std::make_shared<native::StandInCommandRunner>();
        native::set_command_runner_api(runner);
        path = QDir::home().filePath(QStringLiteral("desktop.png"));
        runner->script(QStringLiteral("/usr/bin/gsettings"),
                       native::CommandResult{true, 0, "'" + QUrl::fromLocalFile(path).toEncoded() + "'\n", {}});
        ask_settings_again();
    }

    // The glass takes the desktop picture cache's last answer: after the
    // settings change the cache asks again (on its worker) before a case
    // looks.
    static void ask_settings_again()
    {
        auto *cache = kestrune::platform::gnome::DesktopPictureCache::instance();
        ASSERT_NE(cache, nullptr);
        // The spy is connected before refresh() so that a quick answer is not missed.
        QSignalSpy answered(cache, &kestrune::platform::gnome::DesktopPictureCache::answered);
        cache->refresh();
        // A failed assertion leaves just this helper, not the test that called it.
        ASSERT_TRUE(answered.wait(5000));
    }

    void write_picture(const QColor &colour) const { ASSERT_TRUE(filled(320, 200, colour).save(path, "PNG")); }
    void write_bytes(const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Sets the time outright, so a test can make a file look changed or unchanged without waiting
    // for the clock. ReadWrite matters: opening with WriteOnly would empty the picture.
    void set_mtime(qint64 secs) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(secs), QFileDevice::FileModificationTime));
    }

    std::shared_ptr<native::StandInCommandRunner> runner;
    QString path;
};

TEST_F(GlassSystemPicture, StartsEmptyAndStaysSoWithoutAPicture)
{
    // Replaces the picture path scripted in SetUp with an empty result; asking again is needed
    // because the cache still holds the earlier answer.
    runner->script(QStringLiteral("/usr/bin/gsettings"), native::CommandResult{});
    ask_settings_again();
    EXPECT_TRUE(_mac_wallpaper().isNull());
    EXPECT_EQ(_wallpaper_memo().path, QString());
    EXPECT_EQ(_wallpaper_memo().mtime, 0.0);
    EXPECT_EQ(desktop_backdrop(QRect(10, 10, 100, 50)), nullptr);
}

TEST_F(GlassSystemPicture, TheStoreComesFirstAndSettingsOnlyUnderLinux)
{
    using kestrune::platform::PlatformProfile;
    write_picture(Qt::white);
    const QString stored = QDir::home().filePath(QStringLiteral("stored.png"));
    ASSERT_TRUE(filled(8, 8, Qt::black).save(stored, "PNG"));
    const QString store_file =
        QDir::home().filePath(QStringLiteral("Library/Application Support/com.apple.wallpaper/Store/Index.plist"));
    const QByteArray store = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Desktop</key><string>"
                             + QUrl::fromLocalFile(stored).toEncoded() + "</string></dict></plist>\n";
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        bool with_store;
        std::optional<QString> expected;
    };
    // The Windows class has no store to ask at all.
    const std::array rows{
        Row{"linux_settings", PlatformProfile::linux, false, path},
        Row{"mac_without_store", PlatformProfile::mac, false, std::nullopt},
        Row{"windows", PlatformProfile::windows, false, std::nullopt},
        Row{"linux_store_first", PlatformProfile::linux, true, stored},
        Row{"mac_store", PlatformProfile::mac, true, stored},
        Row{"windows_ignores_store", PlatformProfile::windows, true, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The file object ends with this block, which flushes and closes the store before the
        // lookup reads it.
        if (row.with_store) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(store_file).path()));
            QFile file(store_file);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(store);
        }
        const kestrune::platform::ScopedProfile profile(row.profile);
        EXPECT_EQ(kestrune::platform::glass_desktop_picture(), row.expected);
    }
}

// The memo goes by path and modification time, not by content: a later time on the same bytes is
// enough to decode again, seen as a new cacheKey.
TEST_F(GlassSystemPicture, IsDecodedOnlyWhenItsFileChanges)
{
    write_picture(Qt::darkGreen);
    set_mtime(1'700'000'000);
    const QImage first = _mac_wallpaper();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(_wallpaper_memo().path, path);
    EXPECT_EQ(_wallpaper_memo().mtime, 1'700'000'000.0);
    EXPECT_EQ(_mac_wallpaper().cacheKey(), first.cacheKey());

    set_mtime(1'700'000'060);
    const QImage touched = _mac_wallpaper();
    EXPECT_NE(touched.cacheKey(), first.cacheKey());
    EXPECT_EQ(_wallpaper_memo().mtime, 1'700'000'060.0);
}

// A desktop-sized picture is decoded reduced, its aspect and colour kept;
// a small one as it is.
TEST_F(GlassSystemPicture, ALargePictureIsDecodedReduced)
{
    struct Row
    {
        const char *name;
        QSize stored;
        QSize decoded;
    };
    // The shorter side comes down to 256 and the longer one follows: 2560 * 256 / 1440 = 455.1, so
    // 455 x 256. A picture whose shorter side is already below that, such as 200, is left alone.
    const std::array rows{
        Row{"desktop_sized", QSize(2560, 1440), QSize(455, 256)},
        Row{"portrait", QSize(1000, 3000), QSize(256, 768)},
        Row{"small", QSize(320, 200), QSize(320, 200)},
    };
    qint64 mtime = 1'700'000'000;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(filled(row.stored.width(), row.stored.height(), QColor(30, 120, 200)).save(path, "PNG"));
        // Every row writes to the same path, so without a new time the memo would answer with the
        // previous row's picture.
        set_mtime(++mtime);
        const QImage picture = _mac_wallpaper();
        EXPECT_EQ(picture.size(), row.decoded);
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(30, 120, 200));
    }
}

// A failed decode is stored like a good one, with its path and a null image, so a broken file is
// not decoded again at every request.
TEST_F(GlassSystemPicture, AnUndecodablePictureIsRememberedEmpty)
{
    write_bytes("not a picture");
    set_mtime(1'700'000'000);
    EXPECT_EQ(desktop_backdrop(QRect(10, 10, 100, 50)), nullptr);
    EXPECT_EQ(_wallpaper_memo().path, path);
    EXPECT_TRUE(_wallpaper_memo().image.isNull());

    // Mended in place under the same time: not looked at again.
    write_picture(Qt::white);
    set_mtime(1'700'000'000);
    EXPECT_TRUE(_mac_wallpaper().isNull());
    // One second later is a different key, and the mended picture is finally read.
    set_mtime(1'700'000'001);
    EXPECT_FALSE(_mac_wallpaper().isNull());
}

TEST_F(GlassSystemPicture, WithoutACanvasTheScreensPictureIsTheBackdrop)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    write_picture(QColor(200, 40, 40));
    set_mtime(1'700'000'000);
    // Placed relative to the screen's corner, so the expected origin (30, 20) holds wherever the
    // primary screen sits.
    const QRect rect(area.x() + 30, area.y() + 20, 200, 100);
    const auto backdrop = desktop_backdrop(rect);
    const auto *cropped = dynamic_cast<const CroppedBackdrop *>(backdrop.get());
    ASSERT_NE(cropped, nullptr);
    EXPECT_EQ(cropped->origin(), QPoint(30, 20));
    const auto sheet = cropped->sheet();
    const auto [sw, sh] = _small_dims(area.size());
    EXPECT_EQ(sheet->raw_small.size(), QSize(sw, sh));
    EXPECT_EQ(sheet->full_w, area.width());
    const QColor middle = sheet->raw_small.pixelColor(sw / 2, sh / 2);
    EXPECT_NEAR(middle.red(), 200, 1);
    EXPECT_NEAR(middle.green(), 40, 1);

    // Same picture, another rectangle: the same sheet. A touched file: anew.
    EXPECT_EQ(sheet_behind(desktop_backdrop(rect.translated(5, 5))), sheet);
    set_mtime(1'700'000'100);
    EXPECT_NE(sheet_behind(desktop_backdrop(rect)), sheet);
}

// ---- Screen grabs -----------------------------------------------------------

TEST(GlassScreenCapture, OnlyX11GrantsItWithoutAsking)
{
    struct Row
    {
        const char *platform;
        bool allowed;
    };
    // An empty platform name is refused like the others; permission needs a name that is known to
    // allow it.
    const std::array rows{Row{"xcb", true}, Row{"offscreen", false}, Row{"wayland", false}, Row{"", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.platform);
        EXPECT_EQ(kestrune::platform::screen_capture_allowed(QString::fromLatin1(row.platform)), row.allowed);
    }
    // The tests run offscreen: no permission, so nothing is grabbed.
    EXPECT_FALSE(_screen_capture_allowed());
    EXPECT_EQ(screen_backdrop(QRect(0, 0, 100, 100)), nullptr);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
