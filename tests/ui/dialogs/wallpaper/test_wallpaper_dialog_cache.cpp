// The background picker and the workspace editor take their pictures from
// the shared thumbnail caches: a second opening, a grid filled anew and
// pictures the pre-warm prepared show as the cards are made, a second
// selection of a picture reaches the monitor without a dark frame, and
// only a picture no cache holds goes to a worker.

#include "platform/windows.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_widgets.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_workers.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/dialogs/wallpaper/compact_wallpaper_card.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_stage.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <vector>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::WallpaperSelectionDialog;
using ui::dialogs::wallpaper_dlg::DesktopMonitorPreview;
using ui::dialogs::wallpaper_dlg::WallpaperThumbnailCard;

// Two colours match when no channel differs by more than 3, which leaves room for small shifts
// from scaling. For example (37, 99, 235) matches (40, 96, 235) but not (41, 99, 235). Alpha is
// not compared.
bool same_colour(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
           && std::abs(a.blue() - b.blue()) <= 3;
}

// The middle is taken in device pixels, since the image made from a pixmap has its real width and
// height whatever the device pixel ratio. The pictures are filled with one colour, so one sample
// tells which picture was drawn.
QColor centre_of(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Four pictures of their own colour, large enough that a card is cut from
// a reduced decode, listed by the picker's own platform object.
class WallpaperDialogCache : public test::WallpaperDialogStage
{
protected:
    // The index ties everything together: file scene_2.png is filled with m_colours[2] and stands
    // at m_pictures[2], as a pair of title and path. The tests read the path as second.
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            const QString path = QDir(m_dir).filePath(QStringLiteral("scene_%1.png").arg(i));
            ASSERT_TRUE(test::filled(1600, 900, m_colours[i]).save(path));
            m_pictures.append({QStringLiteral("Scene %1").arg(i), path});
        }
    }

    // The list of test pictures must be in place before the sync is reported, because that call
    // fills the grid from it. No events are run here, so the caller sees the cards just as they
    // were made.
    std::unique_ptr<WallpaperSelectionDialog> open() const
    {
        auto dialog = std::make_unique<WallpaperSelectionDialog>(QStringLiteral("COLOR"), QStringLiteral("#0D0F18"),
                                                                 QStringLiteral("Home"));
        auto listed = std::make_unique<test::OwnPictureList>();
        listed->entries = m_pictures;
        dialog->win = std::move(listed);
        dialog->_on_catalog_synced(true);
        return dialog;
    }

    // The cast is unchecked and relies on the picker's grid holding only thumbnail cards. The
    // pointers are borrowed from the dialog, and a sync that rebuilds the grid replaces the cards,
    // so fetch them again after one.
    static std::vector<WallpaperThumbnailCard *> cards(const WallpaperSelectionDialog &dialog)
    {
        std::vector<WallpaperThumbnailCard *> made;
        for (ui::dialogs::WallpaperCardView *view : dialog.thumbnail_cards)
            made.push_back(static_cast<WallpaperThumbnailCard *>(view));
        return made;
    }

    // Every card shows its own picture, and none waits for a worker.
    void expect_pictures_at_once(const WallpaperSelectionDialog &dialog) const
    {
        const auto made = cards(dialog);
        ASSERT_EQ(made.size(), 4u);
        for (std::size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_FALSE(made[i]->pixmap().isNull()) << "the placeholder for a picture the caches hold";
            EXPECT_FALSE(made[i]->is_loading());
            // The size is compared in logical units, so the check holds on any screen: at a ratio
            // of 2 a pixmap of 264 by 148 still counts as 132 by 74.
            EXPECT_EQ(made[i]->pixmap().deviceIndependentSize().toSize(), QSize(132, 74));
            EXPECT_TRUE(same_colour(centre_of(made[i]->pixmap()), m_colours[i]));
        }
    }

    static bool all_pictures_in(const WallpaperSelectionDialog &dialog)
    {
        const auto made = cards(dialog);
        // An empty grid must count as not ready, because all_of is true for an empty range and the
        // wait would end before a card exists.
        return !made.empty() && std::all_of(made.begin(), made.end(), [](auto *c) { return !c->pixmap().isNull(); });
    }

    QString m_dir = test::makeTempDir(QStringLiteral("wallpaper-cache"));
    // Any two of these differ by far more than the 3 steps same_colour allows, so a card that
    // shows another card's picture fails the check.
    const QColor m_colours[4] = {QColor("#2563EB"), QColor("#F97316"), QColor("#10B981"), QColor("#A855F7")};
    QList<platform::WallpaperEntry> m_pictures;
};

