// Pictures of the background picker for people to look at, under the glass
// theme and a recolouring one, with the sizes they must keep.

#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_sync.h"
#include "platform/windows.h"
#include "support/net/http_test_server.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_widgets.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_workers.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/styles/palette.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_stage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEnterEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::WallpaperDialogWorkers;
using ui::dialogs::WallpaperSelectionDialog;
using ui::dialogs::wallpaper_dlg::ColorSwatchButton;
using ui::dialogs::wallpaper_dlg::WallpaperThumbnailCard;

using ShotPictures = test::OwnPictureList;

// Builds pickers over generated pictures, drives them through their looks and saves a grab of each
// under both themes, checking sizes, card counts, marks and loaded pictures on the way. Each test
// writes its pictures to a temporary folder, gives the dialog a platform object listing them and
// has the grid refilled from it. This function stands between steps: it waits for the dialog's
// workers and the thumbnail queue, then runs the events that bring their results in, so a shot
// does not depend on timing. Each test resets the theme at its end.
void settle()
{
    // The waiting comes before the event turns: results that finished later than the turns would
    // miss the next shot.
    WallpaperDialogWorkers::instance().wait_until_idle();
    ui::WallpaperThumbQueue::instance().wait_until_idle();
    // Several turns, because handling one event can queue others, such as a repaint after a
    // picture has arrived.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // processEvents leaves objects given to deleteLater alive when no event loop is running, as
    // here, so their deletion is asked for explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs one dialog per theme through picture page, colour page, preview and download look without
// showing it, then shows it for a last shot.
TEST(WallpaperDialogShots, PagesUnderTwoThemes)
{
    test::HttpTestServer server;
    // Points the content addresses at the local test server. Declared after the server, so it is
    // destroyed first and the server outlives the addresses that name it.
    core::ScopedContentServerAddresses addresses{{server.base_url() + "/_kz_cdn", server.base_url() + "/_kz_cdn/w"}};
    const QString dir = test::makeTempDir(QStringLiteral("wallpaper-shots"));
    const QColor colours[] = {QColor("#3B82F6"), QColor("#F97316"), QColor("#10B981"), QColor("#A855F7")};
    QList<platform::WallpaperEntry> pictures;
    for (int i = 0; i < 4; ++i) {
        const QString path = dir + QStringLiteral("/kestrune_shot%1.png").arg(i);
        ASSERT_TRUE(test::filled(640, 360, colours[i]).save(path));
        pictures.append({QStringLiteral("Kestrune Shot %1").arg(i), path});
    }
    // No file is written for this entry. It still gets a card, which is why five cards are
    // expected from four saved pictures.
    pictures.append({QStringLiteral("Missing picture"), dir + QStringLiteral("/none.jpg")});
    const QString chosen = pictures[1].second;

    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        // The theme is set before the dialog is built, so the dialog is made under it from the
        // start.
        ui::styles::set_active_theme(QString(theme));
        WallpaperSelectionDialog dialog(QStringLiteral("IMAGE"), chosen, QStringLiteral("Home & Garden"));
        auto listed = std::make_unique<ShotPictures>();
        listed->entries = pictures;
        // The list must be in place before the call below, which fills the grid from the dialog's
        // platform object.
        dialog.win = std::move(listed);
        dialog._on_catalog_synced(true);
        settle();
        EXPECT_EQ(dialog.size(), QSize(760, 640));
        EXPECT_EQ(dialog.monitor_preview->size(), QSize(250, 158));
        ASSERT_EQ(dialog.thumbnail_cards.size(), 5);
        // Card 2 is hovered while picture 1 is the chosen one, so a single shot shows both looks
        // on different cards.
        auto *hovered = static_cast<WallpaperThumbnailCard *>(dialog.thumbnail_cards[2]);
        EXPECT_EQ(hovered->size(), QSize(142, 104));
        // Sent by hand, so the hover look does not depend on where the real pointer is. The three
        // points are the local, scene and global positions.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(hovered, &enter);
        // Deliberately not followed by settle: the shot shows the page as the call leaves it, and
        // the sync service is waited for further down.
        dialog._on_refresh_gallery();
        test::save_shot(dialog.grab().toImage(), QStringLiteral("wallpaper_pictures_%1").arg(theme));

        dialog._switch_to_color_tab();
        dialog._select_color(QStringLiteral("#F1F5F9")); // a light swatch: black check mark
        // Replaces the light choice before the shot, so the page is pictured with the dark swatch
        // chosen. The light look gets a shot of its own from the separate button below.
        dialog._select_color(QStringLiteral("#1E3A8A"));
        // Index 7 needs at least eight swatches on the page.
        EXPECT_EQ(dialog.swatch_buttons[7]->size(), QSize(44, 44));
        test::save_shot(dialog.grab().toImage(), QStringLiteral("wallpaper_colors_%1").arg(theme));

        ColorSwatchButton light(QStringLiteral("#F1F5F9"), QStringLiteral("Light"), true);
        test::save_shot(light.grab().toImage(), QStringLiteral("wallpaper_light_swatch_%1").arg(theme));

        dialog._select_image(chosen);
        // The preview is grabbed only once the work started by the new choice is done.
        settle();
        test::save_shot(dialog.monitor_preview->grab().toImage(), QStringLiteral("wallpaper_preview_picture_%1").arg(theme));
        // The download look is put on by hand, as no download is started for it; only the button's
        // state and text are set.
        dialog.btn_apply->setEnabled(false);
        dialog.btn_apply->setText(QStringLiteral("Downloading..."));
        test::save_shot(dialog.grab().toImage(), QStringLiteral("wallpaper_downloading_%1").arg(theme));
        // Waits for the sync before the event turn, so that what it reports is delivered while
        // this dialog still exists.
        core::WallpaperCatalogSyncService::instance().wait_until_idle();
        QCoreApplication::processEvents();

        // Shown, the window's rounded widgets are prepared for painting first.
        dialog._switch_to_image_tab();
        dialog.show();
        settle();
        test::save_shot(dialog.grab().toImage(), QStringLiteral("wallpaper_shown_%1").arg(theme));
        dialog.close();
        // The dialog lives on the stack, so events left by closing it are run here, before it is
        // destroyed at the end of the turn.
        settle();
    }
    // Takes back the theme set by the loop, which would otherwise stay active for later tests in
    // the same process.
    ui::styles::set_active_theme(std::nullopt);
    settle();
}

