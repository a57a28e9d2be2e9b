// The glyphs of the canvas menu, the dock and the settings sidebar on a
// screen of pixel ratio 2: each must be drawn at that ratio, not drawn at 1x
// and stretched. With KESTRUNE_SHOT_DIR set, each grab is saved beside the
// 1x picture it holds, scaled up, under two themes.
//
// The ratio is fixed when the application starts, so this file is a
// program of its own that asks for it before: Qt's scale factor of 2 on one
// offscreen screen of 3200 x 1800 pixels (1600 x 900 logical).

#include "support/shots.h"
#include "support/worlds/canvas_items_fixture.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/dialogs/settings/settings_frame_stage.h"
#include "ui/icons/icons.h"
#include "ui/styles/palette.h"
#include "ui/widgets/smooth_menu.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace kestrune {
namespace {

// The offscreen screen's description, written before the application reads
// it and removed when the program ends.
std::string screen_file()
{
    char folder[] = "/tmp/kestrune-hidpi-XXXXXX";
    if (!::mkdtemp(folder))
        return {};
    const std::string path = std::string(folder) + "/screen.json";
    if (FILE *out = std::fopen(path.c_str(), "w")) {
        std::fputs("{\"screens\": [{\"name\": \"hidpi\", \"x\": 0, \"y\": 0, \"width\": 3200, \"height\": 1800,"
                   " \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}",
                   out);
        std::fclose(out);
    }
    static const std::string kept = path;
    std::atexit([] {
        std::remove(kept.c_str());
        std::remove(kept.substr(0, kept.rfind('/')).c_str());
    });
    return path;
}

const bool kRatioAsked = [] {
    const std::string screen = screen_file();
    qputenv("QT_SCALE_FACTOR", "2");
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(screen));
    return !screen.empty();
}();

constexpr const char *kThemes[] = {"liquid_glass", "mica_dark"};

// ---- measuring a grab --------------------------------------------------------------------------

// The same widget with every picture swapped for a transparent one of the
// same size, so a grab of it differs from the real one exactly where
// glyphs are drawn.
QIcon blank_icon(const QSize &size)
{
    QPixmap blank(size.expandedTo(QSize(1, 1)));
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

bool is_emblem(const QPixmap &pixmap)
{
    const int side = static_cast<int>(std::lround(pixmap.width() / pixmap.devicePixelRatio()));
    return pixmap.cacheKey() == ui::get_kestrune_monogram_pixmap(side).cacheKey();
}

void blank_pictures(QWidget &root)
{
    QList<QWidget *> widgets = root.findChildren<QWidget *>();
    widgets.prepend(&root);
    for (QWidget *widget : widgets) {
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->icon().isNull())
            button->setIcon(blank_icon(button->iconSize()));
        // The emblem is painted at 2x or more whatever the screen; it is
        // not a glyph of the set.
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->pixmap().isNull() && !is_emblem(label->pixmap())) {
            QPixmap blank(label->pixmap().size());
            blank.setDevicePixelRatio(label->pixmap().devicePixelRatio());
            blank.fill(Qt::transparent);
            label->setPixmap(blank);
        }
        for (QAction *action : widget->actions()) {
            if (!action->icon().isNull())
                action->setIcon(blank_icon(QSize(16, 16)));
        }
    }
}

int channel_gap(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// The 1x picture a 2x grab holds: each 2 x 2 block averaged to one pixel.
QImage one_x_of(const QImage &two_x)
{
    const QImage source = two_x.convertToFormat(QImage::Format_ARGB32);
    QImage one(source.width() / 2, source.height() / 2, QImage::Format_ARGB32);
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
                const QRgb p = source.pixel(2 * x + d.x(), 2 * y + d.y());
                sum[0] += qRed(p);
                sum[1] += qGreen(p);
                sum[2] += qBlue(p);
                sum[3] += qAlpha(p);
            }
            one.setPixel(x, y, qRgba((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4, (sum[3] + 2) / 4));
        }
    }
    return one;
}

