// A workspace of a thousand items of one file type on a full-HD canvas,
// most of them past the screen's right edge: what the canvas shows of it.

#include "platform/icon_sources.h"
#include "support/shots.h"
#include "ui/canvas_stage.h"
#include "ui/icons_file_types.h"
#include "ui/styles/palette.h"

#include <QIcon>
#include <QImage>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using test::CanvasStage;

constexpr int kItems = 1000;
// A column of eight every 112 pixels: seventeen columns reach into the
// 1920 pixels of the screen, the rest lie beyond it.
constexpr int kRowsPerColumn = 8;

class ManyItems : public CanvasStage
{
protected:
    // The pictures the program shows: its file type icons over the icon
    // theme the system has.
    void SetUp() override
    {
        CanvasStage::SetUp();
        m_theme = QIcon::themeName();
        m_theme_paths = QIcon::themeSearchPaths();
        QIcon::setThemeSearchPaths({QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        platform::set_file_icon_provider_factory([] { return std::make_unique<ui::FileTypeIconProvider>(); });
    }
    void TearDown() override
    {
        CanvasStage::TearDown();
        platform::set_file_icon_provider_factory({});
        QIcon::setThemeSearchPaths(m_theme_paths);
        QIcon::setThemeName(m_theme);
        ui::styles::set_active_theme(std::nullopt);
    }

    // Real files of one type, stored in one batch.
    void add_items(int count = kItems)
    {
        QList<core::DesktopItemSpec> specs;
        specs.reserve(count);
        for (int index = 0; index < count; ++index) {
            core::DesktopItemSpec spec;
            spec.workspace_id = m_workspace;
            spec.name = QStringLiteral("note %1.txt").arg(index, 4, 10, QLatin1Char('0'));
            spec.target_path = file(spec.name);
            spec.pos_x = 40 + 112 * (index / kRowsPerColumn);
            spec.pos_y = 80 + 116 * (index % kRowsPerColumn);
            specs << spec;
        }
        m_engine->add_desktop_items_batch(specs, false);
    }

    QString m_theme;
    QStringList m_theme_paths;
};

// The canvas's picture under two themes, saved for people to hold against
// the picture of another build (tools compare them pixel by pixel).
TEST_F(ManyItems, APictureOfTheCanvasUnderTwoThemes)
{
    add_items();
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        SCOPED_TRACE(std::string(theme.data(), size_t(theme.size())));
        ui::styles::set_active_theme(QString(theme));
        const QImage picture = canvas().grab().toImage();
        ASSERT_EQ(picture.size(), QSize(1920, 1080));
        // Icons stand in the first column: the picture is not the bare wallpaper.
        EXPECT_NE(picture.pixelColor(40 + Icon::TILE_WIDTH / 2, 80 + 30), picture.pixelColor(5, 5));
        test::save_shot(picture, QStringLiteral("canvas_1000_items_%1").arg(QString(theme)));
        m_canvas.reset();
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
