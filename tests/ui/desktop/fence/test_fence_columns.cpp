/*
 * Checks the geometry rules that arrange desktop fences, by feeding lists of boxes to the
 * functions of fence_columns and comparing the results with hand-computed values. Four
 * table-driven suites cover how fences form an ordered group, which move buttons a fence gets,
 * where two neighbours land when they swap, and where a fence goes when sent to the right edge.
 * Each suite pairs a row struct with a fixture, one test body and a table of named rows. The
 * functions get plain values, so no window is needed and rows share nothing but constants.
 */
#include "ui/desktop/fence/fence_columns.h"

#include <gtest/gtest.h>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

namespace columns = kestrune::ui::desktop::fence_columns;
using columns::FenceBox;
using columns::FenceMove;
using columns::OrderButtons;

namespace {

// Folder ids in the rows are mostly 1-based and differ from list positions. Expected results refer
// to positions, so box(2, ...) in second place appears as 1.
FenceBox box(qint64 folder_id, int x, int y, int w, int h)
{
    // QRect takes a width and height, and its right() is x + w - 1. The spans quoted in the rows
    // use x + w instead: x 100 with width 300 is 100..400.
    return FenceBox{folder_id, QRect(x, y, w, h)};
}

// ------------------------------------------------------------ column groups

struct GroupRow
{
    // Becomes the last part of the test name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char *name;
    QList<FenceBox> fences;
    int index;
    // Positions in fences, top to bottom, and not folder ids.
    QList<int> members;
    // True when the members share a column, and also for a fence that is alone in the list. False
    // when the group is the fallback of all fences. Some rows differ from the fallback in this
    // flag alone: in ending_20_px_inside_the_left_edge_is_out, {0, 1} would be the members either
    // way.
    bool column;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failure would show the raw bytes of the row instead of its name.
void PrintTo(const GroupRow &row, std::ostream *os)
{
    *os << row.name;
}

// Inside this namespace the bare name OrderGroup means this fixture, which is why the result type
// in the test is written columns::OrderGroup.
class OrderGroup : public ::testing::TestWithParam<GroupRow>
{
};

TEST_P(OrderGroup, MembersTopToBottom)
{
    const GroupRow &row = GetParam();
    const columns::OrderGroup group = columns::order_group(row.fences, row.index);
    // The order of the list counts, not just its content. EXPECT lets the column flag be checked
    // even when the members are wrong.
    EXPECT_EQ(group.members, row.members);
    EXPECT_EQ(group.column, row.column);
}

// The limit cases come in pairs one pixel apart. Where a fence is left out for overlapping by 20,
// the result falls back to all fences: tops 68, 400, 68 with lefts 100, 380, 900 give {0, 2, 1}.
// Where it overlaps by 21, the far fence at x 900 is missing from the members, which proves a real
// column was found. The two rows with a wide fence show that grouping is not transitive, so the
// result depends on the fence asked about.
INSTANTIATE_TEST_SUITE_P(
    Rows, OrderGroup,
    ::testing::Values(
        GroupRow{"a_lone_fence_is_its_own_group", {box(1, 100, 68, 300, 200)}, 0, {0}, true},
        // Listed out of order: the group comes back sorted by its tops.
        GroupRow{"a_stacked_column_sorted_by_top",
                 {box(1, 100, 500, 300, 100), box(2, 100, 68, 300, 200), box(3, 110, 300, 300, 100)},
                 0,
                 {1, 2, 0},
                 true},
        // A fence spanning 100..400: one starting at 380 overlaps by exactly
        // 20 and stays out, one starting at 379 is in.
        GroupRow{"starting_20_px_inside_the_right_edge_is_out",
                 {box(1, 100, 68, 300, 200), box(2, 380, 400, 300, 200), box(3, 900, 68, 300, 200)},
                 0,
                 {0, 2, 1},
                 false},
        GroupRow{"starting_21_px_inside_the_right_edge_is_in",
                 {box(1, 100, 68, 300, 200), box(2, 379, 400, 300, 200), box(3, 900, 68, 300, 200)},
                 0,
                 {0, 1},
                 true},
        GroupRow{"ending_20_px_inside_the_left_edge_is_out",
                 {box(1, 100, 68, 300, 200), box(2, -180, 400, 300, 200)},
                 0,
                 {0, 1},
                 false},
        GroupRow{"ending_21_px_inside_the_left_edge_is_in",
                 {box(1, 100, 68, 300, 200), box(2, -179, 400, 300, 200), box(3, 900, 68, 300, 200)},
                 0,
                 {0, 1},
                 true},
        // Without a column neighbour all fences stand in, by (y, x, folder).
        GroupRow{"no_neighbour_orders_all_fences",
                 {box(5, 900, 68, 300, 200), box(1, 100, 300, 300, 200), box(2, 100, 68, 300, 200),
                  box(4, 500, 68, 300, 200)},
                 0,
                 {2, 3, 0, 1},
                 false},
        GroupRow{"equal_tops_and_lefts_order_by_folder",
                 {box(9, 100, 68, 300, 200), box(3, 100, 68, 300, 200), box(6, 100, 68, 300, 200)},
                 0,
                 {1, 2, 0},
                 true},
        // A wide fence groups with two narrow ones that do not group with
        // each other.
        GroupRow{"a_wide_fence_spans_two_narrow_ones",
                 {box(1, 100, 68, 600, 100), box(2, 100, 300, 250, 100), box(3, 450, 500, 250, 100)},
                 0,
                 {0, 1, 2},
                 true},
        GroupRow{"the_narrow_one_sees_only_the_wide_one",
                 {box(1, 100, 68, 600, 100), box(2, 100, 300, 250, 100), box(3, 450, 500, 250, 100)},
                 1,
                 {0, 1},
                 true}),
    [](const auto &info) { return std::string(info.param.name); });

// The rectangle spans 120..420 and overlaps the first two fences by 280 px. It has no position in
// the list, so the members name just those two and not the rectangle itself.
TEST(OrderGroupOf, AnUnlistedFenceGroupsOnlyWithTheListedOnesAroundIt)
{
    const QList<FenceBox> fences{box(1, 100, 68, 300, 200), box(2, 100, 300, 300, 200), box(3, 900, 68, 300, 200)};
    const columns::OrderGroup group = columns::order_group_of(fences, QRect(120, 600, 300, 100), -1);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(group.members, (QList<int>{0, 1}));
    EXPECT_TRUE(group.column);
}

// ------------------------------------------------------------ move buttons

struct ButtonsRow
{
    const char *name;
    QList<FenceBox> fences;
    // One entry per fence in the order of the list, not from top to bottom.
    QList<OrderButtons> expected;
};

void PrintTo(const ButtonsRow &row, std::ostream *os)
{
    *os << row.name;
}

class OrderButtonsOf : public ::testing::TestWithParam<ButtonsRow>
{
};

TEST_P(OrderButtonsOf, FollowThePlaceInTheGroup)
{
    EXPECT_EQ(columns::order_buttons(GetParam().fences), GetParam().expected);
}

constexpr OrderButtons kHidden{false, false};
// The first flag is for moving up, the second for moving down: the top fence of a group has
// nothing above it to trade with.
constexpr OrderButtons kTop{false, true};
constexpr OrderButtons kMiddle{true, true};
constexpr OrderButtons kBottom{true, false};

// In three_stacked_in_one_column the tops are 280, 68 and 492, hence middle, top, bottom. In the
// last row the groups are not symmetric: the fence at x 900 has no column neighbour and stands
// between the tops 68 and 300 with its 150, so it gets both buttons, while the two at x 100 still
// see a group of two.
INSTANTIATE_TEST_SUITE_P(
    Rows, OrderButtonsOf,
    ::testing::Values(
        ButtonsRow{"no_fence", {}, {}},
        ButtonsRow{"one_fence_hides_both", {box(1, 100, 68, 300, 200)}, {kHidden}},
        ButtonsRow{"three_stacked_in_one_column",
                   {box(1, 100, 280, 300, 200), box(2, 100, 68, 300, 200), box(3, 100, 492, 300, 200)},
                   {kMiddle, kTop, kBottom}},
        // Two columns of two: each pair is a group of its own.
        ButtonsRow{"two_columns",
                   {box(1, 100, 68, 300, 200), box(2, 900, 300, 300, 200), box(3, 100, 300, 300, 200),
                    box(4, 900, 68, 300, 200)},
                   {kTop, kBottom, kBottom, kTop}},
        // The lone fence follows the order of all three.
        ButtonsRow{"a_lone_fence_among_a_column",
                   {box(1, 100, 68, 300, 200), box(2, 100, 300, 300, 200), box(3, 900, 150, 300, 200)},
                   {kTop, kBottom, kMiddle}}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ exchanges

struct ExchangeRow
{
    const char *name;
    QList<FenceBox> fences;
    int index;
    // 1 trades with the next member below, -1 with the next one above. Other values give no move,
    // even 2 with a third fence in reach.
    int direction;
    // Each move holds a list position and the new top-left corner. Empty when there is nothing to
    // trade with.
    std::optional<std::pair<FenceMove, FenceMove>> expected; // lower first
};

void PrintTo(const ExchangeRow &row, std::ostream *os)
{
    *os << row.name;
}

class OrderExchange : public ::testing::TestWithParam<ExchangeRow>
{
};

TEST_P(OrderExchange, MovesTheLowerFirst)
{
    const ExchangeRow &row = GetParam();
    EXPECT_EQ(columns::order_exchange(row.fences, row.index, row.direction), row.expected);
}

using Moves = std::pair<FenceMove, FenceMove>;

// In a column the lower fence takes the upper one's top, and the upper one goes below it at top +
// lower height + gap, where the gap is at least 12. With the upper fence ending at 268, a lower
// one at 368 keeps its gap of 100, while one at 250 (overlapping by 18) or 273 (5 apart) gets 12,
// so the upper lands at 68 + 150 + 12 = 230. Each keeps its x, unlike in the corner trade, where x
// and y both change hands.
INSTANTIATE_TEST_SUITE_P(
    Rows, OrderExchange,
    ::testing::Values(
        // U at 68 (height 200) and D at 368 (height 150): the gap 100 stays.
        ExchangeRow{"down_keeps_the_gap",
                    {box(1, 100, 68, 300, 200), box(2, 100, 368, 300, 150)},
                    0,
                    1,
                    Moves{{1, {100, 68}}, {0, {100, 68 + 150 + 100}}}},
        ExchangeRow{"up_is_the_same_exchange",
                    {box(1, 100, 68, 300, 200), box(2, 100, 368, 300, 150)},
                    1,
                    -1,
                    Moves{{1, {100, 68}}, {0, {100, 318}}}},
        ExchangeRow{"overlapping_end_12_apart",
                    {box(1, 100, 68, 300, 200), box(2, 100, 250, 300, 150)},
                    0,
                    1,
                    Moves{{1, {100, 68}}, {0, {100, 68 + 150 + 12}}}},
        ExchangeRow{"5_px_apart_end_12_apart",
                    {box(1, 100, 68, 300, 200), box(2, 100, 273, 300, 150)},
                    0,
                    1,
                    Moves{{1, {100, 68}}, {0, {100, 230}}}},
        ExchangeRow{"each_keeps_its_own_x",
                    {box(1, 100, 68, 300, 200), box(2, 140, 300, 300, 100)},
                    0,
                    1,
                    Moves{{1, {140, 68}}, {0, {100, 68 + 100 + 32}}}},
        // Neighbours only in the order of all fences trade corners.
        ExchangeRow{"no_column_trades_corners",
                    {box(1, 100, 68, 300, 200), box(2, 900, 150, 250, 400)},
                    0,
                    1,
                    Moves{{1, {100, 68}}, {0, {900, 150}}}},
        ExchangeRow{"the_top_cannot_go_up",
                    {box(1, 100, 68, 300, 200), box(2, 100, 300, 300, 150)},
                    0,
                    -1,
                    std::nullopt},
        ExchangeRow{"the_bottom_cannot_go_down",
                    {box(1, 100, 68, 300, 200), box(2, 100, 300, 300, 150)},
                    1,
                    1,
                    std::nullopt},
        ExchangeRow{"a_direction_of_two_moves_nothing",
                    {box(1, 100, 68, 300, 200), box(2, 100, 300, 300, 150), box(3, 100, 500, 300, 150)},
                    0,
                    2,
                    std::nullopt},
        ExchangeRow{"a_direction_of_zero_moves_nothing",
                    {box(1, 100, 68, 300, 200), box(2, 100, 300, 300, 150)},
                    0,
                    0,
                    std::nullopt},
        ExchangeRow{"a_lone_fence_moves_nowhere", {box(1, 100, 68, 300, 200)}, 0, 1, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ send to right

struct RightRow
{
    const char *name;
    // Its size decides the target column and the room needed, but its present place does not block
    // it.
    QList<FenceBox> fences; // the first is sent
    columns::RightEdgeArea area;
    QPoint expected;
};

void PrintTo(const RightRow &row, std::ostream *os)
{
    *os << row.name;
}

class SendToRight : public ::testing::TestWithParam<RightRow>
{
};

// The search starts at y 68 and steps to 12 px below whatever is in the way. Under a dock 60 high
// it starts at 72; a fence at 80..280 leaves too little room there, so the result is 280 + 12 =
// 292. If the rightmost column is full, the next try ends 12 px left of its leftmost fence: 1606 -
// 12 - 300 = 1294. If that fails too, the fence goes to the foot of the rightmost column, 1080 -
// 14 - 200 = 866, which may cover other fences.
TEST_P(SendToRight, ParksTheFence)
{
    const RightRow &row = GetParam();
    EXPECT_EQ(columns::send_to_right_position(row.fences, 0, row.area), row.expected);
}

// Canvas size, height of the icon area, and no dock.
const columns::RightEdgeArea kFullHd{QSize(1920, 1080), 1080, std::nullopt};

// Takes the area by value, so the shared kFullHd stays without a dock for the other rows.
columns::RightEdgeArea with_dock(columns::RightEdgeArea area, const QRect &dock)
{
    area.dock = dock;
    return area;
}

// The rightmost column of a full-HD canvas for a fence 300 wide starts at
// 1920 - 14 - 300 = 1606; the bottom limit is 1080 - 14 = 1066.
INSTANTIATE_TEST_SUITE_P(
    Rows, SendToRight,
    ::testing::Values(
        RightRow{"alone_at_the_top_of_the_rightmost_column", {box(1, 100, 400, 300, 200)}, kFullHd, {1606, 68}},
        RightRow{"under_a_dock_reaching_into_the_column",
                 {box(1, 100, 400, 300, 200)},
                 with_dock(kFullHd, QRect(1500, 0, 400, 60)),
                 {1606, 72}},
        // The dock's right edge counts one pixel short: 1200 + 400 - 1 is
        // past 1606 - 8, 1200 + 399 - 1 is not.
        RightRow{"a_dock_ending_just_in_reach",
                 {box(1, 100, 400, 300, 200)},
                 with_dock(kFullHd, QRect(1200, 0, 400, 60)),
                 {1606, 72}},
        RightRow{"a_dock_ending_just_out_of_reach",
                 {box(1, 100, 400, 300, 200)},
                 with_dock(kFullHd, QRect(1200, 0, 399, 60)),
                 {1606, 68}},
        RightRow{"under_a_fence_already_there",
                 {box(1, 100, 400, 300, 200), box(2, 1606, 68, 300, 200)},
                 kFullHd,
                 {1606, 280}},
        RightRow{"under_the_dock_and_then_a_fence",
                 {box(1, 100, 400, 300, 200), box(2, 1606, 80, 300, 200)},
                 with_dock(kFullHd, QRect(1500, 0, 400, 60)),
                 {1606, 292}},
        RightRow{"into_a_gap_between_two_fences",
                 {box(1, 100, 400, 300, 100), box(2, 1606, 68, 300, 100), box(3, 1606, 400, 300, 100)},
                 kFullHd,
                 {1606, 180}},
        RightRow{"its_own_place_is_ignored",
                 {box(1, 1606, 500, 300, 200)},
                 kFullHd,
                 {1606, 68}},
        // The rightmost column is full: the column left of its fences.
        RightRow{"a_full_column_sends_it_one_column_left",
                 {box(1, 100, 400, 300, 200), box(2, 1606, 68, 300, 990)},
                 kFullHd,
                 {1594 - 300, 68}},
        RightRow{"the_second_column_is_measured_from_the_leftmost_column_fence",
                 {box(1, 100, 400, 300, 200), box(2, 1606, 68, 300, 500), box(3, 1500, 580, 406, 480)},
                 kFullHd,
                 {1488 - 300, 68}},
        // No room for a second column: the foot of the rightmost one.
        RightRow{"too_little_room_for_a_second_column",
                 {box(1, 100, 400, 300, 200), box(2, 200, 68, 586, 990)},
                 {QSize(800, 1080), 1080, std::nullopt},
                 {486, 866}},
        RightRow{"a_full_second_column_gives_the_foot",
                 {box(1, 100, 400, 300, 200), box(2, 1606, 68, 300, 990), box(3, 1294, 68, 300, 990)},
                 kFullHd,
                 {1606, 866}},
        // A dock filling the column with no fence in it: the foot, and no
        // second column.
        RightRow{"a_dock_filling_an_empty_column_gives_the_foot",
                 {box(1, 100, 400, 300, 200)},
                 with_dock(kFullHd, QRect(1500, 0, 400, 1000)),
                 {1606, 866}},
        RightRow{"a_narrow_canvas_counts_as_800",
                 {box(1, 100, 400, 300, 200)},
                 {QSize(500, 1080), 1080, std::nullopt},
                 {486, 68}},
        RightRow{"a_fence_wider_than_the_canvas_keeps_10_px",
                 {box(1, 100, 400, 900, 200)},
                 {QSize(800, 1080), 1080, std::nullopt},
                 {10, 68}},
        // The foot shows the usable height: the icon area when above 200,
        // else the canvas height, and never under 600.
        RightRow{"the_foot_uses_the_icon_area",
                 {box(1, 100, 400, 300, 200)},
                 with_dock({QSize(1920, 1080), 900, std::nullopt}, QRect(1500, 0, 400, 1000)),
                 {1606, 900 - 14 - 200}},
        RightRow{"an_icon_area_of_200_gives_the_canvas_height",
                 {box(1, 100, 400, 300, 200)},
                 with_dock({QSize(1920, 1080), 200, std::nullopt}, QRect(1500, 0, 400, 1000)),
                 {1606, 866}},
        RightRow{"a_low_canvas_counts_as_600",
                 {box(1, 100, 100, 300, 200)},
                 with_dock({QSize(1920, 400), 150, std::nullopt}, QRect(1500, 0, 400, 1000)),
                 {1606, 600 - 14 - 200}},
        // Taller than the usable height less 82: the bottom limit is 68 + h.
        RightRow{"a_very_tall_fence_fits_only_at_the_top",
                 {box(1, 100, 0, 300, 1000)},
                 kFullHd,
                 {1606, 68}},
        RightRow{"a_very_tall_fence_pushed_down_goes_to_the_foot",
                 {box(1, 100, 0, 300, 1000)},
                 with_dock(kFullHd, QRect(1500, 0, 400, 60)),
                 {1606, 68}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
