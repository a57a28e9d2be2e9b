#include "platform/native/shell/gdi_standin.h"
#include "platform/windows/windows_gdi.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::platform;
namespace native = kestrune::platform::native;
namespace win = kestrune::platform::windows;

namespace {

// Blue comes first, as in 32-bit GDI bitmaps. Four single bytes leave no padding, so an array of
// these can be passed as a plain run of pixel bytes.
struct Bgra
{
    unsigned char b, g, r, a;
};

// A bitmap of the given rows (top row first), stored as GDI keeps it:
// bottom-up unless `top_down`.
native::StandInBitmap bitmap(const std::vector<std::vector<Bgra>> &rows, bool top_down = false)
{
    native::StandInBitmap bmp;
    // The width comes from the first row, so there must be at least one row and the rows must be
    // equally long.
    bmp.width = std::int32_t(rows.front().size());
    const auto height = std::int32_t(rows.size());
    // A negative height is GDI's mark for rows stored top first: three rows give -3 top-down and 3
    // bottom-up.
    bmp.height = top_down ? -height : height;
    for (int i = 0; i < height; ++i) {
        // Bottom-up storage starts with the last row: with three rows, i = 0 takes rows[2] and i =
        // 2 takes rows[0].
        const auto &row = rows[top_down ? i : height - 1 - i];
        for (const Bgra &p : row)
            bmp.bits.append(char(p.b)).append(char(p.g)).append(char(p.r)).append(char(p.a));
    }
    return bmp;
}

struct Gdi
{
    Gdi()
        : api(std::make_shared<native::StandInGdiApi>())
    {
        native::set_gdi_api(api);
    }
    ~Gdi() { native::set_gdi_api(nullptr); }
    std::shared_ptr<native::StandInGdiApi> api;
};

struct FormatRow
{
    const char *name;
    std::vector<Bgra> pixels;
    // Empty when the alpha channel carries no information and the pixels must not be read as
    // transparent.
    std::optional<QImage::Format> format;
};

class AlphaFormat : public ::testing::TestWithParam<FormatRow>
{
};

TEST_P(AlphaFormat, ChosenFromThePixels)
{
    const auto &pixels = GetParam().pixels;
    // The second argument counts pixels, not bytes.
    EXPECT_EQ(win::_choose_alpha_format(&pixels.front().b, pixels.size()), GetParam().format);
}

// Partly transparent pixels decide. If a colour in one of them exceeds its alpha, such as green
// 129 with alpha 128, the data cannot be premultiplied and is read as straight alpha. Fully clear
// pixels are ignored even when they hold colour. With no partial pixel the answer is straight
// alpha, and with alpha zero throughout there is no answer.
INSTANTIATE_TEST_SUITE_P(
    Rows, AlphaFormat,
    ::testing::Values(
        FormatRow{"all_alpha_zero", {{10, 20, 30, 0}, {0, 0, 0, 0}}, std::nullopt},
        FormatRow{"only_opaque_and_clear", {{10, 20, 30, 255}, {200, 0, 0, 0}}, QImage::Format_ARGB32},
        FormatRow{"partial_colour_at_most_alpha",
                  {{10, 20, 30, 128}, {128, 128, 128, 128}, {0, 0, 0, 255}},
                  QImage::Format_ARGB32_Premultiplied},
        FormatRow{"one_partial_pixel_exceeds",
                  {{10, 20, 30, 128}, {0, 0, 0, 255}, {10, 129, 5, 128}, {1, 1, 1, 64}},
                  QImage::Format_ARGB32},
        FormatRow{"opaque_colour_above_alpha_ignored", {{255, 255, 255, 255}, {40, 40, 40, 50}},
                  QImage::Format_ARGB32_Premultiplied},
        FormatRow{"clear_pixel_with_colour_ignored", {{255, 0, 0, 0}, {40, 40, 40, 50}},
                  QImage::Format_ARGB32_Premultiplied},
        FormatRow{"alpha_one", {{1, 1, 1, 1}}, QImage::Format_ARGB32_Premultiplied}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HbitmapToQImage, EmptyHandleMakesNoCall)
{
    Gdi gdi;
    EXPECT_TRUE(win::_hbitmap_to_qimage(0).isNull());
    win::_delete_gdi_object(0);
    win::_destroy_hicon(0);
    // Handle 0 must be turned away before the native layer, by the converter and by both release
    // helpers.
    EXPECT_EQ(gdi.api->calls(), 0);
}

TEST(HbitmapToQImage, KeepsAlphaAndRowOrderForBothOrientations)
{
    // The partial pixels keep their colours within alpha (100 of 128, 50 of 64), so the
    // premultiplied format is chosen. The corners differ, so an image turned upside down would be
    // noticed.
    const std::vector<std::vector<Bgra>> rows{{{0, 0, 200, 255}, {0, 0, 0, 0}},
                                              {{0, 100, 0, 128}, {50, 0, 0, 64}},
                                              {{9, 9, 9, 255}, {255, 255, 255, 255}}};
    for (const bool top_down : {false, true}) {
        Gdi gdi;
        const native::Handle handle = gdi.api->add_bitmap(bitmap(rows, top_down));
        const QImage image = win::_hbitmap_to_qimage(handle);
        ASSERT_FALSE(image.isNull()) << top_down;
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image.size(), QSize(2, 3));
        EXPECT_EQ(image.pixel(0, 0), qRgba(200, 0, 0, 255)) << top_down;
        EXPECT_EQ(image.pixel(1, 2), qRgba(255, 255, 255, 255)) << top_down;
        // Just the alpha is compared here, because reading a colour back from premultiplied data
        // can round it.
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 64);
        // Shows that the pixels were copied directly; without this check a result produced by Qt's
        // conversion could pass unnoticed.
        EXPECT_TRUE(gdi.api->qt_bitmap_conversions().isEmpty());
        EXPECT_EQ(gdi.api->dcs_taken(), 1);
        EXPECT_EQ(gdi.api->dcs_released(), 1);
    }
}

