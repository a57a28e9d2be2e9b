// The dock capsule's looks: the painter of the five themes, the frame that
// paints one of them behind the bar, the theme table it takes its capsule
// sheet from, and the smooth-corner pass reading that sheet for the
// widgets inside.

#include "support/shots.h"
#include "ui/desktop/dock/shared/dock_capsule.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/styles/dock_themes.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <optional>
#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

namespace {

using kestrune::ui::DockCapsuleFrame;
using kestrune::ui::paint_dock_capsule;
namespace styles = kestrune::ui::styles;

// The active theme is process-wide, so a test that sets one has to clear it again. Doing this in
// TearDown covers a test that stops early on a failed assertion; otherwise the next test would
// start under a leftover theme.
class ActiveTheme : public ::testing::Test
{
protected:
    void TearDown() override { styles::set_active_theme(std::nullopt); }
};

QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels. Without this fill the exact image comparisons and
    // the transparency checks below would depend on leftover memory.
    image.fill(Qt::transparent);
    return image;
}

// Paints straight through the painter, with no widget involved. The rectangle is inset by half a
// pixel on each side: an image of 200 x 48 gets a capsule of 199 x 47 at (0.5, 0.5). The frame
// tests compare against this exact placement.
QImage paint_capsule(const QString &theme, QSize size = QSize(200, 48))
{
    QImage image = blank(size);
    QPainter painter(&image);
    paint_dock_capsule(painter, QRectF(QPointF(0.5, 0.5), QSizeF(size) - QSizeF(1, 1)), theme);
    return image;
}

