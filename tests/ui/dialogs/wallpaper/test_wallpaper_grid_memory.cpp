// The background picker over many real pictures lets go of what it scrolled
// past: its cards pass from the rows leaving the view to those coming on it,
// showing each its own picture; rows far from the view hold no picture; the
// memory cache stays within its budget; decode requests of rows scrolled
// away are dropped, the rows on screen going first; a fetch for Save & Apply
// does not wait behind the pictures; and a photograph too large to decode
// whole still gets its card, its monitor picture and the editor's.

#include "platform/windows.h"
#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "ui/dialogs/wallpaper/compact_wallpaper_card.h"
#include "ui/dialogs/wallpaper/desktop_preview_stage.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_widgets.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_stage.h"
#include "ui/thumbs/wallpaper_thumb_queue.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <set>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::WallpaperThumbQueue;
using ui::dialogs::WallpaperSelectionDialog;
using ui::dialogs::wallpaper_dlg::DesktopMonitorPreview;
using ui::dialogs::wallpaper_dlg::WallpaperThumbnailCard;

constexpr int kPictures = 160; // 40 rows of four
constexpr int kRowPitch = 114; // a 104 px card and the grid's 10 px spacing

QColor colour_of(int picture)
{
    return QColor::fromHsv((picture * 37) % 360, 200, 220);
}

QColor centre_of(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4
           && std::abs(a.blue() - b.blue()) <= 4;
}

class WallpaperGridMemory : public test::WallpaperDialogStage
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < kPictures; ++i) {
            const QString path = QDir(m_dir).filePath(QStringLiteral("pic%1.png").arg(i));
            ASSERT_TRUE(test::filled(320, 180, colour_of(i)).save(path));
            m_pictures.append({QStringLiteral("Picture %1").arg(i), path});
        }
    }

    std::unique_ptr<WallpaperSelectionDialog> open(const QString &type = QStringLiteral("COLOR"),
                                                   const QString &value = QStringLiteral("#0D0F18"))
    {
        auto dialog = std::make_unique<WallpaperSelectionDialog>(type, value, QStringLiteral("Home"));
        auto listed = std::make_unique<test::OwnPictureList>();
        listed->entries = m_pictures;
        dialog->win = std::move(listed);
        dialog->_on_catalog_synced(true);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        QCoreApplication::processEvents();
        return dialog;
    }

    static QScrollArea *grid_scroll(const WallpaperSelectionDialog &dialog)
    {
        return qobject_cast<QScrollArea *>(dialog.wp_grid->parentWidget()->parentWidget()->parentWidget());
    }

    static QList<WallpaperThumbnailCard *> all_cards(const WallpaperSelectionDialog &dialog)
    {
        return dialog.wp_grid->parentWidget()->findChildren<WallpaperThumbnailCard *>();
    }

    static QList<WallpaperThumbnailCard *> held_cards(const WallpaperSelectionDialog &dialog)
    {
        QList<WallpaperThumbnailCard *> held;
        for (ui::dialogs::WallpaperCardView *view : dialog.thumbnail_cards)
            held << static_cast<WallpaperThumbnailCard *>(view);
        return held;
    }

    static int picture_of(const WallpaperThumbnailCard *card)
    {
        return card->file_path().section(QStringLiteral("/pic"), -1).chopped(4).toInt();
    }

    // The cards whose place meets the viewport.
    static QList<WallpaperThumbnailCard *> shown_cards(const WallpaperSelectionDialog &dialog)
    {
        QList<WallpaperThumbnailCard *> shown;
        QWidget *viewport = grid_scroll(dialog)->viewport();
        for (WallpaperThumbnailCard *card : held_cards(dialog)) {
            if (QRect(card->mapTo(viewport, QPoint()), card->size()).intersects(viewport->rect()))
                shown << card;
        }
        return shown;
    }

    static bool shown_pictures_in(const WallpaperSelectionDialog &dialog)
    {
        const QList<WallpaperThumbnailCard *> shown = shown_cards(dialog);
        return !shown.isEmpty()
               && std::all_of(shown.cbegin(), shown.cend(), [](auto *card) { return !card->pixmap().isNull(); });
    }

    static void scroll_to(WallpaperSelectionDialog &dialog, int value)
    {
        grid_scroll(dialog)->verticalScrollBar()->setValue(value);
        QCoreApplication::processEvents();
    }

    QString thumb_file(int picture) const
    {
        return ui::_get_user_thumb_cache_dir() + QLatin1Char('/') + ui::wallpaper_cache_file_name(m_pictures[picture].second);
    }

    QString m_dir = test::makeTempDir(QStringLiteral("grid-memory"));
    QList<platform::WallpaperEntry> m_pictures;
};

