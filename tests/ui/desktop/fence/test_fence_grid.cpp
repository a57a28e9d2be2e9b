// The tile grid of a fence: reading the entries, the column count, placing
// tiles or the empty hint, and refreshing web tiles when a favicon arrives.

#include "core/web/web_favicon_worker.h"
#include "core/web/web_icons.h"
#include "support/logs/category_log.h"
#include "support/event_wait.h"
#include "support/test_pictures.h"
#include "ui/icons/web_tiles.h"

#include "ui/desktop/dock/dock_menu_hand.h"
#include "fence_frame_world.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <ostream>
#include <thread>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

using Fence = ui::desktop::DesktopFenceWidget;
using Tile = ui::desktop::FenceItemTile;

class FenceGrid : public test::FenceWorld
{
protected:
    // Brings a fence to the state after its first layout. The limit of 20 px is the one of the
    // column count, which ignores a viewport up to that width and goes by the fence instead, so
    // the tests that follow count columns from the real viewport.
    static void settle(Fence *fence)
    {
        fence->show();
        test::run_events_until([fence] { return fence->scroll_area()->viewport()->width() > 20; });
        QCoreApplication::processEvents();
    }

    // processEvents() leaves objects given to deleteLater() alive, so the tests can look at them
    // first and then have them deleted here. A null receiver means those of all objects.
    static void run_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A tile's tool tip as the text it shows.
    static QString plain_tip(const QString &rich)
    {
        // The tool tip is rich text, so the markup and escapes are resolved before it is compared.
        // Line breaks in it come out as newlines.
        QTextDocument doc;
        doc.setHtml(rich);
        return doc.toPlainText();
    }

    // The tiles that sit in the grid, by their layout cells.
    static QList<Tile *> placed_tiles(const Fence *fence)
    {
        // Goes by the layout and not by the fence's own list, so comparing it with tiles() shows
        // that the two agree in content and order. The hint for an empty folder is also a layout
        // item, but not a tile, and is left out.
        QList<Tile *> placed;
        for (int i = 0; i < fence->grid_layout()->count(); ++i) {
            if (auto *tile = qobject_cast<Tile *>(fence->grid_layout()->itemAt(i)->widget()))
                placed << tile;
        }
        return placed;
    }
};

// ---------------------------------------------------------------- columns

struct ColumnRow
{
    const char *name;
    bool laid_out;      // the fence has been shown, so its layout placed the viewport
    int viewport_width; // forced afterwards; -1 keeps what there is
    int fence_width;
    int columns;
};

void PrintTo(const ColumnRow &row, std::ostream *os)
{
    *os << row.name;
}

// FenceGrid is already a test class, so only the parameter part is added. TestWithParam would
// bring in a second test base.
class FenceColumnCount : public FenceGrid, public ::testing::WithParamInterface<ColumnRow>
{
};

TEST_P(FenceColumnCount, FromTheViewportOrElseTheFence)
{
    const ColumnRow &row = GetParam();
    const auto made = fence_with(QStringLiteral("Cols"), 1);
    // resize() does not go below a widget's minimum size, so that limit is lifted for the row with
    // a fence 100 px wide.
    made->setMinimumSize(0, 0);
    made->resize(row.fence_width, 300);
    if (row.laid_out)
        settle(made.get());
    // Resizes the viewport directly, past the scroll area that normally sets its size, so a row
    // can try widths that do not fit the fence. No event loop turn may come between this and the
    // check, as a layout could set the width back.
    if (row.viewport_width >= 0)
        made->scroll_area()->viewport()->resize(row.viewport_width, 200);
    EXPECT_EQ(made->_compute_grid_columns(), row.columns);
}

// By these rows n columns need 10 + 94 n px of viewport: 198 for two, 292 for three, 386 for four,
// and 1140 is just enough for twelve (1138). One column is the least, even at 21 px. At 20 px or
// less the fence's width decides, so the same viewport gives two columns in a fence of 240 and one
// in a fence of 100.
INSTANTIATE_TEST_SUITE_P(
    Widths, FenceColumnCount,
    ::testing::Values(ColumnRow{"w197", true, 197, 360, 1}, ColumnRow{"w198", true, 198, 360, 2},
                      ColumnRow{"w291", true, 291, 360, 2}, ColumnRow{"w292", true, 292, 360, 3},
                      ColumnRow{"w385", true, 385, 360, 3}, ColumnRow{"w386", true, 386, 360, 4},
                      ColumnRow{"w21", true, 21, 360, 1}, ColumnRow{"w1140", true, 1140, 360, 12},
                      ColumnRow{"w20_fence240", true, 20, 240, 2}, ColumnRow{"w20_fence100", true, 20, 100, 1},
                      ColumnRow{"w0_fence400", true, 0, 400, 3},
                      // Built and never shown: Qt's default viewport width
                      // would give one column whatever the fence's size.
                      ColumnRow{"hidden_fence240", false, -1, 240, 2},
                      ColumnRow{"hidden_fence360", false, -1, 360, 3},
                      ColumnRow{"hidden_fence800", false, -1, 800, 8}),
    [](const ::testing::TestParamInfo<ColumnRow> &info) { return std::string(info.param.name); });