// The frame's own painting, without any window background behind it.
QImage paint_frame(DockCapsuleFrame &frame)
{
    QImage image = blank(frame.size());
    // Empty flags switch off both defaults of render(), the window background and the children, so
    // that only the frame's own paint code reaches the image.
    frame.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Looks at alpha only and stops at the first pixel that has some. An image without pixels counts
// as transparent.
bool all_transparent(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// ---- the theme table ----------------------------------------------------

struct ThemeRow
{
    const char *key;
    const char *name;
    const char *short_name;
    // A whole declaration without its semicolon, which the test appends. An empty text marks a
    // theme that has no capsule sheet.
    const char *background;
    const char *border;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ThemeRow. It also serves the row inside the std::pair parameter.
void PrintTo(const ThemeRow &row, std::ostream *os)
{
    *os << row.key;
}

// The int is the row's place in DOCK_THEMES, which makes the order of the table part of what is
// tested.
class DockThemeTable : public ::testing::TestWithParam<std::pair<int, ThemeRow>>
{
};

TEST_P(DockThemeTable, HoldsTheThemeAtItsPlaceWithItsTextsAndCapsuleSheet)
{
    const auto &[index, row] = GetParam();
    const styles::DockThemeEntry &entry = styles::DOCK_THEMES[std::size_t(index)];
    EXPECT_EQ(entry.key, QLatin1String(row.key));
    EXPECT_EQ(entry.name, QLatin1String(row.name));
    EXPECT_EQ(entry.short_name, QLatin1String(row.short_name));
    EXPECT_FALSE(entry.desc.isEmpty());
    // Compares addresses: the lookup has to hand out the table's own element, not a copy of it.
    // That is also why entry is bound as a reference above.
    EXPECT_EQ(styles::find_dock_theme(QLatin1String(row.key)), &entry);
    const QString qss = entry.capsule_qss;
    // The liquid_glass row ends here: its sheet must be empty, and its border text is not looked
    // at.
    if (QLatin1String(row.background).isEmpty()) {
        EXPECT_TRUE(qss.isEmpty());
        return;
    }
    // One QFrame rule with the three declarations in order.
    const QString body = qss.simplified();
    // simplified() turned each run of white space into one space, so line breaks and indentation
    // in the sheet don't matter, but the expected texts need single spaces.
    EXPECT_TRUE(body.startsWith(QStringLiteral("QFrame {"))) << qPrintable(body);
    const qsizetype background = body.indexOf(QLatin1String(row.background) + QLatin1Char(';'));
    const qsizetype border = body.indexOf(QLatin1String(row.border) + QLatin1Char(';'));
    const qsizetype radius = body.indexOf(QStringLiteral("border-radius: 22px;"));
    // indexOf gives -1 for a missing text. Once background is at least 0, the two strict
    // comparisons that follow check the order and also fail when border or radius is missing.
    EXPECT_GE(background, 0) << qPrintable(body);
    EXPECT_GT(border, background);
    EXPECT_GT(radius, border);
    EXPECT_TRUE(body.endsWith(QLatin1Char('}')));
}

// The keys double as test names, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    InOrder, DockThemeTable,
    ::testing::Values(
        std::pair{0, ThemeRow{"ultra_glass", "Ultra Acrylic Glass", "Ultra Acrylic",
                              "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(28, 35, 54, 0.72), "
                              "stop:1 rgba(14, 18, 30, 0.84))",
                              "border: 1px solid rgba(255, 255, 255, 0.18)"}},
        std::pair{1, ThemeRow{"frosted_smoke", "Frosted Smoke", "Frosted Smoke", "background: rgba(22, 27, 40, 0.90)",
                              "border: 1px solid rgba(255, 255, 255, 0.14)"}},
        std::pair{2, ThemeRow{"mica_dark", "Mica Dark", "Mica Dark", "background-color: #141622",
                              "border: 1px solid rgba(255, 255, 255, 0.15)"}},
        std::pair{3, ThemeRow{"oled_black", "OLED Midnight", "OLED Midnight", "background-color: rgba(6, 8, 12, 0.98)",
                              "border: 1px solid rgba(255, 255, 255, 0.22)"}},
        std::pair{4, ThemeRow{"liquid_glass", "Liquid Glass", "Liquid Glass", "", ""}}),
    [](const auto &info) { return std::string(info.param.second.key); });

TEST(DockThemeTable, KnowsOnlyItsFiveKeys)
{
    // The match is case-sensitive, and a miss gives a null pointer, not a fallback entry. Falling
    // back to ultra_glass is left to the code that paints.
    EXPECT_EQ(styles::find_dock_theme(QStringLiteral("Liquid_Glass")), nullptr);
    EXPECT_EQ(styles::find_dock_theme(QString()), nullptr);
    EXPECT_EQ(styles::find_dock_theme(QStringLiteral("aurora")), nullptr);
}

// ---- the painter --------------------------------------------------------

TEST(DockCapsulePainter, AKeyOutsideTheTablePaintsAsUltraGlass)
{
    const QImage ultra = paint_capsule(QStringLiteral("ultra_glass"));
    // Guards the loop below: if nothing were painted at all, blank images would still compare
    // equal.
    EXPECT_FALSE(all_transparent(ultra));
    for (const QString &key : {QStringLiteral("aurora"), QString(), QStringLiteral("LIQUID_GLASS")})
        EXPECT_EQ(paint_capsule(key), ultra) << qPrintable(key);
}

TEST(DockCapsulePainter, EveryThemeHasItsOwnLook)
{
    QList<QImage> seen;
    for (const styles::DockThemeEntry &entry : styles::DOCK_THEMES) {
        const QImage image = paint_capsule(entry.key);
        // Compares pixels with all looks painted so far, so each pair of themes is checked once.
        EXPECT_FALSE(seen.contains(image)) << entry.key.data();
        seen << image;
    }
}

// A pill: the ends are half circles whatever the height, swatch sized too.
TEST(DockCapsulePainter, TheCornerRadiusIsHalfTheHeight)
{
    // The expected radii are about 24, 9 and 6 px.
    for (const QSize size : {QSize(200, 48), QSize(26, 18), QSize(120, 12)}) {
        const QImage image = paint_capsule(QStringLiteral("oled_black"), size);
        const int mid = size.height() / 2;
        EXPECT_GT(qAlpha(image.pixel(1, mid)), 100) << size.width() << "x" << size.height();
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // A quarter of the radius in from the corner on the diagonal is
        // still outside the round end.
        const int off = size.height() / 8;
        // For a height of 48 this is pixel (6, 6). A round end of radius 24 crosses the diagonal
        // about 7 px in, so the pixel stays outside; a fixed radius of 12 would cross at about 4
        // px and fill it. The limit of 20 instead of 0 leaves room for antialiasing.
        EXPECT_LT(qAlpha(image.pixel(off, off)), 20) << size.width() << "x" << size.height();
        EXPECT_GT(qAlpha(image.pixel(size.width() / 2, 1)), 100);
    }
}

struct RecolourRow
{
    const char *theme;
    QColor fill;       // as written for the look
    // Null means that the fill is painted as written, with no transform.
    const char *under; // the theme whose transform the fill takes
};

void PrintTo(const RecolourRow &row, std::ostream *os)
{
    *os << row.theme;
}

// ActiveTheme already derives from testing::Test. WithParamInterface adds just the parameter;
// TestWithParam would bring in a second Test base and make its members ambiguous.
class DockCapsuleRecolour : public ActiveTheme, public ::testing::WithParamInterface<RecolourRow>
{
};

// The fill is the same under every active theme: the theme's own transform
// or none.
TEST_P(DockCapsuleRecolour, FillIgnoresTheActiveTheme)
{
    const RecolourRow &row = GetParam();
    std::optional<QImage> first;
    for (const styles::DockThemeEntry &active : styles::DOCK_THEMES) {
        styles::set_active_theme(QString(active.key));
        const QImage image = paint_capsule(QString::fromLatin1(row.theme));
        // The first active theme gives the reference image, and the later ones must match it pixel
        // for pixel.
        if (!first)
            first = image;
        EXPECT_EQ(image, *first) << "active " << active.key.data();
    }
    // The transform is asked for by theme key, so the expected colour doesn't depend on the active
    // theme, which by now is the last one of the table.
    const QColor expected =
        row.under ? styles::theme_qcolor(row.fill, QLatin1String(row.under)) : row.fill;
    // The middle of the 200 x 48 image, far from border and round ends. The tolerance of 2 absorbs
    // the rounding of premultiplied storage.
    const QColor centre = first->pixelColor(100, 24);
    EXPECT_NEAR(centre.red(), expected.red(), 2);
    EXPECT_NEAR(centre.green(), expected.green(), 2);
    EXPECT_NEAR(centre.blue(), expected.blue(), 2);
    EXPECT_NEAR(centre.alpha(), expected.alpha(), 2);
}

// The painter's fills are separate from the capsule sheets: mica_dark has the same red, green and
// blue in both (20, 22, 34 is #141622), but alpha 250 here and an opaque colour in its sheet.
// Changing one doesn't change the other.
INSTANTIATE_TEST_SUITE_P(Themes, DockCapsuleRecolour,
                         ::testing::Values(RecolourRow{"oled_black", QColor(6, 8, 12, 249), nullptr},
                                           RecolourRow{"frosted_smoke", QColor(22, 27, 40, 234), "frosted_smoke"},
                                           RecolourRow{"mica_dark", QColor(20, 22, 34, 250), "mica_dark"}),
                         [](const auto &info) { return std::string(info.param.theme); });

TEST(DockCapsulePainter, TheGlassLookPaintsWithoutABackdrop)
{
    EXPECT_FALSE(all_transparent(paint_capsule(QStringLiteral("liquid_glass"))));
}

// ---- the frame ----------------------------------------------------------

struct TinyRow
{
    int width;
    int height;
    bool paints;
};

class DockCapsuleFrameSize : public ::testing::TestWithParam<TinyRow>
{
};

// The inset rectangle must be more than 1 px both ways.
TEST_P(DockCapsuleFrameSize, PaintsOnlyWithRoomForTheInsetCapsule)
{
    const TinyRow &row = GetParam();
    for (const QString &theme : {QStringLiteral("oled_black"), QStringLiteral("ultra_glass")}) {
        DockCapsuleFrame frame(theme);
        frame.resize(row.width, row.height);
        EXPECT_EQ(!all_transparent(paint_frame(frame)), row.paints)
            << qPrintable(theme) << " " << row.width << "x" << row.height;
    }
}

// The inset takes 1 px off each dimension: a width of 2 leaves 1, which is not enough, while a
// width of 4 leaves 3 and paints. One short side is enough to suppress painting.
INSTANTIATE_TEST_SUITE_P(Sizes, DockCapsuleFrameSize,
                         ::testing::Values(TinyRow{2, 48, false}, TinyRow{200, 2, false}, TinyRow{1, 1, false},
                                           TinyRow{2, 2, false}, TinyRow{4, 48, true}, TinyRow{200, 4, true}));

TEST(DockCapsuleFrame, UnderGlassALiveBackdropFrameLeavesEveryPixelToTheWindow)
{
    // The last argument is the live-backdrop flag. Together with liquid_glass it makes the frame
    // paint nothing; either one alone doesn't.
    DockCapsuleFrame live(QStringLiteral("liquid_glass"), nullptr, true);
    live.resize(300, 48);
    EXPECT_TRUE(all_transparent(paint_frame(live)));

    // A preview frame (no live backdrop) paints the glass itself.
    DockCapsuleFrame preview(QStringLiteral("liquid_glass"));
    preview.resize(300, 48);
    EXPECT_FALSE(all_transparent(paint_frame(preview)));

    // Other themes are the frame's to paint either way.
    live.set_theme(QStringLiteral("mica_dark"));
    EXPECT_FALSE(all_transparent(paint_frame(live)));
    EXPECT_TRUE(live.live_backdrop());
}

TEST(DockCapsuleFrame, PaintsWhatThePainterPaintsForItsInsetRectangle)
{
    DockCapsuleFrame frame(QStringLiteral("frosted_smoke"));
    frame.resize(200, 48);
    // Exact equality holds only while the frame uses the same half-pixel inset as paint_capsule,
    // so the two have to change together.
    EXPECT_EQ(paint_frame(frame), paint_capsule(QStringLiteral("frosted_smoke")));
    frame.set_theme(QStringLiteral("aurora"));
    EXPECT_EQ(paint_frame(frame), paint_capsule(QStringLiteral("ultra_glass")));
}

struct SheetRow
{
    const char *theme;
    // Differs from theme just for keys outside the table, which read the ultra_glass sheet. It
    // must itself be a table key, since the test dereferences the lookup result.
    const char *sheet_of; // the table entry whose capsule sheet it reads
};

class DockCapsuleSheet : public ::testing::TestWithParam<SheetRow>
{
};

TEST_P(DockCapsuleSheet, ReadsTheThemesCapsuleSheetWhileQtPaintsItTransparent)
{
    const SheetRow &row = GetParam();
    const QString expected = styles::find_dock_theme(QLatin1String(row.sheet_of))->capsule_qss;
    const QString transparent = QStringLiteral("background: transparent; border: none;");

    DockCapsuleFrame made(QString::fromLatin1(row.theme));
    // QWidget::styleSheet() is not virtual, so the static type decides the answer: the frame's own
    // version returns the theme's sheet, the cast to QWidget the transparent one that Qt applies.
    // Code holding a plain QWidget pointer sees the latter.
    EXPECT_EQ(made.styleSheet(), expected);
    EXPECT_EQ(static_cast<QWidget &>(made).styleSheet(), transparent);
    EXPECT_EQ(made.property(kestrune::ui::smooth_prop::theme_sheet).toString(), expected);
    EXPECT_TRUE(made.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(made.testAttribute(Qt::WA_NoSystemBackground));

    // The same sheet after a switch from another theme; the flag stays.
    DockCapsuleFrame switched(QStringLiteral("oled_black"), nullptr, true);
    switched.set_theme(QString::fromLatin1(row.theme));
    // The key is kept as given, even when it is unknown: after "aurora" theme_key() still says
    // "aurora", while the sheet is that of ultra_glass.
    EXPECT_EQ(switched.theme_key(), QString::fromLatin1(row.theme));
    EXPECT_EQ(switched.styleSheet(), expected);
    EXPECT_EQ(static_cast<QWidget &>(switched).styleSheet(), transparent);
    EXPECT_TRUE(switched.live_backdrop());
}

INSTANTIATE_TEST_SUITE_P(Themes, DockCapsuleSheet,
                         ::testing::Values(SheetRow{"liquid_glass", "liquid_glass"}, SheetRow{"ultra_glass", "ultra_glass"},
                                           SheetRow{"frosted_smoke", "frosted_smoke"}, SheetRow{"mica_dark", "mica_dark"},
                                           SheetRow{"oled_black", "oled_black"}, SheetRow{"aurora", "ultra_glass"},
                                           SheetRow{"", "ultra_glass"}),
                         [](const auto &info) {
                             // A test name can't be empty, so the row with the empty key gets a
                             // word of its own.
                             return *info.param.theme ? std::string(info.param.theme) : std::string("empty");
                         });

// The pass sees the capsule's theme sheet as an ancestor's: a frame inside
// the mica capsule takes its round shape and colours; under glass there is
// nothing to take.
TEST(DockCapsuleFrame, TheSmoothCornerPassReadsTheThemeSheetOfTheCapsule)
{
    DockCapsuleFrame capsule(QStringLiteral("mica_dark"), nullptr, true);
    auto *inner = new QFrame(&capsule);
    // The inner frame sets no sheet itself, so the look can only come from the capsule. The radius
    // and colour expected below are the border-radius and background-color of the mica_dark sheet.
    const std::optional<kestrune::ui::Look> look = kestrune::ui::_collect(inner, QString());
    ASSERT_TRUE(look.has_value());
    EXPECT_DOUBLE_EQ(look->radius, 22.0);
    EXPECT_EQ(look->fill.at(QString()), QStringLiteral("#141622"));

    capsule.set_theme(QStringLiteral("liquid_glass"));
    // The sheet of liquid_glass is empty. Asking again for the same inner frame also shows that
    // the switch takes effect at once, with no remains of the mica look.
    EXPECT_FALSE(kestrune::ui::_collect(inner, QString()).has_value());
}

// Sets no expectation on the pixels here; the images are meant to be looked at.
TEST(DockCapsuleShots, EveryThemeOverAWallpaper)
{
    for (const styles::DockThemeEntry &entry : styles::DOCK_THEMES) {
        DockCapsuleFrame frame(entry.key);
        frame.resize(420, 48);
        // The frame's 420 x 48 plus a margin of 10 px on each side. The gradient covers the whole
        // image, so no separate fill is needed.
        QImage shot(440, 68, QImage::Format_ARGB32_Premultiplied);
        {
            // The block ends this painter before frame.render() paints on the same image, because
            // a paint device takes only one active painter at a time.
            QPainter painter(&shot);
            QLinearGradient wall(0, 0, shot.width(), shot.height());
            wall.setColorAt(0.0, QColor(0x1E, 0x3A, 0x8A));
            wall.setColorAt(1.0, QColor(0x0F, 0x76, 0x6E));
            painter.fillRect(shot.rect(), wall);
        }
        frame.render(&shot, QPoint(10, 10), QRegion(), QWidget::RenderFlags());
        kestrune::test::save_shot(shot, QStringLiteral("capsule_%1").arg(QString(entry.key)));
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
