// Pictures of the workspace editor for people to look at (written only when
// KESTRUNE_SHOT_DIR is set), under the glass theme and a plain one: both
// dialogs opening, the four name states, the cards in their looks, and the
// preview stage with a picture at two widths and with a colour. The checks
// hold the sizes and colours the pictures rely on.

#include "support/shots.h"
#include "ui/dialogs/wallpaper/compact_wallpaper_card.h"
#include "ui/dialogs/wallpaper/desktop_preview_stage.h"
#include "ui/dialogs/workspace/new_workspace_dialog.h"
#include "ui/dialogs/workspace/rename_workspace_dialog.h"
#include "ui/styles/palette.h"
#include "wseditor_world.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::CompactWallpaperCard;

// Drives the real create and rename dialogs through their states offscreen of any user, grabbing
// each state as an image and passing it to save_shot under a name that ends in the theme. The
// tests set the theme, build a dialog, wait for its thumbnails, then type, hover and select in a
// fixed order, so later shots of a dialog carry the state left by earlier steps. Thumbnails and
// stage pictures arrive through the event loop, which is why a wait_for stands before the shots
// that show them. The pictures come from the base fixture's temporary folder, and their list is
// filled before a dialog is built.
class WsEditorShots : public WsEditorWorld
{
protected:
    void SetUp() override
    {
        // The base goes first: it checks the temporary folder that list_pictures writes into and
        // registers the source that hands out m_pictures.
        WsEditorWorld::SetUp();
        list_pictures(10);
    }

    static void hover(QWidget *widget)
    {
        // An event sent straight to the widget skips the application's own mouse tracking, so the
        // flag that underMouse() reads has to be set by hand.
        widget->setAttribute(Qt::WA_UnderMouse, true);
        QEnterEvent enter(QPointF(5, 5), widget->mapTo(widget->window(), QPointF(5, 5)),
                          widget->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(widget, &enter);
    }

    // For example, "card_placeholder" becomes "wseditor_card_placeholder_" plus the theme, so the
    // second theme's run does not reuse the first one's names.
    static QString themed(const char *name, QLatin1StringView theme)
    {
        return QStringLiteral("wseditor_%1_%2").arg(QLatin1String(name), theme);
    }
};

TEST_F(WsEditorShots, BothDialogsAndTheirStatesUnderTwoThemes)
{
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        // Without this check a theme name that was not accepted would give two sets of pictures in
        // the same look.
        ASSERT_EQ(ui::styles::active_theme(), QString(theme));
        ui::dialogs::NewWorkspaceDialog create;
        create.taken_names = {QStringLiteral("work")};
        create.show();
        ASSERT_TRUE(wait_for([&] {
            const QList<CompactWallpaperCard *> cards = create.wallpaper_cards();
            return std::all_of(cards.begin(), cards.end(), [](auto *c) { return !c->thumbnail().isNull(); });
        }));
        EXPECT_EQ(create.size(), QSize(620, 650));
        save_shot(create.grab().toImage(), themed("new_opening", theme));

        struct Typed
        {
            const char *name;
            QString text;
            bool submit;
        };
        // Only the blank name needs a click on create to be submitted; the other two are grabbed
        // after typing alone. "WORK" differs from the taken "work" only in case.
        for (const Typed &typed : {Typed{"name_empty_error", QStringLiteral(" "), true},
                                   Typed{"name_taken", QStringLiteral("WORK"), false},
                                   Typed{"name_valid", QStringLiteral("Studio"), false}}) {
            create.name_input()->setText(typed.text);
            if (typed.submit)
                create.btn_create()->click();
            save_shot(create.grab().toImage(), themed(typed.name, theme));
        }

        // Cards: the second hovered, the third active; the stage with that picture.
        hover(create.wallpaper_cards().at(1));
        // Titles count from 0, so the third card is "Picture 2".
        create._select_wallpaper_card(create.wallpaper_cards().at(2)->file_path(), QStringLiteral("Picture 2"));
        ASSERT_TRUE(wait_for([&] { return create.preview_stage()->pixmap().has_value(); }));
        save_shot(create.grab().toImage(), themed("new_picture_chosen", theme));
        const QImage active = create.wallpaper_cards().at(2)->grab().toImage();
        EXPECT_EQ(active.size(), QSize(126, 82));
        // Three pixels in from the left and about half-way down the 82 pixel height, a spot at the
        // card's edge.
        EXPECT_EQ(active.pixelColor(3, 40), QColor("#1E3A8A"));

        // Grabbed with no event processing in between and with a path outside the fixture's
        // folder, so the card has no picture to show.
        CompactWallpaperCard placeholder(QStringLiteral("No picture yet"), QStringLiteral("/nowhere.png"));
        save_shot(placeholder.grab().toImage(), themed("card_placeholder", theme));
        EXPECT_EQ(placeholder.grab().toImage().pixelColor(60, 30), QColor("#1E293B"));

        for (const int width : {535, 620}) {
            DesktopPreviewStage stage;
            stage.resize(width, 50);
            stage.set_wallpaper(QStringLiteral("IMAGE"), create.wallpaper_cards().at(2)->file_path());
            ASSERT_TRUE(wait_for([&] { return stage.pixmap().has_value(); }));
            save_shot(stage.grab().toImage(), themed(width == 535 ? "stage_535" : "stage_620", theme));
        }
        create.bg_swatch_buttons().at(5)->click();
        save_shot(create.grab().toImage(), themed("new_colour_chosen", theme));

        // The markup in the name lets the picture show how the dialog draws such text. The path is
        // that of "Picture 5", which is why card 5 is expected to be active below.
        ui::dialogs::RenameWorkspaceDialog edit(QStringLiteral("<b>Home</b>"), QStringLiteral("music"),
                                                QStringLiteral("#EC4899"), nullptr, QStringLiteral("IMAGE"),
                                                m_pictures.at(5).second);
        edit.show();
        ASSERT_TRUE(wait_for([&] { return edit.preview_stage()->pixmap().has_value(); }));
        save_shot(edit.grab().toImage(), themed("edit_opening", theme));
        EXPECT_TRUE(edit.wallpaper_cards().at(5)->is_active());
    }
}