TEST_F(FenceGrid, AFenceBuiltHiddenAppearsInItsFinalColumns)
{
    const auto made = fence_with(QStringLiteral("Appears"), 7, 420, 300);
    // Counted before the first show, from the fence's width alone. The rest of the test holds the
    // shown fence to this number.
    const int built = made->last_cols();
    made->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(made->last_cols(), built);
    // A scroll bar that came up for a moment would narrow the viewport and could cost a column, so
    // several turns are looked at and not just the last state.
    for (int turn = 0; turn < 5; ++turn) {
        EXPECT_FALSE(made->scroll_area()->verticalScrollBar()->isVisible()) << "turn " << turn;
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(made->last_cols(), built);
    EXPECT_EQ(built, 4);
}

TEST_F(FenceGrid, TilesFillRowsLeftToRightInEntryOrder)
{
    const auto made = fence_with(QStringLiteral("Rows"), 7, 400);
    settle(made.get());
    const int cols = made->last_cols();
    ASSERT_EQ(cols, made->_compute_grid_columns());
    // With a single column the check of the cells would hardly test the order from left to right.
    ASSERT_GE(cols, 2);
    for (int i = 0; i < made->tiles().size(); ++i) {
        int row = 0, col = 0, rows = 0, spans = 0;
        made->grid_layout()->getItemPosition(made->grid_layout()->indexOf(made->tiles().at(i)), &row, &col, &rows,
                                             &spans);
        // With three columns the tile at index 4 belongs in row 1, column 1. The point is built as
        // (column, row), in the manner of x and y.
        EXPECT_EQ(QPoint(col, row), QPoint(i % cols, i / cols)) << i;
        EXPECT_EQ(made->tiles().at(i)->name(), made->cached_files().at(i).filename);
    }
}

// ---------------------------------------------------------------- empty state

TEST_F(FenceGrid, AnEmptyFolderShowsTheHintOverAllColumnsUntilEntriesCome)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Empty"), 500);
    const auto made = fence(place(vf), vf);
    settle(made.get());
    EXPECT_EQ(made->count_badge()->text(), QStringLiteral("0"));
    // A guarded pointer turns null when the label is deleted, which is how the test follows the
    // old hint to its end.
    const QPointer<QLabel> hint = made->empty_label();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(),
              QStringLiteral("Drop files, apps, folders, or web links here\n— or click + above to add items."));
    ASSERT_EQ(made->grid_layout()->count(), 1);
    int row = -1, col = -1, rows = 0, spans = 0;
    made->grid_layout()->getItemPosition(0, &row, &col, &rows, &spans);
    EXPECT_EQ(made->grid_layout()->itemAt(0)->widget(), hint.data());
    // The hint sits in the first cell and spans one row and all columns, so its width does not
    // depend on one tile column.
    EXPECT_EQ(QList<int>({row, col, rows, spans}), QList<int>({0, 0, 1, made->last_cols()}));
    // In a fence of one column the span would be right by chance.
    EXPECT_GT(made->last_cols(), 1);

    // An unforced placement makes it anew, even with the same columns.
    made->_reflow_grid(false);
    EXPECT_NE(made->empty_label(), hint.data());
    EXPECT_TRUE(hint && hint->isHidden() && !hint->parent()) << "the old hint is let go at once";
    const QPointer<QLabel> second = made->empty_label();

    // Adding the entry does not change the fence by itself; the reload reads it and swaps the hint
    // for a tile.
    entry(*vf.id, QStringLiteral("first.txt"));
    made->reload_items();
    EXPECT_EQ(made->empty_label(), nullptr);
    EXPECT_EQ(made->count_badge()->text(), QStringLiteral("1"));
    EXPECT_EQ(placed_tiles(made.get()).size(), 1);
    EXPECT_EQ(made->grid_layout()->count(), 1);
    // The second hint goes the same way as the first: out of the grid at once, deleted by the
    // event loop later.
    EXPECT_TRUE(second && second->isHidden() && !second->parent());
    run_deferred_deletes();
    EXPECT_FALSE(hint);
    EXPECT_FALSE(second);
}

// The grid packs its cells at the top left at their preferred sizes; a
// wrapped hint left to choose its own width was cut off at the sides and
// lost its first and last lines in a narrow fence.
TEST_F(FenceGrid, TheHintShowsWholeInANarrowFenceAndAfterAResize)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Empty"), Fence::MIN_W);
    const auto made = fence(place(vf), vf);
    settle(made.get());
    // Goes back to the narrow width at the end, since a hint that kept the height it had at 420
    // would be cut off there.
    for (const int width : {Fence::MIN_W, 420, Fence::MIN_W}) {
        made->resize(width, made->height());
        test::run_events_until([&] { return made->empty_label() && made->empty_label()->isVisible(); });
        QCoreApplication::processEvents();
        // Read again at each width, because a new placement replaces the hint and an older pointer
        // could be dangling.
        const QLabel *hint = made->empty_label();
        ASSERT_NE(hint, nullptr);
        // The hint is a child of the scrolled container, so its rectangle is mapped to the
        // viewport before the two are compared.
        const QRect in_viewport(hint->mapTo(made->scroll_area()->viewport(), QPoint(0, 0)), hint->size());
        EXPECT_TRUE(made->scroll_area()->viewport()->rect().contains(in_viewport))
            << "width " << width << ": the hint lies inside the tile area";
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()))
            << "width " << width << ": tall enough for all its lines";
    }
}

// ---------------------------------------------------------------- placement

TEST_F(FenceGrid, AnUnforcedPlacementAtTheSameWidthLeavesTheTilesAlone)
{
    const auto made = fence_with(QStringLiteral("Still"), 4);
    settle(made.get());
    Tile *first = made->tiles().first();
    // A tile hidden behind the grid's back tells whether it was placed anew.
    first->hide();
    // With the columns unchanged an unforced call does nothing to tiles, in contrast to the hint,
    // which is made anew. The forced call below places them again and shows the hidden one.
    made->_reflow_grid(false);
    EXPECT_TRUE(first->isHidden());
    EXPECT_EQ(placed_tiles(made.get()), made->tiles());
    made->_reflow_grid(true);
    EXPECT_FALSE(first->isHidden());
    EXPECT_EQ(placed_tiles(made.get()), made->tiles());
}

