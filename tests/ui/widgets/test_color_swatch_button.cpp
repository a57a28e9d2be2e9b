/*
 * Renders a round colour button into a transparent image and reads single pixels back to tell its
 * selection ring, its disc and the empty gap apart. The same probes run at two sizes, which shows
 * that ring and gap keep their widths in pixels instead of growing with the button. Hover is set
 * as a widget attribute, so no pointer or shown window is needed, while the checked state comes
 * from setChecked() or click().
 */
#include "ui/widgets/color_swatch_button.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::ColorSwatchButton;

namespace {

const QString kBlue = QStringLiteral("#3B82F6");

// Leaving out DrawWindowBackground keeps Qt from filling the background, so a pixel the button
// does not paint stays at alpha 0 and the gap can be probed.
QImage painted(ColorSwatchButton &swatch)
{
    QImage image(swatch.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    swatch.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool is_white(const QColor &c)
{
    return c.alpha() > 200 && c.red() > 230 && c.green() > 230 && c.blue() > 230;
}

// Alpha is compared too, so a partly covered pixel on the disc's smoothed edge does not pass.
bool is_swatch_colour(const QColor &c)
{
    return c.rgba() == QColor(kBlue).rgba();
}

TEST(ColorSwatchButton, IsAFixedCheckableRoundButtonWithoutAFace)
{
    ColorSwatchButton swatch(kBlue);
    EXPECT_EQ(swatch.color_hex(), kBlue);
    EXPECT_TRUE(swatch.isCheckable());
    EXPECT_FALSE(swatch.isChecked());
    EXPECT_EQ(swatch.minimumSize(), QSize(22, 22));
    EXPECT_EQ(swatch.maximumSize(), QSize(22, 22));
    EXPECT_EQ(swatch.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(swatch.styleSheet(), QStringLiteral("QPushButton { background: transparent; border: none; }"));
    EXPECT_TRUE(swatch.text().isEmpty());
    EXPECT_TRUE(swatch.toolTip().isEmpty());
}

struct GeometryRow
{
    const char *name;
    int size;
};

void PrintTo(const GeometryRow &row, std::ostream *os)
{
    *os << row.name;
}

class ColorSwatchGeometry : public ::testing::TestWithParam<GeometryRow>
{
};

// Probes along the middle row from the left edge: the ring covers the outer
// 2 pixels, the unchecked disc starts 2 pixels in, the checked one 4.5 in.
TEST_P(ColorSwatchGeometry, KeepsRingAndInsetsAtEverySize)
{
    const int size = GetParam().size;
    const int mid = size / 2;
    ColorSwatchButton swatch(kBlue, size);
    EXPECT_EQ(swatch.size(), QSize(size, size));

    const QImage unchecked = painted(swatch);
    EXPECT_EQ(unchecked.pixelColor(0, mid).alpha(), 0);
    EXPECT_GT(unchecked.pixelColor(2, mid).alpha(), 0);  // the disc's rim
    EXPECT_TRUE(is_swatch_colour(unchecked.pixelColor(mid, mid)));
    EXPECT_TRUE(is_swatch_colour(unchecked.pixelColor(4, mid)));

    swatch.setChecked(true);
    const QImage checked = painted(swatch);
    EXPECT_TRUE(is_white(checked.pixelColor(0, mid)));
    EXPECT_TRUE(is_white(checked.pixelColor(1, mid)));
    EXPECT_LT(checked.pixelColor(2, mid).alpha(), 16);  // the gap between ring and disc
    EXPECT_EQ(checked.pixelColor(3, mid).alpha(), 0);
    // The checked disc's edge at 4.5 runs through the middle of pixel 4, so the pixel is only
    // partly covered and no exact colour is asked of it.
    EXPECT_GT(checked.pixelColor(4, mid).alpha(), 0);
    EXPECT_TRUE(is_swatch_colour(checked.pixelColor(mid, mid)));
    EXPECT_TRUE(is_swatch_colour(checked.pixelColor(6, mid)));
    EXPECT_TRUE(is_white(checked.pixelColor(size - 1, mid)));
    // On the right the disc ends at size - 4.5, which is 17.5 for size 22, so pixel 18 lies wholly
    // in the gap.
    EXPECT_EQ(checked.pixelColor(size - 4, mid).alpha(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ColorSwatchGeometry,
                         ::testing::Values(GeometryRow{"default_22", 22}, GeometryRow{"size_30", 30}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ColorSwatchButton, HoverBrightensOnlyTheDiscsRim)
{
    ColorSwatchButton swatch(kBlue);
    swatch.setChecked(true);
    const QImage rest = painted(swatch);
    swatch.setAttribute(Qt::WA_UnderMouse, true);
    const QImage hover = painted(swatch);

    int changed = 0;
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 22; ++x) {
            if (rest.pixel(x, y) == hover.pixel(x, y))
                continue;
            ++changed;
            // The disc spans 4.5..17.5: its 1-pixel rim lies within a pixel
            // of radius 6.5 around the centre (11, 11).
            const double distance = std::hypot(x + 0.5 - 11.0, y + 0.5 - 11.0);
            // Pixel (4, 11) has its centre about 6.52 from the middle and passes; a ring pixel
            // such as (0, 11) is about 10.5 away and would fail.
            EXPECT_NEAR(distance, 6.5, 1.2) << x << "," << y;
        }
    }
    // Two equal images would pass the loop without a single check.
    EXPECT_GT(changed, 0);
}

TEST(ColorSwatchButton, ClickingTogglesTheRingButNotTheColour)
{
    ColorSwatchButton swatch(QStringLiteral("#EF4444"), 26);
    swatch.click();
    EXPECT_TRUE(swatch.isChecked());
    EXPECT_EQ(painted(swatch).pixelColor(13, 13).rgb(), QColor(0xEF, 0x44, 0x44).rgb());
    swatch.click();
    EXPECT_FALSE(swatch.isChecked());
    EXPECT_EQ(painted(swatch).pixelColor(13, 13).rgb(), QColor(0xEF, 0x44, 0x44).rgb());
    EXPECT_EQ(swatch.color_hex(), QStringLiteral("#EF4444"));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
