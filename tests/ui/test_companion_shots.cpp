// Pictures of the companion window for people to look at (written only when
// KESTRUNE_SHOT_DIR is set), under the glass theme and a plain one: three
// folders, an empty workspace and a workspace whose folder is empty. The
// window paints its own fixed colours, so both themes give the same
// picture, pixel for pixel.

#include "companion_world.h"
#include "ui/styles/palette.h"

#include "support/shots.h"

#include <gtest/gtest.h>

#include <QImage>

#include <map>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

class CompanionShots : public CompanionWorld
{
protected:
    QImage shot(qint64 workspace)
    {
        activate(workspace);
        auto window = open_window();
        show_cards(*window);
        run_events_for(30);
        return window->grab().toImage();
    }
};

TEST_F(CompanionShots, ThreeFoldersAnEmptyWorkspaceAndAnEmptyFolderLookTheSameUnderBothThemes)
{
    exec(QStringLiteral("INSERT INTO workspaces (id, uuid, name, display_order) VALUES (3, 'w3', 'Three', 3)"));
    manual_folder(1, QStringLiteral("Projects"),
                  {QStringLiteral("plan.txt"), QStringLiteral("budget.xlsx"), QStringLiteral("notes.md"),
                   QStringLiteral("a rather long file name.pdf")},
                  1);
    manual_folder(1, QStringLiteral("<b>Markup</b>"), {QStringLiteral("<i>x</i>.txt")}, 10);
    smart_folder(1, QStringLiteral("Pictures"), QStringLiteral("png"));
    addIndexed(20, QStringLiteral("/data/cat.png"), QStringLiteral("cat.png"), QStringLiteral("ACTIVE"),
               QStringLiteral("png"));
    manual_folder(3, QStringLiteral("Empty"), {}, 30);

    std::map<QString, std::map<QString, QImage>> pictures;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        const auto keep = [&](const char *name, const QImage &image) {
            save_shot(image, QStringLiteral("companion_%1_%2").arg(QLatin1String(name), theme));
            pictures[QString::fromLatin1(name)][QString(theme)] = image;
        };
        keep("three_folders", shot(1));
        keep("empty_workspace", shot(2));
        keep("empty_folder", shot(3));
    }
    ui::styles::set_active_theme(std::nullopt);

    for (const auto &[name, by_theme] : pictures) {
        const QImage &glass = by_theme.at(QString(ui::styles::LIQUID_GLASS));
        EXPECT_EQ(glass, by_theme.at(QString(ui::styles::MICA_DARK))) << name.toStdString();
        // The container's fill, inside its rounded corner and border.
        const qreal ratio = glass.devicePixelRatio();
        const QColor fill = glass.pixelColor(QPoint(40, glass.height() / ratio - 40) * ratio);
        // Style sheets scale an alpha of 0.94 to 239 (truncated).
        EXPECT_EQ(fill.alpha(), 239) << name.toStdString();
        EXPECT_EQ(fill.red(), 15) << name.toStdString();
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
