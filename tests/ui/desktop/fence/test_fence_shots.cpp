// Pictures of a fence and its tiles for people to look at (written only
// when KESTRUNE_SHOT_DIR is set): several tiles, one hovered, one marked as
// the drop slot, a missing one, a web link and long names, under the glass
// theme and a plain one, over a striped backdrop so the translucency shows.
// The checks hold what the pictures rely on: every entry has its tile, the
// tiles keep their size and the states shown are the states set.

#include "core/web/web_icons.h"
#include "lone_fence_stage.h"
#include "support/shots.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::desktop::DesktopFenceWidget;
using ui::desktop::FenceItemTile;

class FenceShots : public LoneFenceStage
{
protected:
    void SetUp() override
    {
        LoneFenceStage::SetUp();
        core::set_favicon_fetching_enabled(false);
    }
    void TearDown() override
    {
        LoneFenceStage::TearDown();
        core::set_favicon_fetching_enabled(true);
    }

    // Links the entries: plain files, long names, one web link and one
    // whose file is gone by the time the fence is built.
    void seed()
    {
        const QStringList names{QStringLiteral("Budget.xlsx"), QStringLiteral("Notes.txt"),
                                QStringLiteral("A rather long quarterly report name that wraps.pdf"),
                                QStringLiteral("Photos"), QStringLiteral("Averyveryverylongnamewithoutanyspaces.md"),
                                QStringLiteral("<b>not bold</b>.txt")};
        for (const QString &name : names)
            ASSERT_TRUE(engine->link_path_to_virtual_folder(*folder.id, file(name)).has_value());
        const QString gone = file(QStringLiteral("Gone report.docx"));
        ASSERT_TRUE(engine->link_path_to_virtual_folder(*folder.id, gone).has_value());
        QFile::remove(gone);
        const QString url = QStringLiteral("https://example.com/start");
        engine->_link_indexed_entry(*folder.id, url, QStringLiteral("Example"), QStringLiteral("url"), 0, 0, 0,
                                    QStringLiteral("Example"));
    }

    static void hover(QWidget *widget)
    {
        widget->setAttribute(Qt::WA_UnderMouse, true);
        QEnterEvent enter(QPointF(5, 5), widget->mapTo(widget->window(), QPointF(5, 5)),
                          widget->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(widget, &enter);
    }

    // The widget's picture over dark and light stripes.
    static QImage over_backdrop(QWidget *widget)
    {
        const QPixmap shot = widget->grab();
        QImage seen(shot.size(), QImage::Format_ARGB32_Premultiplied);
        seen.setDevicePixelRatio(shot.devicePixelRatio());
        QPainter painter(&seen);
        QLinearGradient wall(0, 0, widget->width(), widget->height());
        wall.setColorAt(0.0, QColor("#0F172A"));
        wall.setColorAt(0.5, QColor("#1E3A8A"));
        wall.setColorAt(1.0, QColor("#F9A8D4"));
        painter.fillRect(QRect(QPoint(0, 0), widget->size()), wall);
        painter.drawPixmap(0, 0, shot);
        painter.end();
        return seen;
    }
};

TEST_F(FenceShots, TilesInEveryState)
{
    seed();
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        SCOPED_TRACE(theme);
        ui::styles::set_active_theme(QLatin1String(theme));
        DesktopFenceWidget *shown = build();
        shown->resize(420, 330);
        QCoreApplication::processEvents();
        const QList<FenceItemTile *> &tiles = shown->tiles();
        ASSERT_EQ(tiles.size(), 8);
        for (FenceItemTile *tile : tiles)
            EXPECT_EQ(tile->width(), FenceItemTile::TILE_WIDTH);
        hover(tiles.at(0));
        tiles.at(2)->set_reorder_hovered(true);
        EXPECT_TRUE(tiles.at(0)->is_hovered());
        QCoreApplication::processEvents();
        const QString suffix = QLatin1String(theme);
        save_shot(over_backdrop(shown), QStringLiteral("fence_tiles_%1").arg(suffix));
        for (int i = 0; i < tiles.size(); ++i)
            save_shot(over_backdrop(tiles.at(i)), QStringLiteral("fence_tile_%1_%2").arg(i).arg(suffix));
        delete fence.data();
    }
}

// The header as the pointer finds it: the actions shown, one of them under
// the pointer, the count and the title beside them.
TEST_F(FenceShots, HeaderWithItsActionsShown)
{
    seed();
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        SCOPED_TRACE(theme);
        ui::styles::set_active_theme(QLatin1String(theme));
        DesktopFenceWidget *shown = build();
        shown->resize(420, 160);
        QCoreApplication::processEvents();
        shown->set_header_actions_visible(true);
        ASSERT_NE(shown->btn_add(), nullptr);
        hover(shown->btn_add());
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown->btn_add()->isVisible());
        EXPECT_EQ(shown->count_badge()->text(), QStringLiteral("8"));
        save_shot(over_backdrop(shown), QStringLiteral("fence_header_%1").arg(QLatin1String(theme)));
        delete fence.data();
    }
}

// A fence handed another folder (a workspace switch) looks as a fence
// built for that folder does, pixel for pixel, though its tiles showed
// other entries and one of them was hovered.
TEST_F(FenceShots, AFenceHandedAnotherFolderLooksAsOneBuiltForIt)
{
    seed();
    const core::VirtualFolder other = engine->create_virtual_folder(workspace, QStringLiteral("Other things"));
    for (const QString &name : {QStringLiteral("one.txt"), QStringLiteral("two.txt"), QStringLiteral("three.txt")})
        ASSERT_TRUE(engine->link_path_to_virtual_folder(*other.id, file(name)).has_value());
    const core::DesktopItem other_item =
        engine->add_desktop_item(workspace, QStringLiteral("VIRTUAL_FOLDER"), other.name,
                                 QStringLiteral("virtual://%1").arg(*other.id), 200, 300);
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        SCOPED_TRACE(theme);
        ui::styles::set_active_theme(QLatin1String(theme));
        DesktopFenceWidget *built = build();
        QCoreApplication::processEvents();
        const QImage expected = over_backdrop(built);
        delete fence.data();

        DesktopFenceWidget handed(db, engine.get(), &win, other_item, *engine->get_virtual_folder(*other.id));
        handed.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&handed));
        hover(handed.tiles().at(1));
        handed.show_folder(item, *engine->get_virtual_folder(*folder.id));
        QCoreApplication::processEvents();
        ASSERT_EQ(handed.tiles().size(), 8);
        const QImage seen = over_backdrop(&handed);
        save_shot(seen, QStringLiteral("fence_handed_%1").arg(QLatin1String(theme)));
        EXPECT_EQ(seen, expected);
        handed.cleanup_signals();
    }
}

} // namespace
} // namespace kestrune::test