// Page by page to the bottom and back: the same few cards show every
// picture, each its own, and only the rows near the view hold a picture.
TEST_F(WallpaperGridMemory, CardsPassFromRowToRowAndOnlyTheRowsNearTheViewHoldAPicture)
{
    auto dialog = open();
    ASSERT_TRUE(test::run_events_until([&] { return shown_pictures_in(*dialog); }, 20000));
    const qsizetype cards_at_open = all_cards(*dialog).size();
    const QPointer<WallpaperThumbnailCard> first = held_cards(*dialog).front();
    QScrollBar *bar = grid_scroll(*dialog)->verticalScrollBar();
    const int band_rows = std::max(dialog->height(), grid_scroll(*dialog)->viewport()->height()) / kRowPitch + 4;
    std::set<int> pictures_seen;

    const auto check_page = [&] {
        ASSERT_TRUE(test::run_events_until([&] { return shown_pictures_in(*dialog); }, 20000));
        const int top_row = bar->value() / kRowPitch;
        for (WallpaperThumbnailCard *card : all_cards(*dialog)) {
            if (!held_cards(*dialog).contains(card)) {
                EXPECT_TRUE(card->pixmap().isNull()) << "a spare card holds no picture";
                EXPECT_FALSE(card->is_loading());
                continue;
            }
            const int row = picture_of(card) / 4;
            EXPECT_GE(row, top_row - 1) << "a card is held only near the view";
            EXPECT_LT(row, top_row + band_rows);
            if (!card->pixmap().isNull()) {
                EXPECT_TRUE(near(centre_of(card->pixmap()), colour_of(picture_of(card))))
                    << "picture " << picture_of(card) << " shows another's";
            }
        }
        for (WallpaperThumbnailCard *card : shown_cards(*dialog))
            pictures_seen.insert(picture_of(card));
        EXPECT_LE(all_cards(*dialog).size(), 4 * band_rows);
        EXPECT_LE(ui::scaled_wallpaper_image_cache().bytes(), ui::scaled_wallpaper_image_cache().budget());
    };
    check_page();
    while (bar->value() < bar->maximum()) {
        scroll_to(*dialog, std::min(bar->maximum(), bar->value() + grid_scroll(*dialog)->viewport()->height()));
        check_page();
    }
    EXPECT_EQ(pictures_seen.size(), std::size_t(kPictures)) << "every picture came on screen with its own";
    scroll_to(*dialog, 0);
    check_page();
    ASSERT_TRUE(first) << "the first card lives on";
    // The page opened without a row above the screen; a band can meet two
    // rows more than it did.
    EXPECT_LE(all_cards(*dialog).size(), cards_at_open + 8) << "the cards were passed on, not made anew";
}

// With a budget of a few cards the cache still lets every page show its
// pictures, and never holds more.
TEST_F(WallpaperGridMemory, ASmallBudgetStillShowsEveryPageAndIsNeverPassed)
{
    ui::scaled_wallpaper_image_cache().set_budget(4 * 264 * 148 * 4);
    auto dialog = open();
    QScrollBar *bar = grid_scroll(*dialog)->verticalScrollBar();
    for (int value = 0;; value = std::min(bar->maximum(), value + 3 * kRowPitch)) {
        SCOPED_TRACE(value);
        scroll_to(*dialog, value);
        ASSERT_TRUE(test::run_events_until([&] { return shown_pictures_in(*dialog); }, 20000));
        for (WallpaperThumbnailCard *card : shown_cards(*dialog))
            EXPECT_TRUE(near(centre_of(card->pixmap()), colour_of(picture_of(card))));
        EXPECT_LE(ui::scaled_wallpaper_image_cache().bytes(), ui::scaled_wallpaper_image_cache().budget());
        if (value == bar->maximum())
            break;
    }
}

