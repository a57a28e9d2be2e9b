// Where a tile dropped on its own fence goes, and the move itself: the
// tiles, the cached entries, the stored manual order and the grid follow
// one new order, and a move to the tile's own place touches nothing.

#include "core/web/web_icons.h"
#include "support/event_wait.h"
#include "ui/desktop/fence/fence_canvas_stage.h"

#include <QGridLayout>
#include <QScrollBar>
#include <QSignalSpy>

#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::desktop::DesktopFenceWidget;
using ui::desktop::FenceItemTile;

class FenceReorder : public test::FenceCanvasStage
{
protected:
    // A fence of the given entries, named by the file names, laid out.
    DesktopFenceWidget *fence_of(const QStringList &names)
    {
        DesktopFenceWidget *fence = canvas_fence(QStringLiteral("Docs"), QPoint(200, 200));
        for (const QString &name : names) {
            const QString path = m_dir + QLatin1Char('/') + name;
            test::writeFile(path, "x");
            ids[name] = *m_engine->link_path_to_virtual_folder(fence->folder_id(), path);
        }
        fence->reload_items();
        EXPECT_TRUE(test::run_events_until([&] {
            return fence->tiles().size() == names.size()
                   && (names.isEmpty() || fence->tiles().constLast()->geometry().width() > 0);
        }));
        return fence;
    }

    static QStringList tile_names(const DesktopFenceWidget *fence)
    {
        QStringList names;
        for (const FenceItemTile *tile : fence->tiles())
            names << tile->name();
        return names;
    }

    static QStringList cached_names(const DesktopFenceWidget *fence)
    {
        QStringList names;
        for (const core::FileRecord &record : fence->cached_files())
            names << record.filename;
        return names;
    }

    QStringList stored_names(qint64 folder) const
    {
        QStringList names;
        for (const core::FileRecord &record : m_engine->get_files_in_virtual_folder(folder))
            names << record.filename;
        return names;
    }

    QList<qint64> stored_orders(qint64 folder) const
    {
        return m_db->connection([&](core::Connection &conn) {
            QList<qint64> orders;
            for (const core::Row &row : conn.query_all(
                     QStringLiteral("SELECT manual_order FROM virtual_folder_items WHERE virtual_folder_id = ? "
                                    "ORDER BY manual_order"),
                     {folder}))
                orders << row[u"manual_order"].toLongLong();
            return orders;
        });
    }

    // Puts the tiles at fixed places in the grid and gives a point in the
    // grid's coordinates as the fence sees it.
    static void place(DesktopFenceWidget *fence, const QList<QRect> &rects)
    {
        for (int i = 0; i < rects.size(); ++i) {
            // A tile's height follows its caption; the fixture sets its own.
            fence->tiles().at(i)->setFixedSize(rects.at(i).size());
            fence->tiles().at(i)->setGeometry(rects.at(i));
            ASSERT_EQ(fence->tiles().at(i)->geometry(), rects.at(i));
        }
    }
    static QPoint in_fence(const DesktopFenceWidget *fence, const QPoint &in_grid)
    {
        return fence->grid_container()->mapTo(fence, in_grid);
    }

    QHash<QString, qint64> ids;
};

const QStringList kFour{QStringLiteral("A.txt"), QStringLiteral("B.txt"), QStringLiteral("C.txt"),
                        QStringLiteral("D.txt")};

// ---- the target of a point --------------------------------------------------

struct PointRow
{
    const char *name;
    QPoint in_grid;
    int index;
};

void PrintTo(const PointRow &row, std::ostream *os) { *os << row.name; }

class TargetIndex : public FenceReorder, public ::testing::WithParamInterface<PointRow>
{
};

