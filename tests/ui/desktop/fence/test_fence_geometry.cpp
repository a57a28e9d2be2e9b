// Moving and resizing a fence: the grab zones, the placement rules, and
// gestures driven by real mouse events through the fence and the three
// widgets it watches.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/event_wait.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_geometry.h"
#include "fence_canvas_stage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::DesktopFenceWidget;
using ui::desktop::FenceBounds;

namespace {

using Fence = DesktopFenceWidget;

// ------------------------------------------------------------------ helpers

void send_mouse(QWidget *to, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
                Qt::MouseButtons buttons)
{
    // The receiver gets the point in its own coordinates, while the global point is the same
    // whichever widget is used. So drag() can name one spot on the fence and send it through the
    // header, the viewport or the grid.
    QMouseEvent event(type, QPointF(to->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    // sendEvent() runs the receiver's event filters and then its handler before it returns, so a
    // test can check the outcome on the next line without an event loop turn. It does not take
    // ownership of the event, which may therefore live on the stack.
    QApplication::sendEvent(to, &event);
}

// A press at `start` (fence coordinates), a move half way, a move by the
// whole travel and a release, all sent to `route`.
void drag(Fence *fence, QWidget *route, const QPoint &start, const QPoint &travel)
{
    // Mapped once, before the press: the fence moves during the gesture, and mapping `start` again
    // would add the distance it has already gone. With a fence at (400, 100), start (100, 20) and
    // travel (30, 40), the press is at (500, 120) on the stage, and the moves go to (515, 140) and
    // (530, 160).
    const QPoint g0 = fence->mapToGlobal(start);
    send_mouse(route, QEvent::MouseButtonPress, g0, Qt::LeftButton, Qt::LeftButton);
    // Two moves tell a gesture measured from the press apart from one that adds up. If the
    // distance from the press were added to the current geometry on each move, the fence would end
    // at one and a half times the travel.
    send_mouse(route, QEvent::MouseMove, g0 + travel / 2, Qt::NoButton, Qt::LeftButton);
    send_mouse(route, QEvent::MouseMove, g0 + travel, Qt::NoButton, Qt::LeftButton);
    send_mouse(route, QEvent::MouseButtonRelease, g0 + travel, Qt::LeftButton, Qt::NoButton);
}

// The place comes from the item and the size from the folder, so the requested rectangle is split
// between the two records. The caller owns the fence even when it has a parent, so the fence must
// be destroyed before that parent, which would otherwise delete it as well.
std::unique_ptr<Fence> make_fence(QWidget *parent, const QRect &geometry, std::optional<qint64> item_id = 7)
{
    core::DesktopItem item;
    item.id = item_id;
    item.name = QStringLiteral("Projects");
    item.pos_x = geometry.x();
    item.pos_y = geometry.y();
    core::VirtualFolder folder;
    // The folder's id differs from the item's default id of 7, so a report that carried the wrong
    // one of the two would show. expected_reports() and the tables spell out both numbers and must
    // follow any change here.
    folder.id = 3;
    folder.name = QStringLiteral("Projects");
    folder.fence_width = geometry.width();
    folder.fence_height = geometry.height();
    return std::make_unique<Fence>(nullptr, nullptr, nullptr, item, folder, parent);
}

// What a fence reported, in order, as "moved <id> <x> <y>" and
// "resized <folder> <w> <h>".
struct Reports
{
    std::vector<std::string> lines;

    // The connections store a pointer to this object, so it must not be moved or destroyed while
    // the fence may still emit. The fence is the context object, which ends the connections with
    // it.
    void watch(Fence *fence)
    {
        QObject::connect(fence, &Fence::moved, fence, [this](qint64 id, int x, int y) {
            lines.push_back("moved " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y));
        });
        QObject::connect(fence, &Fence::resized, fence, [this](qint64 id, int w, int h) {
            lines.push_back("resized " + std::to_string(id) + " " + std::to_string(w) + " " + std::to_string(h));
        });
    }
};

// Builds the lines that a whole gesture should leave, with the move before the resize and nothing
// for a part that did not change. From (400, 100, 360, 270) to (350, 70, 410, 300) it gives "moved
// 7 350 70" and "resized 3 410 300"; a drag of the right edge gives only the second kind, and a
// move that is held in place gives an empty list.
std::vector<std::string> expected_reports(const QRect &before, const QRect &after)
{
    std::vector<std::string> lines;
    if (after.topLeft() != before.topLeft())
        lines.push_back("moved 7 " + std::to_string(after.x()) + " " + std::to_string(after.y()));
    if (after.size() != before.size())
        lines.push_back("resized 3 " + std::to_string(after.width()) + " " + std::to_string(after.height()));
    return lines;
}

// Turns a missing zone into the word that the tables use, so one string comparison covers both
// cases and a failure prints the zone's name.
std::string zone_text(const std::optional<QString> &zone)
{
    return zone ? zone->toStdString() : std::string("none");
}

// ------------------------------------------------------------------ hit zones

struct ZoneRow
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char *name;
    int x;
    int y;
    // Stands for a header button under the pointer, which takes precedence over a zone except in
    // the outermost pixels of the fence.
    bool over_button;
    const char *zone; // "none" for no zone
};

// GoogleTest finds this overload through the row's namespace and prints the name on a failure.
// Without it the row would be printed as raw bytes.
void PrintTo(const ZoneRow &row, std::ostream *os)
{
    *os << row.name;
}

class HitZone : public ::testing::TestWithParam<ZoneRow>
{
};

// A fence of 360 x 270: right zones from x 346 (corners) and 353 (edge),
// bottom ones from y 256 (corners) and 263 (edge).
TEST_P(HitZone, FollowsTheRulesInOrder)
{
    const ZoneRow &row = GetParam();
    EXPECT_EQ(zone_text(ui::desktop::fence_hit_zone(row.x, row.y, 360, 270, row.over_button)), row.zone);
}

// Most rows come in pairs on either side of a limit. The left edge ends at x 7 and the right one
// begins at 360 - 7 = 353; corners reach further along, to x 14 and from x 346. At the top a
// corner goes down to y 11 only, so (7, 12) is already the left edge, while the bottom corners
// begin 14 px up, at y 256. Over a button just the outer 5 px still count: x 355 is right, x 354
// is none.
const ZoneRow kZoneRows[] = {
    {"origin", 0, 0, false, "top_left"},
    {"edge_depth_both", 7, 7, false, "top_left"},
    {"left_below_top_corner", 7, 12, false, "left"},
    {"top_corner_is_wider_than_edge", 10, 7, false, "top_left"},
    {"top_corner_last_point", 14, 11, false, "top_left"},
    {"top_past_corner", 15, 7, false, "top"},
    {"below_top_edge", 15, 11, false, "none"},
    {"top_right_corner", 346, 0, false, "top_right"},
    {"top_left_of_right_corner", 345, 5, false, "top"},
    {"right_edge", 353, 100, false, "right"},
    {"inside_right_edge", 352, 100, false, "none"},
    {"left_edge", 7, 100, false, "left"},
    {"inside_left_edge", 8, 100, false, "none"},
    {"bottom_left_corner_top", 0, 256, false, "bottom_left"},
    {"bottom_left_corner_deep_in", 14, 269, false, "bottom_left"},
    {"bottom_corner_is_deeper", 353, 256, false, "bottom_right"},
    {"bottom_edge", 100, 263, false, "bottom"},
    {"inside_bottom_edge", 100, 262, false, "none"},
    {"move_band", 100, 43, false, "none"},
    {"button_inside", 300, 20, true, "none"},
    {"button_6px_in_hides_left", 6, 100, true, "none"},
    {"button_5px_in_keeps_left", 5, 100, true, "left"},
    {"button_6px_in_hides_top", 300, 6, true, "none"},
    {"button_5px_in_keeps_top", 300, 5, true, "top"},
    {"button_6px_in_hides_right", 354, 100, true, "none"},
    {"button_5px_in_keeps_right", 355, 100, true, "right"},
    {"button_5px_in_keeps_bottom", 100, 265, true, "bottom"},
    {"button_5px_in_keeps_corner", 355, 5, true, "top_right"},
};

INSTANTIATE_TEST_SUITE_P(Rows, HitZone, ::testing::ValuesIn(kZoneRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HitZoneOnAFence, AHeaderButtonKeepsTheCornerZoneThatItCovers)
{
    QWidget stage;
    stage.resize(800, 600);
    // Declared after the stage, so it is destroyed first and takes itself out of the stage's
    // children. In the other order the stage would delete a fence that the unique_ptr still owns.
    const std::unique_ptr<Fence> fence = make_fence(&stage, QRect(100, 100, 360, 270));
    stage.show();
    // The collapse button ends 10 px from the right edge, 9 px below the
    // top: its top-right corner lies in the top_right zone.
    const QPoint spot(fence->width() - 12, 10);
    // With the buttons hidden the spot is (348, 10), which is past x 346 and above y 12, so the
    // corner zone applies. This shows that the "none" further down comes from the button and not
    // from the spot.
    ASSERT_EQ(zone_text(fence->_resize_hit_test(spot)), "top_right");

    fence->set_header_actions_visible(true);
    // isVisible() is true only when the parents are shown too, and childAt() passes over hidden
    // children, so both checks depend on the stage having been shown.
    ASSERT_TRUE(fence->btn_collapse()->isVisible());
    ASSERT_EQ(fence->childAt(spot), fence->btn_collapse());
    EXPECT_EQ(zone_text(fence->_resize_hit_test(spot)), "none");
    // No zone is left at the spot, so the height decides: y 10 lies in the band that moves the
    // fence.
    EXPECT_EQ(fence->_cursor_for_hit(std::nullopt, spot), Qt::OpenHandCursor);
}

TEST(HitZoneOnAFence, EachZoneHasItsPointerShape)
{
    const std::unique_ptr<Fence> fence = make_fence(nullptr, QRect(0, 0, 360, 270));
    const struct
    {
        const char *zone;
        Qt::CursorShape shape;
    } rows[] = {{"top_left", Qt::SizeFDiagCursor},    {"bottom_right", Qt::SizeFDiagCursor},
                {"top_right", Qt::SizeBDiagCursor},   {"bottom_left", Qt::SizeBDiagCursor},
                {"left", Qt::SizeHorCursor},          {"right", Qt::SizeHorCursor},
                {"top", Qt::SizeVerCursor},           {"bottom", Qt::SizeVerCursor}};
    // The point (100, 100) lies below the move band, where a missing zone would give the arrow.
    // The shape can therefore come only from the zone's name.
    for (const auto &row : rows)
        EXPECT_EQ(fence->_cursor_for_hit(QString::fromLatin1(row.zone), QPoint(100, 100)), row.shape) << row.zone;
    // Without a zone the move band decides the shape. Its last row is y 43, and y 44 is the first
    // that gives the arrow.
    EXPECT_EQ(fence->_cursor_for_hit(std::nullopt, QPoint(100, 43)), Qt::OpenHandCursor);
    EXPECT_EQ(fence->_cursor_for_hit(std::nullopt, QPoint(100, 44)), Qt::ArrowCursor);
}

// ------------------------------------------------------------------ placement

struct PlaceRow
{
    const char *name;
    QSize canvas; // empty: the fence has no parent
    QRect before;
    const char *mode;
    // The pointer's way from press to release, before any limit is applied. Many rows go far past
    // a limit so that `after` shows where the fence is stopped.
    QPoint travel;
    QRect after;
};

void PrintTo(const PlaceRow &row, std::ostream *os)
{
    *os << row.name;
}

// Where a press for each mode lands on a fence of `size`.
QPoint press_point(const QString &mode, const QSize &size)
{
    // Takes the mode's name apart, so a corner gets both its edges: "bottom_right" on 360 x 270
    // gives (357, 267), and "left" gives (3, 100), with 100 as the neutral value between the
    // corners. The table's fences are all large enough for 100 to stay clear of the far corner
    // zones.
    const int w = size.width();
    const int h = size.height();
    const int x = mode.contains(QLatin1String("left")) ? 3 : mode.contains(QLatin1String("right")) ? w - 3 : 100;
    const int y = mode.contains(QLatin1String("top")) ? 3 : mode.contains(QLatin1String("bottom")) ? h - 3 : 100;
    return mode == QLatin1String("move") ? QPoint(100, 20) : QPoint(x, y);
}

const QSize kScreen(1920, 1080);
// A default QSize is invalid, so isEmpty() is true for it, and both placement tests read that as a
// fence without a parent.
const QSize kNoParent;
const QRect kFence(400, 100, 360, 270);

// The limits behind the rows are x at least 10, y at least 60, a size from 240 x 170 to 1200 x
// 900, and 10 px free at the canvas's right and bottom. A move therefore ends at 1910 - 360 =
// 1550. A left resize keeps the right edge at 760, so the least width puts x at 760 - 240 = 520.
// When limits clash the lower one wins: on a 370 x 320 canvas the greatest y would be 310 - 270 =
// 40, and the fence stays at 60.
const PlaceRow kPlaceRows[] = {
    {"move_by_travel", kScreen, kFence, "move", {30, 40}, {430, 140, 360, 270}},
    {"move_stops_at_x10", kScreen, kFence, "move", {-1000, 0}, {10, 100, 360, 270}},
    {"move_stops_at_y60", kScreen, kFence, "move", {0, -1000}, {400, 60, 360, 270}},
    {"move_keeps_10_from_right", kScreen, kFence, "move", {5000, 0}, {1550, 100, 360, 270}},
    {"move_keeps_10_from_bottom", kScreen, kFence, "move", {0, 5000}, {400, 800, 360, 270}},
    {"move_on_a_narrow_low_canvas", {370, 320}, {10, 60, 360, 270}, "move", {100, 100}, {10, 60, 360, 270}},
    {"move_without_parent", kNoParent, kFence, "move", {5000, 5000}, {1560, 810, 360, 270}},
    {"left_stops_at_min_width", kScreen, kFence, "left", {500, 0}, {520, 100, 240, 270}},
    {"left_stops_at_x10", kScreen, kFence, "left", {-1000, 0}, {10, 100, 750, 270}},
    {"left_stops_at_max_width", kScreen, {1500, 100, 300, 270}, "left", {-1500, 0}, {600, 100, 1200, 270}},
    {"right_stops_at_max_width", kScreen, kFence, "right", {5000, 0}, {400, 100, 1200, 270}},
    {"right_stops_10_from_canvas", kScreen, {1000, 100, 360, 270}, "right", {5000, 0}, {1000, 100, 910, 270}},
    {"right_stops_at_min_width", kScreen, kFence, "right", {-1000, 0}, {400, 100, 240, 270}},
    {"right_min_width_beats_canvas", {500, 500}, kFence, "right", {50, 0}, {400, 100, 240, 270}},
    {"right_without_parent", kNoParent, {1000, 100, 360, 270}, "right", {5000, 0}, {1000, 100, 920, 270}},
    {"top_stops_at_y60", kScreen, kFence, "top", {0, -1000}, {400, 60, 360, 310}},
    {"top_stops_at_max_height", kScreen, {400, 200, 360, 800}, "top", {0, -500}, {400, 100, 360, 900}},
    {"top_stops_at_min_height", kScreen, kFence, "top", {0, 1000}, {400, 200, 360, 170}},
    {"bottom_stops_at_max_height", kScreen, kFence, "bottom", {0, 5000}, {400, 100, 360, 900}},
    {"bottom_stops_10_from_canvas", {1920, 610}, kFence, "bottom", {0, 5000}, {400, 100, 360, 500}},
    {"bottom_stops_at_min_height", kScreen, kFence, "bottom", {0, -1000}, {400, 100, 360, 170}},
    {"bottom_min_height_beats_canvas", {1920, 210}, kFence, "bottom", {0, 50}, {400, 100, 360, 170}},
    {"bottom_without_parent", kNoParent, {400, 500, 360, 270}, "bottom", {0, 5000}, {400, 500, 360, 580}},
    {"top_left_moves_two_edges", kScreen, kFence, "top_left", {-50, -30}, {350, 70, 410, 300}},
    {"top_right", kScreen, kFence, "top_right", {20, -10}, {400, 90, 380, 280}},
    {"bottom_left", kScreen, kFence, "bottom_left", {-20, 10}, {380, 100, 380, 280}},
    {"bottom_right", kScreen, kFence, "bottom_right", {40, 20}, {400, 100, 400, 290}},
    {"bottom_right_shrinks_to_least", kScreen, kFence, "bottom_right", {-900, -900}, {400, 100, 240, 170}},
};

// Two tests run over the same rows, once through the arithmetic alone and once through mouse
// events. If only the second fails, the fault lies in how the fence feeds or applies the
// arithmetic.
class Placement : public ::testing::TestWithParam<PlaceRow>
{
};

TEST_P(Placement, TheArithmeticGivesTheRowsGeometry)
{
    const PlaceRow &row = GetParam();
    // The bounds are the greatest right and bottom edge, so the 10 px margin is taken off here:
    // 1920 x 1080 becomes 1910 x 1070. Default bounds stand for no parent, and by the rows they
    // allow the full 1920 x 1080: a move ends at 1920 - 360 = 1560 and not at 1550.
    const FenceBounds bounds = row.canvas.isEmpty() ? FenceBounds{}
                                                    : FenceBounds{row.canvas.width() - 10, row.canvas.height() - 10};
    const QString mode = QString::fromLatin1(row.mode);
    // The move function returns just a corner, since a move never changes the size, so the old
    // size is put back to compare whole rectangles.
    const QRect got = mode == QLatin1String("move")
                          ? QRect(ui::desktop::fence_move_target(row.before, row.travel, bounds), row.before.size())
                          : ui::desktop::fence_resize_target(mode, row.before, row.travel, bounds);
    EXPECT_EQ(got, row.after);
}

// The same rows through real events on the fence, with a canvas-like
// parent of the row's size or without a parent.
TEST_P(Placement, AGestureOnTheFencePlacesItAndReportsOnce)
{
    const PlaceRow &row = GetParam();
    // Stays null for a row without a canvas, which makes the fence a top-level widget. It is
    // declared before the fence so that it is destroyed after it.
    std::unique_ptr<QWidget> stage;
    if (!row.canvas.isEmpty()) {
        stage = std::make_unique<QWidget>();
        stage->resize(row.canvas);
    }
    const std::unique_ptr<Fence> fence = make_fence(stage.get(), row.before);
    // The constructor must take the geometry as it is, even where the fence sticks out of the
    // canvas, as at x 400 with a width of 360 on a 500 px canvas. If it were corrected here, the
    // drag would start from another rectangle than the row says.
    ASSERT_EQ(fence->geometry(), row.before);
    Reports reports;
    reports.watch(fence.get());

    const QString mode = QString::fromLatin1(row.mode);
    const QPoint start = press_point(mode, row.before.size());
    // Checks that the press point really starts the row's mode, so a shift of the zones fails here
    // and not as a puzzling geometry below. A move is the absence of a zone.
    ASSERT_EQ(zone_text(fence->_resize_hit_test(start)), mode == QLatin1String("move") ? "none" : row.mode);
    drag(fence.get(), fence.get(), start, row.travel);

    EXPECT_EQ(fence->geometry(), row.after);
    EXPECT_FALSE(fence->drag_mode().has_value());
    // The drag contains two moves that change the geometry, yet a changed place and a changed size
    // may each appear once: the reports belong to the end of the gesture.
    EXPECT_EQ(reports.lines, expected_reports(row.before, row.after));
    // A resize by the left or top edge changes the top-left corner too, for example x from 400 to
    // 520, so the fence's own record has to follow after those gestures as well as after a move.
    if (row.after.topLeft() != row.before.topLeft()) {
        EXPECT_EQ(fence->desktop_item().pos_x, row.after.x());
        EXPECT_EQ(fence->desktop_item().pos_y, row.after.y());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Placement, ::testing::ValuesIn(kPlaceRows),
                         [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ routes

enum class Route { fence, header, viewport, grid };

QWidget *route_widget(Fence *fence, Route route)
{
    switch (route) {
    case Route::fence:
        return fence;
    case Route::header:
        return fence->header_widget();
    case Route::viewport:
        return fence->scroll_area()->viewport();
    case Route::grid:
        return fence->grid_container();
    }
    // Not reached for the four routes. It gives the function a value on every path while the
    // switch, having no default, lets the compiler warn about a route that was added and not
    // handled.
    return fence;
}

struct RouteRow
{
    const char *name;
    Route route;
    QPoint start; // fence coordinates; negative counts from the right or bottom
    QPoint travel;
    // The expected lines in the order of emission; empty for a click, which changes nothing.
    std::vector<std::string> reports;
};

void PrintTo(const RouteRow &row, std::ostream *os)
{
    *os << row.name;
}

// Used by TEST_P with a row and by TEST_F without one. SetUp() must therefore not call GetParam(),
// which aborts the program outside a parameterized test.
class GestureRoutes : public ::testing::TestWithParam<RouteRow>
{
protected:
    void SetUp() override
    {
        m_stage.resize(1920, 1080);
        m_fence = make_fence(&m_stage, QRect(400, 100, 360, 270));
        // Showing the stage activates the fence's layouts, which give the header, the viewport and
        // the grid the geometry that the points are mapped through.
        m_stage.show();
        m_reports.watch(m_fence.get());
    }

    QPoint in_fence(const QPoint &p) const
    {
        // A negative value is added to the width or height, so (-10, -10) on a 360 x 270 fence is
        // (350, 260), inside the bottom_right corner. The size is read at the time of the call and
        // follows a fence that was resized.
        return {p.x() < 0 ? m_fence->width() + p.x() : p.x(), p.y() < 0 ? m_fence->height() + p.y() : p.y()};
    }

    // Members are destroyed in reverse order, so the fence goes before the stage that is its
    // parent.
    QWidget m_stage;
    std::unique_ptr<Fence> m_fence;
    Reports m_reports;
};

TEST_P(GestureRoutes, StartContinueAndEndThroughOneWidget)
{
    const RouteRow &row = GetParam();
    QWidget *route = route_widget(m_fence.get(), row.route);
    const QPoint start = in_fence(row.start);
    // The press really lands on the route's widget.
    ASSERT_TRUE(route->rect().contains(route->mapFrom(m_fence.get(), start))) << row.name;

    drag(m_fence.get(), route, start, row.travel);

    EXPECT_EQ(m_reports.lines, row.reports);
    EXPECT_FALSE(m_fence->drag_mode().has_value());
}

// The points on the inner widgets lie deeper in the zones than those on the fence: (100, -7) is y
// 263, the first row of the bottom edge, and x 7 is the last column of the left one. Dragging the
// left edge by -30 gives x 370 and width 390, since the right edge stays at 760, and so it reports
// both a move and a resize.
INSTANTIATE_TEST_SUITE_P(
    Rows, GestureRoutes,
    ::testing::Values(
        RouteRow{"fence_move", Route::fence, {100, 20}, {30, 40}, {"moved 7 430 140"}},
        RouteRow{"fence_top_left", Route::fence, {3, 3}, {-20, -10}, {"moved 7 380 90", "resized 3 380 280"}},
        RouteRow{"fence_bottom_right", Route::fence, {-3, -3}, {40, 20}, {"resized 3 400 290"}},
        RouteRow{"fence_click_in_band", Route::fence, {100, 20}, {0, 0}, {}},
        RouteRow{"header_move", Route::header, {100, 20}, {30, 40}, {"moved 7 430 140"}},
        RouteRow{"header_top_left", Route::header, {10, 5}, {-20, -10}, {"moved 7 380 90", "resized 3 380 280"}},
        RouteRow{"header_top_right", Route::header, {-10, 5}, {20, 0}, {"resized 3 380 270"}},
        RouteRow{"header_click", Route::header, {100, 20}, {0, 0}, {}},
        RouteRow{"viewport_bottom_right", Route::viewport, {-10, -10}, {40, 20}, {"resized 3 400 290"}},
        RouteRow{"viewport_left", Route::viewport, {7, 100}, {-30, 0}, {"moved 7 370 100", "resized 3 390 270"}},
        RouteRow{"grid_bottom_right", Route::grid, {-10, -10}, {40, 20}, {"resized 3 400 290"}},
        RouteRow{"grid_bottom", Route::grid, {100, -7}, {0, 30}, {"resized 3 360 300"}},
        RouteRow{"grid_left", Route::grid, {7, 100}, {-30, 0}, {"moved 7 370 100", "resized 3 390 270"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GestureRoutes, AClickInTheBandEndsWithTheOpenHand)
{
    for (Route route : {Route::fence, Route::header}) {
        // Starts from another shape, so the open hand seen afterwards must have been set by the
        // click.
        m_fence->setCursor(Qt::ArrowCursor);
        drag(m_fence.get(), route_widget(m_fence.get(), route), {100, 20}, {0, 0});
        EXPECT_EQ(m_fence->cursor().shape(), Qt::OpenHandCursor);
        EXPECT_TRUE(m_reports.lines.empty());
    }
}

TEST_F(GestureRoutes, MovingBackToThePressPointRestoresTheGeometry)
{
    const struct
    {
        Route route;
        QPoint start;
    } rows[] = {{Route::fence, {100, 20}}, {Route::fence, {3, 3}}, {Route::header, {-10, 5}},
                {Route::viewport, {-10, -10}}, {Route::grid, {7, 100}}};
    for (const auto &row : rows) {
        QWidget *to = route_widget(m_fence.get(), row.route);
        const QRect before = m_fence->geometry();
        const QPoint g0 = m_fence->mapToGlobal(in_fence(row.start));
        send_mouse(to, QEvent::MouseButtonPress, g0, Qt::LeftButton, Qt::LeftButton);
        ASSERT_TRUE(m_fence->drag_mode().has_value());
        // The fence has to leave its place first, or the return would prove nothing. Because each
        // move is measured from the press, coming back to the same global point gives a travel of
        // zero and the old rectangle, for resizes as well as moves.
        send_mouse(to, QEvent::MouseMove, g0 + QPoint(-70, 55), Qt::NoButton, Qt::LeftButton);
        EXPECT_NE(m_fence->geometry(), before);
        send_mouse(to, QEvent::MouseMove, g0, Qt::NoButton, Qt::LeftButton);
        send_mouse(to, QEvent::MouseButtonRelease, g0, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(m_fence->geometry(), before);
    }
    // The geometry changed in between, but the end equals the start, so no gesture reports
    // anything and nothing would be stored.
    EXPECT_TRUE(m_reports.lines.empty());
}

TEST_F(GestureRoutes, ARightPressStartsNothing)
{
    for (Route route : {Route::fence, Route::header, Route::viewport}) {
        QWidget *to = route_widget(m_fence.get(), route);
        // Both points lie in resize zones, where a left press would start a gesture. The viewport
        // gets its own point in the bottom right corner, (350, 260).
        const QPoint g0 = m_fence->mapToGlobal(in_fence(route == Route::viewport ? QPoint(-10, -10) : QPoint(3, 3)));
        send_mouse(to, QEvent::MouseButtonPress, g0, Qt::RightButton, Qt::RightButton);
        EXPECT_FALSE(m_fence->drag_mode().has_value());
        send_mouse(to, QEvent::MouseMove, g0 + QPoint(50, 50), Qt::NoButton, Qt::RightButton);
        send_mouse(to, QEvent::MouseButtonRelease, g0 + QPoint(50, 50), Qt::RightButton, Qt::NoButton);
    }
    EXPECT_EQ(m_fence->geometry(), QRect(400, 100, 360, 270));
    EXPECT_TRUE(m_reports.lines.empty());
}

TEST_F(GestureRoutes, AnyButtonsReleaseEndsTheGesture)
{
    const QPoint g0 = m_fence->mapToGlobal(QPoint(100, 20));
    send_mouse(m_fence.get(), QEvent::MouseButtonPress, g0, Qt::LeftButton, Qt::LeftButton);
    send_mouse(m_fence.get(), QEvent::MouseMove, g0 + QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
    // The right button is released while the left one is still held. The gesture ends all the same
    // and reports the place reached so far, 5 px on from (400, 100) in both directions.
    send_mouse(m_fence.get(), QEvent::MouseButtonRelease, g0 + QPoint(5, 5), Qt::RightButton, Qt::LeftButton);
    EXPECT_FALSE(m_fence->drag_mode().has_value());
    EXPECT_EQ(m_reports.lines, std::vector<std::string>{"moved 7 405 105"});
}

TEST_F(GestureRoutes, HoverSetsThePointerShapeForEachWatchedWidget)
{
    const struct
    {
        const char *name;
        Route route;
        QPoint at;
        Qt::CursorShape shape;
    } rows[] = {{"header_band", Route::header, {100, 20}, Qt::OpenHandCursor},
                {"header_top_left", Route::header, {10, 5}, Qt::SizeFDiagCursor},
                {"viewport_inside", Route::viewport, {100, 150}, Qt::ArrowCursor},
                {"viewport_left", Route::viewport, {7, 150}, Qt::SizeHorCursor},
                {"grid_inside", Route::grid, {100, 150}, Qt::ArrowCursor},
                {"grid_bottom_right", Route::grid, {-10, -10}, Qt::SizeFDiagCursor},
                {"fence_band", Route::fence, {100, 40}, Qt::OpenHandCursor},
                {"fence_bottom", Route::fence, {100, -3}, Qt::SizeVerCursor},
                {"fence_left", Route::fence, {3, 100}, Qt::SizeHorCursor}};
    for (const auto &row : rows) {
        // None of the rows expects this shape, so a widget whose hover is not watched leaves it
        // and fails. The shape is read from the fence even when the event went to an inner widget.
        m_fence->setCursor(Qt::WaitCursor);
        send_mouse(route_widget(m_fence.get(), row.route), QEvent::MouseMove, m_fence->mapToGlobal(in_fence(row.at)),
                   Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(m_fence->cursor().shape(), row.shape) << row.name;
    }
}

TEST_F(GestureRoutes, APointerShapeStaysDuringAGesture)
{
    const QPoint g0 = m_fence->mapToGlobal(QPoint(3, 100));
    send_mouse(m_fence.get(), QEvent::MouseMove, g0, Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(m_fence->cursor().shape(), Qt::SizeHorCursor);
    send_mouse(m_fence.get(), QEvent::MouseButtonPress, g0, Qt::LeftButton, Qt::LeftButton);
    // The pointer goes to y 300, below the fence's height of 270, but the gesture stays a left
    // resize. The shape follows the gesture and not the place of the pointer.
    send_mouse(m_fence.get(), QEvent::MouseMove, g0 + QPoint(0, 200), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(m_fence->cursor().shape(), Qt::SizeHorCursor);
    send_mouse(m_fence.get(), QEvent::MouseButtonRelease, g0 + QPoint(0, 200), Qt::LeftButton, Qt::NoButton);
    // After a resize it stays until the next hover.
    EXPECT_EQ(m_fence->cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(GestureRoutes, DoubleClicksOpenTheWindowOnlyFromTheBand)
{
    std::vector<std::pair<qint64, QString>> opened;
    QObject::connect(m_fence.get(), &Fence::open_window_requested, m_fence.get(),
                     [&](qint64 id, const QString &name) { opened.emplace_back(id, name); });
    const struct
    {
        const char *name;
        Route route;
        QPoint at;
        Qt::MouseButton button;
        bool opens;
    } rows[] = {{"left_at_43", Route::fence, {100, 43}, Qt::LeftButton, true},
                {"left_on_header", Route::header, {100, 20}, Qt::LeftButton, true},
                {"left_at_44", Route::fence, {100, 44}, Qt::LeftButton, false},
                {"left_on_tiles", Route::viewport, {100, 150}, Qt::LeftButton, false},
                {"right_in_band", Route::fence, {100, 20}, Qt::RightButton, false},
                {"middle_in_band", Route::fence, {100, 20}, Qt::MiddleButton, false}};
    for (const auto &row : rows) {
        opened.clear();
        send_mouse(route_widget(m_fence.get(), row.route), QEvent::MouseButtonDblClick,
                   m_fence->mapToGlobal(row.at), row.button, row.button);
        EXPECT_EQ(opened.size(), row.opens ? 1u : 0u) << row.name;
        if (!opened.empty()) {
            // The request carries the folder's id, 3, and not the item's, 7.
            EXPECT_EQ(opened.front().first, 3);
            EXPECT_EQ(opened.front().second, QStringLiteral("Projects"));
        }
        // A double click must not leave a gesture open, or the next move without a press would
        // drag the fence.
        EXPECT_FALSE(m_fence->drag_mode().has_value()) << row.name;
    }
}

TEST_F(GestureRoutes, AViewportResizeLaysTheGridOutAtOnce)
{
    QWidget *viewport = m_fence->scroll_area()->viewport();
    // Waits until the columns match the current width, so the change checked below can come only
    // from the resize that follows. In the column table of test_fence_grid.cpp a column takes 94
    // px, so 200 px more must alter the count.
    ASSERT_TRUE(test::run_events_until([&] { return m_fence->last_cols() == m_fence->_compute_grid_columns(); }));
    const int before = m_fence->last_cols();
    // No event loop turn: only the filter can have laid the grid out.
    viewport->resize(viewport->width() + 200, viewport->height());
    EXPECT_NE(m_fence->last_cols(), before);
    EXPECT_EQ(m_fence->last_cols(), m_fence->_compute_grid_columns());
}

TEST(FenceWithoutItemId, AMoveKeepsThePlaceAndReportsOnlyTheSize)
{
    // A missing id and the id 0 are treated alike: there is no stored item that the new place
    // could belong to.
    for (const std::optional<qint64> id : {std::optional<qint64>(), std::optional<qint64>(0)}) {
        SCOPED_TRACE(id ? "id 0" : "no id");
        QWidget stage;
        stage.resize(1920, 1080);
        const std::unique_ptr<Fence> fence = make_fence(&stage, QRect(400, 100, 360, 270), id);
        Reports reports;
        reports.watch(fence.get());

        drag(fence.get(), fence.get(), {100, 20}, {30, 40});
        EXPECT_EQ(fence->pos(), QPoint(430, 140));
        drag(fence.get(), fence.get(), {3, 3}, {-20, -10});

        // The second drag starts from where the first one left the widget: (430, 140) less (20,
        // 10) is (410, 130), and the size grows by the same 20 and 10. The item still says (400,
        // 100), because neither gesture may write a place into it.
        EXPECT_EQ(fence->geometry(), QRect(410, 130, 380, 280));
        EXPECT_EQ(fence->desktop_item().pos_x, 400);
        EXPECT_EQ(fence->desktop_item().pos_y, 100);
        EXPECT_EQ(reports.lines, std::vector<std::string>{"resized 3 380 280"});
    }
}

// ------------------------------------------------------------------ on the canvas

class FenceOnCanvas : public test::FenceCanvasStage
{
protected:
    void SetUp() override
    {
        FenceCanvasStage::SetUp();
        m_front = fence_at(QStringLiteral("Front"), {400, 100});
        m_back = fence_at(QStringLiteral("Back"), {900, 100});
        // Puts this fence under the other, so a raise is visible as a change of order.
        m_back->lower();
    }

    Fence *fence_at(const QString &name, const QPoint &at)
    {
        Fence *fence = canvas_fence(name, at);
        fence->show();
        return fence;
    }

    // Qt keeps child widgets in stacking order in the parent's list: raise() moves a widget to the
    // end and lower() to the front. A greater index is therefore nearer to the viewer.
    int stacking(const QWidget *widget) const { return int(m_canvas->children().indexOf(widget)); }

    // A left drag on the free canvas that shows the rubber band.
    void start_band()
    {
        const QPoint g0 = m_canvas->mapToGlobal(QPoint(1000, 600));
        send_mouse(m_canvas.get(), QEvent::MouseButtonPress, g0, Qt::LeftButton, Qt::LeftButton);
        // No release follows, so the band stays open for the test to see what a press on a fence
        // does to it.
        send_mouse(m_canvas.get(), QEvent::MouseMove, g0 + QPoint(120, 90), Qt::NoButton, Qt::LeftButton);
    }

    Fence *m_front = nullptr;
    Fence *m_back = nullptr;
};

TEST_F(FenceOnCanvas, APressOnTheEmptyTileAreaRaisesTheFenceOnly)
{
    for (Route route : {Route::viewport, Route::grid}) {
        // Showing a toast restacks the canvas's children.
        m_canvas->show_toast(QStringLiteral("Title"), QStringLiteral("Message"));
        ASSERT_TRUE(m_canvas->toasts().widget()->isVisible());
        start_band();
        // Sets the order again in each round, since the toast and the previous round have changed
        // it: back fence, front fence, toast.
        m_back->lower();
        m_canvas->toasts().widget()->raise();
        ASSERT_TRUE(m_canvas->_rubber_band() && m_canvas->_rubber_band()->isVisible());
        ASSERT_LT(stacking(m_back), stacking(m_front));
        const QRect before = m_back->geometry();

        QWidget *to = route_widget(m_back, route);
        const QPoint g0 = m_back->mapToGlobal(QPoint(150, 150));
        send_mouse(to, QEvent::MouseButtonPress, g0, Qt::LeftButton, Qt::LeftButton);
        // The point (150, 150) is below the move band and away from the edges, so the press raises
        // the fence without starting a gesture.
        EXPECT_FALSE(m_back->drag_mode().has_value());
        EXPECT_FALSE(m_canvas->_rubber_band()->isVisible());
        EXPECT_GT(stacking(m_back), stacking(m_front));
        // The toast was not raised again, so the fence now covers it.
        EXPECT_GT(stacking(m_back), stacking(m_canvas->toasts().widget()));

        send_mouse(to, QEvent::MouseMove, g0 + QPoint(80, 60), Qt::NoButton, Qt::LeftButton);
        // The canvas had a press and no release. If the fence's press had merely hidden the band,
        // this move would bring it back.
        send_mouse(m_canvas.get(), QEvent::MouseMove, g0 + QPoint(90, 70), Qt::NoButton, Qt::LeftButton);
        send_mouse(to, QEvent::MouseButtonRelease, g0 + QPoint(80, 60), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(m_back->geometry(), before);
        EXPECT_FALSE(m_canvas->_rubber_band()->isVisible());
    }
}

TEST_F(FenceOnCanvas, AGestureRaisesTheFenceAndKeepsTheToastOnTop)
{
    for (Route route : {Route::fence, Route::header}) {
        m_canvas->show_toast(QStringLiteral("Title"), QStringLiteral("Message"));
        start_band();
        ASSERT_TRUE(m_canvas->_rubber_band()->isVisible());
        m_back->lower();
        m_canvas->toasts().widget()->raise();
        ASSERT_LT(stacking(m_back), stacking(m_front));

        const QPoint g0 = m_back->mapToGlobal(QPoint(100, 20));
        send_mouse(route_widget(m_back, route), QEvent::MouseButtonPress, g0, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(m_back->drag_mode(), std::optional<QString>(QStringLiteral("move")));
        EXPECT_FALSE(m_canvas->_rubber_band()->isVisible());
        EXPECT_GT(stacking(m_back), stacking(m_front));
        // Here the press starts a gesture, and the toast ends above the fence again, unlike after
        // a press on the empty tile area.
        EXPECT_GT(stacking(m_canvas->toasts().widget()), stacking(m_back));
        // Ends the gesture, so the next route begins with a fence that is not being dragged.
        send_mouse(route_widget(m_back, route), QEvent::MouseButtonRelease, g0, Qt::LeftButton, Qt::NoButton);
    }
}

TEST_F(FenceOnCanvas, AMoveIsStoredThroughTheCanvasOnce)
{
    const qint64 id = *m_front->desktop_item().id;
    drag(m_front, m_front->header_widget(), {100, 20}, {-60, 250});
    EXPECT_EQ(m_front->pos(), QPoint(340, 350));
    bool found = false;
    // Reads the items from the engine, not from the widget, so a move that changed only the screen
    // fails. From (400, 100) the travel of (-60, 250) leads to (340, 350).
    for (const core::DesktopItem &item : m_engine->get_desktop_items(m_workspace)) {
        if (item.id == id) {
            found = true;
            EXPECT_EQ(item.pos_x, 340);
            EXPECT_EQ(item.pos_y, 350);
        }
    }
    // Without this the test would pass when no stored item has the id, as the checks inside the
    // loop would never run.
    EXPECT_TRUE(found);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
