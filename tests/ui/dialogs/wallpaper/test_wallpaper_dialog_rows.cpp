// The background picker's grid over many pictures: cards exist only for the
// rows near the screen, pass from the rows that leave it to those that come
// as the page scrolls or grows, take their place and their mark as if every
// card had been made at once, and a rebuild after a sync starts over with
// the same cards.

#include "platform/windows.h"
#include "support/test_env.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_widgets.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_stage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::WallpaperSelectionDialog;
using ui::dialogs::wallpaper_dlg::WallpaperThumbnailCard;

constexpr int kPictures = 400;  // 100 rows of four
constexpr int kRowPitch = 114;  // a 104 px card and the grid's 10 px spacing

using ManyPictures = test::OwnPictureList;

class WallpaperGridRows : public test::WallpaperDialogStage
{
protected:
    // Pictures that do not exist: a card then shows its missing-picture
    // look and decodes nothing.
    QList<platform::WallpaperEntry> pictures(int count) const
    {
        QList<platform::WallpaperEntry> listed;
        for (int i = 0; i < count; ++i)
            listed.append({QStringLiteral("Picture %1").arg(i), m_dir + QStringLiteral("/pic%1.jpg").arg(i)});
        return listed;
    }

    // An open picker listing `count` pictures on its picture page.
    std::unique_ptr<WallpaperSelectionDialog> open(int count, const QString &type = QStringLiteral("COLOR"),
                                                   const QString &value = QStringLiteral("#0D0F18"))
    {
        auto dialog = std::make_unique<WallpaperSelectionDialog>(type, value, QStringLiteral("Home"));
        auto listed = std::make_unique<ManyPictures>();
        listed->entries = pictures(count);
        dialog->win = std::move(listed);
        dialog->_on_catalog_synced(true);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        QCoreApplication::processEvents();
        return dialog;
    }

    static QScrollArea *grid_scroll(const WallpaperSelectionDialog &dialog)
    {
        QWidget *content = dialog.wp_grid->parentWidget();
        return content ? qobject_cast<QScrollArea *>(content->parentWidget()->parentWidget()) : nullptr;
    }

    static WallpaperThumbnailCard *card(const WallpaperSelectionDialog &dialog, qsizetype i)
    {
        return static_cast<WallpaperThumbnailCard *>(dialog.thumbnail_cards[i]);
    }

    // The number of the picture a card shows, from its path.
    static int picture_of(const WallpaperThumbnailCard *card)
    {
        return card->file_path().section(QStringLiteral("/pic"), -1).chopped(4).toInt();
    }

    // Every made card sits in the grid where picture i belongs (row i / 4,
    // column i % 4), and the list runs in grid order.
    static void expect_cards_in_place(const WallpaperSelectionDialog &dialog)
    {
        int previous = -1;
        for (qsizetype i = 0; i < dialog.thumbnail_cards.size(); ++i) {
            const WallpaperThumbnailCard *made = card(dialog, i);
            const int picture = picture_of(made);
            EXPECT_GT(picture, previous);
            previous = picture;
            int row = -1, column = -1, row_span = 0, column_span = 0;
            dialog.wp_grid->getItemPosition(dialog.wp_grid->indexOf(made), &row, &column, &row_span, &column_span);
            EXPECT_EQ(row, picture / 4) << picture;
            EXPECT_EQ(column, picture % 4) << picture;
        }
    }

    static void scroll_to(WallpaperSelectionDialog &dialog, int value)
    {
        QScrollBar *bar = grid_scroll(dialog)->verticalScrollBar();
        bar->setValue(value);
        QCoreApplication::processEvents();
    }

    QString m_dir = test::makeTempDir(QStringLiteral("wallpaper-rows"));
};

