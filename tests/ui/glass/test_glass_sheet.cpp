/*
 * Checks how small glass sheets are sized, how a rectangle on the full area maps onto their
 * pixels, and how they are recoloured and cached. The cache tests look up numbered keys with a
 * maker that counts its calls, so the count tells a hit from a new sheet. They all work on one
 * shared cache, which the fixture empties before and after each test. Within a test the order of
 * lookups matters, because it decides which sheet is evicted next.
 */
#include "support/test_pictures.h"
#include "ui/glass/glass_sheet.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <array>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::ui;

using kestrune::test::filled;

namespace {

// Each `n` gives another path and another time, so two numbers never share a sheet.
NativeSheetKey native_key(int n)
{
    return {QStringLiteral("/pictures/%1.png").arg(n), 1000.0 + n, 1920, 1080};
}

// The maker keeps its own image but only a pointer to the counter, which has to outlive it. A null
// image still counts as a call, which the test for failed makes relies on.
SmallMaker maker(int *calls, QImage image = filled(4, 4, Qt::gray))
{
    return [calls, image]() {
        ++*calls;
        return image;
    };
}

TEST(GlassSmallDims, IsATwentyFourthOfEachSideWithinBounds)
{
    struct Row
    {
        const char *name;
        QSize full;
        int w;
        int h;
    };
    // 1440 by 900 gives 60 by 37.5, and the height is held at 36; 1280 by 800 gives 53.3 by 33.3,
    // cut to 53 by 33. Wide screens stop at 64, and anything small, zero or invalid is raised to
    // 16 by 12.
    const std::array rows{
        Row{"qhd", {2560, 1440}, 64, 36},       Row{"full_hd", {1920, 1080}, 64, 36},
        Row{"hd_plus", {1536, 864}, 64, 36},    Row{"wxga_plus", {1440, 900}, 60, 36},
        Row{"wxga", {1280, 800}, 53, 33},       Row{"tiny_edge", {384, 288}, 16, 12},
        Row{"smaller", {200, 100}, 16, 12},     Row{"zero", {0, 0}, 16, 12},
        Row{"invalid", QSize(), 16, 12},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(_small_dims(row.full), std::pair(row.w, row.h));
    }
}

TEST(GlassSheetMapRect, LandsInsideTheSmallImage)
{
    // One small pixel stands for 1440 / 60 = 24 units across and 900 / 36 = 25 down.
    const WallpaperGlass sheet(QSize(1440, 900), filled(60, 36, Qt::black));
    struct Row
    {
        const char *name;
        QRect full;
        QRect expected;
    };
    // In the first row the left edge is 420 / 24 = 17.5, cut to 17, and the right edge 1020 / 24 =
    // 42.5, cut to 42 and widened to 43, so the width is 26. Downwards 72 / 25 gives 2, widened to
    // 3. Results are held inside the image and are at least one pixel in size.
    const std::array rows{
        Row{"worked_example", {420, 8, 600, 64}, {17, 0, 26, 3}},
        Row{"whole_area", {0, 0, 1440, 900}, {0, 0, 60, 36}},
        Row{"empty_rect", {480, 300, 0, 0}, {20, 12, 1, 1}},
        // An edge that maps exactly is still widened by one small pixel.
        Row{"exact_edge_widened", {0, 0, 24, 25}, {0, 0, 2, 2}},
        Row{"far_above_left", {-5000, -5000, 10, 10}, {0, 0, 1, 1}},
        Row{"far_beyond_bottom_right", {5000, 5000, 10, 10}, {59, 35, 1, 1}},
        Row{"partly_outside", {1400, -20, 200, 60}, {58, 0, 2, 2}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sheet.map_rect(row.full), row.expected);
    }
}

TEST(GlassSheet, KeepsAnRgb32CopyAndAtLeastOnePixelOfArea)
{
    const QImage argb = filled(6, 4, QColor(10, 20, 30, 100), QImage::Format_ARGB32);
    const WallpaperGlass sheet(QSize(0, 0), argb);
    EXPECT_EQ(sheet.full_w, 1);
    EXPECT_EQ(sheet.full_h, 1);
    EXPECT_EQ(sheet.raw_small.format(), QImage::Format_RGB32);
    EXPECT_EQ(sheet.raw_small.size(), QSize(6, 4));
    // The sheet converts its own copy; the image passed in keeps its format.
    EXPECT_EQ(argb.format(), QImage::Format_ARGB32);
    // Mapping against a 1 x 1 area never divides by zero.
    EXPECT_EQ(sheet.map_rect(QRect(0, 0, 1, 1)), QRect(0, 0, 6, 4));
}

TEST(GlassSheet, VariantsAreRecolouredOnceAndKept)
{
    const WallpaperGlass sheet(QSize(1920, 1080), filled(16, 12, Qt::white));
    const QImage light = sheet.light_sheet();
    const QImage dark = sheet.dark_sheet();
    const QImage deep = sheet.deep_sheet();
    // Recolouring changes the pixels but not the size, so one mapped rect fits every variant.
    for (const QImage &variant : {light, dark, deep})
        EXPECT_EQ(variant.size(), QSize(16, 12));
    // The same image data comes back: nothing was recoloured again.
    EXPECT_EQ(sheet.light_sheet().cacheKey(), light.cacheKey());
    EXPECT_EQ(sheet.dark_sheet().cacheKey(), dark.cacheKey());
    EXPECT_EQ(sheet.deep_sheet().cacheKey(), deep.cacheKey());
    // White: light stays white, dark falls to value 0.5188, deep to 0.18.
    EXPECT_EQ(light.pixelColor(3, 3), QColor(255, 255, 255));
    // 0.5188 * 255 is 132.3 and 0.18 * 255 is 45.9; the tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(dark.pixelColor(3, 3).red(), 132, 1);
    EXPECT_NEAR(deep.pixelColor(3, 3).red(), 46, 1);
}

class GlassSheetCache : public ::testing::Test
{
protected:
    // The cache outlives a single test, so sheets left by another one would upset the counts.
    void SetUp() override { _clear_sheet_cache(); }
    void TearDown() override { _clear_sheet_cache(); }
};

TEST_F(GlassSheetCache, AHitReturnsTheSheetWithoutMaking)
{
    int calls = 0;
    const auto first = _cached_sheet(native_key(1), QSize(1920, 1080), maker(&calls));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->full_w, 1920);
    // Another full size on a hit is ignored, and nothing is made.
    const auto again = _cached_sheet(native_key(1), QSize(10, 10), maker(&calls));
    // The same pointer, not just an equal sheet, shows that the stored one came back.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->full_w, 1920);
    EXPECT_EQ(calls, 1);
}