// That 1x picture scaled up to the grab's size, smoothly, as a 1x picture
// drawn on a 2x screen is.
QImage scaled_up(const QImage &one_x)
{
    return one_x.scaled(one_x.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

struct GlyphDetail
{
    int glyph_pixels = 0; // pixels where a glyph is drawn
    double difference = 0.0; // mean gap of the grab to that picture, in % of full scale
    int finer_pixels = 0; // glyph pixels a 1x picture scaled up pixel for pixel gets wrong
    double finer_share() const { return glyph_pixels ? double(finer_pixels) / glyph_pixels : 0.0; }
    QRect first_glyph;    // around the first glyph pixel, to be looked at closely
};

// Compares the grab with its 1x picture scaled up where the glyphs are.
GlyphDetail glyph_detail(const QImage &grab, const QImage &without_glyphs)
{
    const QImage real = grab.convertToFormat(QImage::Format_ARGB32);
    const QImage blank = without_glyphs.convertToFormat(QImage::Format_ARGB32);
    const QImage up = scaled_up(one_x_of(real));
    const QImage blocky = one_x_of(real).scaled(real.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    GlyphDetail detail;
    double gaps = 0.0;
    for (int y = 0; y < up.height(); ++y) {
        for (int x = 0; x < up.width(); ++x) {
            if (channel_gap(real.pixel(x, y), blank.pixel(x, y)) <= 8)
                continue;
            if (detail.glyph_pixels++ == 0)
                detail.first_glyph = QRect(x - 8, y - 8, 64, 64).intersected(up.rect());
            gaps += channel_gap(real.pixel(x, y), up.pixel(x, y));
            detail.finer_pixels += channel_gap(real.pixel(x, y), blocky.pixel(x, y)) > 24 ? 1 : 0;
        }
    }
    detail.difference = detail.glyph_pixels ? 100.0 * gaps / (255.0 * detail.glyph_pixels) : 0.0;
    return detail;
}

QImage on_backdrop(const QImage &picture)
{
    QImage image(picture.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(QStringLiteral("#2B3A55")));
    QPainter painter(&image);
    painter.drawImage(0, 0, picture);
    return image;
}

// The grab and its 1x picture scaled up, side by side, to be looked at;
// `close` (when given) is also shown six times larger.
void save_pair(const QImage &grab, const QString &name, const QRect &close = QRect())
{
    QImage raw = grab;
    raw.setDevicePixelRatio(1.0);
    const QImage up = scaled_up(one_x_of(raw));
    const auto side_by_side = [](const QImage &left, const QImage &right) {
        QImage pair(left.width() * 2 + 16, left.height(), QImage::Format_ARGB32_Premultiplied);
        pair.fill(Qt::white);
        QPainter painter(&pair);
        painter.drawImage(0, 0, on_backdrop(left));
        painter.drawImage(left.width() + 16, 0, on_backdrop(right));
        return pair;
    };
    test::save_shot(side_by_side(raw, up), name);
    if (!close.isEmpty()) {
        const auto zoom = [&](const QImage &image) {
            return image.copy(close).scaled(close.size() * 6, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        };
        test::save_shot(side_by_side(zoom(raw), zoom(up)), name + QStringLiteral("_close"));
    }
}

// Grabs `widget` with its glyphs and without, and checks the glyphs hold
// detail finer than 1x.
void expect_sharp_glyphs(QWidget &widget, const QString &name, int least_glyph_pixels)
{
    QImage grab = widget.grab().toImage();
    ASSERT_EQ(grab.devicePixelRatio(), 2.0) << name.toStdString();
    grab.setDevicePixelRatio(1.0);
    blank_pictures(widget);
    QCoreApplication::processEvents();
    QImage without = widget.grab().toImage();
    without.setDevicePixelRatio(1.0);
    ASSERT_EQ(without.size(), grab.size());

    const GlyphDetail detail = glyph_detail(grab, without);
    std::printf("%s: %d glyph pixels, %.1f %% apart from the 1x picture scaled up, %.0f %% finer than 1x\n",
                qPrintable(name), detail.glyph_pixels, detail.difference, 100.0 * detail.finer_share());
    save_pair(grab, name, detail.first_glyph);
    EXPECT_GE(detail.glyph_pixels, least_glyph_pixels) << name.toStdString();
    // Measured: glyphs drawn at 1x and stretched are 4 to 5 % apart, and
    // 10 to 22 % of their pixels finer than 1x (where the stretched glyph
    // meets its neighbours); drawn at 2x, 12 to 15 % and 47 to 63 %.
    EXPECT_GT(detail.difference, 9.0) << name.toStdString();
    EXPECT_GT(detail.finer_share(), 0.35) << name.toStdString();
}

// ---- the canvas menu and the dock ------------------------------------------------------------------

class HiDpiCanvas : public test::CanvasItemsFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kRatioAsked);
        test::CanvasItemsFixture::SetUp();
        // The dock's theme is the program's: it themes the canvas menu too.
        ASSERT_NE(m_canvas->dock(), nullptr);
        m_canvas->dock()->_apply_dock_theme_from_menu(QString::fromLatin1(GetParam()));
        ASSERT_EQ(ui::styles::active_theme(), QString::fromLatin1(GetParam()));
    }
    void TearDown() override
    {
        test::CanvasItemsFixture::TearDown();
        ui::styles::set_active_theme(std::nullopt);
    }
    QString name(const char *what) const
    {
        return QStringLiteral("hidpi_%1_%2").arg(QLatin1String(what), QLatin1String(GetParam()));
    }
};

TEST_P(HiDpiCanvas, MenuGlyphsAreDrawnAtTheScreensRatio)
{
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    const std::unique_ptr<QMenu> menu(m_canvas->context_menu()._build_canvas_context_menu(QPoint(500, 300)));
    menu->popup(QPoint(200, 120));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    ASSERT_EQ(menu->devicePixelRatioF(), 2.0);
    expect_sharp_glyphs(*menu, name("canvas_menu"), 400);
    // Under glass the panel is a cached picture of its own, drawn at 2x too.
    if (ui::styles::active_theme() == ui::styles::LIQUID_GLASS) {
        auto *smooth = qobject_cast<ui::SmoothMenu *>(menu.get());
        ASSERT_NE(smooth, nullptr);
        EXPECT_EQ(smooth->cached_glass_pixmap().devicePixelRatio(), 2.0);
        EXPECT_EQ(smooth->cached_glass_pixmap().size(), menu->size() * 2);
    }
    menu->close();
}

TEST_P(HiDpiCanvas, DockGlyphsAreDrawnAtTheScreensRatio)
{
    ui::KestruneDock *dock = m_canvas->dock();
    ASSERT_NE(dock, nullptr);
    dock->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dock));
    ASSERT_EQ(dock->devicePixelRatioF(), 2.0);
    expect_sharp_glyphs(*dock, name("dock"), 400);
}