// The program's own pictures by their names, the current one among them in
// the active look, and the quality list opened, for looking at the names.
TEST(WallpaperDialogShots, PictureNamesAndTheQualityList)
{
    test::HttpTestServer server;
    core::ScopedContentServerAddresses addresses{{server.base_url() + "/_kz_cdn", server.base_url() + "/_kz_cdn/w"}};
    const QString dir = test::makeTempDir(QStringLiteral("wallpaper-names"));
    const char *names[] = {"Kestrune Glass Arch",      "Kestrune Developer Desk", "Kestrune Zen Focus",
                           "Kestrune Sculptural Work", "Kestrune Travel Dark",    "Kestrune Paris Flower Market",
                           "Kestrune Daylight Desk",   "Kestrune Design Studio"};
    QList<platform::WallpaperEntry> pictures;
    for (int i = 0; i < 8; ++i) {
        const QString path = dir + QStringLiteral("/named%1.png").arg(i);
        // Hues 40 degrees apart, from 0 to 280, make the eight pictures easy to tell from one
        // another.
        ASSERT_TRUE(test::filled(640, 360, QColor::fromHsv(i * 40, 160, 200)).save(path));
        pictures.append({QString::fromLatin1(names[i]), path});
    }
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        WallpaperSelectionDialog dialog(QStringLiteral("IMAGE"), pictures[0].second, QStringLiteral("Home"));
        auto listed = std::make_unique<ShotPictures>();
        listed->entries = pictures;
        dialog.win = std::move(listed);
        dialog._on_catalog_synced(true);
        dialog.show();
        settle();
        test::save_shot(dialog.grab().toImage(), QStringLiteral("wallpaper_names_%1").arg(theme));
        dialog.cmb_tier->showPopup();
        settle();
        // The opened list is a window of its own and is missing from a grab of the dialog, so it
        // is grabbed separately and painted in.
        QWidget *list = dialog.cmb_tier->view()->window();
        QImage shot = dialog.grab().toImage();
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&shot);
            // The difference of the two global origins is the list's place inside the dialog's
            // picture: a list at (500, 300) over a dialog at (100, 50) is painted at (400, 250).
            // Whatever reaches past the dialog's edge is cut off.
            painter.drawPixmap(list->mapToGlobal(QPoint(0, 0)) - dialog.mapToGlobal(QPoint(0, 0)), list->grab());
        }
        test::save_shot(shot, QStringLiteral("wallpaper_tier_list_%1").arg(theme));
        dialog.cmb_tier->hidePopup();
        dialog.close();
        settle();
    }
    ui::styles::set_active_theme(std::nullopt);
    settle();
}

