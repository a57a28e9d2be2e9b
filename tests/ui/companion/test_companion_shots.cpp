// Pictures of the companion window for people to look at (written only when
// KESTRUNE_SHOT_DIR is set), under the glass theme and a plain one: three
// folders, an empty workspace and a workspace whose folder is empty. The
// window paints its own fixed colours, so both themes give the same
// picture, pixel for pixel.

#include "companion_world.h"
#include "ui/styles/palette.h"

#include "support/shots.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QScrollArea>

#include <map>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

class CompanionShots : public CompanionWorld
{
protected:
    struct Shot
    {
        QImage image;
        // A spot of the container's own fill, in the window's coordinates:
        // the middle of its left margin, beside the scroll area. The window
        // is as wide as its header's texts need, so under another font the
        // row may scroll and its scroll bar cover a spot fixed from the
        // window's edges; this one is clear of the corner, the border, the
        // boxes and both scroll bars under any font.
        QPoint fill_spot;
    };

    Shot shot(qint64 workspace)
    {
        activate(workspace);
        auto window = open_window();
        show_cards(*window);
        run_events_for(30);
        const auto *container = window->findChild<QFrame *>(QStringLiteral("Container"));
        const auto *scroll = window->findChild<QScrollArea *>();
        EXPECT_NE(container, nullptr);
        EXPECT_NE(scroll, nullptr);
        if (container == nullptr || scroll == nullptr)
            return {window->grab().toImage(), {}};
        const QRect frame(container->mapTo(window.get(), QPoint(0, 0)), container->size());
        const QRect rows(scroll->mapTo(window.get(), QPoint(0, 0)), scroll->size());
        EXPECT_GT(rows.left() - frame.left(), 2) << "no margin between the border and the scroll area";
        return {window->grab().toImage(), QPoint((frame.left() + rows.left()) / 2, rows.center().y())};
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

    std::map<QString, std::map<QString, Shot>> pictures;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        const auto keep = [&](const char *name, const Shot &shot) {
            save_shot(shot.image, QStringLiteral("companion_%1_%2").arg(QLatin1String(name), theme));
            pictures[QString::fromLatin1(name)][QString(theme)] = shot;
        };
        keep("three_folders", shot(1));
        keep("empty_workspace", shot(2));
        keep("empty_folder", shot(3));
    }
    ui::styles::set_active_theme(std::nullopt);

    for (const auto &[name, by_theme] : pictures) {
        const Shot &glass = by_theme.at(QString(ui::styles::LIQUID_GLASS));
        EXPECT_EQ(glass.image, by_theme.at(QString(ui::styles::MICA_DARK)).image) << name.toStdString();
        // The container's fill, inside its rounded corner and border.
        const qreal ratio = glass.image.devicePixelRatio();
        const QColor fill = glass.image.pixelColor(glass.fill_spot * ratio);
        // Style sheets scale an alpha of 0.94 to 239 (truncated).
        EXPECT_EQ(fill.alpha(), 239) << name.toStdString();
        EXPECT_EQ(fill.red(), 15) << name.toStdString();
    }
}

// A row far wider than the window: the boxes at its start, and again
// scrolled to its middle, where boxes made last and their cards show.
TEST_F(CompanionShots, ARowOfManyFoldersAtItsStartAndScrolledLooksTheSameUnderBothThemes)
{
    qint64 next_id = 1;
    for (int f = 0; f < 14; ++f) {
        QStringList names;
        for (int i = 0; i < 5 + f * 3; ++i)
            names << QStringLiteral("entry %1-%2.txt").arg(f).arg(i);
        manual_folder(1, QStringLiteral("Folder %1").arg(f), names, next_id);
        next_id += names.size();
    }
    smart_folder(1, QStringLiteral("Pictures"), QStringLiteral("png"));
    for (int i = 0; i < 40; ++i)
        addIndexed(next_id + i, QStringLiteral("/data/p%1.png").arg(i), QStringLiteral("p%1.png").arg(i),
                   QStringLiteral("ACTIVE"), QStringLiteral("png"));

    std::map<QString, QImage> start;
    std::map<QString, QImage> middle;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        activate(1);
        auto window = open_window();
        show_cards(*window);
        run_events_for(30);
        start[QString(theme)] = window->grab().toImage();
        QScrollBar *bar = window->findChild<QScrollArea *>()->horizontalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(bar->maximum() / 2);
        ASSERT_TRUE(run_events_until([&] { return !window->placing_cards(); }));
        run_events_for(30);
        middle[QString(theme)] = window->grab().toImage();
        save_shot(start[QString(theme)], QStringLiteral("companion_many_start_%1").arg(theme));
        save_shot(middle[QString(theme)], QStringLiteral("companion_many_middle_%1").arg(theme));
    }
    ui::styles::set_active_theme(std::nullopt);
    EXPECT_EQ(start.at(QString(ui::styles::LIQUID_GLASS)), start.at(QString(ui::styles::MICA_DARK)));
    EXPECT_EQ(middle.at(QString(ui::styles::LIQUID_GLASS)), middle.at(QString(ui::styles::MICA_DARK)));
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