// Two rows of two, the second tile wide: A (0,0 88x70), B (100,0 200x70),
// C (0,80 88x70), D (100,80 88x70); centres A (43,34), B (199,34),
// C (43,114), D (143,114). Some edge points lie nearer another tile's
// centre, so only the edge rule gives their own tile.
TEST_P(TargetIndex, InsideATileElseTheNearestCentre)
{
    DesktopFenceWidget *fence = fence_of(kFour);
    place(fence, {QRect(0, 0, 88, 70), QRect(100, 0, 200, 70), QRect(0, 80, 88, 70), QRect(100, 80, 88, 70)});
    EXPECT_EQ(fence->_target_index_for_pos(in_fence(fence, GetParam().in_grid)), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(
    Points, TargetIndex,
    ::testing::Values(PointRow{"inside_the_first", {10, 10}, 0},
                      PointRow{"on_the_left_edge_nearer_another_centre", {100, 34}, 1},
                      PointRow{"on_the_top_right_corner_nearer_another_centre", {187, 80}, 3},
                      PointRow{"between_two_tiles_of_a_row_at_equal_distance", {93, 114}, 2},
                      PointRow{"between_two_rows_at_equal_distance", {43, 74}, 0},
                      PointRow{"below_the_last_row", {150, 400}, 3},
                      PointRow{"right_of_the_last_tile_of_a_row", {500, 30}, 1},
                      PointRow{"in_a_gap_nearer_the_second_row", {120, 78}, 3},
                      // Every centre lies beyond the bound: the last index
                      // stands, although the first tile is the nearest.
                      PointRow{"beyond_the_bound_on_the_first_tiles_side", {-40000, 34}, 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FenceReorder, AFenceWithoutTilesTargetsTheFirstPlaceAndMovesNothing)
{
    DesktopFenceWidget *fence = fence_of({});
    QSignalSpy changed(fence, &DesktopFenceWidget::items_changed);
    EXPECT_EQ(fence->_target_index_for_pos(QPoint(50, 80)), 0);
    EXPECT_FALSE(fence->reorder_tile(1, 0));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(FenceReorder, AScrolledGridIsReadWhereTheUserSeesIt)
{
    QStringList names;
    for (int i = 0; i < 15; ++i)
        names << QStringLiteral("file%1.txt").arg(i, 2, 10, QLatin1Char('0'));
    DesktopFenceWidget *fence = fence_of(names);
    QScrollBar *bar = fence->scroll_area()->verticalScrollBar();
    ASSERT_TRUE(test::run_events_until([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(test::run_events_until([&] { return fence->grid_container()->y() < 0; }));

    const FenceItemTile *last = fence->tiles().constLast();
    const QPoint seen = last->mapTo(fence, last->rect().center());
    ASSERT_TRUE(fence->rect().contains(seen));
    EXPECT_EQ(fence->_target_index_for_pos(seen), names.size() - 1);
}

// ---- moving a tile ------------------------------------------------------------------

struct MoveRow
{
    const char *name;
    QString moved;
    qint64 target;
    QStringList order;
};

void PrintTo(const MoveRow &row, std::ostream *os) { *os << row.name; }

class TileMove : public FenceReorder, public ::testing::WithParamInterface<MoveRow>
{
};

TEST_P(TileMove, TilesEntriesStoredOrderAndGridFollowOneOrder)
{
    const MoveRow &row = GetParam();
    DesktopFenceWidget *fence = fence_of(kFour);
    QSignalSpy changed(fence, &DesktopFenceWidget::items_changed);
    const QList<FenceItemTile *> before = fence->tiles();

    ASSERT_TRUE(fence->reorder_tile(ids.value(row.moved), row.target));

    EXPECT_EQ(tile_names(fence), row.order);
    EXPECT_EQ(cached_names(fence), row.order);
    EXPECT_EQ(stored_names(fence->folder_id()), row.order);
    EXPECT_EQ(stored_orders(fence->folder_id()), (QList<qint64>{0, 1, 2, 3}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toLongLong(), fence->folder_id());
    // The same tiles, placed again in their new order.
    for (FenceItemTile *tile : before)
        EXPECT_TRUE(fence->tiles().contains(tile));
    const int cols = fence->last_cols();
    ASSERT_GT(cols, 0);
    for (int i = 0; i < fence->tiles().size(); ++i) {
        int r = -1, c = -1, rs = 0, cs = 0;
        fence->grid_layout()->getItemPosition(fence->grid_layout()->indexOf(fence->tiles().at(i)), &r, &c, &rs, &cs);
        EXPECT_EQ(r, i / cols) << i;
        EXPECT_EQ(c, i % cols) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, TileMove,
    ::testing::Values(
        MoveRow{"forward_lands_after_the_target", QStringLiteral("A.txt"), 2,
                {QStringLiteral("B.txt"), QStringLiteral("C.txt"), QStringLiteral("A.txt"), QStringLiteral("D.txt")}},
        MoveRow{"backward_lands_before_the_target", QStringLiteral("D.txt"), 1,
                {QStringLiteral("A.txt"), QStringLiteral("D.txt"), QStringLiteral("B.txt"), QStringLiteral("C.txt")}},
        MoveRow{"beyond_the_end_goes_last", QStringLiteral("A.txt"), 99,
                {QStringLiteral("B.txt"), QStringLiteral("C.txt"), QStringLiteral("D.txt"), QStringLiteral("A.txt")}},
        MoveRow{"below_zero_goes_first", QStringLiteral("D.txt"), -5,
                {QStringLiteral("D.txt"), QStringLiteral("A.txt"), QStringLiteral("B.txt"), QStringLiteral("C.txt")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FenceReorder, AMoveToItsOwnPlaceOrOfAnUnknownEntryTouchesNothing)
{
    DesktopFenceWidget *fence = fence_of(kFour);
    // The stored order differs from the tiles' on purpose: any storage
    // call with the tiles' order would show.
    const qint64 folder = fence->folder_id();
    m_engine->reorder_virtual_folder_items(
        folder, QList<qint64>{ids[QStringLiteral("D.txt")], ids[QStringLiteral("C.txt")], ids[QStringLiteral("B.txt")],
                              ids[QStringLiteral("A.txt")]});
    const QStringList stored = stored_names(folder);
    QSignalSpy changed(fence, &DesktopFenceWidget::items_changed);

    EXPECT_FALSE(fence->reorder_tile(ids[QStringLiteral("B.txt")], 1));
    EXPECT_FALSE(fence->reorder_tile(ids[QStringLiteral("D.txt")], 7)); // clamped onto its own place
    EXPECT_FALSE(fence->reorder_tile(ids[QStringLiteral("A.txt")], -1));
    EXPECT_FALSE(fence->reorder_tile(9999, 0));

    EXPECT_EQ(tile_names(fence), kFour);
    EXPECT_EQ(cached_names(fence), kFour);
    EXPECT_EQ(stored_names(folder), stored);
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
} // namespace kestrune
