// The pieces of the workspace editor on their own: the catalogues, the name
// check, the card captions and the card, the grid's arrow keys and its
// matching rule, and the preview stage.

#include "ui/widgets/color_swatch_button.h"
#include "ui/dialogs/wallpaper/compact_wallpaper_card.h"
#include "ui/dialogs/wallpaper/desktop_preview_stage.h"
#include "ui/dialogs/wallpaper/wallpaper_caption.h"
#include "ui/dialogs/wallpaper/wallpaper_grid.h"
#include "ui/thumbs/wallpaper_thumb_queue.h"
#include "ui/dialogs/workspace/workspace_catalog.h"
#include "ui/dialogs/workspace/workspace_name_check.h"
#include "ui/icons/icons.h"
#include "support/doubles/paint_counter.h"
#include "wseditor_world.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <ostream>

#include <sys/stat.h>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::CompactWallpaperCard;
using ui::dialogs::WorkspaceNameState;

// ---- catalogues ---------------------------------------------------------------

TEST(WorkspaceCatalogues, EveryIconKeyDrawsItsOwnGlyphAndColoursAreUpperCaseHex)
{
    // Comparing each colour with its own toUpper() checks letter case alone, so a digit-only code
    // passes unchanged.
    for (const auto &row : ui::dialogs::WORKSPACE_ICONS) {
        EXPECT_TRUE(ui::svg_markup(QString(row.icon_name)).has_value()) << QString(row.icon_name).toStdString();
        EXPECT_EQ(QString(row.default_color), QString(row.default_color).toUpper());
    }
    // The ends of the table are pinned by key, so adding or moving a row at either end must be
    // matched here.
    EXPECT_EQ(QString(ui::dialogs::WORKSPACE_ICONS.front().icon_name), QStringLiteral("desktop_layers"));
    EXPECT_EQ(QString(ui::dialogs::WORKSPACE_ICONS.back().icon_name), QStringLiteral("growth"));
    for (const auto &row : ui::dialogs::WORKSPACE_COLORS)
        EXPECT_EQ(QString(row.hex_code), QString(row.hex_code).toUpper());
    for (const auto &row : ui::dialogs::WORKSPACE_BACKGROUNDS)
        EXPECT_EQ(QString(row.hex_code), QString(row.hex_code).toUpper());
}

// ---- name check -------------------------------------------------------------