// Each shown entry's tile sits in cell (i / columns, i % columns), every
// tile once, whatever the entries were before: the cells of tiles already
// in their place are kept and only the rest are filled again.
TEST_F(FenceGrid, EveryTileSitsInItsCellAfterEachChangeOfEntriesOrWidth)
{
    const auto made = fence_with(QStringLiteral("Cells"), 9, 400);
    settle(made.get());
    const QList<core::FileRecord> all = made->cached_files();
    ASSERT_EQ(all.size(), 9);
    const auto pick = [&all](std::initializer_list<int> indices) {
        QList<core::FileRecord> files;
        for (const int index : indices)
            files << all.at(index);
        return files;
    };
    // An ASSERT that fails leaves only this lambda, so the later changes are still tried. The
    // trace names the change that was being checked.
    const auto expect_in_cells = [&made](const char *what) {
        SCOPED_TRACE(what);
        const QList<Tile *> &tiles = made->tiles();
        const int cols = made->last_cols();
        ASSERT_EQ(made->grid_layout()->count(), tiles.size());
        for (int i = 0; i < tiles.size(); ++i) {
            // The layout's own index must match as well as the row and column, since removing and
            // adding cells out of order could leave the right cells in the wrong sequence.
            ASSERT_EQ(made->grid_layout()->itemAt(i)->widget(), tiles.at(i)) << "cell " << i;
            int row = -1;
            int col = -1;
            int row_span = 0;
            int col_span = 0;
            made->grid_layout()->getItemPosition(i, &row, &col, &row_span, &col_span);
            EXPECT_EQ(row, i / cols) << "tile " << i;
            EXPECT_EQ(col, i % cols) << "tile " << i;
            EXPECT_FALSE(tiles.at(i)->isHidden()) << "tile " << i;
            EXPECT_EQ(tiles.at(i)->file_id(), made->cached_files().at(i).id.value_or(0)) << "tile " << i;
        }
    };
    // The layout item, not the widget, tells whether a cell was kept: a tile taken out and added
    // again gets a new item. It is compared before the first change that may delete it.
    const QLayoutItem *first_cell = made->grid_layout()->itemAt(0);

    made->set_items(all);
    expect_in_cells("the same entries");
    EXPECT_EQ(made->grid_layout()->itemAt(0), first_cell) << "a tile in its place keeps its cell";
    // Leaves out index 3, so the tiles before the gap stay and those after it move up one cell:
    // with three columns index 4 goes from row 1, column 1 to row 1, column 0.
    made->set_items(pick({0, 1, 2, 4, 5, 6, 7, 8}));
    expect_in_cells("one from the middle gone");
    made->set_items(pick({8, 7, 6, 5, 4, 3, 2, 1, 0}));
    expect_in_cells("the order turned round");
    made->set_items(pick({8, 7}));
    expect_in_cells("all but two gone");
    // An empty list must also clear the old cells, or the hint would share the grid with tiles
    // that are no longer shown.
    made->set_items({});
    ASSERT_NE(made->empty_label(), nullptr);
    EXPECT_EQ(made->grid_layout()->count(), 1) << "only the hint";
    made->set_items(all);
    expect_in_cells("back from empty");
    EXPECT_EQ(made->empty_label(), nullptr);
    const int cols = made->last_cols();
    // TILE_WIDTH + 6 is the room for one more column, so this asks for two.
    made->resize(made->width() + 2 * (Tile::TILE_WIDTH + 6), made->height());
    // A resize places the tiles after a delay. An idle timer alone could also mean that it has not
    // started yet, so the wait asks for the new column count too.
    test::run_events_until([&] { return !made->reflow_timer()->isActive() && made->last_cols() > cols; });
    expect_in_cells("wider");
    made->resize(Fence::MIN_W, made->height());
    test::run_events_until([&] { return !made->reflow_timer()->isActive() && made->last_cols() < cols; });
    expect_in_cells("narrow");
}

TEST_F(FenceGrid, AWiderFenceReplacesTheTilesInMoreColumns)
{
    const auto made = fence_with(QStringLiteral("Wider"), 6, 240);
    settle(made.get());
    const int narrow = made->last_cols();
    made->resize(700, made->height());
    test::run_events_until([&] { return !made->reflow_timer()->isActive(); });
    EXPECT_GT(made->last_cols(), narrow);
    EXPECT_EQ(made->last_cols(), made->_compute_grid_columns());
    // The layout has to list the tiles in entry order after the change of columns as well, with
    // none lost or doubled.
    EXPECT_EQ(placed_tiles(made.get()), made->tiles());
}

// ---------------------------------------------------------------- reloads by id

TEST_F(FenceGrid, AReloadKeepsTheTilesOfUnchangedEntries)
{
    const auto made = fence_with(QStringLiteral("Twice"), 3);
    settle(made.get());
    const QList<Tile *> first = made->tiles();
    // Two reloads in a row, so tiles left over from the first would be counted after the second.
    made->reload_items();
    made->reload_items();

    EXPECT_EQ(made->tiles(), first) << "the same widgets, in the same order";
    EXPECT_EQ(placed_tiles(made.get()), made->tiles());
    // Counts the container's children and not the fence's list, which finds a tile that was
    // dropped from the list but left behind in the container.
    EXPECT_EQ(made->grid_container()->findChildren<Tile *>().size(), 3);
    for (Tile *tile : made->tiles())
        EXPECT_FALSE(tile->isHidden());
}