// The page opens with cards for the rows on screen only, yet scrolls as far
// as the whole list.
TEST_F(WallpaperGridRows, AnOpenPickerMakesCardsOnlyForTheRowsOnScreen)
{
    auto dialog = open(kPictures);
    ASSERT_NE(grid_scroll(*dialog), nullptr);
    const int band = std::max(dialog->height(), grid_scroll(*dialog)->viewport()->height());
    EXPECT_GE(dialog->thumbnail_cards.size(), 4 * (grid_scroll(*dialog)->viewport()->height() / kRowPitch));
    EXPECT_LE(dialog->thumbnail_cards.size(), 4 * (band / kRowPitch + 2));
    EXPECT_EQ(picture_of(card(*dialog, 0)), 0);
    expect_cards_in_place(*dialog);
    // 100 rows of 104 px with 10 px between them, whether or not made.
    EXPECT_GE(grid_scroll(*dialog)->widget()->height(), 100 * kRowPitch - 10);
}

// Every card the page holds, shown or spare.
QList<WallpaperThumbnailCard *> all_cards(const WallpaperSelectionDialog &dialog)
{
    return dialog.wp_grid->parentWidget()->findChildren<WallpaperThumbnailCard *>();
}

// Scrolling hands the cards of the rows leaving the screen to the rows
// coming on it, each in its place: the page keeps a screen's worth of cards
// however far it goes, and the rows far from the view hold none.
TEST_F(WallpaperGridRows, ScrollingHandsTheCardsOfTheRowsLeavingTheScreenToThoseComingOn)
{
    auto dialog = open(kPictures);
    const int band = std::max(dialog->height(), grid_scroll(*dialog)->viewport()->height());
    // The rows the page's height meets, a row to spare on either side.
    const qsizetype band_cards = 4 * (band / kRowPitch + 4);
    QPointer<WallpaperThumbnailCard> first = card(*dialog, 0);

    QScrollBar *bar = grid_scroll(*dialog)->verticalScrollBar();
    for (int step = 1; step <= 8; ++step) {
        SCOPED_TRACE(step);
        scroll_to(*dialog, bar->maximum() * step / 8);
        expect_cards_in_place(*dialog);
        EXPECT_LE(all_cards(*dialog).size(), band_cards) << "cards are handed on, not made anew";
        // Only the rows near the view hold a card; the others' are spare,
        // hidden and out of the grid.
        const int top_row = bar->value() / kRowPitch;
        for (WallpaperThumbnailCard *made : all_cards(*dialog)) {
            if (!dialog->thumbnail_cards.contains(made)) {
                EXPECT_FALSE(made->isVisibleTo(dialog.get()));
                EXPECT_LT(dialog->wp_grid->indexOf(made), 0);
                continue;
            }
            const int row = picture_of(made) / 4;
            EXPECT_GE(row, top_row - 1);
            EXPECT_LE(row, top_row + band / kRowPitch + 2);
        }
    }
    const WallpaperThumbnailCard *last = card(*dialog, dialog->thumbnail_cards.size() - 1);
    EXPECT_EQ(picture_of(last), kPictures - 1);
    ASSERT_TRUE(first) << "the first card lives on";
    EXPECT_TRUE(dialog->thumbnail_cards.contains(first.data()) || !first->isVisibleTo(dialog.get()));
    // A card is shown where its picture belongs on the page.
    EXPECT_TRUE(last->isVisibleTo(dialog.get()));
    EXPECT_EQ(last->y(), dialog->wp_grid->cellRect(kPictures / 4 - 1, 3).y());

    // Back at the top the first pictures have cards again, in order.
    scroll_to(*dialog, 0);
    EXPECT_EQ(picture_of(card(*dialog, 0)), 0);
    expect_cards_in_place(*dialog);
    EXPECT_LE(all_cards(*dialog).size(), band_cards);
}

// A taller window shows more rows, and their cards are made.
TEST_F(WallpaperGridRows, GrowingTheWindowMakesTheNewlyShownRows)
{
    auto dialog = open(kPictures);
    const qsizetype at_open = dialog->thumbnail_cards.size();
    dialog->resize(dialog->width(), dialog->height() + 6 * kRowPitch);
    QCoreApplication::processEvents();
    EXPECT_GE(dialog->thumbnail_cards.size(), at_open + 4 * 5);
    expect_cards_in_place(*dialog);
}

