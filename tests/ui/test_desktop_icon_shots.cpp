// A strip of icons in their states (idle, selected, hovered, both, a missing
// target's badge, a folder with missing entries and its fence zone, a
// two-line caption) over a picture-like wallpaper, drawn under two themes.
// The icons' colours are their own, so both themes must give the same
// picture. With KESTRUNE_SHOTS_DIR set the strips are saved there as PNG
// files to be looked at.

#include "platform/native/store_apps.h"
#include "platform/profile.h"
#include "support/recording_icon_host.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QIcon>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QMouseEvent>

#include <functional>
#include <memory>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using Icon = ui::desktop::DraggableDesktopIcon;

namespace {

class StoreAppGone final : public platform::native::StoreAppsApi
{
public:
    std::optional<bool> is_installed(const QString &) override { return false; }
};

// One icon in one state: its item, whether its target is gone, and what the
// pointer and the user did to it.
struct IconState
{
    const char *state;
    const char *type;
    const char *name;
    const char *target;
    int missing_children;
    bool missing;
    bool selected;
    bool hovered;
    bool fence_zone_hovered;
    const char *renamed_to;
};

const IconState kTiles[] = {
    {"normal", "FILE", "Budget.ods", "", 0, false, false, false, false, nullptr},
    {"selected", "FILE", "Budget.ods", "", 0, false, true, false, false, nullptr},
    {"hovered", "FILE", "Budget.ods", "", 0, false, false, true, false, nullptr},
    {"selected_hovered", "FILE", "Budget.ods", "", 0, false, true, true, false, nullptr},
    {"missing", "FILE", "Store program", "shell:AppsFolder\\Vendor.App_abc!App", 0, true, false, false, false,
     nullptr},
    {"folder_fence_missing", "VIRTUAL_FOLDER", "Projects", "virtual://4", 3, false, false, false, false, nullptr},
    {"long_caption_selected", "FILE", "Quarterly report for the board of directors.pdf", "", 0, false, true, false,
     false, nullptr},
};

constexpr int kGap = 8;

QImage wallpaper(QSize size, const QGradientStops &stops)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setStops(stops);
    painter.fillRect(image.rect(), gradient);
    return image;
}

// Builds an icon as the canvas does, puts it into the state and hands it to
// `use` while the state (a missing target's platform among it) still holds.
void with_icon_in_state(test::RecordingIconHost &host, const IconState &shot, const std::function<void(Icon &)> &use)
{
    core::DesktopItem item;
    item.id = 1;
    item.item_type = QString::fromLatin1(shot.type);
    item.name = QString::fromLatin1(shot.name);
    item.target_path = QString::fromLatin1(shot.target);
    std::optional<platform::ScopedProfile> windows;
    if (shot.missing) {
        windows.emplace(platform::PlatformProfile::windows);
        platform::native::set_store_apps_api(std::make_shared<StoreAppGone>());
    }
    auto icon = std::make_unique<Icon>(item, nullptr, &host, shot.missing_children);
    platform::native::set_store_apps_api(nullptr);
    const QPixmap picture = QIcon::fromTheme(QStringLiteral("text-x-generic")).pixmap(44, 44);
    if (!picture.isNull() && item.item_type != QLatin1String("VIRTUAL_FOLDER"))
        icon->_set_image(picture);
    if (shot.renamed_to)
        icon->_set_caption_text(QString::fromLatin1(shot.renamed_to));
    icon->ensurePolished();
    icon->set_selected(shot.selected);
    if (shot.hovered) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(icon.get(), &enter);
    }
    if (shot.fence_zone_hovered) {
        const QPointF at(icon->_fence_zone().center());
        QMouseEvent move(QEvent::MouseMove, at, icon->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(icon.get(), &move);
        EXPECT_TRUE(icon->_fence_zone_hovered());
    }
    use(*icon);
}