// What a reload does to each tile, by what happened to its entry: two
// entries go and one comes, so one gone entry's tile serves the new entry
// where it is and the other leaves.
TEST_F(FenceGrid, AReloadUpdatesChangedTilesInPlaceHandsGoneOnesToNewEntriesAndRetiresTheRest)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Diff"));
    const qint64 kept = entry(*vf.id, QStringLiteral("kept.txt"));
    const qint64 renamed = entry(*vf.id, QStringLiteral("before.txt"));
    const qint64 removed = entry(*vf.id, QStringLiteral("removed.txt"));
    const qint64 dropped = entry(*vf.id, QStringLiteral("dropped.txt"));
    const auto made = fence(place(vf), vf);
    settle(made.get());
    ASSERT_EQ(made->tiles().size(), 4);
    // Remembers which widget showed which entry before the reload. The pointers are guarded
    // because one of the tiles is going to be deleted.
    QHash<qint64, QPointer<Tile>> by_id;
    for (Tile *tile : made->tiles())
        by_id.insert(tile->file_id(), tile);
    // The tile at index 2 belongs to the entry that is removed below and then serves the new one,
    // so a mark it kept from its old use would show up there.
    made->tiles().at(2)->set_reorder_hovered(true);

    // The name a rename on disk leaves on the entry.
    exec(QStringLiteral("UPDATE indexed_files SET filename = 'after.txt' WHERE id = %1").arg(renamed));
    ASSERT_TRUE(m_engine->remove_file_from_virtual_folder(*vf.id, removed));
    ASSERT_TRUE(m_engine->remove_file_from_virtual_folder(*vf.id, dropped));
    const qint64 added = entry(*vf.id, QStringLiteral("added.txt"));
    made->reload_items();

    struct Row
    {
        const char *what;
        qint64 id;
        // The id of the entry whose tile should now show this row's entry. It equals `id` unless
        // the tile was handed on, as from the removed entry to the added one.
        qint64 widget_of;
        const char *caption;
    };
    for (const Row &row : {Row{"unchanged", kept, kept, "kept.txt"}, Row{"renamed", renamed, renamed, "after.txt"},
                           Row{"new", added, removed, "added.txt"}}) {
        SCOPED_TRACE(row.what);
        Tile *now = nullptr;
        for (Tile *tile : made->tiles()) {
            if (tile->file_id() == row.id)
                now = tile;
        }
        ASSERT_NE(now, nullptr);
        // The same widget is updated in place, so the name, caption, accessible name and tool tip
        // all have to be set again; one forgotten would still speak of the old entry.
        EXPECT_EQ(now, by_id.value(row.widget_of).data());
        EXPECT_EQ(now->name(), QLatin1String(row.caption));
        EXPECT_EQ(now->caption_text(), QLatin1String(row.caption));
        EXPECT_EQ(now->accessibleName(), QLatin1String(row.caption));
        EXPECT_EQ(plain_tip(now->toolTip()), QLatin1String(row.caption) + QLatin1Char('\n') + now->target_path());
        EXPECT_EQ(now->parentWidget(), made->grid_container());
        EXPECT_FALSE(now->isHidden());
        EXPECT_FALSE(now->reorder_hovered()) << "the drop slot of the last drag stays behind";
    }
    // The new entry comes last, where the freed tile already sat, so no tile has to change its
    // cell.
    EXPECT_EQ(made->entry_names(), (QStringList{"kept.txt", "after.txt", "added.txt"}));
    EXPECT_EQ(placed_tiles(made.get()), made->tiles());
    EXPECT_EQ(made->count_badge()->text(), QStringLiteral("3"));

    // Without a widget to pool it under, the tile left over is deleted later.
    const QPointer<Tile> gone = by_id.value(dropped);
    // A null pointer here would mean an immediate delete, which is unsafe for a tile whose own
    // code may still be running. It is hidden and without a parent until the event loop gets to
    // it.
    ASSERT_TRUE(gone) << "deleted at once";
    EXPECT_TRUE(gone->isHidden());
    EXPECT_EQ(gone->parent(), nullptr);
    run_deferred_deletes();
    EXPECT_FALSE(gone);
}