TEST_F(GlassSheetCache, SeventeenKeysEvictTheLeastRecentlyUsed)
{
    int calls = 0;
    // Holding this pointer keeps the sheet alive after its eviction. That also makes the later
    // comparison with `remade` sound, since the address cannot be reused meanwhile.
    const auto oldest = _cached_sheet(native_key(0), QSize(100, 100), maker(&calls));
    for (int n = 1; n <= 16; ++n)
        _cached_sheet(native_key(n), QSize(100, 100), maker(&calls));
    EXPECT_EQ(_sheet_cache_size(), 16);
    EXPECT_EQ(calls, 17);
    // The first key is gone and made anew; key 1 is still a hit until then.
    _cached_sheet(native_key(16), QSize(100, 100), maker(&calls));
    EXPECT_EQ(calls, 17);
    // Bringing key 0 back pushes out another key in turn, so the size is still 16 at the end.
    const auto remade = _cached_sheet(native_key(0), QSize(100, 100), maker(&calls));
    EXPECT_EQ(calls, 18);
    EXPECT_NE(remade, oldest);
    // The evicted sheet lives on while someone holds it.
    EXPECT_EQ(oldest->raw_small.size(), QSize(4, 4));
    EXPECT_EQ(_sheet_cache_size(), 16);
}

