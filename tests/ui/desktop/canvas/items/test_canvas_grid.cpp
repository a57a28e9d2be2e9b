// The canvas's icon grid on a real canvas: the next free slot, the nearest
// free place, the collision window, the fence test, the repair after a drop
// and the occupied places read from the database.

#include "ui/desktop/canvas/canvas_stage.h"

#include <QSignalSpy>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <vector>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using test::CanvasStage;
using Positions = ui::desktop::KestruneCanvas::Positions;

struct FenceSpec
{
    QRect rect;
    bool visible = true;
};

// Fences of at most 1200 x 900 side by side over the whole of x 0..6000 and
// y 0..1800: every slot of the first fifty columns lies under one.
QList<FenceSpec> fences_everywhere()
{
    QList<FenceSpec> fences;
    for (int x = 0; x < 6000; x += 1200) {
        for (int y = 0; y < 1800; y += 900)
            fences << FenceSpec{QRect(x, y, 1200, 900)};
    }
    return fences;
}

Positions column_of_slots(int column, int rows)
{
    Positions positions;
    for (int row = 0; row < rows; ++row)
        positions.emplace(40 + 112 * column, 80 + 116 * row);
    return positions;
}

// Every slot of a full-HD canvas that the nearest search walks: 18 columns
// (two past the 16 that fit) of 8 rows.
Positions every_nearest_slot()
{
    Positions positions;
    for (int column = 0; column < 18; ++column)
        positions.merge(column_of_slots(column, 8));
    return positions;
}

class Grid : public CanvasStage
{
protected:
    void place_fences(const QList<FenceSpec> &fences)
    {
        qint64 id = 1;
        for (const FenceSpec &spec : fences) {
            Fence *fence = add_fence(spec.rect, id++);
            fence->setVisible(spec.visible);
        }
    }
};

// ---------------------------------------------------------------------------

struct NextRow
{
    const char *name;
    int available_height; // the icon area is this high
    Positions occupied;
    QList<FenceSpec> fences;
    QPoint expected;
};

void PrintTo(const NextRow &row, std::ostream *os)
{
    *os << row.name;
}

class NextFreeSlot : public Grid, public ::testing::WithParamInterface<NextRow>
{
};

