// The glass painters against reference pictures, within 3 per channel: a
// panel with and without a backdrop at ratio 1 and 2, and a strong pill
// with an accent. The backdrop hands over fixed images, so only the
// painters decide these pictures.
//
// To make the references again after a deliberate change of the look:
//   KESTRUNE_GLASS_REFERENCE_OUT=/tmp/glass-refs build/tests/ui_test_liquid_glass_reference
// look at every picture written there, then copy them to tests/ui/data/.
//
// With KESTRUNE_SCREENSHOT_DIR set, a showcase of glass over a light and a
// dark wallpaper, under the glass theme and another one, is written there.

#include "ui/glass/glass_test_backdrop.h"

#include "ui/glass/glass_backdrop.h"
#include "ui/glass/liquid_glass.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using kestrune::test::FixedBackdrop;
using kestrune::test::glass_gradient;
using namespace kestrune::ui;

namespace {

QImage render(QSize size, double ratio, const std::function<void(QPainter &)> &paint)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

// The first pixel that differs by more than `tolerance` in any channel, as
// text; empty when the pictures match.
QString first_difference(const QImage &actual, const QImage &expected, int tolerance)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < a.height(); ++y) {
        const auto *row_a = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *row_e = reinterpret_cast<const QRgb *>(e.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = row_a[x];
            const QRgb pe = row_e[x];
            if (std::abs(qRed(pa) - qRed(pe)) > tolerance || std::abs(qGreen(pa) - qGreen(pe)) > tolerance
                || std::abs(qBlue(pa) - qBlue(pe)) > tolerance || std::abs(qAlpha(pa) - qAlpha(pe)) > tolerance)
                return QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(pa, 8, 16, QLatin1Char('0'))
                    .arg(pe, 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

struct Case
{
    const char *name;
    QSize surface;
    double ratio;
    std::function<void(QPainter &)> paint;
};

// A panel laid out as the menu lays out its glass: margins 3, 1, 3 and
// SHADOW_SPACE, inset by half a pixel.
constexpr QSize PANEL_SURFACE(427, 276);
const QRectF PANEL_RECT(3.5, 1.5, 420, 260);

void paint_panel(QPainter &painter, const Backdrop *backdrop)
{
    paint_glass_shadow(painter, PANEL_RECT, 14.0, backdrop);
    paint_liquid_glass(painter, PANEL_RECT, 14.0, backdrop);
}

// The dock's capsule: round ends, glints at all four corners, the surface
// SHADOW_SPACE taller than the bar.
constexpr QSize CAPSULE_SURFACE(320, 74);
const QRectF CAPSULE_RECT(0.5, 0.5, 319, 59);

void paint_capsule(QPainter &painter, const Backdrop *backdrop)
{
    paint_glass_shadow(painter, CAPSULE_RECT, CAPSULE_RECT.height() / 2.0, backdrop);
    paint_liquid_glass(painter, CAPSULE_RECT, CAPSULE_RECT.height() / 2.0, backdrop, true);
}

// A short capsule over a light and over a dark backdrop: the body, veil
// and shades are kept as one layer over the body, and the shadow's shape
// apart from its colour, so these pin the kept pictures against the glass
// painted stroke by stroke (the references were made that way).
constexpr QSize SHORT_CAPSULE_SURFACE(72, 32);
const QRectF SHORT_CAPSULE_RECT(0.5, 0.5, 71, 17);

void paint_short_capsule(QPainter &painter, const Backdrop *backdrop)
{
    paint_glass_shadow(painter, SHORT_CAPSULE_RECT, SHORT_CAPSULE_RECT.height() / 2.0, backdrop);
    paint_liquid_glass(painter, SHORT_CAPSULE_RECT, SHORT_CAPSULE_RECT.height() / 2.0, backdrop, true);
}

} // namespace

TEST(GlassReference, PaintersMatchTheirReferencePictures)
{
    const FixedBackdrop backdrop(PANEL_SURFACE);
    const auto panel_with = [&](QPainter &p) { paint_panel(p, &backdrop); };
    const auto panel_without = [](QPainter &p) { paint_panel(p, nullptr); };
    const FixedBackdrop capsule_backdrop(CAPSULE_SURFACE);
    const auto capsule = [&](QPainter &p) { paint_capsule(p, &capsule_backdrop); };
    const FixedBackdrop light(SHORT_CAPSULE_SURFACE, QColor("#F8FAFC"), QColor("#A5D8FF"));
    const FixedBackdrop dark(SHORT_CAPSULE_SURFACE, QColor("#0F172A"), QColor("#7C3AED"));
    const auto over_light = [&](QPainter &p) { paint_short_capsule(p, &light); };
    const auto over_dark = [&](QPainter &p) { paint_short_capsule(p, &dark); };
    const auto pill = [](QPainter &p) {
        paint_glass_pill(p, QRectF(0.6, 0.6, 118.8, 34.8), QStringLiteral("#3366FF"), true);
    };
    const Case cases[] = {
        {"glass_panel_backdrop_1x", PANEL_SURFACE, 1.0, panel_with},
        {"glass_panel_backdrop_2x", PANEL_SURFACE, 2.0, panel_with},
        {"glass_panel_plain_1x", PANEL_SURFACE, 1.0, panel_without},
        {"glass_panel_plain_2x", PANEL_SURFACE, 2.0, panel_without},
        {"glass_capsule_backdrop_1x", CAPSULE_SURFACE, 1.0, capsule},
        {"glass_capsule_backdrop_1_5x", CAPSULE_SURFACE, 1.5, capsule},
        {"glass_capsule_backdrop_2x", CAPSULE_SURFACE, 2.0, capsule},
        {"glass_short_capsule_light_1x", SHORT_CAPSULE_SURFACE, 1.0, over_light},
        {"glass_short_capsule_light_2x", SHORT_CAPSULE_SURFACE, 2.0, over_light},
        {"glass_short_capsule_dark_1x", SHORT_CAPSULE_SURFACE, 1.0, over_dark},
        {"glass_short_capsule_dark_2x", SHORT_CAPSULE_SURFACE, 2.0, over_dark},
        {"glass_pill_accent_strong_1x", QSize(120, 36), 1.0, pill},
        {"glass_pill_accent_strong_2x", QSize(120, 36), 2.0, pill},
    };

    const QString out = qEnvironmentVariable("KESTRUNE_GLASS_REFERENCE_OUT");
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const QImage actual = render(item.surface, item.ratio, item.paint);
        const QString file = QString::fromLatin1(item.name) + QStringLiteral(".png");
        if (!out.isEmpty()) {
            QDir().mkpath(out);
            ASSERT_TRUE(actual.save(QDir(out).filePath(file)));
            continue;
        }
        const QImage expected(QStringLiteral(KESTRUNE_GLASS_REFERENCE_DIR "/") + file);
        ASSERT_FALSE(expected.isNull()) << "missing reference " << file.toStdString();
        EXPECT_EQ(first_difference(actual, expected, 3).toStdString(), "");
    }
}

// ---------------------------------------------------------------------------
// The showcase

namespace {

constexpr QSize SHEET(900, 430);

QImage wallpaper(QSize size, bool light)
{
    return light ? glass_gradient(size, QColor("#F8FAFC"), QColor("#A5D8FF"))
                 : glass_gradient(size, QColor("#0F172A"), QColor("#7C3AED"));
}

// One glass surface painted as its window would be, over the part of the
// wallpaper behind it; `wall` lies at `wall_at` on the sheet.
void paint_surface(QPainter &sheet, const QImage &wall, QPoint wall_at, QRect surface, double ratio,
                   bool with_backdrop)
{
    const QRectF rect(3.5, 1.5, surface.width() - 7, surface.height() - SHADOW_SPACE - 2);
    std::shared_ptr<Backdrop> backdrop;
    if (with_backdrop)
        backdrop = std::make_shared<Backdrop>(wall.copy(surface.translated(-wall_at)));
    const QImage glass = render(surface.size(), ratio, [&](QPainter &p) {
        paint_glass_shadow(p, rect, 14.0, backdrop.get());
        paint_liquid_glass(p, rect, 14.0, backdrop.get());
    });
    sheet.drawImage(surface.topLeft(), glass);
    const bool light = backdrop && backdrop->is_light(rect);
    sheet.setPen(QColor(light ? TEXT_ON_LIGHT : TEXT_ON_DARK));
    sheet.drawText(rect.translated(surface.topLeft()).adjusted(16, 12, -16, -12), Qt::AlignLeft | Qt::AlignTop,
                   with_backdrop ? QStringLiteral("Glass over its backdrop") : QStringLiteral("Glass, no backdrop"));
}

void paint_pills(QPainter &sheet, QPoint at, bool light)
{
    const std::pair<std::optional<QString>, bool> pills[] = {
        {std::nullopt, false}, {QStringLiteral("#3366FF"), false}, {QStringLiteral("#10B981"), true}};
    const char *labels[] = {"Plain", "Accent", "Strong"};
    for (int i = 0; i < 3; ++i) {
        const QRectF rect(at.x() + i * 130 + 0.6, at.y() + 0.6, 118.8, 34.8);
        paint_glass_pill(sheet, rect, pills[i].first, pills[i].second);
        sheet.setPen(QColor(light ? TEXT_ON_LIGHT : TEXT_ON_DARK));
        sheet.drawText(rect, Qt::AlignCenter, QString::fromLatin1(labels[i]));
    }
}

QImage showcase(const QString &theme, double ratio)
{
    return render(SHEET, ratio, [&](QPainter &sheet) {
        // What surrounds the glass follows the theme; the glass does not.
        sheet.fillRect(QRect(QPoint(0, 0), SHEET),
                       styles::theme_qcolor(QColor(QLatin1StringView(WINDOW_BACKGROUND)), theme));
        sheet.setPen(styles::theme_qcolor(QColor(QLatin1StringView(TEXT_ON_DARK)), theme));
        sheet.drawText(QRect(10, 0, 880, 24), Qt::AlignVCenter, QStringLiteral("Theme: ") + theme);
        for (const bool light : {true, false}) {
            const QRect area(light ? 10 : 455, 26, 435, 394);
            const QImage wall = wallpaper(area.size(), light);
            sheet.drawImage(area.topLeft(), wall);
            paint_surface(sheet, wall, area.topLeft(), QRect(area.topLeft() + QPoint(10, 10), QSize(415, 140)), ratio, true);
            paint_surface(sheet, wall, area.topLeft(), QRect(area.topLeft() + QPoint(10, 170), QSize(415, 140)), ratio, false);
            paint_pills(sheet, area.topLeft() + QPoint(20, 340), light);
        }
    });
}

} // namespace

TEST(GlassReference, ShowcaseForLookingAt)
{
    const QString dir = qEnvironmentVariable("KESTRUNE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString &theme : {QStringLiteral("liquid_glass"), QStringLiteral("mica_dark")}) {
        for (const double ratio : {1.0, 2.0}) {
            const QImage sheet = showcase(theme, ratio);
            const QString name = QStringLiteral("glass_%1_%2x.png").arg(theme).arg(int(ratio));
            EXPECT_TRUE(sheet.save(QDir(dir).filePath(name))) << name.toStdString();
        }
    }
}

} // namespace KESTRUNE_TEST_FILE