TEST_F(GlassSheetCache, AHitOnTheOldestMakesTheSecondOldestGoFirst)
{
    int calls = 0;
    for (int n = 0; n < 16; ++n)
        _cached_sheet(native_key(n), QSize(100, 100), maker(&calls));
    // This hit makes key 0 the most recently used and leaves key 1 as the next to go when key 16
    // arrives.
    _cached_sheet(native_key(0), QSize(100, 100), maker(&calls));
    _cached_sheet(native_key(16), QSize(100, 100), maker(&calls));
    ASSERT_EQ(calls, 17);
    // Key 0 is looked up before key 1, because making key 1 again evicts one more sheet.
    _cached_sheet(native_key(0), QSize(100, 100), maker(&calls));
    EXPECT_EQ(calls, 17) << "the touched oldest key must have stayed";
    _cached_sheet(native_key(1), QSize(100, 100), maker(&calls));
    EXPECT_EQ(calls, 18) << "the second key must have been evicted";
}

TEST_F(GlassSheetCache, ANullMakeStoresNothingAndIsRetried)
{
    int calls = 0;
    EXPECT_EQ(_cached_sheet(native_key(1), QSize(100, 100), maker(&calls, QImage())), nullptr);
    EXPECT_EQ(_sheet_cache_size(), 0);
    // With an empty maker there is nothing to call, so the counter stays at 1 and the result is
    // null again.
    EXPECT_EQ(_cached_sheet(native_key(1), QSize(100, 100), SmallMaker()), nullptr);
    EXPECT_NE(_cached_sheet(native_key(1), QSize(100, 100), maker(&calls)), nullptr);
    // One call returned the null image and one made the sheet; had the failure been stored, the
    // second would not have happened.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(_sheet_cache_size(), 1);
}

TEST_F(GlassSheetCache, KeysAreEqualOnlyWhenEveryElementIs)
{
    const CanvasSheetKey canvas{std::nullopt, QStringLiteral("COLOR"), QStringLiteral("#0D0F18"), 1920, 1080, false};
    const NativeSheetKey native{QStringLiteral("/p.png"), 1.5, 1920, 1080};
    struct Row
    {
        const char *name;
        SheetKey key;
    };
    // The key is taken by value, so each row changes one field of a fresh copy and `canvas` and
    // `native` stay as they are.
    auto with = [](auto key, auto change) {
        change(key);
        return key;
    };
    // An id of 0 must differ from no id at all, and a time that is off by a ten-millionth must
    // count as another file state.
    const std::array rows{
        Row{"canvas_workspace_id", with(canvas, [](auto &k) { k.workspace_id = 0; })},
        Row{"canvas_type", with(canvas, [](auto &k) { k.wallpaper_type = QStringLiteral("IMAGE"); })},
        Row{"canvas_wallpaper", with(canvas, [](auto &k) { k.wallpaper = QStringLiteral("#0D0F19"); })},
        Row{"canvas_width", with(canvas, [](auto &k) { k.width = 1919; })},
        Row{"canvas_height", with(canvas, [](auto &k) { k.height = 1079; })},
        Row{"canvas_ready", with(canvas, [](auto &k) { k.ready = true; })},
        Row{"native_path", with(native, [](auto &k) { k.path = QStringLiteral("/q.png"); })},
        Row{"native_mtime_exact", with(native, [](auto &k) { k.mtime = 1.5000001; })},
        Row{"native_width", with(native, [](auto &k) { k.width = 1280; })},
        Row{"native_height", with(native, [](auto &k) { k.height = 800; })},
    };
    int calls = 0;
    _cached_sheet(canvas, QSize(1920, 1080), maker(&calls));
    _cached_sheet(native, QSize(1920, 1080), maker(&calls));
    _cached_sheet(canvas, QSize(1920, 1080), maker(&calls));
    _cached_sheet(native, QSize(1920, 1080), maker(&calls));
    // Four lookups but two makes: each base key is found again when nothing has changed.
    ASSERT_EQ(calls, 2);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const int before = calls;
        _cached_sheet(row.key, QSize(1920, 1080), maker(&calls));
        // Two base keys and ten rows make twelve sheets, below the limit of 16, so nothing is
        // evicted and each extra call means that the key was really seen as new.
        EXPECT_EQ(calls, before + 1);
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