TEST_P(NextFreeSlot, WalksTheGridColumnByColumn)
{
    const NextRow &row = GetParam();
    canvas(row.available_height);
    ASSERT_EQ(canvas()._icon_area_height(), row.available_height);
    place_fences(row.fences);
    const Positions before = row.occupied;

    const auto [x, y] = canvas().grid().find_next_free_slot(row.occupied);

    EXPECT_EQ(QPoint(x, y), row.expected);
    EXPECT_EQ(row.occupied, before) << "the given set is never added to";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NextFreeSlot,
    ::testing::Values(
        NextRow{"empty", 1080, {}, {}, {40, 80}},
        NextRow{"first_slot_taken", 1080, {{40, 80}}, {}, {40, 196}},
        NextRow{"first_column_full", 1080, column_of_slots(0, 8), {}, {152, 80}},
        NextRow{"exactly_a_hundred_across_is_clear", 1080, {{140, 80}}, {}, {40, 80}},
        NextRow{"ninety_nine_across_collides", 1080, {{139, 80}}, {}, {40, 196}},
        NextRow{"one_hundred_and_three_down_collides", 1080, {{40, 183}}, {}, {40, 312}},
        NextRow{"exactly_one_hundred_and_four_down_is_clear", 1080, {{40, 184}}, {}, {40, 80}},
        NextRow{"a_fence_starting_at_the_tiles_right_edge_is_clear", 1080, {}, {{QRect(142, 80, 240, 170)}}, {40, 80}},
        NextRow{"a_fence_one_pixel_into_the_tile_blocks", 1080, {}, {{QRect(141, 80, 240, 170)}}, {40, 312}},
        NextRow{"a_hidden_fence_blocks_nothing", 1080, {}, {{QRect(0, 0, 1200, 900), false}}, {40, 80}},
        NextRow{"fences_over_all_fifty_columns_give_the_first_slot_free_of_icons", 1080, {{40, 80}},
                fences_everywhere(), {40, 196}},
        // 200 is not trusted as a height: 800 is assumed, five rows.
        NextRow{"an_icon_area_of_200_counts_as_800", 200, column_of_slots(0, 4), {}, {40, 544}},
        NextRow{"an_icon_area_of_201_is_one_row", 201, column_of_slots(0, 4), {}, {152, 80}},
        NextRow{"an_icon_area_of_467_is_two_rows", 467, column_of_slots(0, 2), {}, {152, 80}},
        NextRow{"an_icon_area_of_468_is_three_rows", 468, column_of_slots(0, 2), {}, {40, 312}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct NearestRow
{
    const char *name;
    int available_height;
    QPoint wanted;
    Positions occupied;
    QList<FenceSpec> fences;
    QPoint expected;
};

void PrintTo(const NearestRow &row, std::ostream *os)
{
    *os << row.name;
}

class NearestFreePlace : public Grid, public ::testing::WithParamInterface<NearestRow>
{
};

TEST_P(NearestFreePlace, OnAFullHdCanvas)
{
    const NearestRow &row = GetParam();
    canvas(row.available_height);
    ASSERT_EQ(canvas().width(), 1920);
    place_fences(row.fences);
    const auto [x, y] = canvas().grid().find_nearest_non_overlapping_pos(row.wanted.x(), row.wanted.y(), row.occupied);
    EXPECT_EQ(QPoint(x, y), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NearestFreePlace,
    ::testing::Values(
        NearestRow{"a_free_place_is_kept_off_the_grid", 1080, {500, 300}, {}, {}, {500, 300}},
        NearestRow{"kept_inside_on_the_left", 1080, {5, 500}, {}, {}, {20, 500}},
        NearestRow{"kept_inside_at_the_far_corner", 1080, {5000, 5000}, {}, {}, {1810, 965}},
        NearestRow{"a_taken_place_goes_to_the_nearest_slot", 1080, {40, 80}, {{40, 80}}, {}, {152, 80}},
        // (40, 196) and (152, 80) both lie sqrt(13000) away: the lower
        // column wins although its row is the higher one.
        NearestRow{"a_tie_goes_to_the_lower_column", 1080, {38, 82}, {{38, 82}}, {}, {40, 196}},
        NearestRow{"a_place_under_a_fence_moves_off_it", 1080, {500, 300}, {}, {{QRect(400, 200, 300, 300)}},
                   {712, 312}},
        NearestRow{"under_fences_everywhere_the_nearest_slot_free_of_icons", 1080, {500, 300}, {},
                   fences_everywhere(), {488, 312}},
        NearestRow{"every_slot_taken_falls_back_to_the_next_free_slot", 1080, {500, 300}, every_nearest_slot(), {},
                   {2056, 80}},
        // The nearest search counts rows from at least 300: one row here.
        NearestRow{"a_small_icon_area_searches_one_row", 200, {40, 185}, {{40, 80}, {40, 196}}, {}, {152, 80}},
        NearestRow{"a_full_icon_area_searches_every_row", 1080, {40, 185}, {{40, 80}, {40, 196}}, {}, {152, 196}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

// A batch placed in order, each answer added to the set, with places of
// its own in between: the walk answers as a search from the first slot.
struct WalkRow
{
    const char *name;
    int icon_area_height;
    QList<QRect> fences;
};

void PrintTo(const WalkRow &row, std::ostream *os)
{
    *os << row.name;
}

class FreeSlotWalk : public ::testing::TestWithParam<WalkRow>
{
};

TEST_P(FreeSlotWalk, AnswersAsASearchFromTheFirstSlotWhileTheSetGrows)
{
    const WalkRow &row = GetParam();
    ui::desktop::IconPlaces places;
    places.width = 1920;
    places.icon_area_height = row.icon_area_height;
    places.fences = row.fences;
    ui::desktop::FreeSlotWalk walk(places);
    // Stored places 96 px apart, as another machine's grid leaves them,
    // and now and then the same slot asked for twice without taking it.
    Positions occupied;
    for (int index = 0; index < 2000; ++index) {
        SCOPED_TRACE(index);
        const auto expected = ui::desktop::next_free_slot(places, occupied);
        ASSERT_EQ(walk.next(occupied), expected);
        if (index % 7 == 3)
            continue;
        occupied.insert(expected);
        if (index % 3 == 0)
            occupied.emplace(40 + 96 * (index / 30), 80 + 96 * (index % 10));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FreeSlotWalk,
    ::testing::Values(WalkRow{"no_fences", 1080, {}},
                      WalkRow{"a_small_area_counts_as_800", 150, {}},
                      WalkRow{"fences_over_some_slots", 1080, {QRect(300, 100, 500, 400), QRect(2000, 0, 900, 1080)}},
                      WalkRow{"fences_over_all_fifty_columns_then_under_them", 1080, {QRect(0, 0, 6000, 1080)}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IconPlaceTaken, AnswersAsAFullScan)
{
    // Tall columns, wide rows and places at the ends of the int range.
    Positions occupied;
    for (int index = 0; index < 400; ++index) {
        occupied.emplace(500, -20000 + 97 * index);
        occupied.emplace(-20000 + 101 * index, 700);
        occupied.emplace(500 + (index * 37) % 190, (index * 7919) % 4000);
    }
    for (const int x : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        for (const int y : {std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max()})
            occupied.emplace(x, y);
    }
    const auto full_scan = [&occupied](long long x, long long y) {
        return std::any_of(occupied.begin(), occupied.end(), [&](const std::pair<int, int> &place) {
            return std::abs(place.first - x) < 100 && std::abs(place.second - y) < 104;
        });
    };
    std::vector<std::pair<int, int>> probes;
    for (int x = 300; x <= 800; x += 13) {
        for (int y = -500; y <= 4500; y += 29)
            probes.emplace_back(x, y);
    }
    for (const int x : {std::numeric_limits<int>::min(), -20000, std::numeric_limits<int>::max() - 50,
                        std::numeric_limits<int>::max()}) {
        for (const int y : {std::numeric_limits<int>::min() + 30, 700, std::numeric_limits<int>::max()})
            probes.emplace_back(x, y);
    }
    for (const auto &[x, y] : probes)
        ASSERT_EQ(ui::desktop::is_place_taken(x, y, occupied), full_scan(x, y)) << x << ", " << y;
}

TEST_F(Grid, WithoutASetTheSearchesReadTheWorkspaceAsked)
{
    add_file(QStringLiteral("a.txt"), {40, 80});
    m_engine->add_desktop_item(m_other, QStringLiteral("FILE"), QStringLiteral("b.txt"), file(QStringLiteral("b.txt")),
                               40, 196);
    canvas();

    const auto own = canvas().grid().find_next_free_slot();
    EXPECT_EQ(QPoint(own.first, own.second), QPoint(40, 196));
    const auto other = canvas().grid().find_next_free_slot(std::nullopt, m_other);
    EXPECT_EQ(QPoint(other.first, other.second), QPoint(40, 80));
    // An empty set is a set: nothing is read.
    const auto given = canvas().grid().find_next_free_slot(Positions{});
    EXPECT_EQ(QPoint(given.first, given.second), QPoint(40, 80));
    const auto nearest = canvas().grid().find_nearest_non_overlapping_pos(40, 80, std::nullopt, m_other);
    EXPECT_EQ(QPoint(nearest.first, nearest.second), QPoint(40, 80));
}

TEST_F(Grid, OccupiedPlacesAreEveryStoredItemOfTheWorkspace)
{
    add_file(QStringLiteral("a.txt"), {40, 80});
    add_folder(QStringLiteral("Docs"), {300, 400});
    m_engine->add_desktop_item(m_workspace, QStringLiteral("LINK"), QStringLiteral("Site"),
                               QStringLiteral("https://example.com"), 152, 80);
    m_engine->add_desktop_item(m_other, QStringLiteral("FILE"), QStringLiteral("b.txt"), file(QStringLiteral("b.txt")),
                               500, 500);
    canvas();
    // Stored places, not where the widgets stand now.
    Icon *a = icon_of(QStringLiteral("a.txt"));
    ASSERT_NE(a, nullptr);
    a->move(900, 900);

    const Positions own{{40, 80}, {152, 80}, {300, 400}};
    EXPECT_EQ(canvas().grid().get_occupied_positions(), own);
    EXPECT_EQ(canvas().grid().get_occupied_positions(0), own) << "0 names no workspace: the active one is read";
    EXPECT_EQ(canvas().grid().get_occupied_positions(m_other), (Positions{{500, 500}}));
}

// ---------------------------------------------------------------------------

struct AdjustRow
{
    const char *name;
    QPoint dropped_at;       // where the grabbed icon's widget stands
    bool other_hidden;       // the other icon's widget is hidden
    QPoint other_widget_at;  // where the other icon's widget stands
    std::optional<QRect> fence;
    QPoint expected;
    // Every slot the nearest search walks holds an icon, and an item past
    // the canvas's area, which has no widget, holds the first slot beyond.
    bool canvas_full = false;
};

// Below the last row of a full-HD canvas: on the canvas's area, on no slot.
constexpr QPoint kBelowTheSlots{40, 1000};
constexpr QPoint kPastTheArea{2056, 80};

void PrintTo(const AdjustRow &row, std::ostream *os)
{
    *os << row.name;
}

class AdjustAfterDrop : public Grid, public ::testing::WithParamInterface<AdjustRow>
{
};

TEST_P(AdjustAfterDrop, MovesOnlyTheWidgetAndOnlyWhenItCollides)
{
    const AdjustRow &row = GetParam();
    // Where the grabbed icon is stored is left free once it is dragged off:
    // on a full canvas it is stored where it frees no slot.
    const QPoint grabbed_at = row.canvas_full ? kBelowTheSlots : QPoint(40, 80);
    const DesktopItem grabbed = add_file(QStringLiteral("grabbed.txt"), grabbed_at);
    const DesktopItem other = add_file(QStringLiteral("other.txt"), {600, 600});
    if (row.canvas_full) {
        // The slots next to the other icon are blocked by it.
        int index = 0;
        for (const auto &[x, y] : every_nearest_slot()) {
            if (!(std::abs(x - 600) < 100 && std::abs(y - 600) < 104))
                add_file(QStringLiteral("filler%1.txt").arg(index++), {x, y});
        }
        add_file(QStringLiteral("past the area.txt"), kPastTheArea);
    }
    canvas();
    if (row.canvas_full) {
        ASSERT_EQ(icon_of(QStringLiteral("past the area.txt")), nullptr) << "no widget past the area";
    }
    if (row.fence)
        add_fence(*row.fence, 1);
    Icon *icon = icon_of(QStringLiteral("grabbed.txt"));
    Icon *neighbour = icon_of(QStringLiteral("other.txt"));
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(neighbour, nullptr);
    neighbour->move(row.other_widget_at);
    neighbour->setVisible(!row.other_hidden);
    icon->move(row.dropped_at);
    QSignalSpy moved(icon, &Icon::moved);
    QCoreApplication::processEvents();
    const int paints = canvas()._paint_count();

    canvas().icon_services().adjust_icon_if_overlapping(icon);
    QCoreApplication::processEvents();

    EXPECT_EQ(icon->pos(), row.expected);
    EXPECT_EQ(moved.count(), 0);
    // Nothing is stored: the caller stores the places of the whole group.
    EXPECT_EQ(QPoint(int(stored(grabbed)->pos_x), int(stored(grabbed)->pos_y)), grabbed_at);
    EXPECT_EQ(QPoint(int(stored(other)->pos_x), int(stored(other)->pos_y)), QPoint(600, 600));
    if (row.expected == row.dropped_at) {
        EXPECT_EQ(canvas()._paint_count(), paints) << "an icon left in place repaints nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AdjustAfterDrop,
    ::testing::Values(
        AdjustRow{"clear_of_everything_stays", {300, 300}, false, {600, 600}, std::nullopt, {300, 300}},
        AdjustRow{"on_another_icon_moves_to_the_nearest_slot", {600, 600}, false, {600, 600}, std::nullopt, {488, 544}},
        AdjustRow{"exactly_a_hundred_beside_it_stays", {500, 600}, false, {600, 600}, std::nullopt, {500, 600}},
        AdjustRow{"the_widget_counts_not_the_stored_place", {600, 600}, false, {900, 900}, std::nullopt, {600, 600}},
        AdjustRow{"a_hidden_icon_does_not_count", {600, 600}, true, {600, 600}, std::nullopt, {600, 600}},
        AdjustRow{"on_a_fence_moves_off_it", {1000, 300}, false, {600, 600}, QRect(950, 250, 300, 300), {824, 312}},
        // Past the canvas's edge stand items without a widget; the fallback
        // steps over the one on its first slot.
        AdjustRow{"a_full_canvas_falls_back_past_the_edge_clear_of_items_without_a_widget", {264, 312}, false,
                  {600, 600}, std::nullopt, {2056, 196}, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
