// The icon's own painting, rendered over a dark wallpaper colour and read
// back pixel by pixel: the hover and selection frame, the flash, the missing
// badge and the missing-entries pill.

#include "platform/native/store/store_apps.h"
#include "base/profile.h"
#include "support/doubles/recording_icon_host.h"
#include "support/doubles/solid_icon_platform.h"
#include "support/test_env.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/icons/icons.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLinearGradient>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using Icon = ui::desktop::DraggableDesktopIcon;

namespace {

const QColor kWallpaper(0x10, 0x20, 0x30);

// `over` with its alpha laid on the opaque wallpaper.
QColor blended(const QColor &over, const QColor &under = kWallpaper)
{
    const double a = over.alphaF();
    return QColor(qRound(over.red() * a + under.red() * (1 - a)), qRound(over.green() * a + under.green() * (1 - a)),
                  qRound(over.blue() * a + under.blue() * (1 - a)));
}

::testing::AssertionResult near(const QColor &actual, const QColor &expected, int tolerance = 3)
{
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

class StoreAppGone final : public platform::native::StoreAppsApi
{
public:
    std::optional<bool> is_installed(const QString &) override { return false; }
};

class IconPaint : public ::testing::Test
{
protected:
    // Without a platform object the image label stays empty, so what shows
    // is the icon's own painting and the caption.
    Icon *make(const QString &type, const QString &target, int missing_children = 0,
               const QString &name = QStringLiteral("Item"))
    {
        core::DesktopItem item;
        item.id = 1;
        item.item_type = type;
        item.name = name;
        item.target_path = target;
        auto *icon = new Icon(item, nullptr, &m_host, missing_children);
        icon->ensurePolished();
        return icon;
    }

    // A missing item that may be of any type: under the windows profile a
    // Store program reported gone is missing, whatever the item type.
    Icon *makeMissing(const QString &type, int missing_children = 0)
    {
        platform::ScopedProfile windows(platform::PlatformProfile::windows);
        platform::native::set_store_apps_api(std::make_shared<StoreAppGone>());
        Icon *icon = make(type, QStringLiteral("shell:AppsFolder\\Vendor.App_abc!App"), missing_children);
        platform::native::set_store_apps_api(nullptr);
        EXPECT_TRUE(icon->_is_missing());
        return icon;
    }

    static void hover(Icon *icon)
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(icon, &enter);
    }

    static QImage render(Icon *icon)
    {
        QImage image(icon->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(kWallpaper);
        icon->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    test::RecordingIconHost m_host;
};

// A theme switch restyles every widget, and each icon is sent a style change
// of its own: the icon has to be drawn again, in place and at its size.
TEST_F(IconPaint, AStyleChangeRepaintsTheIconInPlace)
{
    struct PaintCount : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;

    Icon *icon = make(QStringLiteral("FILE"), QStringLiteral("C:/a.txt"));
    icon->move(30, 40);
    m_host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    QCoreApplication::sendPostedEvents();
    const QRect geometry = icon->geometry();
    icon->installEventFilter(&counter);

    QEvent style_change(QEvent::StyleChange);
    QCoreApplication::sendEvent(icon, &style_change);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }));
    EXPECT_EQ(icon->geometry(), geometry);
    EXPECT_EQ(icon->contentsRect(), icon->rect()) << "no frame takes room";
}

// A point of the frame that nothing else covers: left of the image.
const QPoint kFramePoint(10, 30);
// Inside the badge circle, beside the "!" and clear of the pill, the image
// and the fence button.
const QPoint kBadgePoint(71, 19);
// Inside the pill's rounded left end, left of its text.
const QPoint kPillPoint(9, 12);