// The queue as a grid leaves it: the rows on screen first, then the rows
// beside them, and after a long scroll only the rows now near the view.
// The pictures of the rows scrolled past are never decoded.
TEST_F(WallpaperGridMemory, ARequestForARowScrolledAwayIsDroppedAndTheRowsOnScreenGoFirst)
{
    WallpaperThumbQueue &queue = WallpaperThumbQueue::instance();
    queue.hold(true);
    auto dialog = open();
    const int shown_rows = (grid_scroll(*dialog)->viewport()->height() + kRowPitch - 1) / kRowPitch;
    const auto queued_pictures = [&] {
        QList<int> pictures;
        for (const QString &path : queue.queued_paths())
            pictures << path.section(QStringLiteral("/pic"), -1).chopped(4).toInt();
        return pictures;
    };
    QList<int> at_open = queued_pictures();
    ASSERT_EQ(at_open.size(), held_cards(*dialog).size()) << "a request for every held card";
    for (int i = 0; i < at_open.size(); ++i)
        EXPECT_EQ(at_open[i], i) << "top down from the first row on screen";

    QScrollBar *bar = grid_scroll(*dialog)->verticalScrollBar();
    const int middle = (bar->maximum() / 2) / kRowPitch * kRowPitch;
    scroll_to(*dialog, middle);
    const int top_row = middle / kRowPitch;
    const QList<int> after = queued_pictures();
    ASSERT_EQ(after.size(), held_cards(*dialog).size());
    for (int i = 0; i < after.size(); ++i) {
        const int row = after[i] / 4;
        EXPECT_GE(row, top_row - 1) << "no request is left for a row scrolled away";
        if (i < 4 * shown_rows)
            EXPECT_TRUE(row >= top_row && row < top_row + shown_rows) << "the rows on screen go first: " << after[i];
    }
    EXPECT_EQ(after.last() / 4, top_row - 1) << "the row above the screen goes last";

    queue.hold(false);
    ASSERT_TRUE(queue.wait_until_idle(30000));
    ASSERT_TRUE(test::run_events_until([&] { return shown_pictures_in(*dialog); }, 20000));
    for (const int picture : at_open) {
        if (!after.contains(picture))
            EXPECT_FALSE(QFileInfo::exists(thumb_file(picture))) << "picture " << picture << " was decoded";
    }
    for (const int picture : after)
        EXPECT_TRUE(QFileInfo::exists(thumb_file(picture))) << picture;
}

// The fetch of the chosen picture runs on the picker's own workers: it ends
// and hands the choice over while the grid's pictures all still wait.
TEST_F(WallpaperGridMemory, SaveAndApplyFetchesWhileThePicturesWait)
{
    const QString name = QStringLiteral("kestrune_fetched.jpg");
    for (const char *tier : {"big", "small"})
        m_server.route("/_kz_cdn/w/" + QByteArray(tier) + "/" + name.toUtf8(), 200, test::jpeg_bytes(640, 400),
                       "image/jpeg");
    WallpaperThumbQueue &queue = WallpaperThumbQueue::instance();
    queue.hold(true);
    auto dialog = open(QStringLiteral("IMAGE"), QStringLiteral("builtin://") + name);
    const qsizetype waiting = queue.queued();
    const int taken = queue.taken();
    ASSERT_GT(waiting, 0);
    QSignalSpy applied(dialog.get(), &WallpaperSelectionDialog::wallpaper_applied);
    dialog->_on_apply();
    ASSERT_TRUE(applied.wait(20000));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(queue.taken(), taken) << "not one picture was decoded meanwhile";
    EXPECT_EQ(queue.queued(), waiting);
}

// A 9000 x 8000 photograph would need 288 MB decoded whole, past the
// allocation limit: it gets its card, its picture on the monitor, and the
// editor's card and stage, each of its own colour.
TEST_F(WallpaperGridMemory, APhotographOverSixtyFourMegapixelsGetsItsThumbnailAndPreview)
{
    QImage flat(9000, 8000, QImage::Format_RGB32);
    flat.fill(QColor("#A855F7"));
    const QString photo = QDir(m_dir).filePath(QStringLiteral("large photo.png"));
    ASSERT_TRUE(flat.save(photo));
    flat = QImage();
    test::PromptScript script;
    script->expect(ui::PromptKind::OpenFile, ui::PromptAnswer::choose({photo}));
    m_pictures = {{QStringLiteral("Large"), photo}};

    auto dialog = open();
    auto *card = held_cards(*dialog).front();
    dialog->_browse_image();
    EXPECT_EQ(dialog->selected_value, photo);
    ui::dialogs::CompactWallpaperCard editor_card(QStringLiteral("Large"), photo);
    editor_card.load_thumbnail(0);
    DesktopPreviewStage stage;
    stage.set_wallpaper(QStringLiteral("IMAGE"), photo);

    ASSERT_TRUE(test::run_events_until(
        [&] {
            return !card->pixmap().isNull() && !dialog->monitor_preview->cached_pixmap().isNull()
                   && !editor_card.thumbnail().isNull() && stage.pixmap().has_value();
        },
        30000));
    const std::pair<const char *, QPixmap> shown[] = {
        {"picker card", card->pixmap()},
        {"monitor", dialog->monitor_preview->cached_pixmap()},
        {"editor card", editor_card.thumbnail()},
        {"editor stage", *stage.pixmap()},
    };
    for (const auto &[where, pixmap] : shown)
        EXPECT_TRUE(near(centre_of(pixmap), QColor("#A855F7"))) << where;
    EXPECT_TRUE(card->is_active()) << "the browsed photograph marks its card";
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