// The second opening's pictures are there before the event loop runs once,
// so what it shows comes from the thumbnail caches alone; the picture is
// taken after one turn, which prepares the window's rounded parts.
TEST(WallpaperDialogShots, SecondOpeningUnderTwoThemes)
{
    test::HttpTestServer server;
    core::ScopedContentServerAddresses addresses{{server.base_url() + "/_kz_cdn", server.base_url() + "/_kz_cdn/w"}};
    const QString dir = test::makeTempDir(QStringLiteral("wallpaper-second"));
    const QColor colours[] = {QColor("#3B82F6"), QColor("#F97316"), QColor("#10B981"), QColor("#A855F7"),
                              QColor("#EAB308"), QColor("#EF4444")};
    QList<platform::WallpaperEntry> pictures;
    for (int i = 0; i < 6; ++i) {
        const QString path = dir + QStringLiteral("/scene%1.png").arg(i);
        ASSERT_TRUE(test::filled(1920, 1080, colours[i]).save(path));
        pictures.append({QStringLiteral("Scene %1").arg(i), path});
    }
    const auto open = [&pictures] {
        auto dialog = std::make_unique<WallpaperSelectionDialog>(QStringLiteral("IMAGE"), pictures[2].second,
                                                                 QStringLiteral("Studio"));
        auto listed = std::make_unique<ShotPictures>();
        listed->entries = pictures;
        dialog->win = std::move(listed);
        dialog->_on_catalog_synced(true);
        // Called directly, so the preview's picture can be checked before any event has run.
        dialog->_update_preview();
        return dialog;
    };
    {
        // This opening loads the pictures and so fills the caches the later ones draw on. Its
        // settle must come before the close, or the pictures might not be in yet.
        const auto first = open();
        first->show();
        settle();
        first->close();
    }
    settle();
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        // Opened under another theme than the first dialog may have had, so the pictures must be
        // found again whatever the theme.
        const auto second = open();
        second->show();
        ASSERT_EQ(second->thumbnail_cards.size(), 6);
        // No event has been processed since the dialog was made, so a picture that had to come
        // from a worker would still be missing here.
        for (ui::dialogs::WallpaperCardView *view : second->thumbnail_cards)
            EXPECT_FALSE(static_cast<WallpaperThumbnailCard *>(view)->pixmap().isNull());
        EXPECT_FALSE(second->monitor_preview->cached_pixmap().isNull());
        QCoreApplication::processEvents();
        for (ui::dialogs::WallpaperCardView *view : second->thumbnail_cards)
            EXPECT_FALSE(static_cast<WallpaperThumbnailCard *>(view)->is_loading());
        test::save_shot(second->grab().toImage(), QStringLiteral("wallpaper_second_opening_%1").arg(theme));
        second->close();
        settle();
    }
    ui::styles::set_active_theme(std::nullopt);
    settle();
}