TEST_F(IconPaint, AnIdleIconPaintsNothingOfItsOwn)
{
    Icon *icon = make(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("virtual://3"));
    const QImage image = render(icon);
    const QRect image_label = icon->_image_rect();
    const QRect caption = icon->_caption_rect();
    const QRect fence_button = icon->_fence_zone();
    EXPECT_FALSE(fence_button.isEmpty());
    int differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPoint point(x, y);
            if (image_label.contains(point) || caption.contains(point) || fence_button.contains(point))
                continue;
            if (image.pixelColor(point) != kWallpaper)
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

struct FrameRow
{
    const char *name;
    bool selected;
    bool hovered;
    QColor fill;
};

void PrintTo(const FrameRow &row, std::ostream *os)
{
    *os << row.name;
}

class Frame : public IconPaint, public ::testing::WithParamInterface<FrameRow>
{
};

TEST_P(Frame, FillFollowsSelectionAndHover)
{
    const FrameRow &row = GetParam();
    Icon *icon = make(QStringLiteral("FILE"), QString());
    icon->set_selected(row.selected);
    if (row.hovered)
        hover(icon);
    const QImage image = render(icon);
    EXPECT_TRUE(near(image.pixelColor(kFramePoint), blended(row.fill)));
    // The rounded corner leaves the very corner pixel to the wallpaper.
    EXPECT_TRUE(near(image.pixelColor(0, 0), kWallpaper, 1));
}

INSTANTIATE_TEST_SUITE_P(States, Frame,
                         ::testing::Values(FrameRow{"selected_and_hovered", true, true, QColor(37, 99, 235, 100)},
                                           FrameRow{"selected", true, false, QColor(37, 99, 235, 75)},
                                           FrameRow{"hovered", false, true, QColor(255, 255, 255, 20)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IconPaint, HoveringASelectedIconLightensItsBorder)
{
    Icon *selected = make(QStringLiteral("FILE"), QString());
    selected->set_selected(true);
    Icon *both = make(QStringLiteral("FILE"), QString());
    both->set_selected(true);
    hover(both);
    // Middle of the top edge: the 1-pixel border straddles rows 0 and 1.
    const QColor plain = render(selected).pixelColor(51, 1);
    const QColor light = render(both).pixelColor(51, 1);
    EXPECT_GT(light.red(), plain.red() + 20);
    EXPECT_GT(light.green(), plain.green() + 15);
}

// The lowest frame row at column 10 (inside the left margin): the last
// row whose pixel is not the wallpaper.
int frameBottom(const QImage &image)
{
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(10, y) != kWallpaper)
            bottom = y;
    }
    return bottom;
}

struct BottomRow
{
    const char *name;
    // The caption's rectangle forced in place of the layout's, if any.
    std::optional<QRect> caption;
    // Expected bottom edge of the frame rectangle (y + height), from the
    // caption's last row; nothing means "from the laid-out caption".
    std::optional<int> frame_bottom;
};

void PrintTo(const BottomRow &row, std::ostream *os)
{
    *os << row.name;
}

class FrameHeight : public IconPaint, public ::testing::WithParamInterface<BottomRow>
{
};

TEST_P(FrameHeight, HugsTheCaptionButNeverBelowFortyPixels)
{
    const BottomRow &row = GetParam();
    Icon *icon = make(QStringLiteral("FILE"), QString());
    icon->set_selected(true);
    if (row.caption)
        icon->_set_caption_rect(*row.caption);
    const int expected = row.frame_bottom.value_or(1 + icon->_caption_rect().bottom() + 6);
    // The border line runs along y = expected; antialiasing touches the
    // row it lies on, nothing further down.
    EXPECT_NEAR(frameBottom(render(icon)), expected, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Captions, FrameHeight,
    ::testing::Values(BottomRow{"laid_out_caption", std::nullopt, std::nullopt},
                      // Last row 9: content bottom 15, frame kept at 40 high from y 1.
                      BottomRow{"caption_near_the_top", QRect(10, 0, 60, 10), 41},
                      // No geometry yet (bottom at or above 0): the whole tile.
                      BottomRow{"caption_not_laid_out", QRect(10, -20, 60, 10), 107},
                      // Content bottom 106 + 6 is beyond the tile: height - 2.
                      BottomRow{"caption_at_the_bottom", QRect(10, 90, 60, 16), 107}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IconPaint, FlashIsDrawnOverTheSelection)
{
    Icon *icon = make(QStringLiteral("FILE"), QString());
    icon->set_selected(true);
    icon->flash_highlight();
    const QImage image = render(icon);
    const QColor under_flash = blended(QColor(37, 99, 235, 75));
    EXPECT_TRUE(near(image.pixelColor(kFramePoint), blended(QColor(56, 189, 248, 38), under_flash)));
    // The 2-pixel flash border covers columns 1 and 2 whole, on top of the
    // selection's own border.
    EXPECT_TRUE(near(image.pixelColor(2, 54), QColor(QStringLiteral("#38BDF8")), 2));
    EXPECT_TRUE(near(image.pixelColor(1, 54), QColor(QStringLiteral("#38BDF8")), 2));
    // The flash frame runs the whole tile, also below the selection frame.
    EXPECT_TRUE(near(image.pixelColor(2, 100), QColor(QStringLiteral("#38BDF8")), 2));
}

struct MarkRow
{
    const char *name;
    const char *type;
    bool missing;
    int missing_children;
    bool badge;
    bool pill;
};

void PrintTo(const MarkRow &row, std::ostream *os)
{
    *os << row.name;
}

class Marks : public IconPaint, public ::testing::WithParamInterface<MarkRow>
{
};

TEST_P(Marks, BadgeForMissingTargetsPillForFoldersWithMissingEntries)
{
    const MarkRow &row = GetParam();
    const QString type = QString::fromLatin1(row.type);
    Icon *icon = row.missing ? makeMissing(type, row.missing_children)
                             : make(type, QStringLiteral("virtual://4"), row.missing_children);
    const QImage image = render(icon);

    const QColor badge = image.pixelColor(kBadgePoint);
    const QColor pill = image.pixelColor(kPillPoint);
    if (row.badge)
        EXPECT_TRUE(near(badge, QColor(QStringLiteral("#64748B")), 2));
    else
        EXPECT_TRUE(near(badge, kWallpaper, 1));
    if (row.pill)
        EXPECT_TRUE(near(pill, QColor(QStringLiteral("#475569")), 2));
    else
        EXPECT_TRUE(near(pill, kWallpaper, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Items, Marks,
    ::testing::Values(MarkRow{"missing_file", "FILE", true, 0, true, false},
                      MarkRow{"missing_folder_with_missing_entries", "VIRTUAL_FOLDER", true, 3, true, false},
                      MarkRow{"folder_with_three_missing", "VIRTUAL_FOLDER", false, 3, false, true},
                      MarkRow{"folder_with_none_missing", "VIRTUAL_FOLDER", false, 0, false, false},
                      MarkRow{"file_given_a_count", "FILE", false, 4, false, false},
                      MarkRow{"app_given_a_count", "APP", false, 2, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The light glyph pixels inside a rectangle of the picture.
int lightPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                ++count;
        }
    }
    return count;
}

TEST_F(IconPaint, BadgeAndPillCarryTheirTexts)
{
    const QImage badge = render(makeMissing(QStringLiteral("FILE")));
    EXPECT_GT(lightPixels(badge, QRect(66, 6, 16, 16)), 3);

    // A wider count writes a wider text into the pill.
    const QImage three = render(make(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("virtual://4"), 3));
    const QImage many = render(make(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("virtual://4"), 1234));
    const QRect pill(4, 4, 68, 16);
    EXPECT_GT(lightPixels(three, pill), 10);
    EXPECT_GT(lightPixels(many, pill), lightPixels(three, pill));
}

// The missing badge is kept as pictures and laid over the icon where that
// gives exactly the pixels of drawing it there. Held against the circle and
// its "!" drawn in place, over a picture whose every pixel differs from its
// neighbours (so any rounding that differs shows), at every offset within
// a few pixels and a few far ones, onto both kinds of 32-bit picture, and
// under a scale, where the badge is drawn in place.
QImage noise(QSize size, QImage::Format format)
{
    QImage image(size, format);
    quint32 state = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1103515245u + 12345u;
            line[x] = qRgb(int(state >> 24), int(state >> 16) & 0xFF, int(state >> 8) & 0xFF);
        }
    }
    return image;
}

// The badge as the icon draws it in place: a slate circle with a dark
// ring, and a light "!".
void draw_badge_in_place(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(QStringLiteral("#64748B")));
    painter.setPen(QPen(QColor(QStringLiteral("#0F172A")), 1.5));
    painter.drawEllipse(QRectF(66.0, 6.0, 16.0, 16.0));
    painter.setPen(QPen(QColor(QStringLiteral("#F8FAFC")), 1.0));
    QFont font(QStringLiteral("Segoe UI"), 9);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.drawText(QRectF(66.0, 6.0, 16.0, 16.0), Qt::AlignCenter, QStringLiteral("!"));
}

TEST_F(IconPaint, KeptBadgeGivesThePixelsOfTheBadgeDrawnInPlace)
{
    Icon *icon = makeMissing(QStringLiteral("FILE"));
    // Round the badge: nothing but the badge is painted there by an icon
    // without an image.
    const QRect around(62, 2, 24, 24);
    QList<QPoint> offsets;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x)
            offsets << QPoint(x, y);
    }
    offsets << QPoint(257, 3) << QPoint(1021, 611) << QPoint(-37, 90);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        // Opaque pixels: the same in both formats.
        const QImage background = noise(QSize(2240, 1300), format);
        for (const qreal scale : {1.0, 2.0}) {
            for (const QPoint &offset : std::as_const(offsets)) {
                SCOPED_TRACE(::testing::Message() << "format " << int(format) << ", scale " << scale << ", at "
                                                  << offset.x() << "," << offset.y());
                // Only as much of the picture as the icon reaches.
                const QRect reach(QPoint(0, 0), (QPoint(Icon::TILE_WIDTH, Icon::TILE_HEIGHT) + offset) * scale);
                QImage painted = background.copy(reach);
                QImage expected = painted;
                {
                    QPainter painter(&painted);
                    painter.scale(scale, scale);
                    icon->render(&painter, offset, QRegion(), QWidget::DrawChildren);
                }
                {
                    QPainter painter(&expected);
                    painter.scale(scale, scale);
                    painter.translate(offset);
                    draw_badge_in_place(painter);
                }
                const QRect device(((around.topLeft() + offset) * scale), around.size() * scale);
                EXPECT_EQ(painted.copy(device), expected.copy(device));
            }
        }
    }
}