// A workspace switch shows another folder in a fence built for the last
// workspace: everything it shows follows the new folder, as in a fence
// built for it, and its tiles serve the new entries where they are.
TEST_F(FenceGrid, AnotherFolderShownInAFenceLooksAsAFenceBuiltForIt)
{
    const core::VirtualFolder first = folder(QStringLiteral("First"), 360, 270);
    for (int i = 0; i < 3; ++i)
        entry(*first.id, QStringLiteral("first-%1.txt").arg(i));
    const core::VirtualFolder second = folder(QStringLiteral("Second"), 520, 340);
    entry(*second.id, QStringLiteral("second-0.txt"));
    entry(*second.id, QStringLiteral("second-1.txt"));
    const auto made = fence(place(first), first);
    settle(made.get());
    ASSERT_TRUE(made->can_show_another_folder());
    QList<QPointer<Tile>> before;
    for (Tile *tile : made->tiles())
        before << tile;
    // Both marks belong to the pointer's visit to the old folder. They are set here so that the
    // checks below show them cleared with the change of folder.
    made->set_header_actions_visible(true);
    made->set_drop_hovered(true);

    const core::DesktopItem second_place = place(second, 0, 300, 200);
    made->show_folder(second_place, second);
    // A second fence built for the new folder serves as the reference, so the test compares
    // against what a fresh fence looks like instead of fixed values.
    const auto built = fence(second_place, second);
    settle(built.get());
    settle(made.get());

    EXPECT_EQ(made->folder_id(), *second.id);
    EXPECT_EQ(made->folder_name(), QStringLiteral("Second"));
    EXPECT_EQ(made->desktop_item(), second_place);
    EXPECT_EQ(made->geometry(), built->geometry());
    EXPECT_EQ(made->title_label()->text(), built->title_label()->text());
    EXPECT_EQ(made->count_badge()->text(), QStringLiteral("2"));
    EXPECT_EQ(made->entry_names(), built->entry_names());
    EXPECT_EQ(made->last_cols(), built->last_cols());
    EXPECT_FALSE(made->actions_container()->isVisible()) << "the header at rest";
    EXPECT_FALSE(made->drop_hovered());
    EXPECT_EQ(made->get_opacity_pct(), built->get_opacity_pct());
    EXPECT_EQ(placed_tiles(made.get()), made->tiles());
    for (Tile *tile : made->tiles()) {
        EXPECT_TRUE(before.contains(tile)) << "a tile was made anew";
        EXPECT_EQ(tile->folder_id(), *second.id);
        EXPECT_EQ(tile->parentWidget(), made->grid_container());
    }
    // The tile left over leaves; the tiles answer with the new folder.
    run_deferred_deletes();
    // Three tiles for two entries leave exactly one over, and only that one is deleted.
    EXPECT_EQ(std::count_if(before.cbegin(), before.cend(), [](const QPointer<Tile> &tile) { return tile.isNull(); }),
              1);
    QSignalSpy spy(made.get(), &Fence::move_out_requested);
    Tile *one = made->tiles().constFirst();
    Q_EMIT one->move_out_requested(one->file_id(), one->name(), one->target_path(), one->extension());
    ASSERT_EQ(spy.count(), 1);
    // A reused tile is still connected to the fence, and the relay has to name the folder shown
    // now, not the one the tile was made for.
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), *second.id);
}

// A fence whose menu, dialog or popover is open, or that is taken down,
// keeps its folder: the call waiting on the user returns to the fence it
// left.
TEST_F(FenceGrid, AFenceWaitingOnTheUserOrTakenDownShowsNoOtherFolder)
{
    const auto made = fence_with(QStringLiteral("Waiting"), 2);
    settle(made.get());
    ASSERT_TRUE(made->can_show_another_folder());
    {
        // The dialog is a child of the fence and is destroyed at the end of the block, which is
        // enough to allow another folder again.
        QWidget dialog(made.get(), Qt::Dialog);
        dialog.show();
        EXPECT_FALSE(made->can_show_another_folder()) << "a dialog of the fence";
    }
    EXPECT_TRUE(made->can_show_another_folder());
    made->_show_opacity_popover();
    EXPECT_FALSE(made->can_show_another_folder()) << "the opacity popover";
    made->opacity_popover()->close();
    EXPECT_TRUE(made->can_show_another_folder());
    // Unlike an open dialog or popover this is final: the fence is on its way out and does not
    // take a new folder afterwards.
    made->cleanup_signals();
    EXPECT_FALSE(made->can_show_another_folder()) << "taken down";
}

TEST_F(FenceGrid, AnEntryWhoseFileWentIsMarkedMissingOnTheNextReload)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Lost"));
    entry(*vf.id, QStringLiteral("lost.txt"));
    const auto made = fence(place(vf), vf);
    settle(made.get());
    Tile *tile = made->tiles().constFirst();
    ASSERT_FALSE(tile->is_missing());
    // Only the file goes; the stored entry stays. The tile is therefore kept and changes its
    // looks, where a removed entry would lose it.
    ASSERT_TRUE(QFile::remove(tile->target_path()));

    made->reload_items();

    EXPECT_EQ(made->tiles().constFirst(), tile);
    EXPECT_TRUE(tile->is_missing());
    EXPECT_TRUE(plain_tip(tile->toolTip()).startsWith(QStringLiteral("⚠ Not found on disk:")));
}

// A fence built on a widget leaves its tiles there for the next fence
// built on it, as the canvas takes down and builds its fences on a reload.
TEST_F(FenceGrid, AFenceBuiltWhereAnotherWasTakenDownTakesItsTiles)
{
    // The pool hangs on this parent widget, so it is declared before both fences and outlives
    // them.
    QWidget desktop;
    desktop.resize(900, 700);
    const core::VirtualFolder vf = folder(QStringLiteral("Pooled"));
    for (int i = 0; i < 4; ++i)
        entry(*vf.id, QStringLiteral("pooled-%1.txt").arg(i));
    auto first = fence(place(vf), vf, &desktop);
    QList<QPointer<Tile>> before;
    // Plain pointers are enough here, because they are compared only after the guarded ones have
    // shown that the tiles still exist.
    QHash<qint64, Tile *> showed;
    for (Tile *tile : first->tiles()) {
        before << tile;
        showed.insert(tile->file_id(), tile);
    }
    // The fence is taken down in this order, signals first and then the object. Tiles that were
    // still its children would be deleted with it, so they must have moved to the parent widget by
    // the time it is gone.
    first->cleanup_signals();
    first.reset();
    for (const QPointer<Tile> &tile : before) {
        ASSERT_TRUE(tile) << "kept for the next fence";
        EXPECT_TRUE(tile->isHidden());
    }

    const auto second = fence(place(vf), vf, &desktop);
    EXPECT_EQ(second->tiles().size(), 4);
    for (Tile *tile : second->tiles()) {
        EXPECT_TRUE(before.contains(tile)) << "a tile was made anew";
        // Four tiles for four entries could be dealt out in any order and still fill the fence.
        // Matching by id gives back the tile that already shows the right entry.
        EXPECT_EQ(tile, showed.value(tile->file_id())) << "each entry gets the tile that showed it";
        EXPECT_EQ(tile->parentWidget(), second->grid_container());
        EXPECT_EQ(tile->folder_id(), *vf.id);
        EXPECT_FALSE(tile->is_hovered());
        EXPECT_FALSE(tile->reorder_hovered());
    }
    EXPECT_EQ(second->entry_names(), (QStringList{"pooled-0.txt", "pooled-1.txt", "pooled-2.txt", "pooled-3.txt"}));
    // The taken tiles answer the new fence only.
    QSignalSpy spy(second.get(), &Fence::move_out_requested);
    Tile *one = second->tiles().constFirst();
    Q_EMIT one->move_out_requested(one->file_id(), one->name(), one->target_path(), one->extension());
    // One signal from the tile gives one relay. A connection made twice would raise the count.
    EXPECT_EQ(spy.count(), 1);
}