TEST_F(WallpaperDialogCache, ASecondOpeningAndAFreshGridShowThePicturesAsTheCardsAreMade)
{
    {
        const auto first = open();
        for (WallpaperThumbnailCard *card : cards(*first)) {
            EXPECT_TRUE(card->pixmap().isNull()) << "a cold picture is read on a worker, not here";
            EXPECT_TRUE(card->is_loading());
        }
        ASSERT_TRUE(test::run_events_until([&] { return all_pictures_in(*first); }, 20000));
    }
    // Objects handed to deleteLater are destroyed only when this event is delivered. Sending it
    // now clears what the first dialog may have left pending, so the second opening can only draw
    // on the caches.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const auto second = open();
    expect_pictures_at_once(*second);
    // A sync that rebuilds the grid makes new cards of the same pictures.
    second->_on_catalog_synced(true);
    expect_pictures_at_once(*second);
}

TEST_F(WallpaperDialogCache, PicturesThePreWarmPreparedShowAtTheFirstOpening)
{
    // The source captures this fixture, so it must not outlive the test. The previous one is kept
    // to be put back.
    const ui::BuiltInWallpaperSource previous = ui::_set_built_in_wallpaper_source([this] { return m_pictures; });
    ui::prewarm_wallpaper_thumbnails_async();
    const bool ended = ui::_wait_for_wallpaper_prewarm(30000);
    // Restored before the assertion, because a failed ASSERT leaves the test at once and would
    // skip this line.
    ui::_set_built_in_wallpaper_source(previous);
    ASSERT_TRUE(ended);
    ASSERT_EQ(ui::_wallpaper_thumb_cache_counts().images, 8) << "both card sizes of the four pictures";

    const auto dialog = open();
    expect_pictures_at_once(*dialog);
}

// What the monitor shows is checked at every paint: between two selections
// of pictures it has shown before it never falls back to the dark screen.
class PaintWatch : public QObject
{
public:
    // The watch does not own the monitor. Qt drops the filter when the watch is destroyed, and in
    // the test the watch is declared after the dialog, so it goes first.
    explicit PaintWatch(DesktopMonitorPreview *monitor)
        : m_monitor(monitor)
    {
        monitor->installEventFilter(this);
    }

    // Each paint is counted here and then either adds to dark_paints or appends one colour to
    // shown, so paints equals dark_paints plus the size of shown.
    int paints = 0;
    int dark_paints = 0;
    QList<QColor> shown;

protected:
    // A filter runs before the monitor handles the event, so this reads the picture the paint is
    // about to draw. Returning false lets the paint go on as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (m_monitor->shown_pixmap().isNull())
                ++dark_paints;
            else
                shown << centre_of(m_monitor->shown_pixmap());
        }
        return false;
    }

private:
    DesktopMonitorPreview *m_monitor;
};

TEST_F(WallpaperDialogCache, ASecondSelectionOfAPictureShowsItWithoutADarkFrame)
{
    const auto dialog = open();
    dialog->show();
    // The window has to be on screen first, since a hidden widget gets no paint events and the
    // waits for a repaint further down would time out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    DesktopMonitorPreview *monitor = dialog->monitor_preview;
    // The spy is set up before the first selection so that its count covers every picture_ready of
    // the test.
    QSignalSpy ready(monitor, &DesktopMonitorPreview::picture_ready);

    // The first selection of each picture reads it on a worker; while the
    // second one is read the screen keeps the first.
    dialog->_select_image(m_pictures[0].second);
    EXPECT_TRUE(monitor->is_loading());
    ASSERT_TRUE(ready.wait(20000));
    dialog->_select_image(m_pictures[1].second);
    ASSERT_TRUE(monitor->is_loading());
    EXPECT_TRUE(same_colour(centre_of(monitor->shown_pixmap()), m_colours[0]));
    ASSERT_TRUE(ready.wait(20000));
    EXPECT_TRUE(same_colour(centre_of(monitor->shown_pixmap()), m_colours[1]));

    // Attached only after both pictures have been read, so the paints of the still empty monitor
    // are not counted as dark.
    PaintWatch watch(monitor);
    // Picture 1 is on screen when the loop starts, so beginning with 0 and alternating makes every
    // step a real change of picture.
    for (const int picture : {0, 1, 0, 1}) {
        SCOPED_TRACE(picture);
        dialog->_select_image(m_pictures[picture].second);
        EXPECT_FALSE(monitor->is_loading()) << "a picture shown before is not read again";
        ASSERT_FALSE(monitor->cached_pixmap().isNull());
        EXPECT_EQ(monitor->cached_pixmap().deviceIndependentSize().toSize(), QSize(232, 126));
        EXPECT_TRUE(same_colour(centre_of(monitor->cached_pixmap()), m_colours[picture]));
        // Waiting for a new paint after each selection keeps the four from merging into a single
        // repaint, which could hide a dark frame between them.
        const int paints_before = watch.paints;
        ASSERT_TRUE(test::run_events_until([&] { return watch.paints > paints_before; }));
    }
    EXPECT_EQ(watch.dark_paints, 0);
    ASSERT_EQ(watch.shown.size(), watch.paints);
    EXPECT_TRUE(same_colour(watch.shown.last(), m_colours[1]));
    // The two signals are those of the first selections; a third would mean that a repeated one
    // had gone through a worker.
    EXPECT_EQ(ready.count(), 2) << "no worker answered the second selections";

    // A colour still drops the picture at once.
    dialog->_select_color(QStringLiteral("#224466"));
    EXPECT_TRUE(monitor->shown_pixmap().isNull());
}