// The create dialog's grid scrolled half-way down 200 pictures: the cards
// passed on to these rows show their own pictures, one hovered and one
// chosen.
class WsEditorScrolledShots : public WsEditorWorld
{
};

TEST_F(WsEditorScrolledShots, TheGridScrolledHalfWayUnderTwoThemes)
{
    // Hues step by 37 degrees, so 200 pictures get 200 different hues and a card showing another
    // row's picture stands out.
    list_pictures(200);
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        ui::dialogs::NewWorkspaceDialog create;
        create.show();
        QScrollBar *bar = create.wp_scroll()->verticalScrollBar();
        // The bar has no range until the grid is laid out, and half of zero would leave the view
        // at the top.
        ASSERT_TRUE(wait_for([&] { return bar->maximum() > 0; }));
        const auto pictures_in = [&] {
            const QList<CompactWallpaperCard *> cards = create.wallpaper_cards();
            return std::all_of(cards.begin(), cards.end(), [](auto *c) { return !c->thumbnail().isNull(); });
        };
        // Stops on the way down so that cards are refilled and waited for at each step. With a
        // maximum of 1000 it visits 0, 92, 184, 276, 368 and 460, and the line after the loop sets
        // exactly 500.
        for (int value = 0; value < bar->maximum() / 2; value += 92) {
            bar->setValue(value);
            ASSERT_TRUE(wait_for(pictures_in));
        }
        bar->setValue(bar->maximum() / 2);
        ASSERT_TRUE(wait_for(pictures_in));
        const QList<CompactWallpaperCard *> cards = create.wallpaper_cards();
        // all_of also holds for an empty list, so the wait alone does not prove that positions 5
        // and 6 exist.
        ASSERT_GE(cards.size(), 8);
        // Position 5 need not hold "Picture 5" after scrolling, so path and label are both read
        // from the card itself.
        create._select_wallpaper_card(cards.at(5)->file_path(), cards.at(5)->label_text());
        cards.at(6)->setAttribute(Qt::WA_UnderMouse, true);
        QEnterEvent enter(QPointF(5, 5), cards.at(6)->mapTo(&create, QPointF(5, 5)), cards.at(6)->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(cards.at(6), &enter);
        ASSERT_TRUE(wait_for([&] { return create.preview_stage()->pixmap().has_value(); }));
        EXPECT_TRUE(create.wallpaper_cards().at(5)->is_active());
        save_shot(create.grab().toImage(), QStringLiteral("wseditor_grid_scrolled_%1").arg(theme));
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
