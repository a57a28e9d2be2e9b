// The icon's drawn look against two references. An icon drawn once and then
// changed must look exactly like an icon built with the change and never
// drawn before: a kept caption picture that missed the change shows here.
// And an idle icon's image and caption must look as the labels with style
// sheets that the icon used to be built of paint themselves.

#include "platform/native/store/store_apps.h"
#include "base/profile.h"
#include "support/doubles/recording_icon_host.h"
#include "support/named_font.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/icon/desktop_icon_caption.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using Icon = ui::desktop::DraggableDesktopIcon;

namespace {

const QColor kWallpaper(0x18, 0x2A, 0x3C);

class StoreAppGone final : public platform::native::StoreAppsApi
{
public:
    std::optional<bool> is_installed(const QString &) override { return false; }
};

struct ItemKind
{
    const char *type;
    const char *target;
    int missing_children;
    bool missing;
};

const ItemKind kFile{"FILE", "", 0, false};
const ItemKind kFolderWithPill{"VIRTUAL_FOLDER", "virtual://4", 3, false};
const ItemKind kMissingProgram{"FILE", "shell:AppsFolder\\Vendor.App_abc!App", 0, true};

void hover(Icon *icon)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(icon, &enter);
}

void leave(Icon *icon)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(icon, &event);
}

QPixmap solid(const QColor &colour)
{
    QPixmap pixmap(44, 44);
    pixmap.fill(colour);
    return pixmap;
}

QImage blank(const QSize &size, qreal ratio = 1.0)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kWallpaper);
    return image;
}

QImage render(Icon *icon, qreal ratio = 1.0)
{
    QImage image = blank(icon->size(), ratio);
    icon->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Pixels whose channels differ by more than `tolerance`.
int differingPixels(const QImage &a, const QImage &b, int tolerance = 0)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance
                || std::abs(p.blue() - q.blue()) > tolerance || std::abs(p.alpha() - q.alpha()) > tolerance)
                ++differing;
        }
    }
    return differing;
}

// Sets an application sheet for one test and takes it away again.
class ScopedAppSheet
{
public:
    explicit ScopedAppSheet(const QString &sheet) { qApp->setStyleSheet(sheet); }
    ~ScopedAppSheet() { qApp->setStyleSheet(QString()); }
    ScopedAppSheet(const ScopedAppSheet &) = delete;
    ScopedAppSheet &operator=(const ScopedAppSheet &) = delete;
};

class IconLook : public ::testing::Test
{
protected:
    // No platform object: the image label starts empty unless a test
    // gives it a picture, so each difference has one cause.
    Icon *make(const ItemKind &kind, const QString &name = QStringLiteral("Budget"))
    {
        core::DesktopItem item;
        item.id = 1;
        item.item_type = QString::fromLatin1(kind.type);
        item.name = name;
        item.target_path = QString::fromLatin1(kind.target);
        std::optional<platform::ScopedProfile> windows;
        if (kind.missing) {
            // Under the windows profile a Store program reported gone is missing.
            windows.emplace(platform::PlatformProfile::windows);
            platform::native::set_store_apps_api(std::make_shared<StoreAppGone>());
        }
        auto *icon = new Icon(item, nullptr, &m_host, kind.missing_children);
        if (kind.missing)
            platform::native::set_store_apps_api(nullptr);
        EXPECT_EQ(icon->_is_missing(), kind.missing);
        icon->ensurePolished();
        return icon;
    }

    test::RecordingIconHost m_host;
};

// ---- a drawn icon follows every change ----------------------------------------

struct ChangeRow
{
    const char *name;
    ItemKind kind;
    // The state both icons are in before the change (may be empty).
    std::function<void(Icon *)> before;
    std::function<void(Icon *)> change;
};

void PrintTo(const ChangeRow &row, std::ostream *os)
{
    *os << row.name;
}