// ---- the workspace editor's cards ----------------------------------------------------

TEST_F(WallpaperDialogCache, TheEditorsCardsTakeTheirThumbnailFromMemoryAndSendTheRestToTheQueue)
{
    // Each row fills one layer of the caches through warm, and at_once says whether the card
    // should then have its picture as soon as load_thumbnail returns.
    struct Row
    {
        const char *name;
        std::function<void(const QString &path)> warm;
        bool at_once;
    };
    const Row rows[] = {
        {"a preview made before", [](const QString &path) { ui::get_wallpaper_preview_pixmap(path, 116, 56); }, true},
        {"an image a worker prepared",
         [](const QString &path) { ui::prepare_wallpaper_preview_image(path, 116, 56, ui::wallpaper_preview_ratio()); },
         true},
        {"a master thumbnail in memory", [](const QString &path) { ui::get_wallpaper_master_pixmap(path); }, true},
        {"nothing", [](const QString &) {}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared before each row's warm step, so a picture left in memory by the row before
        // cannot answer for this one.
        ui::_clear_wallpaper_thumb_memory_caches();
        const QString path = m_pictures[0].second;
        row.warm(path);
        ui::dialogs::CompactWallpaperCard card(QStringLiteral("Scene"), path);
        // load_thumbnail returns true when the picture was left to the queue. A warmed row thus
        // expects false, a thumbnail and no loading state; the row "nothing" expects true, no
        // thumbnail and a loading state.
        EXPECT_EQ(card.load_thumbnail(0), !row.at_once) << "asked of the queue";
        EXPECT_EQ(card.thumbnail().isNull(), !row.at_once);
        EXPECT_EQ(card.is_loading(), !row.at_once);
        // This holds at once for the warmed rows and waits for the worker in the last one, so the
        // size and colour checks below serve all of them.
        ASSERT_TRUE(test::run_events_until([&] { return !card.thumbnail().isNull(); }, 20000));
        EXPECT_EQ(card.thumbnail().deviceIndependentSize().toSize(), QSize(116, 56));
        EXPECT_TRUE(same_colour(centre_of(card.thumbnail()), m_colours[0]));
    }
}

// ---- preparing on a worker -----------------------------------------------------------

TEST_F(WallpaperDialogCache, PreparingReadsOnlyRegularLocalFilesAndThenAnswersFromMemory)
{
    const double ratio = ui::wallpaper_preview_ratio();
    const QString pipe = QDir(m_dir).filePath(QStringLiteral("pipe.png"));
    // Opening a pipe that has no writer blocks the reader, so the call below must turn it away
    // without opening it for a plain read, or the test would hang.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    const QString folder = QDir(m_dir).filePath(QStringLiteral("folder.png"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString &refused : {pipe, folder, QDir(m_dir).filePath(QStringLiteral("none.png")),
                                   QStringLiteral("//server/share/scene.png"), QString()}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_TRUE(ui::prepare_wallpaper_preview_image(refused, 132, 74, ratio).isNull());
    }
    // A refused path must leave no entry behind, which also makes the count of 1 further down
    // belong to the one good picture.
    EXPECT_EQ(ui::_wallpaper_thumb_cache_counts().images, 0);

    const QString path = m_pictures[2].second;
    const QString cache_file = ui::_get_user_thumb_cache_dir() + QLatin1Char('/') + ui::wallpaper_cache_file_name(path);
    const QImage first = ui::prepare_wallpaper_preview_image(path, 132, 74, ratio);
    ASSERT_FALSE(first.isNull());
    // The prepared image is measured in device pixels: at a ratio of 2 a preview of 132 by 74 is
    // 264 by 148.
    EXPECT_EQ(first.size(), QSize(ui::wallpaper_device_pixels(132, ratio), ui::wallpaper_device_pixels(74, ratio)));
    EXPECT_TRUE(QFileInfo::exists(cache_file)) << "the master went to the disk cache";
    EXPECT_EQ(ui::_wallpaper_thumb_cache_counts().images, 1);

    // With both the picture and its master on disk gone, only memory is left to answer the calls
    // that follow.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::remove(cache_file));
    EXPECT_EQ(ui::prepare_wallpaper_preview_image(path, 132, 74, ratio), first) << "answered from the image cache";
    const QPixmap shown = ui::cached_wallpaper_preview_pixmap(path, 132, 74);
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(same_colour(centre_of(shown), m_colours[2]));
    // A preview is held for the size it was made at: 132 by 74 is found, while 232 by 126 was
    // never prepared and comes back null.
    EXPECT_TRUE(ui::cached_wallpaper_preview_pixmap(path, 232, 126).isNull()) << "another size is not in memory";
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