struct NameRow
{
    // Becomes the suffix of the generated test name, so it must be unique in its table and use
    // letters, digits and underscores alone.
    const char *name;
    const char *typed;
    // Matters for a blank name alone: false gives Prompt, true gives EmptyError. The Taken rows
    // expect the same state with either value.
    bool show_error;
    WorkspaceNameState state;
    const char *hint;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name. Without
// it a failure would show the struct as raw bytes, mostly pointer values.
void PrintTo(const NameRow &row, std::ostream *os)
{
    *os << row.name;
}

// An empty fixture is enough: it ties the row type to the suite name that TEST_P and
// INSTANTIATE_TEST_SUITE_P both refer to.
class NameCheck : public ::testing::TestWithParam<NameRow>
{
};

TEST_P(NameCheck, StylesFieldHintAndButtonForTheTypedName)
{
    const NameRow &row = GetParam();
    // Members are given in the folded form the check compares against, lower case and trimmed. The
    // double blank in the second one is deliberate: typed "my lab" has one blank and so must not
    // match it.
    const QSet<QString> taken{QStringLiteral("work"), QStringLiteral("my  lab")};
    QLineEdit field;
    QLabel hint;
    QPushButton button;
    field.setText(QString::fromUtf8(row.typed));
    // The pure state function is checked first, then the widget styling below gets the same
    // inputs. A failure here points at the rule, a failure further down at the look.
    EXPECT_EQ(ui::dialogs::workspace_name_state(field.text(), taken, row.show_error), row.state);
    ui::dialogs::_apply_workspace_name_validation_ui(&field, &hint, &button, taken, row.show_error);
    EXPECT_EQ(hint.text(), QString::fromUtf8(row.hint));
    EXPECT_EQ(hint.textFormat(), Qt::PlainText) << "the hint repeats typed text";
    EXPECT_TRUE(button.isEnabled()) << "the gate answers a click, the look never disables it";
    // Prompt, EmptyError and Taken share the muted sheet; Valid alone earns the primary one.
    const bool valid = row.state == WorkspaceNameState::Valid;
    EXPECT_EQ(button.styleSheet(), valid ? ui::dialogs::kWorkspaceSubmitPrimarySheet
                                         : ui::dialogs::kWorkspaceSubmitMutedSheet);
    // Both comparisons work in two directions: amber must be present for EmptyError and absent
    // otherwise, red likewise for Taken. Prompt and Valid must therefore show neither colour.
    EXPECT_EQ(field.styleSheet().contains(QStringLiteral("#F59E0B")), row.state == WorkspaceNameState::EmptyError);
    EXPECT_EQ(field.styleSheet().contains(QStringLiteral("#EF4444")), row.state == WorkspaceNameState::Taken);
}

// Trace of " WORK ": trimmed and lowered it is "work", which is in the set, so the state is Taken.
// The hint quotes the trimmed text with its typed capitals, 'WORK'. The no-break space in the
// second row counts as blank too.
INSTANTIATE_TEST_SUITE_P(
    Rows, NameCheck,
    ::testing::Values(
        NameRow{"blank_while_typing", " \t ", false, WorkspaceNameState::Prompt, "Enter a name for your workspace"},
        NameRow{"blank_on_submit", "\u00A0 ", true, WorkspaceNameState::EmptyError,
                "\u26A0 Please type a workspace name first."},
        NameRow{"taken_in_capitals_with_spaces", " WORK ", false, WorkspaceNameState::Taken,
                "\u26A0 A workspace named 'WORK' already exists."},
        NameRow{"taken_whatever_show_error_says", "Work", true, WorkspaceNameState::Taken,
                "\u26A0 A workspace named 'Work' already exists."},
        NameRow{"two_inner_spaces_differ_from_one", "my lab", false, WorkspaceNameState::Valid, ""},
        NameRow{"markup_is_shown_as_typed", "<b>work</b>", false, WorkspaceNameState::Valid, ""},
        NameRow{"sharp_s_is_not_folded", "Stra\u00DFe", false, WorkspaceNameState::Valid, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NameCheckSet, MembersAreNeitherLoweredNorTrimmed)
{
    // The typed "Work" is lowered to "work" before the lookup, and the member "Work" stays as it
    // is, so the two never meet. Callers have to pass names already lowered and trimmed, or
    // duplicates go unnoticed.
    EXPECT_EQ(ui::dialogs::workspace_name_state(QStringLiteral("Work"), {QStringLiteral("Work")}, false),
              WorkspaceNameState::Valid);
    EXPECT_EQ(ui::dialogs::workspace_name_state(QStringLiteral("Work"), {}, false), WorkspaceNameState::Valid);
}

// ---- captions -----------------------------------------------------------------

struct CaptionRow
{
    const char *name;
    const char *raw_label;
    const char *filename;
    const char *caption;
};

// Same purpose as the overload for NameRow: a failing row is reported by name.
void PrintTo(const CaptionRow &row, std::ostream *os)
{
    *os << row.name;
}

class Caption : public ::testing::TestWithParam<CaptionRow>
{
};

// The rules are tried in order and the first hit decides, so a row can carry a label that a file
// rule overrides.
TEST_P(Caption, FollowsTheFirstRuleThatMatches)
{
    const CaptionRow &row = GetParam();
    EXPECT_EQ(ui::dialogs::_clean_wallpaper_label(QString::fromUtf8(row.raw_label), QString::fromUtf8(row.filename)),
              QString::fromUtf8(row.caption));
}

// Trace of the fallback for "KESTRUNE_blue_wave-2.png": the extension goes, then the prefix in any
// case, then "_" and "-" turn into blanks, and each word gets a capital, giving "Blue Wave 2". A
// letter after any non-letter counts as a word start, hence "O'Neil 2K" and "Photo.Final". If
// stripping leaves nothing, the stem is kept as it was.
INSTANTIATE_TEST_SUITE_P(
    Rows, Caption,
    ::testing::Values(CaptionRow{"file_rules_come_first", "Spotlight 4", "img31.jpg", "Glow (img31)"},
                      CaptionRow{"img10_is_no_img0", "Windows", "img10.jpg", "Img10"},
                      CaptionRow{"img19", "", "IMG19.jpg", "Dark Bloom"},
                      CaptionRow{"img0", "", "img0_3840x2160.jpg", "Light Bloom"},
                      CaptionRow{"theme_folder_keeps_the_stem_case", "ThemeB", "IMG25.JPG", "Flow (IMG25)"},
                      CaptionRow{"lock_screen", "LockScreen", "img103.png", "Lock (img103)"},
                      CaptionRow{"own_prefix_in_any_case", "", "KESTRUNE_blue_wave-2.png", "Blue Wave 2"},
                      CaptionRow{"nothing_left_keeps_the_stem", "", "kestrune_.png", "kestrune_"},
                      CaptionRow{"separators_only", "", "__.jpg", "__"},
                      CaptionRow{"only_the_last_extension_goes", "", "my-photo.final.jpg", "My Photo.Final"},
                      CaptionRow{"a_leading_dot_is_no_extension", "", ".png", ".Png"},
                      CaptionRow{"digits_and_apostrophes_start_words", "", "o'neil_2k.jpg", "O'Neil 2K"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BackgroundStatus, ShowsTheNameAsTextCutTo120PixelsWithTheWholeNameAsTip)
{
    QLabel label;
    ui::dialogs::_set_bg_status(&label, QStringLiteral("<b>Slate</b>"));
    EXPECT_EQ(label.text(), QStringLiteral("<b>Slate</b>"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    // Qt tooltips switch to rich text when the string looks like markup, so the name must arrive
    // there escaped, while the label gets it raw in plain text format.
    EXPECT_TRUE(label.toolTip().contains(QStringLiteral("&lt;b&gt;Slate&lt;/b&gt;"))) << label.toolTip().toStdString();

    const QString long_name = QStringLiteral("A very long background name that cannot fit at all");
    ui::dialogs::_set_bg_status(&label, long_name);
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
    // The width is measured on a copy of the label's font set to 11 pixels, the size at which the
    // 120 pixel limit is meant to hold. The ellipsis counts towards that width.
    QFont font = label.font();
    font.setPixelSize(11);
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(label.text()), 120);

    // An empty name must clear the tooltip as well, or the long name set just before would linger
    // there.
    ui::dialogs::_set_bg_status(&label, QString());
    EXPECT_TRUE(label.text().isEmpty());
    EXPECT_TRUE(label.toolTip().isEmpty());
}

// ---- the card -----------------------------------------------------------------

TEST(WallpaperCard, ReportsLeftPressesOnlyAndRepaintsOnlyOnAChange)
{
    // The leading blank, backslashes and capitals separate the two paths: file_path() hands back
    // the string untouched, norm_path() is trimmed, lowered and uses forward slashes. The first
    // goes out with the signal, the second is for comparing.
    CompactWallpaperCard card(QStringLiteral("<i>Sea</i>"), QStringLiteral(" C:\\Pictures\\Sea.PNG"));
    EXPECT_EQ(card.size(), QSize(126, 82));
    EXPECT_EQ(card.file_path(), QStringLiteral(" C:\\Pictures\\Sea.PNG"));
    EXPECT_EQ(card.norm_path(), QStringLiteral("c:/pictures/sea.png"));
    EXPECT_TRUE(card.toolTip().contains(QStringLiteral("&lt;i&gt;Sea&lt;/i&gt;"))) << "plain text, not markup";
    EXPECT_TRUE(card.styleSheet().isEmpty());

    QSignalSpy clicked(&card, &CompactWallpaperCard::clicked);
    // The left button comes last, so the single signal expected below also shows that the right
    // and middle presses before it added none. sendEvent() delivers at once, so no waiting is
    // needed.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::LeftButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(&card, &press);
    }
    // Asserted rather than expected, because the lines below read the first entry of the spy.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), card.file_path());
    EXPECT_EQ(clicked.at(0).at(1).toString(), QStringLiteral("<i>Sea</i>"));

    card.show();
    // The counter is installed after the window is exposed, so the paint that belongs to showing
    // the card is not counted against set_active().
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    PaintCounter counter;
    card.installEventFilter(&counter);
    card.set_active(true);
    ASSERT_TRUE(wait_for([&] { return counter.paints == 1; }));
    // Setting the same state must not schedule an update. processEvents() below would deliver a
    // scheduled paint and push the count to 2.
    card.set_active(true);
    card.repaint(QRect()); // flushes what is pending without painting anything new
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1) << "the same state again repaints nothing";
    EXPECT_TRUE(card.is_active());
}

TEST(WallpaperCard, PaintsThePlaceholderUntilItsThumbnailArrivesThenThePicture)
{
    CompactWallpaperCard card(QStringLiteral("Sea"), QStringLiteral("/nowhere/sea.png"));
    // grab() renders the widget without showing it. The point (60, 30) lies inside the picture
    // area of the card both before and after the thumbnail is set.
    const QImage before = card.grab().toImage();
    EXPECT_EQ(before.pixelColor(60, 30), QColor("#1E293B"));
    // 232 x 112 device pixels at a ratio of 2 make the 116 x 56 logical size of a thumbnail. The
    // ratio has to be set before the pixmap is handed over.
    QPixmap red(116 * 2, 56 * 2);
    red.fill(Qt::red);
    red.setDevicePixelRatio(2.0);
    card.set_thumbnail(red);
    EXPECT_EQ(card.grab().toImage().pixelColor(60, 30), QColor(Qt::red));
}

// ---- arrows ---------------------------------------------------------------------

struct ArrowRow
{
    const char *name;
    int key;
    // Index of the active card, or -1 when none is active.
    int from;
    // Expected index, or -1 when the key is not an arrow, which is different from staying on the
    // same card.
    int to;
};

void PrintTo(const ArrowRow &row, std::ostream *os)
{
    *os << row.name;
}

class ArrowStep : public ::testing::TestWithParam<ArrowRow>
{
};

TEST_P(ArrowStep, MovesByGridPositionClampedAtBothEnds)
{
    const ArrowRow &row = GetParam();
    // Ten cards in four columns fill rows 0-3, 4-7 and 8-9. Down from 7 aims at 11 and is clamped
    // to 9; Up from 2 aims at -2 and is clamped to 0. Left and Right step by one index, so they
    // run over row ends.
    EXPECT_EQ(ui::dialogs::wallpaper_arrow_target(row.key, row.from, 10, 4), row.to);
}

INSTANTIATE_TEST_SUITE_P(Rows, ArrowStep,
                         ::testing::Values(ArrowRow{"right_wraps_to_next_row", Qt::Key_Right, 3, 4},
                                           ArrowRow{"left_to_row_above", Qt::Key_Left, 4, 3},
                                           ArrowRow{"down_into_empty_cell", Qt::Key_Down, 7, 9},
                                           ArrowRow{"down_from_last_row", Qt::Key_Down, 8, 9},
                                           ArrowRow{"up_from_first_row", Qt::Key_Up, 2, 0},
                                           ArrowRow{"right_on_last", Qt::Key_Right, 9, 9},
                                           ArrowRow{"left_on_first", Qt::Key_Left, 0, 0},
                                           ArrowRow{"none_active", Qt::Key_Up, -1, 0},
                                           ArrowRow{"home_is_no_arrow", Qt::Key_Home, 5, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

// Fixture that stands in for the editor around the grid: a choice is recorded and then applied
// back as the selection, so each key press starts from the card the last one reached.
class ArrowGrid : public WsEditorWorld
{
protected:
    // Each test calls this first, since the pointers are null until then. The ASSERT inside ends
    // this function alone, not the test that called it.
    void build(int pictures)
    {
        // The pictures are listed before the grid is built, so that the grid finds them.
        list_pictures(pictures);
        // The grid starts on a colour background, so no card is active until a key or
        // apply_selection() picks one.
        m_scroll = ui::dialogs::_build_wallpaper_grid_scroll(
            &m_dialog, QStringLiteral("COLOR"), QStringLiteral("#0D0F18"),
            [this](const QString &file, const QString &label) {
                m_chosen << label;
                // m_grid is assigned after the builder has returned, so this callback relies on
                // not being called during building.
                m_grid->apply_selection(QStringLiteral("IMAGE"), file);
            });
        m_grid = ui::dialogs::wallpaper_grid_view(m_scroll);
        ASSERT_NE(m_grid, nullptr);
        // A snapshot of the cards that exist right after building. With many pictures, cards are
        // made and passed on while scrolling, so those tests ask the grid again instead.
        m_cards = m_grid->built_cards();
    }
    int active() const { return m_grid->first_active(); }

    QDialog m_dialog;
    QList<CompactWallpaperCard *> m_cards;
    QScrollArea *m_scroll = nullptr;
    ui::dialogs::WallpaperGridView *m_grid = nullptr;
    // Captions in the order chosen, one entry per call of the callback, repeats included.
    QStringList m_chosen;
};

TEST_F(ArrowGrid, ArrowsWalkTheCardsFromTheAreaAndItsViewportAndOtherKeysPass)
{
    build(10);
    ASSERT_EQ(m_cards.size(), 10);
    EXPECT_EQ(active(), -1) << "a colour background activates no card";
    ASSERT_NE(m_scroll->findChild<QObject *>(QStringLiteral("_arrow_nav_filter")), nullptr);

    // The keys below walk 0, 1, 5, 9 and 9: first card, one to the right, two steps of four, then
    // a step clamped at the end. They go alternately to the area and its viewport because either
    // may hold the focus.
    QTest::keyClick(m_scroll, Qt::Key_Down);
    EXPECT_EQ(active(), 0) << "none active: the first card";
    QTest::keyClick(m_scroll->viewport(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(active(), 1) << "a modifier moves like the plain key";
    QTest::keyClick(m_scroll, Qt::Key_Down);
    EXPECT_EQ(active(), 5);
    QTest::keyClick(m_scroll->viewport(), Qt::Key_Down);
    EXPECT_EQ(active(), 9);
    QTest::keyClick(m_scroll, Qt::Key_Right);
    EXPECT_EQ(active(), 9);
    EXPECT_EQ(m_chosen.size(), 5) << "the last card is chosen again";
    EXPECT_EQ(m_chosen.last(), QStringLiteral("Pic 9")) << "the caption, not the raw title";

    // Home and a key release are not the filter's.
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    // The filter is called directly so that its return value can be seen: false lets the event
    // travel on to the scroll area, true would swallow it.
    EXPECT_FALSE(m_scroll->findChild<ui::dialogs::WallpaperArrowNavFilter *>()->eventFilter(m_scroll, &home));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    EXPECT_FALSE(m_scroll->findChild<ui::dialogs::WallpaperArrowNavFilter *>()->eventFilter(m_scroll, &release));
    EXPECT_EQ(m_chosen.size(), 5);
}

TEST_F(ArrowGrid, AnEmptyListLetsEveryKeyThroughAndThumbnailsArriveLater)
{
    build(0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Without cards there is no target to move to, so even a real arrow key must be left to the
    // scroll area.
    EXPECT_FALSE(m_scroll->findChild<ui::dialogs::WallpaperArrowNavFilter *>()->eventFilter(m_scroll, &down));
}

TEST_F(ArrowGrid, CardsPaintTheirPlaceholderUntilTheWorkersThumbnailComes)
{
    build(3);
    for (CompactWallpaperCard *card : m_cards)
        EXPECT_TRUE(card->thumbnail().isNull()) << "nothing decoded on the GUI thread";
    // The wait turns the event loop, through which the finished thumbnails reach the cards.
    EXPECT_TRUE(wait_for([&] {
        return std::all_of(m_cards.begin(), m_cards.end(), [](auto *c) { return !c->thumbnail().isNull(); });
    }));
    EXPECT_EQ(m_cards.front()->thumbnail().deviceIndependentSize(), QSizeF(116, 56));

    // A second grid over the same pictures is answered from the warm cache.
    QDialog other;
    // An empty callback will do, as nothing is chosen in this grid. There is no wait before the
    // check: the cards must have their pictures as soon as the builder returns.
    QScrollArea *second = ui::dialogs::_build_wallpaper_grid_scroll(&other, QStringLiteral("COLOR"), QString(), {});
    for (CompactWallpaperCard *card : ui::dialogs::wallpaper_grid_view(second)->built_cards())
        EXPECT_FALSE(card->thumbnail().isNull());
}

TEST_F(ArrowGrid, ManyRowsMakeCardsOnlyForTheRowsOnScreenAndTheArrowsReachTheRest)
{
    build(400);
    EXPECT_EQ(m_grid->count(), 400);
    // Sixteen is four rows of four columns, out of the hundred rows that 400 pictures need.
    EXPECT_LE(m_grid->built_cards().size(), 16) << "two rows in view and two more below";
    EXPECT_EQ(m_grid->thumbnail_requests(), m_grid->built_cards().size()) << "only their thumbnails";
    m_dialog.resize(620, 400);
    m_scroll->resize(576, 176);
    m_dialog.show();
    // Card 396 is the first of the last row, 396 / 4 = 99. Down aims at 400 and is clamped to 399,
    // so the jump crosses nearly the whole list without visiting the rows between.
    m_grid->apply_selection(QStringLiteral("IMAGE"), m_grid->file_path(396));
    QTest::keyClick(m_scroll, Qt::Key_Down);
    EXPECT_EQ(active(), 399);
    ASSERT_NE(m_grid->card(399), nullptr) << "the row scrolled into view is made";
    EXPECT_TRUE(m_grid->card(399)->is_active());
    // Ten rows' worth is the ceiling: the long jump must not make cards for the rows it skips.
    EXPECT_LT(m_grid->built_cards().size(), 40);
    // The cell rectangle is in the coordinates of the scrolled content, so it is compared with the
    // scroll value and not with the viewport's own origin.
    const QRect cell = m_grid->cell_rect(399);
    const int top = m_scroll->verticalScrollBar()->value();
    EXPECT_GE(cell.top(), top);
    EXPECT_LE(cell.bottom(), top + m_scroll->viewport()->height());
}

// Scrolled through 200 real pictures: the few cards pass from the rows that
// leave the view to those that come, each showing its own picture; the rows
// far from the view hold neither a card nor a picture; and the requests of
// rows scrolled past before their turn are dropped, the rows on screen first.
TEST_F(ArrowGrid, ScrollingPassesTheCardsOnAndDropsTheRequestsOfTheRowsLeft)
{
    ui::WallpaperThumbQueue &queue = ui::WallpaperThumbQueue::instance();
    // Held before the grid is built, so requests pile up and their order can be read. The queue is
    // one shared instance, hence the release further down.
    queue.hold(true);
    build(200);
    m_dialog.resize(620, 400);
    m_scroll->resize(576, 176);
    m_dialog.show();
    QCoreApplication::processEvents();
    const int pitch = CompactWallpaperCard::kHeight + ui::dialogs::WallpaperGridView::kSpacing;
    const auto row_of = [](const QString &path) {
        // Recovers the grid row from the file name: a path ending in "kestrune_pic_37.png" leaves
        // "37.png", dropping four characters gives 37, and 37 / 4 is row 9.
        return path.section(QStringLiteral("kestrune_pic_"), -1).chopped(4).toInt() / 4;
    };
    const auto top_row = [&] {
        // First row touching the top of the view. Integer division cuts towards zero, so at scroll
        // value 0 the negative result of the top margin still becomes row 0 as long as the margin
        // is smaller than the pitch.
        return (m_scroll->verticalScrollBar()->value() - ui::dialogs::WallpaperGridView::kMarginTop) / pitch;
    };
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // One jump to the middle takes the rows at the top out of reach before the held queue has
    // served them, so their requests must be gone from the list read next.
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    const QStringList queued = queue.queued_paths();
    ASSERT_EQ(queued.size(), m_grid->built_cards().size()) << "only the held cards wait";
    for (const QString &path : queued) {
        // Cards are kept from one row above the top row to three below it; a path outside that
        // band would be a request left over from the old position.
        EXPECT_GE(row_of(path), top_row() - 1) << path.toStdString();
        EXPECT_LE(row_of(path), top_row() + 3) << path.toStdString();
    }
    EXPECT_EQ(row_of(queued.front()), top_row()) << "the rows on screen go first";
    EXPECT_EQ(row_of(queued.back()), top_row() - 1) << "the row above goes last";
    // From here on thumbnails are really made; the waits in the loop would time out with the queue
    // still held.
    queue.hold(false);

    // Baseline for the limit at the end of the loop: later scrolling may add two more rows of
    // cards at most.
    const int made = m_grid->cards_made();
    // Steps by one viewport height, so each pass brings in fresh rows. std::min() makes the last
    // step land exactly on the maximum, where the break ends the loop.
    for (int value = 0;; value = std::min(bar->maximum(), value + m_scroll->viewport()->height())) {
        SCOPED_TRACE(value);
        bar->setValue(value);
        // Taken after the scroll, so it holds the cards now in use; the ones missing from it are
        // the spares checked below.
        const QList<CompactWallpaperCard *> held = m_grid->built_cards();
        ASSERT_TRUE(wait_for(
            [&] { return std::all_of(held.begin(), held.end(), [](auto *c) { return !c->thumbnail().isNull(); }); }));
        for (CompactWallpaperCard *card : held) {
            const int picture = card->file_path().section(QStringLiteral("kestrune_pic_"), -1).chopped(4).toInt();
            const QImage shown = card->thumbnail().toImage();
            // The pictures are told apart by hue, 37 degrees per number: picture 10 gives 370 %
            // 360 = 10. As 37 and 360 share no factor, the 200 hues all differ, and a card that
            // kept the picture of its former row shows up. The centre pixel is read to stay clear
            // of the edges.
            EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2).name(),
                      QColor::fromHsv((picture * 37) % 360, 160, 200).name())
                << "picture " << picture;
            EXPECT_GE(row_of(card->file_path()), top_row() - 1);
            EXPECT_LE(row_of(card->file_path()), top_row() + 3);
        }
        // findChildren() also returns cards kept for later use, which built_cards() leaves out.
        for (CompactWallpaperCard *card : m_grid->findChildren<CompactWallpaperCard *>()) {
            if (!held.contains(card)) {
                EXPECT_TRUE(card->thumbnail().isNull()) << "a spare card holds no picture";
                // isVisibleTo() asks whether the card itself is hidden, whatever the state of the
                // dialog.
                EXPECT_FALSE(card->isVisibleTo(&m_dialog));
            }
        }
        EXPECT_LE(m_grid->cards_made(), made + 2 * m_grid->columns()) << "cards are passed on, not made anew";
        if (value == bar->maximum())
            break;
    }
}

// ---- matching ---------------------------------------------------------------------

struct MatchRow
{
    const char *name;
    const char *type;
    const char *value;
    // Normalised in the test body before the call, whereas the value is passed raw and has to be
    // cleaned by the rule itself.
    const char *card_path;
    bool matches;
};

void PrintTo(const MatchRow &row, std::ostream *os)
{
    *os << row.name;
}

class Matching : public ::testing::TestWithParam<MatchRow>
{
};

TEST_P(Matching, DecidesWhetherACardShowsTheBackground)
{
    const MatchRow &row = GetParam();
    // The third argument must already be in normalised form, as a card's norm_path() is; the rows
    // with capitals in the card path depend on it.
    EXPECT_EQ(ui::dialogs::_matches_selected_wallpaper(
                  QString::fromUtf8(row.type), QString::fromUtf8(row.value),
                  CompactWallpaperCard::normalised_path(QString::fromUtf8(row.card_path))),
              row.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Matching,
    ::testing::Values(
        MatchRow{"colour_never", "COLOR", "/p/kestrune_sea.jpg", "/p/kestrune_sea.jpg", false},
        MatchRow{"kind_is_exact", "image", "/p/sea.jpg", "/p/sea.jpg", false},
        MatchRow{"empty_value", "IMAGE", "", "/p/sea.jpg", false},
        MatchRow{"case_blanks_and_slashes", "IMAGE", "  C:\\P\\Sea.JPG ", "c:/p/sea.jpg", true},
        MatchRow{"builtin_reference", "IMAGE", "builtin://kestrune_office.jpg", "/opt/k/KESTRUNE_OFFICE.jpg", true},
        MatchRow{"own_name_in_another_folder", "IMAGE", "/home/u/old/kestrune_office.jpg", "/opt/k/kestrune_office.jpg",
                 true},
        MatchRow{"other_name_in_another_folder", "IMAGE", "/home/u/old/office.jpg", "/opt/k/office.jpg", false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the stage -----------------------------------------------------------------------

class Stage : public WsEditorWorld
{
};

TEST_F(Stage, LoadsAPictureOnceDropsItForAColourAndPaintsDarkened)
{
    DesktopPreviewStage stage;
    EXPECT_STREQ(stage.metaObject()->className(), "DesktopPreviewStage") << "its style sheet selects the class name";
    EXPECT_EQ(stage.height(), 50);
    stage.resize(600, 50);
    // Models the dark layer over the background, which lets 210 of 255 parts through: #20A040 is
    // (32, 160, 64) and becomes (26, 131, 52).
    const auto darkened = [](const QColor &c) {
        return QColor(c.red() * 210 / 255, c.green() * 210 / 255, c.blue() * 210 / 255);
    };
    // Allows two steps per channel, since blending and scaling may round differently from the
    // integer division above.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
               && std::abs(a.blue() - b.blue()) <= 2;
    };
    // With no wallpaper set yet, the stage paints its fallback colour, the same one expected again
    // further down for an unknown kind.
    EXPECT_TRUE(near(stage.grab().toImage().pixelColor(300, 25), darkened(QColor("#0D0F18"))));

    const QString path = picture(QStringLiteral("sea.png"), QColor("#20A040"), 800, 200);
    stage.set_wallpaper(QStringLiteral("IMAGE"), path);
    // Called again before the event loop has turned, so the first load is still pending; the
    // repeat after the picture has arrived is checked separately below.
    stage.set_wallpaper(QStringLiteral("IMAGE"), path);
    EXPECT_EQ(stage.load_requests(), 1) << "the same value loads once, also while it is being made";
    ASSERT_TRUE(wait_for([&] { return stage.pixmap().has_value(); }));
    EXPECT_EQ(stage.pixmap_path(), path);
    EXPECT_TRUE(near(stage.grab().toImage().pixelColor(300, 25), darkened(QColor("#20A040"))));
    stage.set_wallpaper(QStringLiteral("IMAGE"), path);
    EXPECT_EQ(stage.load_requests(), 1);

    // Switching to a colour must release both the pixmap and its path, or the old picture would
    // still be reported as shown.
    stage.set_wallpaper(QStringLiteral("COLOR"), QStringLiteral("#1E293B"));
    EXPECT_FALSE(stage.pixmap().has_value());
    EXPECT_FALSE(stage.pixmap_path().has_value());
    EXPECT_TRUE(near(stage.grab().toImage().pixelColor(300, 25), darkened(QColor("#1E293B"))));

    stage.set_wallpaper(QStringLiteral("image"), path);
    EXPECT_FALSE(stage.pixmap().has_value()) << "the kind is compared exactly";
    EXPECT_TRUE(near(stage.grab().toImage().pixelColor(300, 25), darkened(QColor("#0D0F18"))));
    stage.set_wallpaper(QStringLiteral("IMAGE"), QStringLiteral("red"));
    EXPECT_TRUE(near(stage.grab().toImage().pixelColor(300, 25), darkened(QColor(Qt::red))))
        << "a picture value that names no file but a colour";
}

// Walking the grid asks the stage for one picture per step: the steps the
// worker has not begun are dropped, and the stage ends on the last one.
TEST_F(Stage, WalkingManyPicturesDecodesOnlyWhatIsStillWantedAndEndsOnTheLast)
{
    // Starts from an empty cache, so that a picture decoded below adds to the image count instead
    // of being answered from memory.
    ui::_clear_wallpaper_thumb_memory_caches();
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths << picture(QStringLiteral("walk_%1.png").arg(i), QColor::fromHsv(i * 30, 200, 220), 1600, 900);
    const qsizetype images_before = ui::_wallpaper_thumb_cache_counts().images;
    DesktopPreviewStage stage;
    stage.resize(600, 50);
    // The loop does not return to the event loop between steps, so the requests come faster than
    // answers can be delivered.
    for (const QString &path : paths)
        stage.set_wallpaper(QStringLiteral("IMAGE"), path);
    // This counts what the stage asked for, not what was decoded; the two are compared through the
    // cache count at the end.
    EXPECT_EQ(stage.load_requests(), 12);
    ASSERT_TRUE(wait_for([&] { return stage.pending_path().isEmpty(); }));
    // An empty pending path says that the last answer came. Waiting for the worker and then
    // processing events also lets any late earlier answer arrive, which is when it could wrongly
    // replace the last picture.
    ASSERT_TRUE(ui::WallpaperThumbQueue::instance().wait_until_idle(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(stage.pixmap_path(), paths.last()) << "no earlier answer replaced the last";
    EXPECT_LT(ui::_wallpaper_thumb_cache_counts().images - images_before, 12)
        << "the pictures walked past before the worker reached them were never decoded";
}

TEST_F(Stage, CentresThePictureRoundingDownAndRefusesFilesThatAreNoRegularFile)
{
    // (535 - 560) / 2 is -12.5 and must go down to -13, where plain integer division would give
    // -12. The wider stage below gives (620 - 560) / 2 = 30.
    EXPECT_EQ(DesktopPreviewStage::picture_origin(QSize(535, 50), QSize(560, 50)), QPoint(-13, 0));
    EXPECT_EQ(DesktopPreviewStage::picture_origin(QSize(620, 50), QSize(560, 50)), QPoint(30, 0));
    QPixmap odd(1121, 100);
    odd.setDevicePixelRatio(2.0);
    EXPECT_EQ(DesktopPreviewStage::logical_size(odd), QSize(560, 50)) << "560.5 rounds to the even 560";

    DesktopPreviewStage stage;
    const QString pipe = QDir(dir()).filePath(QStringLiteral("pipe.png"));
    // A named pipe with no writer: opening it for reading would block, so the stage has to look at
    // the file type before it asks for a load.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    stage.set_wallpaper(QStringLiteral("IMAGE"), pipe);
    EXPECT_EQ(stage.load_requests(), 0) << "reading a pipe would never end";
    EXPECT_FALSE(stage.pixmap().has_value());
}

// ---- real pictures ---------------------------------------------------------------

TEST(WallpaperPictures, TheShippedPicturesAllGetTheirThumbnailsOffTheGuiThread)
{
    const QList<ui::BuiltInWallpaper> shipped = ui::built_in_wallpapers();
    ASSERT_GE(shipped.size(), 43) << "the generated pictures are listed";
    QDialog dialog;
    QScrollArea *scroll = ui::dialogs::_build_wallpaper_grid_scroll(&dialog, QStringLiteral("COLOR"), QString(), {});
    ui::dialogs::WallpaperGridView *grid = ui::dialogs::wallpaper_grid_view(scroll);
    ASSERT_EQ(grid->count(), shipped.size());
    // Asks for the whole height, from 0 to the bottom of the last cell, because a grid otherwise
    // makes cards just for the rows near the view. The count is known to be above zero from the
    // check on the shipped list.
    grid->build_rows_in(0, grid->cell_rect(grid->count() - 1).bottom());
    const QList<CompactWallpaperCard *> cards = grid->built_cards();
    ASSERT_EQ(cards.size(), shipped.size());
    EXPECT_TRUE(wait_for(
        [&] { return std::all_of(cards.begin(), cards.end(), [](auto *c) { return !c->thumbnail().isNull(); }); }));
}

// A 12 000 x 8 000 photograph needs 384 MB decoded whole, more than the
// decode limit allows: it is decoded straight to the reduced size off the
// GUI thread, and the stage shows it.
TEST_F(Stage, AHugePhotographIsDecodedReducedOffTheGuiThreadAndShown)
{
    // Eight-bit grey keeps the test's own image at 96 MB, one byte per pixel, a quarter of the
    // 32-bit size.
    QImage huge(12000, 8000, QImage::Format_Grayscale8);
    huge.fill(128);
    const QString path = QDir(dir()).filePath(QStringLiteral("huge.jpg"));
    ASSERT_TRUE(huge.save(path, "JPEG", 50));
    // Frees those 96 MB before the stage starts decoding the file.
    huge = QImage();
    DesktopPreviewStage stage;
    stage.set_wallpaper(QStringLiteral("IMAGE"), path);
    EXPECT_FALSE(stage.pixmap().has_value()) << "not decoded on the GUI thread";
    // The path stays pending until the answer arrives, which is what the wait below watches for.
    EXPECT_EQ(stage.pending_path(), path);
    ASSERT_TRUE(wait_for([&] { return stage.pending_path().isEmpty(); }));
    ASSERT_TRUE(stage.pixmap().has_value());
    EXPECT_EQ(DesktopPreviewStage::logical_size(*stage.pixmap()), QSize(560, 50));
    // At 600 wide the 560 wide picture starts at x = 20, so the sampled point (300, 25) is its
    // centre.
    stage.resize(600, 50);
    const QColor shown = stage.grab().toImage().pixelColor(300, 25);
    // 128 * 210 / 255 is 105 in integers. The margin of 3 covers JPEG loss as well as rounding,
    // and checking blue too shows that the picture stayed grey.
    EXPECT_NEAR(shown.red(), 128 * 210 / 255, 3) << "the grey photograph under the darkening";
    EXPECT_NEAR(shown.blue(), 128 * 210 / 255, 3);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
