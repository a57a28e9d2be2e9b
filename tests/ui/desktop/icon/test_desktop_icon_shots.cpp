// A strip of icons in their states (idle, selected, hovered, both, a missing
// target's badge, a folder with missing entries and its fence zone, a
// two-line caption) over a picture-like wallpaper, drawn under two themes.
// The icons' colours are their own, so both themes must give the same
// picture. With KESTRUNE_SHOTS_DIR set the strips are saved there as PNG
// files to be looked at.

#include "platform/native/store/store_apps.h"
#include "base/profile.h"
#include "support/doubles/recording_icon_host.h"
#include "ui/desktop/icon/desktop_icon.h"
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

#include <algorithm>
#include <cstring>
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

// The strip's states, in its order, drawn from the table above.
const char *const kStripStates[] = {"normal",  "selected", "hovered", "selected_hovered", "missing",
                                    "folder_fence_missing", "long_caption_selected"};

const IconState &state_named(const char *name)
{
    const auto found = std::find_if(std::begin(kStateShots), std::end(kStateShots),
                                    [name](const IconState &shot) { return std::strcmp(shot.state, name) == 0; });
    EXPECT_NE(found, std::end(kStateShots)) << name;
    return found == std::end(kStateShots) ? kStateShots[0] : *found;
}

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
    const int count = int(std::size(kStripStates));
    QImage image = wallpaper(QSize(kGap + count * (Icon::TILE_WIDTH + kGap), Icon::TILE_HEIGHT + 2 * kGap),
                             {{0.0, QColor(0x1E, 0x3A, 0x5F)}, {0.5, QColor(0x6B, 0x8E, 0x9C)},
                              {1.0, QColor(0xE8, 0xC3, 0x9E)}});
    int x = kGap;
    for (const char *state : kStripStates) {
        with_icon_in_state(host, state_named(state), [&](Icon &icon) {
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

namespace {

// Icons whose targets are gone, as children of one window at offsets of
// every parity, painted through the window's own backing store as a reload
// paints them. The marks of a gone target (the badge, the pill, the frame
// under them) must not depend on where an icon stands: over a flat colour
// every copy of one state is the same picture. Over a gradient the window
// is saved per theme into KESTRUNE_SHOTS_DIR, to be held against another
// build pixel by pixel.
class WallpaperHost : public test::RecordingIconHost
{
public:
    std::optional<QGradientStops> gradient;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (!gradient) {
            painter.fillRect(rect(), QColor(0x1E, 0x3A, 0x5F));
            return;
        }
        QLinearGradient fill(0, 0, width(), height());
        fill.setStops(*gradient);
        painter.fillRect(rect(), fill);
    }
};

struct GoneState
{
    const char *state;
    const char *type;
    int missing_children;
    bool selected;
    bool hovered;
};

const GoneState kGoneStates[] = {
    {"missing", "FILE", 0, false, false},
    {"missing_selected_hovered", "FILE", 0, true, true},
    {"missing_selected", "APP", 0, true, false},
    {"folder_with_missing_entries", "VIRTUAL_FOLDER", 3, false, false},
};

// Places inside the window, of every parity, apart so that no two tiles
// of one state overlap, and away from the corner where the pointer rests.
const QPoint kGoneOffsets[] = {{20, 20}, {125, 23}, {231, 22}, {338, 21},
                               {20, 147}, {127, 150}, {233, 149}, {341, 152}};

QPixmap solid_picture()
{
    QPixmap picture(Icon::IMAGE_SIZE, Icon::IMAGE_SIZE);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xF5, 0x9E, 0x0B));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 2, 36, 40), 5, 5);
    return picture;
}

// The window's backing store once it is painted.
QImage painted(QWidget &window)
{
    window.repaint();
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    return shot.isNull() ? window.grab().toImage() : shot.toImage();
}

class GoneTargets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_host.resize(480, 300);
        const QString gone = QDir::tempPath() + QStringLiteral("/kestrune-gone-shots/nowhere/doc.txt");
        for (const GoneState &state : kGoneStates) {
            for (const QPoint &offset : kGoneOffsets) {
                core::DesktopItem item;
                item.id = qint64(m_icons.size() + 1);
                item.item_type = QString::fromLatin1(state.type);
                item.name = QStringLiteral("Gone report.txt");
                item.target_path = QString::fromLatin1(state.type) == QLatin1String("VIRTUAL_FOLDER")
                                       ? QStringLiteral("virtual://4")
                                       : gone;
                item.pos_x = offset.x() + (&state - kGoneStates);
                item.pos_y = offset.y() + (&state - kGoneStates) * 2;
                auto *icon = new Icon(item, nullptr, &m_host, state.missing_children);
                icon->_set_image(solid_picture());
                icon->set_selected(state.selected);
                if (state.hovered) {
                    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                    QCoreApplication::sendEvent(icon, &enter);
                }
                m_icons << icon;
            }
        }
    }
    void TearDown() override { ui::styles::set_active_theme(std::nullopt); }

    // Only one state is shown at a time, so no icon covers another.
    void show_only(const GoneState &state)
    {
        for (Icon *icon : std::as_const(m_icons))
            icon->setVisible(icon->item().item_type == QLatin1String(state.type)
                             && icon->_is_selected() == state.selected
                             && icon->_missing_child_count() == state.missing_children && hovered(icon) == state.hovered);
    }

    static bool hovered(const Icon *icon) { return icon->_is_hovered(); }

    WallpaperHost m_host;
    QList<Icon *> m_icons;
};

TEST_F(GoneTargets, MarksLookTheSameWhereverTheIconStands)
{
    m_host.show();
    for (const GoneState &state : kGoneStates) {
        SCOPED_TRACE(state.state);
        show_only(state);
        const QImage window = painted(m_host);
        ASSERT_FALSE(window.isNull());
        QImage first;
        for (const Icon *icon : std::as_const(m_icons)) {
            if (!icon->isVisible())
                continue;
            if (QString::fromLatin1(state.type) != QLatin1String("VIRTUAL_FOLDER")) {
                EXPECT_TRUE(icon->_is_missing());
            }
            const qreal ratio = window.devicePixelRatio();
            const QImage tile = window.copy(QRect(icon->pos() * ratio, icon->size() * ratio));
            if (first.isNull())
                first = tile;
            else
                EXPECT_EQ(tile, first) << "icon at " << icon->x() << "," << icon->y();
        }
        EXPECT_FALSE(first.isNull());
    }
}

TEST_F(GoneTargets, SavedPerThemeOverAGradient)
{
    m_host.gradient = QGradientStops{{0.0, QColor(0x1E, 0x3A, 0x5F)}, {0.5, QColor(0x6B, 0x8E, 0x9C)},
                                     {1.0, QColor(0xE8, 0xC3, 0x9E)}};
    m_host.show();
    const QString dir = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        for (const GoneState &state : kGoneStates) {
            show_only(state);
            const QImage window = painted(m_host);
            ASSERT_FALSE(window.isNull()) << state.state;
            if (!dir.isEmpty()) {
                QDir().mkpath(dir);
                EXPECT_TRUE(window.save(
                    QDir(dir).filePath(QStringLiteral("%1_gone_%2.png").arg(theme, QString::fromLatin1(state.state)))));
            }
        }
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