// Scrolled far down a list of 400 pictures and back: the cards the page
// passed from row to row show their own pictures and captions, the chosen
// one marked, one hovered.
TEST(WallpaperDialogShots, ScrolledFarUnderTwoThemes)
{
    test::HttpTestServer server;
    core::ScopedContentServerAddresses addresses{{server.base_url() + "/_kz_cdn", server.base_url() + "/_kz_cdn/w"}};
    const QString dir = test::makeTempDir(QStringLiteral("wallpaper-scrolled"));
    QList<platform::WallpaperEntry> pictures;
    for (int i = 0; i < 400; ++i) {
        const QString path = dir + QStringLiteral("/scene%1.png").arg(i);
        // Neighbours differ by 23 degrees of hue and cards one above the other by 92, so a card
        // left with another row's picture stands out in the shot.
        ASSERT_TRUE(test::filled(320, 180, QColor::fromHsv((i * 23) % 360, 170, 225)).save(path));
        pictures.append({QStringLiteral("Scene %1").arg(i), path});
    }
    // With four cards to a row this is row 63, column 2, far below the first screen.
    constexpr int kChosen = 254;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        WallpaperSelectionDialog dialog(QStringLiteral("IMAGE"), pictures[kChosen].second, QStringLiteral("Studio"));
        auto listed = std::make_unique<ShotPictures>();
        listed->entries = pictures;
        dialog.win = std::move(listed);
        dialog._on_catalog_synced(true);
        dialog.show();
        settle();
        // From the grid's content widget up to the viewport and then to the scroll area; the cast
        // gives null if that nesting changes.
        auto *scroll = qobject_cast<QScrollArea *>(dialog.wp_grid->parentWidget()->parentWidget()->parentWidget());
        ASSERT_NE(scroll, nullptr);
        // Counts the spare cards as well as the shown ones, because it looks at the widgets and
        // not at the dialog's list.
        const int cards_made = dialog.wp_grid->parentWidget()->findChildren<WallpaperThumbnailCard *>().size();
        // Down to the chosen picture's row, a page at a time.
        const int target = (kChosen / 4) * 114 - 40;
        // The target is 63 * 114 - 40 = 7142, which puts the chosen row a little below the top
        // edge. Steps of 180 px reach 7020 after 39 turns, and the last one is cut to 122. The
        // loop needs the bar to reach the target, which 100 rows of 114 px allow.
        while (scroll->verticalScrollBar()->value() < target) {
            scroll->verticalScrollBar()->setValue(std::min(target, scroll->verticalScrollBar()->value() + 180));
            // Settling at every step makes the cards pass through the rows in between with their
            // pictures loaded, as in slow scrolling.
            settle();
        }
        WallpaperThumbnailCard *hovered = nullptr;
        for (ui::dialogs::WallpaperCardView *view : dialog.thumbnail_cards) {
            auto *card = static_cast<WallpaperThumbnailCard *>(view);
            EXPECT_FALSE(card->pixmap().isNull()) << card->label_text().toStdString();
            EXPECT_EQ(card->is_active(), card->file_path() == pictures[kChosen].second);
            // Picture 256 is the first card of the row below the chosen one, so it is near enough
            // to have a card and does not hide the active look.
            if (card->file_path() == pictures[kChosen + 2].second)
                hovered = card;
        }
        ASSERT_NE(hovered, nullptr);
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(hovered, &enter);
        // Allows two more rows of four than at opening; a page that made new cards while scrolling
        // 62 rows would go far beyond it.
        EXPECT_LE(dialog.wp_grid->parentWidget()->findChildren<WallpaperThumbnailCard *>().size(), cards_made + 8);
        test::save_shot(dialog.grab().toImage(), QStringLiteral("wallpaper_scrolled_far_%1").arg(theme));

        // Back in one jump, unlike the way down, so the cards go straight from the far rows to the
        // first ones.
        scroll->verticalScrollBar()->setValue(0);
        settle();
        test::save_shot(dialog.grab().toImage(), QStringLiteral("wallpaper_scrolled_back_%1").arg(theme));
        dialog.close();
        settle();
    }
    ui::styles::set_active_theme(std::nullopt);
    settle();
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