// Counts the palette changes sent to the objects it watches.
class PaletteChanges : public QObject
{
public:
    int count = 0;

protected:
    // Passes the event on to the base class, which does not stop it, so counting leaves the tiles'
    // behaviour as it is.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// A tile handed to the next fence wears that fence's palette, as a tile
// made there would; into a fence like the one it left it goes without a
// palette change (a fence built takes its hundred tiles at once).
TEST_F(FenceGrid, AHandedTileWearsItsNewFencesPalette)
{
    struct Case
    {
        const char *name;
        bool recoloured;
    };
    for (const Case &c : {Case{"a fence like the last", false}, Case{"a fence of another palette", true}}) {
        SCOPED_TRACE(c.name);
        QWidget desktop;
        desktop.resize(900, 700);
        const core::VirtualFolder vf = folder(QStringLiteral("Worn %1").arg(QLatin1String(c.name)));
        for (int i = 0; i < 3; ++i)
            entry(*vf.id, QStringLiteral("worn-%1.txt").arg(i));
        auto first = fence(place(vf), vf, &desktop);
        settle(first.get());
        const QList<Tile *> handed = first->tiles();
        first->cleanup_signals();
        first.reset();
        if (c.recoloured) {
            // The colour changes while no fence exists and the tiles wait on the parent, so they
            // have to pick it up when the next fence takes them.
            QPalette other = desktop.palette();
            other.setColor(QPalette::WindowText, QColor(0x12, 0x34, 0x56));
            desktop.setPalette(other);
        }
        // Installed after the recolouring and before the second fence is built, so the count
        // covers just the handing over.
        PaletteChanges changes;
        for (Tile *tile : handed)
            tile->installEventFilter(&changes);

        const auto second = fence(place(vf), vf, &desktop);
        settle(second.get());
        // The same widgets in the same order; without this the palette checks could be looking at
        // newly made tiles.
        ASSERT_EQ(second->tiles(), handed);
        const QPalette worn = second->grid_container()->palette();
        for (Tile *tile : second->tiles()) {
            EXPECT_EQ(tile->palette(), worn);
            // The tile's background must stay transparent whatever palette it takes over, or it
            // would cover the fence behind it.
            EXPECT_EQ(tile->palette().color(QPalette::Window), QColor(Qt::transparent));
            EXPECT_EQ(tile->palette().color(QPalette::WindowText), worn.color(QPalette::WindowText));
        }
        // When the palette differs, the new text colour has to arrive. When it does not, not a
        // single change may be sent, since each one makes a widget work through its style again.
        if (c.recoloured)
            EXPECT_EQ(worn.color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
        else
            EXPECT_EQ(changes.count, 0);
        for (Tile *tile : handed)
            tile->removeEventFilter(&changes);
        second->cleanup_signals();
    }
}

TEST_F(FenceGrid, AReloadFromInsideATilesOwnHandlerLeavesTheTileAlive)
{
    // A tile can leave by two ways, handed to the parent's pool or deleted later, and both have to
    // hold while its signal is running.
    for (const bool pooled : {false, true}) {
        SCOPED_TRACE(pooled ? "on a widget with a pool" : "alone");
        QWidget desktop;
        const core::VirtualFolder vf = folder(QStringLiteral("Inside"));
        const qint64 first = entry(*vf.id, QStringLiteral("inside-0.txt"));
        entry(*vf.id, QStringLiteral("inside-1.txt"));
        const auto made = fence(place(vf), vf, pooled ? &desktop : nullptr);
        settle(made.get());
        QPointer<Tile> alive = made->tiles().first();
        // Also stays false when the signal never arrives, so a double click that missed the tile
        // fails the test.
        bool checked = false;
        QObject::connect(alive, &Tile::double_clicked, made.get(), [&](const QString &) {
            // The entry goes and a new one comes while the tile's signal runs.
            m_engine->remove_file_from_virtual_folder(*vf.id, first);
            entry(*vf.id, QStringLiteral("inside-new.txt"));
            made->reload_items();
            // Checked inside the handler, while the tile's own code is still on the stack: it
            // exists, still carries its old name and is out of the fence's list. Reusing it for
            // the new entry would change the name under the code that emitted it.
            checked = alive && alive->name() == QStringLiteral("inside-0.txt") && !made->tiles().contains(alive);
        });
        QTest::mouseDClick(alive, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_TRUE(checked) << "the tile was handed to the new entry under its own signal";
        // The double click ends with its release: the test library holds the
        // button down until then, and every later move would drag.
        QTest::mouseRelease(made.get(), Qt::LeftButton);
        run_deferred_deletes();
        // Holds with a pool too: a tile that was busy when its entry went is deleted and not kept
        // for reuse.
        EXPECT_FALSE(alive);
    }
}

// A failing engine leaves what the fence shows as it was, and the error
// goes to the log instead of the caller.
// Removing an entry from its own menu reloads the fence while the tile's
// menu call is still on the stack: the tile must outlive it and go only
// once the event loop runs again.
TEST_F(FenceGrid, RemovingAnEntryFromItsOwnMenuLeavesTheTileAliveUntilTheLoopRuns)
{
    const auto made = fence_with(QStringLiteral("Own"), 3);
    settle(made.get());
    const QPointer<Tile> tile = made->tiles().at(1);
    // Copied, because the tile that holds the name is deleted before the test ends.
    const QString removed = tile->name();
    // Has to stand ready before the menu opens, as the call below returns only after the choice
    // has been made and carried out.
    test::MenuHand hand(QStringLiteral("❌ Remove from this Fence"));

    tile->_show_context_menu(QPoint(10, 10));

    EXPECT_TRUE(hand.picked);
    EXPECT_EQ(made->tiles().size(), 2);
    EXPECT_FALSE(made->entry_names().contains(removed));
    EXPECT_TRUE(tile) << "kept until the event loop deletes it";
    run_deferred_deletes();
    EXPECT_FALSE(tile);
}

TEST_F(FenceGrid, AFailingReadKeepsTheTilesTheCountAndTheHint)
{
    struct Row
    {
        const char *name;
        int entries;
    };
    for (const Row &row : {Row{"tiles", 3}, Row{"empty", 0}}) {
        SCOPED_TRACE(row.name);
        const auto made = fence_with(QString::fromLatin1(row.name), row.entries);
        settle(made.get());
        // A placement still waiting on the timer would run during the test and could replace the
        // hint that is compared below.
        test::run_events_until([&] { return !made->reflow_timer()->isActive(); });
        const QList<Tile *> tiles = made->tiles();
        const QPointer<QLabel> hint = made->empty_label();
        if (hint) {
            // A label put into a shown grid shows on the next turn.
            ASSERT_TRUE(test::run_events_until([&] { return hint->isVisible(); }));
        }
        const QString title = made->title_label()->text();

        // With the table renamed the read of the entries fails in the database itself. It is
        // renamed back before the checks, so a failed check does not leave the rest of the test
        // without it.
        exec(QStringLiteral("ALTER TABLE indexed_files RENAME TO indexed_files_gone"));
        test::CategoryLog log("kestrune.ui.desktop.fence");
        EXPECT_NO_THROW(made->reload_items());
        exec(QStringLiteral("ALTER TABLE indexed_files_gone RENAME TO indexed_files"));

        EXPECT_EQ(made->tiles(), tiles);
        EXPECT_EQ(placed_tiles(made.get()), tiles);
        EXPECT_EQ(made->count_badge()->text(), QString::number(row.entries));
        // The very same label, although a normal placement of an empty folder makes a new one: the
        // failed read must stop before anything is placed.
        EXPECT_EQ(made->empty_label(), hint.data());
        EXPECT_EQ(bool(hint), row.entries == 0);
        if (hint) {
            EXPECT_FALSE(hint->isHidden());
        }
        for (Tile *tile : tiles)
            EXPECT_FALSE(tile->isHidden());
        EXPECT_EQ(made->title_label()->text(), title);
        EXPECT_FALSE(log.captured().isEmpty());
        // The log has to carry the cause, here the name of the table that could not be read, and
        // not just say that the reload failed.
        EXPECT_TRUE(log.captured().join(u'\n').contains(QStringLiteral("indexed_files")))
            << log.lines().join(u'\n').toStdString();

        // Once the engine answers again, the next reload is whole.
        made->reload_items();
        EXPECT_EQ(made->tiles().size(), row.entries);
    }
}

TEST_F(FenceGrid, AReloadAfterTheFolderWentKeepsTheTitle)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Deleted later"));
    entry(*vf.id, QStringLiteral("a.txt"));
    const auto made = fence(place(vf), vf);
    settle(made.get());
    const QString title = made->title_label()->text();
    m_engine->delete_virtual_folder(*vf.id);
    made->reload_items();
    EXPECT_EQ(made->folder_name(), QStringLiteral("Deleted later"));
    EXPECT_EQ(made->title_label()->text(), title);
    // With the folder gone there is no record to read a name from, so the last known one stays in
    // all three places, while the tiles and the count follow the now empty list.
    EXPECT_EQ(made->virtual_folder().name, QStringLiteral("Deleted later"));
    EXPECT_TRUE(made->tiles().isEmpty());
    EXPECT_EQ(made->count_badge()->text(), QStringLiteral("0"));
}

TEST_F(FenceGrid, AReloadTakesTheStoredNameAsItIs)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Named"));
    const auto made = fence(place(vf), vf);
    settle(made.get());
    // Written straight to the database, so the fence hears of the new name only through the
    // reload.
    exec(QStringLiteral("UPDATE virtual_folders SET name = 'Renamed elsewhere' WHERE id = %1").arg(*vf.id));
    made->reload_items();
    EXPECT_EQ(made->folder_name(), QStringLiteral("Renamed elsewhere"));
    EXPECT_EQ(made->title_label()->text(), QStringLiteral("Renamed elsewhere"));
    // An empty name is a stored value like others and replaces the old one, unlike the missing
    // folder, where the old name is kept.
    exec(QStringLiteral("UPDATE virtual_folders SET name = '' WHERE id = %1").arg(*vf.id));
    made->reload_items();
    EXPECT_EQ(made->folder_name(), QString());
}

TEST_F(FenceGrid, ATilesMoveOutIsRelayedWithTheFolderFirst)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Out"));
    const qint64 file = entry(*vf.id, QStringLiteral("leave.txt"));
    const auto made = fence(place(vf), vf);
    QSignalSpy spy(made.get(), &Fence::move_out_requested);
    Tile *tile = made->tiles().first();
    // The path differs from the tile's own, so the check below shows that the relay passes on what
    // the signal carried and puts the folder's id in front of it.
    Q_EMIT tile->move_out_requested(file, QStringLiteral("leave.txt"), QStringLiteral("/x/leave.txt"),
                                    QStringLiteral("txt"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0), (QList<QVariant>{QVariant::fromValue<qint64>(*vf.id), QVariant::fromValue<qint64>(file),
                                          QStringLiteral("leave.txt"), QStringLiteral("/x/leave.txt"),
                                          QStringLiteral("txt")}));
}