class DrawnIconFollows : public IconLook, public ::testing::WithParamInterface<ChangeRow>
{
};

TEST_P(DrawnIconFollows, LooksLikeAnIconBuiltWithTheChange)
{
    const ChangeRow &row = GetParam();
    Icon *drawn = make(row.kind);
    if (row.before)
        row.before(drawn);
    const QImage old_look = render(drawn);
    // Drawn twice, so every picture of the old look is kept.
    ASSERT_EQ(differingPixels(render(drawn), old_look), 0);

    row.change(drawn);
    Icon *fresh = make(row.kind);
    if (row.before)
        row.before(fresh);
    row.change(fresh);

    const QImage new_look = render(drawn);
    // The change shows at all, or the row would prove nothing.
    EXPECT_GT(differingPixels(new_look, old_look), 0);
    EXPECT_EQ(differingPixels(new_look, render(fresh)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DrawnIconFollows,
    ::testing::Values(
        ChangeRow{"selected", kFile, nullptr, [](Icon *icon) { icon->set_selected(true); }},
        ChangeRow{"deselected", kFile, [](Icon *icon) { icon->set_selected(true); },
                  [](Icon *icon) { icon->set_selected(false); }},
        ChangeRow{"hovered", kFile, nullptr, hover},
        ChangeRow{"left", kFile, hover, leave},
        ChangeRow{"selected_while_hovered", kFile, hover, [](Icon *icon) { icon->set_selected(true); }},
        ChangeRow{"renamed", kFile, nullptr,
                  [](Icon *icon) { icon->_set_caption_text(QStringLiteral("Quarterly plan")); }},
        // Both captions are wider than the label may grow: its size stays.
        ChangeRow{"renamed_same_size", kFile,
                  [](Icon *icon) { icon->_set_caption_text(QStringLiteral("Quarterly report for the board")); },
                  [](Icon *icon) { icon->_set_caption_text(QStringLiteral("Quarterly resort for the board")); }},
        ChangeRow{"renamed_while_selected", kFile, [](Icon *icon) { icon->set_selected(true); },
                  [](Icon *icon) { icon->_set_caption_text(QStringLiteral("Quarterly plan")); }},
        ChangeRow{"image_replaced", kFile, [](Icon *icon) { icon->_set_image(solid(Qt::darkGreen)); },
                  [](Icon *icon) { icon->_set_image(solid(QColor(0xEE, 0x44, 0x22))); }},
        ChangeRow{"flash", kFile, nullptr, [](Icon *icon) { icon->flash_highlight(); }},
        ChangeRow{"disabled", kFile, [](Icon *icon) { icon->_set_image(solid(Qt::darkGreen)); },
                  [](Icon *icon) { icon->setEnabled(false); }},
        ChangeRow{"item_renamed_in_place", kFile, nullptr,
                  [](Icon *icon) {
                      core::DesktopItem item = icon->item();
                      item.name = QStringLiteral("Quarterly plan");
                      icon->set_item(item);
                  }},
        ChangeRow{"handed_to_another_item", kFile, [](Icon *icon) { icon->set_selected(true); },
                  [](Icon *icon) {
                      core::DesktopItem item = icon->item();
                      item.id = 2;
                      item.name = QStringLiteral("Another");
                      icon->set_item(item);
                  }},
        ChangeRow{"pill_then_selected", kFolderWithPill, nullptr, [](Icon *icon) { icon->set_selected(true); }},
        ChangeRow{"badge_then_hovered", kMissingProgram, nullptr, hover},
        ChangeRow{"badge_then_renamed", kMissingProgram, nullptr,
                  [](Icon *icon) { icon->_set_caption_text(QStringLiteral("Gone for good")); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IconLook, AnApplicationSheetLeavesTheDrawnIconAlone)
{
    // The icon's colours and fonts are its own, whatever the theme: the
    // program's sheet (its tool tips) and any sheet for labels reach no
    // part of it.
    Icon *drawn = make(kFile);
    const QImage old_look = render(drawn);
    ScopedAppSheet sheet(QStringLiteral("QLabel { font-style: italic; color: red; }"));
    Icon *fresh = make(kFile);
    EXPECT_EQ(differingPixels(render(drawn), old_look), 0);
    EXPECT_EQ(differingPixels(render(fresh), old_look), 0);
}

TEST_F(IconLook, ScreenReadersGetTheWholeNameFromTheIcon)
{
    // The caption is painted and may be shortened; the icon carries the
    // name itself.
    const QString name = QStringLiteral("A rather long name that the caption has to shorten.pdf");
    Icon *icon = make(kFile, name);
    EXPECT_TRUE(icon->children().isEmpty());
    EXPECT_NE(icon->caption_text(), name);
    EXPECT_EQ(icon->accessibleName(), name);
}

TEST_F(IconLook, SelectingBackAndForthKeepsBothCaptionLooks)
{
    Icon *icon = make(kFile);
    render(icon);
    EXPECT_EQ(icon->_caption_picture_count(), 1);
    icon->set_selected(true);
    const QImage selected = render(icon);
    icon->set_selected(false);
    const QImage unselected = render(icon);
    EXPECT_EQ(icon->_caption_picture_count(), 2);
    icon->set_selected(true);
    EXPECT_EQ(differingPixels(render(icon), selected), 0);
    icon->set_selected(false);
    EXPECT_EQ(differingPixels(render(icon), unselected), 0);
}

// ---- the drawn image and caption look like the old labels ------------------------

// The labels the icon was built of, with their sheets, where the icon now
// draws image and caption: what the widget system paints for them.
QImage oldLabels(const Icon *icon, const QPixmap &image, bool enabled, qreal ratio)
{
    QWidget holder;
    holder.resize(icon->size());
    QLabel picture(&holder);
    picture.setGeometry(icon->_image_rect());
    picture.setAlignment(Qt::AlignCenter);
    picture.setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    picture.setPixmap(image);
    QLabel caption(&holder);
    caption.setTextFormat(Qt::PlainText);
    caption.setText(icon->caption_text());
    caption.setFont(ui::desktop::caption_font(false));
    caption.setAlignment(Qt::AlignCenter);
    caption.setStyleSheet(QStringLiteral("QLabel { color: #FFFFFF; font-size: 11px; font-weight: 500;"
                                         " background-color: rgba(0, 0, 0, 0.45); border-radius: 4px;"
                                         " padding: 2px 4px; }"));
    caption.setGeometry(icon->_caption_rect());
    holder.setEnabled(enabled);
    QImage native = blank(icon->size(), ratio);
    for (QLabel *label : {&picture, &caption})
        label->render(&native, label->pos(), QRegion(), QWidget::RenderFlags());
    return native;
}

struct NativeRow
{
    const char *name;
    const char *caption;
    bool with_image;
    bool enabled;
    qreal ratio;
};

void PrintTo(const NativeRow &row, std::ostream *os)
{
    *os << row.name;
}

// The caption's family is one few systems have; what stands in for it is
// named, as a face the system picks may be drawn onto a clear picture with
// edges a step or more apart from the same face drawn onto the wallpaper.
class LabelsLookNative : public IconLook, public ::testing::WithParamInterface<NativeRow>
{
protected:
    void SetUp() override { ASSERT_FALSE(test::named_font_family().isEmpty()); }

    test::ScopedNamedFont m_font{ui::desktop::caption_font(false).family()};
};

TEST_P(LabelsLookNative, AsTheOldLabelsPaintedThemselves)
{
    const NativeRow &row = GetParam();
    Icon *icon = make(kFile, QString::fromUtf8(row.caption));
    const QPixmap image = row.with_image ? solid(QColor(0x33, 0xAA, 0x55)) : QPixmap();
    icon->_set_image(image);
    icon->setEnabled(row.enabled);

    // An idle icon paints no frame, so what shows is image and caption.
    const QImage native = oldLabels(icon, image, row.enabled, row.ratio);

    const QImage drawn = render(icon, row.ratio);
    // Drawing the caption onto a clear picture first and then onto the
    // wallpaper may round an edge pixel one step otherwise.
    EXPECT_EQ(differingPixels(drawn, native, 2), 0);
    // The caption is there at all.
    EXPECT_GT(differingPixels(drawn, render(make(kFile, QString()), row.ratio)), 0);
}

INSTANTIATE_TEST_SUITE_P(Captions, LabelsLookNative,
                         ::testing::Values(NativeRow{"short", "Budget", false, true, 1.0},
                                           NativeRow{"with_image", "Budget", true, true, 1.0},
                                           NativeRow{"two_lines", "Quarterly report for the board of 2026", false,
                                                     true, 1.0},
                                           NativeRow{"right_to_left", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", false,
                                                     true, 1.0},
                                           NativeRow{"disabled", "Budget", true, false, 1.0},
                                           NativeRow{"twice_the_pixels", "Budget", true, true, 2.0},
                                           NativeRow{"twice_the_pixels_two_lines",
                                                     "Quarterly report for the board of 2026", false, true, 2.0}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the two kept caption looks ------------------------------------------------------

ui::desktop::CaptionPictureKey key(const char *text, const char *look = "a")
{
    return {QString::fromLatin1(text), QString::fromLatin1(look), QSize(40, 20), 1.0, true};
}

TEST(CaptionPictures, KeepsTheTwoLatestLooks)
{
    ui::desktop::CaptionPictures pictures;
    EXPECT_TRUE(pictures.find(key("one")).isNull());
    pictures.insert(key("one"), solid(Qt::red));
    pictures.insert(key("two"), solid(Qt::green));
    EXPECT_EQ(pictures.size(), 2);
    EXPECT_FALSE(pictures.find(key("one")).isNull());
    pictures.insert(key("three"), solid(Qt::blue));
    EXPECT_TRUE(pictures.find(key("one")).isNull());
    EXPECT_FALSE(pictures.find(key("two")).isNull());
    EXPECT_FALSE(pictures.find(key("three")).isNull());
    pictures.clear();
    EXPECT_EQ(pictures.size(), 0);
    EXPECT_TRUE(pictures.find(key("three")).isNull());
}

TEST(CaptionPictures, EveryPartOfTheKeyCounts)
{
    ui::desktop::CaptionPictures pictures;
    const ui::desktop::CaptionPictureKey stored = key("one");
    pictures.insert(stored, solid(Qt::red));
    ui::desktop::CaptionPictureKey other_look = stored;
    other_look.look = QStringLiteral("b");
    ui::desktop::CaptionPictureKey other_size = stored;
    other_size.size = QSize(41, 20);
    ui::desktop::CaptionPictureKey other_ratio = stored;
    other_ratio.ratio = 2.0;
    ui::desktop::CaptionPictureKey disabled = stored;
    disabled.enabled = false;
    for (const auto &other : {key("One"), other_look, other_size, other_ratio, disabled})
        EXPECT_TRUE(pictures.find(other).isNull());
    EXPECT_FALSE(pictures.find(stored).isNull());
}

TEST(CaptionPictures, StoringTheSameLookAgainReplacesIt)
{
    ui::desktop::CaptionPictures pictures;
    pictures.insert(key("one"), solid(Qt::red));
    pictures.insert(key("two"), solid(Qt::green));
    const QPixmap replacement = solid(Qt::blue);
    pictures.insert(key("one"), replacement);
    EXPECT_EQ(pictures.size(), 2);
    EXPECT_EQ(pictures.find(key("one")).cacheKey(), replacement.cacheKey());
    EXPECT_FALSE(pictures.find(key("two")).isNull());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