QImage strip(test::RecordingIconHost &host)
{
    const int count = int(std::size(kTiles));
    QImage image = wallpaper(QSize(kGap + count * (Icon::TILE_WIDTH + kGap), Icon::TILE_HEIGHT + 2 * kGap),
                             {{0.0, QColor(0x1E, 0x3A, 0x5F)}, {0.5, QColor(0x6B, 0x8E, 0x9C)},
                              {1.0, QColor(0xE8, 0xC3, 0x9E)}});
    int x = kGap;
    for (const IconState &tile : kTiles) {
        with_icon_in_state(host, tile, [&](Icon &icon) {
            icon.render(&image, QPoint(x, kGap), QRegion(), QWidget::DrawChildren);
        });
        x += Icon::TILE_WIDTH + kGap;
    }
    return image;
}

class IconShots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QIcon::setThemeSearchPaths({QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    void TearDown() override { ui::styles::set_active_theme(std::nullopt); }

    test::RecordingIconHost m_host;
};

TEST_F(IconShots, BothThemesDrawTheSameIcons)
{
    QList<QImage> strips;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::OLED_BLACK}) {
        ui::styles::set_active_theme(QString(theme));
        ASSERT_EQ(ui::styles::active_theme(), QString(theme));
        strips << strip(m_host);
        if (const QString dir = qEnvironmentVariable("KESTRUNE_SHOTS_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(strips.constLast().save(QDir(dir).filePath(QStringLiteral("icons_%1.png").arg(theme))));
        }
    }
    ASSERT_EQ(strips.size(), 2);
    EXPECT_EQ(strips[0], strips[1]);
}

} // namespace

namespace {

// One icon per state, each on its own patch of wallpaper, saved as
// <theme>_<state>.png into KESTRUNE_SHOTS_DIR so that two builds can be
// held against each other pixel by pixel ("renaming" is the caption as a
// rename sets it, before the reload that follows).
const IconState kStateShots[] = {
    {"normal", "FILE", "Budget.ods", "", 0, false, false, false, false, nullptr},
    {"hovered", "FILE", "Budget.ods", "", 0, false, false, true, false, nullptr},
    {"selected", "FILE", "Budget.ods", "", 0, false, true, false, false, nullptr},
    {"selected_hovered", "FILE", "Budget.ods", "", 0, false, true, true, false, nullptr},
    {"missing", "FILE", "Store program", "shell:AppsFolder\\Vendor.App_abc!App", 0, true, false, false, false,
     nullptr},
    {"folder_fence", "VIRTUAL_FOLDER", "Projects", "virtual://4", 0, false, false, false, false, nullptr},
    {"folder_fence_missing", "VIRTUAL_FOLDER", "Projects", "virtual://4", 3, false, false, false, false, nullptr},
    {"folder_fence_hovered", "VIRTUAL_FOLDER", "Projects", "virtual://4", 0, false, false, true, true, nullptr},
    {"long_caption", "FILE", "Quarterly report for the board of directors.pdf", "", 0, false, false, false, false,
     nullptr},
    {"long_caption_selected", "FILE", "Quarterly report for the board of directors.pdf", "", 0, false, true, false,
     false, nullptr},
    {"renaming", "LINK", "Example site", "", 0, false, false, false, false, "Renamed website shortcut"},
};

QImage state_shot(test::RecordingIconHost &host, const IconState &shot)
{
    QImage image = wallpaper(QSize(Icon::TILE_WIDTH + 2 * kGap, Icon::TILE_HEIGHT + 2 * kGap),
                             {{0.0, QColor(0x1E, 0x3A, 0x5F)}, {1.0, QColor(0xE8, 0xC3, 0x9E)}});
    with_icon_in_state(host, shot, [&](Icon &icon) {
        icon.render(&image, QPoint(kGap, kGap), QRegion(), QWidget::DrawChildren);
    });
    return image;
}

TEST_F(IconShots, EachStateSavedPerTheme)
{
    const QString dir = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        for (const IconState &shot : kStateShots) {
            const QImage image = state_shot(m_host, shot);
            EXPECT_FALSE(image.isNull()) << shot.state;
            if (!dir.isEmpty()) {
                QDir().mkpath(dir);
                EXPECT_TRUE(image.save(QDir(dir).filePath(QStringLiteral("%1_%2.png").arg(theme, QString::fromLatin1(shot.state)))));
            }
        }
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