TEST(HbitmapToQImage, StraightAlphaKeepsColours)
{
    Gdi gdi;
    // Green 200 is above alpha 100, which forces straight alpha. Read as premultiplied, the
    // colours would come out wrong.
    const native::Handle handle = gdi.api->add_bitmap(bitmap({{{10, 200, 30, 100}, {0, 0, 0, 255}}}));
    const QImage image = win::_hbitmap_to_qimage(handle);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(0, 0), qRgba(30, 200, 10, 100));
}

TEST(HbitmapToQImage, ImageOutlivesTheBitmapAndTheHandleStaysTheCallers)
{
    Gdi gdi;
    const native::Handle handle = gdi.api->add_bitmap(bitmap({{{1, 2, 3, 255}}}));
    const QImage image = win::_hbitmap_to_qimage(handle);
    // Converting must not delete the bitmap: the caller still owns the handle and releases it
    // itself below.
    EXPECT_TRUE(gdi.api->deleted_objects().isEmpty());
    EXPECT_EQ(gdi.api->live_handles(), QList<native::Handle>{handle});
    win::_delete_gdi_object(handle);
    EXPECT_EQ(gdi.api->deleted_objects(), QList<native::Handle>{handle});
    // Read after the bitmap is gone, so the image must own its pixels instead of pointing into GDI
    // memory.
    EXPECT_EQ(image.pixel(0, 0), qRgba(3, 2, 1, 255));
}

TEST(HbitmapToQImage, HandleAbove32BitsIsPassedWhole)
{
    Gdi gdi;
    const native::Handle handle = gdi.api->add_bitmap(bitmap({{{1, 2, 3, 255}}}));
    ASSERT_GT(handle, native::Handle(0xFFFFFFFFu));
    EXPECT_FALSE(win::_hbitmap_to_qimage(handle).isNull());
    EXPECT_TRUE(gdi.api->qt_bitmap_conversions().isEmpty());
}

// Cases that leave the pixels to Qt's own conversion.
struct FallbackRow
{
    const char *name;
    std::function<native::Handle(native::StandInGdiApi &)> make;
};

class QtConversionFallback : public ::testing::TestWithParam<FallbackRow>
{
};