// ---------------------------------------------------------------- favicons

class FenceFavicons : public FenceGrid
{
protected:
    void SetUp() override
    {
        // Clears the favicons on disk, and the next line the pictures in memory, so the tiles are
        // built without a favicon whatever ran before. If one were left, `m_before` would already
        // hold the final picture and no change could be seen.
        QDir(QFileInfo(core::_favicon_cache_path(QStringLiteral("example.com"))).absolutePath()).removeRecursively();
        ui::clear_pixmap_cache();
        const core::VirtualFolder vf = folder(QStringLiteral("Sites"), 500);
        // The tests address the tiles by this order: 0 and 1 belong to example.com, with and
        // without "www", 2 to another site, and 3 is a plain file.
        web_entry(*vf.id, QStringLiteral("https://example.com/a"), QStringLiteral("Bare"));
        web_entry(*vf.id, QStringLiteral("https://www.example.com/x"), QStringLiteral("Www"));
        web_entry(*vf.id, QStringLiteral("https://other.org/"), QStringLiteral("Other"));
        entry(*vf.id, QStringLiteral("plain.txt"));
        m_fence = fence(place(vf), vf);
        settle(m_fence.get());
        ASSERT_EQ(m_fence->tiles().size(), 4);
        // Both sites' favicons land after the tiles were built.
        ASSERT_TRUE(test::writeFile(core::_favicon_cache_path(QStringLiteral("example.com")),
                                    test::solid_favicon_png(16, 16, Qt::red)));
        ASSERT_TRUE(test::writeFile(core::_favicon_cache_path(QStringLiteral("other.org")),
                                    test::solid_favicon_png(16, 16, Qt::green)));
        for (Tile *tile : m_fence->tiles())
            m_before << tile->icon_pixmap().toImage();
        // Building the tile for the plain file may have left calls here. From now on a call means
        // that a file tile was refreshed.
        m_win.calls.clear();
    }
    void TearDown() override { ui::clear_pixmap_cache(); }