INSTANTIATE_TEST_SUITE_P(Themes, HiDpiCanvas, ::testing::ValuesIn(kThemes),
                         [](const auto &info) { return std::string(info.param); });

// ---- the settings sidebar ----------------------------------------------------------------------------

class HiDpiSettings : public test::SettingsFrameStage, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kRatioAsked);
        test::SettingsFrameStage::SetUp();
        ui::styles::set_active_theme(QString::fromLatin1(GetParam()));
    }
    void TearDown() override
    {
        ui::styles::set_active_theme(std::nullopt);
        test::SettingsFrameStage::TearDown();
    }
};

TEST_P(HiDpiSettings, SidebarGlyphsAreDrawnAtTheScreensRatio)
{
    const auto dialog = open();
    dialog->resize(980, 680);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto *sidebar = dialog->findChild<QFrame *>(QStringLiteral("settingsSidebar"));
    ASSERT_NE(sidebar, nullptr);
    ASSERT_EQ(sidebar->devicePixelRatioF(), 2.0);
    expect_sharp_glyphs(*sidebar, QStringLiteral("hidpi_settings_sidebar_%1").arg(QLatin1String(GetParam())), 400);
}

INSTANTIATE_TEST_SUITE_P(Themes, HiDpiSettings, ::testing::ValuesIn(kThemes),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kestrune