TEST_P(QtConversionFallback, HandedToQt)
{
    Gdi gdi;
    const native::Handle handle = GetParam().make(*gdi.api);
    const QImage image = win::_hbitmap_to_qimage(handle);
    // The original handle has to reach Qt, and exactly once.
    EXPECT_EQ(gdi.api->qt_bitmap_conversions(), QList<native::Handle>{handle});
    EXPECT_NE(image.format(), QImage::Format_ARGB32_Premultiplied);
    // Compares the two counts without fixing a number, since a case may be turned away before a
    // device context is taken.
    EXPECT_EQ(gdi.api->dcs_taken(), gdi.api->dcs_released());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QtConversionFallback,
    ::testing::Values(
        FallbackRow{"not_a_bitmap", [](native::StandInGdiApi &api) { return api.add_icon(QImage()); }},
        FallbackRow{"twenty_four_bits",
                    [](native::StandInGdiApi &api) {
                        native::StandInBitmap b = bitmap({{{1, 2, 3, 255}}});
                        b.bits_pixel = 24;
                        return api.add_bitmap(b);
                    }},
        FallbackRow{"zero_width",
                    [](native::StandInGdiApi &api) {
                        native::StandInBitmap b;
                        b.height = 4;
                        return api.add_bitmap(b);
                    }},
        FallbackRow{"zero_height",
                    [](native::StandInGdiApi &api) {
                        native::StandInBitmap b;
                        b.width = 4;
                        return api.add_bitmap(b);
                    }},
        FallbackRow{"all_alpha_zero",
                    [](native::StandInGdiApi &api) {
                        // The pixels have colour but no alpha, so no alpha format can be chosen
                        // and a direct copy would look fully transparent.
                        return api.add_bitmap(bitmap({{{50, 60, 70, 0}, {1, 1, 1, 0}}}));
                    }},
        FallbackRow{"no_lines_copied",
                    [](native::StandInGdiApi &api) {
                        // Makes the copy deliver no lines, which counts as a failure even though
                        // the bitmap itself is well formed.
                        api.set_dib_line_limit(0);
                        return api.add_bitmap(bitmap({{{1, 2, 3, 128}}}));
                    }},
        FallbackRow{"claims_a_giant_size",
                    [](native::StandInGdiApi &api) {
                        native::StandInBitmap b;
                        // At four bytes per pixel this would need 2^42 bytes, or 4 TiB, and that
                        // product no longer fits in 32 bits. The case has to end in Qt's
                        // conversion and not in an exception.
                        b.width = 1 << 20;
                        b.height = 1 << 20;
                        return api.add_bitmap(b);
                    }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HbitmapToQImage, UnreachableGdiGivesANullImageWithoutThrowing)
{
    Gdi gdi;
    const native::Handle handle = gdi.api->add_bitmap(bitmap({{{1, 2, 3, 128}}}));
    // Switched off after the bitmap was added, so the handle is real and the failure happens
    // during the conversion.
    gdi.api->set_unreachable(true);
    EXPECT_TRUE(win::_hbitmap_to_qimage(handle).isNull());
    // The helpers run in clean-up code, so they too must swallow the error; an exception here
    // would fail the test.
    win::_delete_gdi_object(handle);
    win::_destroy_hicon(handle);
}

TEST(HbitmapToQImage, FewerLinesThanAskedLeavesTheRestClear)
{
    Gdi gdi;
    gdi.api->set_dib_line_limit(1);
    const native::Handle handle =
        gdi.api->add_bitmap(bitmap({{{0, 0, 100, 100}}, {{0, 0, 100, 100}}}, true));
    const QImage image = win::_hbitmap_to_qimage(handle);
    ASSERT_EQ(image.size(), QSize(1, 2));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 100);
    // The missing row must be transparent black and not whatever the image's memory held before.
    EXPECT_EQ(image.pixel(0, 1), 0u);
}

TEST(HbitmapToQImage, NoScreenContextStillConverts)
{
    Gdi gdi;
    gdi.api->set_screen_dc_available(false);
    const native::Handle handle = gdi.api->add_bitmap(bitmap({{{1, 2, 3, 255}}}));
    EXPECT_FALSE(win::_hbitmap_to_qimage(handle).isNull());
    // No context was obtained, so none may be released.
    EXPECT_EQ(gdi.api->dcs_released(), 0);
}

TEST(ReleaseHelpers, DeleteAndDestroyTheirHandleOnce)
{
    Gdi gdi;
    const native::Handle bmp = gdi.api->add_bitmap(bitmap({{{1, 2, 3, 255}}}));
    const native::Handle icon = gdi.api->add_icon(QImage(2, 2, QImage::Format_ARGB32));
    win::_delete_gdi_object(bmp);
    win::_destroy_hicon(icon);
    // Bitmaps and icons need different release calls. The separate records show that neither
    // handle went to the wrong one.
    EXPECT_EQ(gdi.api->deleted_objects(), QList<native::Handle>{bmp});
    EXPECT_EQ(gdi.api->destroyed_icons(), QList<native::Handle>{icon});
    EXPECT_TRUE(gdi.api->live_handles().isEmpty());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