    Tile *tile_named(const QString &name) const
    {
        for (Tile *tile : m_fence->tiles()) {
            if (tile->name() == name)
                return tile;
        }
        return nullptr;
    }

    QImage now(int index) const { return m_fence->tiles().at(index)->icon_pixmap().toImage(); }

    // The announcement as the favicon worker sends it: from its own thread.
    static void announce_from_worker(const QString &domain)
    {
        // The emission comes from a thread other than the fence's, so the fence gets it as a
        // queued event. join() makes sure it is in the queue, not that it has been handled, so a
        // test still has to run the event loop, or can act before it does.
        std::thread worker([domain] { Q_EMIT core::get_web_icon_events()->favicon_ready(domain); });
        worker.join();
    }

    std::unique_ptr<Fence> m_fence;
    QList<QImage> m_before;
};

TEST_F(FenceFavicons, AnAnnouncementRefreshesEveryTileOfThatSiteOnly)
{
    announce_from_worker(QStringLiteral("example.com"));
    // Waits for both tiles, since the address with "www" counts as the same site and must not be
    // left out.
    ASSERT_TRUE(test::run_events_until([&] { return now(0) != m_before.at(0) && now(1) != m_before.at(1); }));
    const QImage favicon = ui::get_web_icon_pixmap(QStringLiteral("example.com"), 40)->toImage();
    EXPECT_EQ(now(0), favicon);
    EXPECT_EQ(now(1), favicon);
    // One more turn, so that a refresh of the wrong tiles would have happened by the time they are
    // checked. The other site's favicon is already on disk, so such a refresh would really change
    // its picture.
    QCoreApplication::processEvents();
    EXPECT_EQ(now(2), m_before.at(2)) << "another site's tile was refreshed";
    EXPECT_TRUE(m_win.calls.isEmpty()) << "a file tile was refreshed";
    ASSERT_NE(tile_named(QStringLiteral("Other")), nullptr);
}

TEST_F(FenceFavicons, AnAnnouncementQueuedBeforeCleanupIsIgnored)
{
    announce_from_worker(QStringLiteral("example.com"));
    // The announcement is already in the queue at this point, so cutting the connection has to
    // stop a delivery that is under way as well as later ones.
    m_fence->cleanup_signals();
    QCoreApplication::processEvents();
    // Gives a refresh that was started after all some time to finish, because a picture that never
    // changes cannot be waited for.
    test::run_events_for(50);
    EXPECT_EQ(now(0), m_before.at(0));
    EXPECT_EQ(now(1), m_before.at(1));

    // And later ones do not reach the fence at all.
    announce_from_worker(QStringLiteral("example.com"));
    test::run_events_for(50);
    EXPECT_EQ(now(0), m_before.at(0));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