struct MarkRow
{
    const char *name;
    int chosen;          // the picture the dialog opens with; -1: a colour
    int selected;        // the picture chosen afterwards; -1: none
    bool colour_after;   // a colour chosen afterwards
};

class WallpaperGridRowMarks : public WallpaperGridRows, public ::testing::WithParamInterface<MarkRow>
{
};

// A card made late marks the choice by the rule the made cards followed:
// the grid's at opening, the selection's after a choice.
TEST_P(WallpaperGridRowMarks, ACardMadeLaterShowsTheChoiceInForce)
{
    const MarkRow row = GetParam();
    const QString chosen_path = m_dir + QStringLiteral("/pic%1.jpg").arg(row.chosen);
    auto dialog = row.chosen >= 0 ? open(kPictures, QStringLiteral("IMAGE"), chosen_path) : open(kPictures);
    if (row.selected >= 0)
        dialog->_select_image(m_dir + QStringLiteral("/pic%1.jpg").arg(row.selected));
    if (row.colour_after)
        dialog->_select_color(QStringLiteral("#1E3A8A"));
    const int expected = row.colour_after ? -1 : row.selected >= 0 ? row.selected : row.chosen;

    const auto marks = [&] {
        int marked = 0;
        for (qsizetype i = 0; i < dialog->thumbnail_cards.size(); ++i) {
            const WallpaperThumbnailCard *made = card(*dialog, i);
            EXPECT_EQ(made->is_active(), picture_of(made) == expected) << row.name << " picture " << picture_of(made);
            marked += made->is_active() ? 1 : 0;
        }
        return marked;
    };
    // The chosen picture is in the last rows. A card handed on to rows far
    // from it loses the mark, and the card the last rows get back has it.
    QScrollBar *bar = grid_scroll(*dialog)->verticalScrollBar();
    scroll_to(*dialog, bar->maximum());
    EXPECT_EQ(marks(), expected >= 0 ? 1 : 0) << row.name;
    scroll_to(*dialog, bar->maximum() * 3 / 4);
    EXPECT_EQ(marks(), 0) << row.name;
    scroll_to(*dialog, bar->maximum());
    EXPECT_EQ(marks(), expected >= 0 ? 1 : 0) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Rules, WallpaperGridRowMarks,
                         ::testing::Values(MarkRow{"opened_with_a_late_picture", 397, -1, false},
                                           MarkRow{"late_picture_selected", -1, 398, false},
                                           MarkRow{"selection_replaces_the_opening_choice", 397, 398, false},
                                           MarkRow{"colour_clears_late_cards", 397, -1, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A sync that changed the list starts over: the new list gets the cards for
// the rows on screen, and the page is as long as the new list, not the old
// one.
TEST_F(WallpaperGridRows, ARebuildStartsOverWithTheNewList)
{
    auto dialog = open(kPictures);
    QScrollBar *bar = grid_scroll(*dialog)->verticalScrollBar();
    scroll_to(*dialog, bar->maximum());
    const qsizetype cards_before = all_cards(*dialog).size();

    static_cast<ManyPictures *>(dialog->win.get())->entries = pictures(9);
    dialog->_on_catalog_synced(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    ASSERT_EQ(dialog->thumbnail_cards.size(), 9);
    expect_cards_in_place(*dialog);
    EXPECT_EQ(all_cards(*dialog).size(), cards_before) << "the new list has the cards of the old";
    for (WallpaperThumbnailCard *made : all_cards(*dialog)) {
        if (!dialog->thumbnail_cards.contains(made))
            EXPECT_FALSE(made->isVisibleTo(dialog.get())) << "a card of the old list shows nothing";
    }
    EXPECT_LT(grid_scroll(*dialog)->widget()->height(), 10 * kRowPitch);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