// ---- review sheet ------------------------------------------------------------

struct SheetTile
{
    const char *label;
    const char *type;
    QString name;
    QString target;
    int missing_children = 0;
    bool selected = false;
    bool hovered = false;
    bool flashed = false;
};

// Every state of an icon side by side over a dark wallpaper, drawn with
// glyphs from the program's own icon set in place of system icons.
QImage iconSheet(const QString &missing_dir)
{
    test::RecordingIconHost host;
    test::SolidIconPlatform platform;
    platform.file_icon = ui::render_svg_icon(QStringLiteral("clipboard_check"), QStringLiteral("#E5E7EB"), 44);
    platform.desktop_icon = ui::render_svg_icon(QStringLiteral("desktop_layers"), QStringLiteral("#93C5FD"), 44);
    platform.stock.folder = ui::render_svg_icon(QStringLiteral("folder"), QStringLiteral("#FBBF24"), 44);
    const QString gone = missing_dir + QStringLiteral("/gone/Quarterly report.pdf");
    const QList<SheetTile> tiles{
        {"idle", "APP", QStringLiteral("Notes"), QStringLiteral("notes")},
        {"hovered", "APP", QStringLiteral("Notes"), QStringLiteral("notes"), 0, false, true},
        {"selected", "APP", QStringLiteral("Notes"), QStringLiteral("notes"), 0, true},
        {"selected+hovered", "APP", QStringLiteral("Notes"), QStringLiteral("notes"), 0, true, true},
        {"flashed", "APP", QStringLiteral("Notes"), QStringLiteral("notes"), 0, false, false, true},
        {"missing", "FILE", QStringLiteral("Quarterly report.pdf"), gone},
        {"folder, 3 missing", "VIRTUAL_FOLDER", QStringLiteral("Reports"), QStringLiteral("virtual://5"), 3},
        {"desktop folder", "VIRTUAL_FOLDER", QStringLiteral("Desktop things"), QStringLiteral("virtual://6")},
        {"one line", "APP", QStringLiteral("Calculator"), QStringLiteral("calc")},
        {"two lines", "APP", QStringLiteral("Holiday photographs"), QStringLiteral("photos")},
        {"elided", "APP", QStringLiteral("The very long name of a document that goes on and on.txt"),
         QStringLiteral("long")},
        {"no spaces", "APP", QStringLiteral("Annualreportdraft2024"), QStringLiteral("draft")},
    };
    constexpr int kColumns = 6;
    constexpr int kCellWidth = 130;
    constexpr int kCellHeight = 140;
    const int rows = int((tiles.size() + kColumns - 1) / kColumns);
    QImage sheet(kColumns * kCellWidth + 20, rows * kCellHeight + 20, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    QLinearGradient wall(0, 0, sheet.width(), sheet.height());
    wall.setColorAt(0.0, QColor(0x0F, 0x17, 0x2A));
    wall.setColorAt(0.6, QColor(0x1E, 0x3A, 0x5F));
    wall.setColorAt(1.0, QColor(0x31, 0x2E, 0x81));
    painter.fillRect(sheet.rect(), wall);
    for (int index = 0; index < tiles.size(); ++index) {
        const SheetTile &tile = tiles[index];
        core::DesktopItem item;
        item.item_type = QString::fromLatin1(tile.type);
        item.name = tile.name;
        item.target_path = tile.target;
        auto *icon = new Icon(item, &platform, &host, tile.missing_children);
        icon->set_selected(tile.selected);
        if (tile.hovered) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(icon, &enter);
        }
        if (tile.flashed)
            icon->flash_highlight();
        icon->ensurePolished();
        const QPoint origin(20 + (index % kColumns) * kCellWidth, 10 + (index / kColumns) * kCellHeight);
        icon->render(&painter, origin, QRegion(), QWidget::DrawChildren);
        painter.setPen(QColor(0xCB, 0xD5, 0xE1));
        painter.setFont(QFont(QStringLiteral("Segoe UI"), 8));
        painter.drawText(QRect(origin.x() - 10, origin.y() + 110, 122, 16), Qt::AlignCenter,
                         QString::fromLatin1(tile.label));
    }
    painter.end();
    return sheet;
}

// Nothing an icon draws depends on the theme: the same sheet comes out
// under every theme. The sheets are kept for review when asked to.
TEST(IconSheet, LooksTheSameUnderEveryTheme)
{
    const QString dir = test::makeTempDir(QStringLiteral("sheet"));
    QImage first;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::OLED_BLACK}) {
        ui::styles::set_active_theme(QString(theme));
        const QImage sheet = iconSheet(dir);
        if (const QByteArray out = qgetenv("KESTRUNE_SHOT_DIR"); !out.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(out));
            sheet.save(QString::fromLocal8Bit(out) + QStringLiteral("/icons_%1.png").arg(theme));
            sheet.scaled(sheet.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .save(QString::fromLocal8Bit(out) + QStringLiteral("/icons_%1_x2.png").arg(theme));
        }
        if (first.isNull())
            first = sheet;
        else
            EXPECT_EQ(sheet, first) << "theme " << QString(theme).toStdString();
    }
    ui::styles::set_active_theme(std::nullopt);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
