// Dragging the dock by its own surface: the 6 px start, the limits of the
// usable area, the snap back to the centre and what is stored, the lock, and
// the move cursor, which must come off on every way a drag ends.

#include "ui/desktop/dock/dock_drag_handle.h"
#include "ui/desktop/dock/dock_drag_stage.h"

#include <QCursor>

#include <memory>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

class DockDrag : public test::DockDragStage
{
protected:
    // The widget a press at the point lands on: a child when one is there
    // (it passes an untaken press on to the dock), else the dock itself.
    static QWidget *surface_at(ui::KestruneDock &dock, const QPoint &global)
    {
        QWidget *child = dock.childAt(dock.mapFromGlobal(global));
        return child ? child : &dock;
    }

    // Presses on the bare surface, moves by each step in turn (relative to
    // the press) and releases at the last point.
    void drag_by(ui::KestruneDock &dock, std::initializer_list<QPoint> steps)
    {
        const QPoint start = bare_point(dock);
        QWidget *target = surface_at(dock, start);
        press(target, start);
        QPoint at = start;
        for (const QPoint &step : steps) {
            at = start + step;
            move_to(target, at);
        }
        release(target, at);
    }
};

struct ThresholdCase
{
    const char *name;
    QPoint step;
    bool moves;
};

TEST_F(DockDrag, MovesOnlyOncePointerWentSixPixelsManhattan)
{
    const ThresholdCase cases[] = {
        {"3 right and 2 down", {3, 2}, false},
        {"5 right", {5, 0}, false},
        {"4 left and 1 down", {-4, 1}, false},
        {"3 right and 3 down", {3, 3}, true},
        {"6 down", {0, 6}, true},
        {"4 left and 2 down", {-4, 2}, true},
    };
    // Stored away from the centre so that a move is saved, not snapped.
    set(QStringLiteral("dock_pos_x"), QStringLiteral("300"));
    set(QStringLiteral("dock_pos_y"), QStringLiteral("200"));
    ui::KestruneDock &d = unlocked_dock();
    for (const ThresholdCase &c : cases) {
        SCOPED_TRACE(c.name);
        d.move(300, 200);
        const QStringList writes_before = position_writes();
        const QPoint start = bare_point(d);
        QWidget *target = surface_at(d, start);
        press(target, start);
        EXPECT_TRUE(d._is_dragging());
        EXPECT_EQ(override_shape(), Qt::SizeAllCursor);
        move_to(target, start + c.step);
        EXPECT_EQ(d._did_drag_move(), c.moves);
        const QPoint expected = c.moves ? QPoint(300, 200) + c.step : QPoint(300, 200);
        EXPECT_EQ(d.pos(), expected);
        release(target, start + c.step);
        EXPECT_FALSE(d._is_dragging());
        EXPECT_FALSE(d._did_drag_move());
        EXPECT_EQ(d.pos(), expected);
        if (c.moves) {
            EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), QString::number(expected.x()));
            EXPECT_EQ(setting(QStringLiteral("dock_pos_y")), QString::number(expected.y()));
        } else {
            EXPECT_EQ(position_writes(), writes_before) << "a click must store nothing";
        }
        EXPECT_EQ(pop_override_cursors(), 0);
    }
}

TEST_F(DockDrag, OnceMovingFollowsThePointerBackToThePress)
{
    set(QStringLiteral("dock_pos_x"), QStringLiteral("300"));
    set(QStringLiteral("dock_pos_y"), QStringLiteral("200"));
    ui::KestruneDock &d = unlocked_dock();
    const QStringList writes_before = position_writes();
    const QPoint start = bare_point(d);
    QWidget *target = surface_at(d, start);
    press(target, start);
    move_to(target, start + QPoint(3, 3));
    move_to(target, start + QPoint(1, 0));
    EXPECT_EQ(d.pos(), QPoint(301, 200));
    move_to(target, start);
    EXPECT_EQ(d.pos(), QPoint(300, 200));
    EXPECT_EQ(d._drag_start_global(), start);
    EXPECT_EQ(d._drag_offset(), start - QPoint(300, 200));
    // Nothing is stored while the pointer moves.
    EXPECT_EQ(position_writes(), writes_before);
    release(target, start);
    EXPECT_EQ(d.pos(), QPoint(300, 200));
}

struct SnapCase
{
    const char *name;
    QPoint from_centre;
    bool snaps;
};

TEST_F(DockDrag, ReleaseWithin24PixelsOfTheCentreSnapsBackAndForgetsThePlace)
{
    // The top limit of a drag is the centre's own top, so no row goes above.
    const SnapCase cases[] = {
        {"24 right, 24 down", {24, 24}, true},
        {"24 left, 10 down", {-24, 10}, true},
        {"7 right", {7, 0}, true},
        {"25 right", {25, 0}, false},
        {"25 down", {0, 25}, false},
        {"25 left, 24 down", {-25, 24}, false},
    };
    ui::KestruneDock &d = unlocked_dock();
    const QPoint centre = this->centre(d);
    ASSERT_EQ(d.pos(), centre);
    for (const SnapCase &c : cases) {
        SCOPED_TRACE(c.name);
        d.move(centre);
        set(QStringLiteral("dock_pos_x"), QStringLiteral("1"));
        set(QStringLiteral("dock_pos_y"), QStringLiteral("2"));
        drag_by(d, {c.from_centre});
        if (c.snaps) {
            EXPECT_EQ(d.pos(), centre);
            EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), std::nullopt);
            EXPECT_EQ(setting(QStringLiteral("dock_pos_y")), std::nullopt);
        } else {
            EXPECT_EQ(d.pos(), centre + c.from_centre);
            EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), QString::number(centre.x() + c.from_centre.x()));
            EXPECT_EQ(setting(QStringLiteral("dock_pos_y")), QString::number(centre.y() + c.from_centre.y()));
        }
        EXPECT_EQ(pop_override_cursors(), 0);
    }
}

TEST_F(DockDrag, CollapsedDockSnapsToTheExpandedCentreBelowTheMenuBar)
{
    set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    ui::KestruneDock &d = unlocked_dock();
    d.collapse_dock();
    ASSERT_TRUE(d.is_collapsed());
    ASSERT_EQ(d.y(), 25);
    // The collapsed top limit is the area's own top; the snap target is
    // not lowered to it. (A press on the tab expands instead, so the drag
    // is driven directly.)
    const QPoint start = d.frameGeometry().topLeft() + QPoint(30, 5);
    d.start_drag(start);
    d.update_drag(start + QPoint(12, -10));
    ASSERT_EQ(d.pos(), centre(d) + QPoint(12, -8));
    d.end_drag();
    EXPECT_TRUE(d.is_collapsed());
    EXPECT_EQ(d.pos(), centre(d));
    EXPECT_EQ(d.y(), 33);
}

TEST_F(DockDrag, SnapForgetsBothKeysWhicheverAreStored)
{
    struct Stored
    {
        const char *name;
        bool x;
        bool y;
    };
    const Stored cases[] = {{"both", true, true}, {"x only", true, false}, {"y only", false, true}, {"none", false, false}};
    ui::KestruneDock &d = unlocked_dock();
    const QPoint centre = this->centre(d);
    for (const Stored &c : cases) {
        SCOPED_TRACE(c.name);
        d.move(centre + QPoint(100, 100));
        if (c.x)
            set(QStringLiteral("dock_pos_x"), QStringLiteral("1"));
        if (c.y)
            set(QStringLiteral("dock_pos_y"), QStringLiteral("2"));
        drag_by(d, {{-50, -50}, {-100, -100}});
        EXPECT_EQ(d.pos(), centre);
        EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), std::nullopt);
        EXPECT_EQ(setting(QStringLiteral("dock_pos_y")), std::nullopt);
    }
}

TEST_F(DockDrag, FailedForgetKeepsBothKeysAndLeavesTheDockWhereLetGo)
{
    ui::KestruneDock &d = unlocked_dock();
    const QPoint centre = this->centre(d);
    set(QStringLiteral("dock_pos_x"), QStringLiteral("1"));
    set(QStringLiteral("dock_pos_y"), QStringLiteral("2"));
    // Refusing to drop one row fails the whole statement: one statement in
    // one write block forgets both rows or neither.
    m_db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER keep_y BEFORE DELETE ON user_settings WHEN old.key = 'dock_pos_y' "
                                    "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    });
    drag_by(d, {{10, 10}});
    EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), QStringLiteral("1"));
    EXPECT_EQ(setting(QStringLiteral("dock_pos_y")), QStringLiteral("2"));
    EXPECT_EQ(d.pos(), centre + QPoint(10, 10));
    EXPECT_FALSE(d._is_dragging());
    EXPECT_TRUE(d._did_drag_move()) << "the failure skips the rest of the release";
    EXPECT_EQ(pop_override_cursors(), 0);

    // The next drag starts afresh.
    const QPoint start = bare_point(d);
    press(surface_at(d, start), start);
    EXPECT_FALSE(d._did_drag_move());
    release(surface_at(d, start), start);
}

TEST_F(DockDrag, FailedSaveOfYKeepsTheXWrittenBeforeIt)
{
    ui::KestruneDock &d = unlocked_dock();
    const QPoint centre = this->centre(d);
    m_db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER refuse_y BEFORE INSERT ON user_settings WHEN new.key = 'dock_pos_y' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    drag_by(d, {{200, 100}});
    EXPECT_EQ(d.pos(), centre + QPoint(200, 100));
    EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), QString::number(centre.x() + 200));
    EXPECT_EQ(setting(QStringLiteral("dock_pos_y")), std::nullopt);
    EXPECT_FALSE(d._is_dragging());
    EXPECT_EQ(pop_override_cursors(), 0);
}

struct ClampCase
{
    const char *name;
    QPoint wanted; // where the pointer would put the corner
    int width;
    bool collapsed;
    bool no_screen;
    QPoint expected;
};

TEST_F(DockDrag, StaysInsideThePrimaryScreensUsableArea)
{
    // Area (0, 25, 1440, 875): x in [5, 1435 - w], top in [33, 850]
    // (collapsed [25, 850]); with no primary screen (0, 0, 1920, 1080).
    const ClampCase cases[] = {
        {"far left", {-400, 300}, 800, false, false, {5, 300}},
        {"far right, on another screen", {3000, 300}, 800, false, false, {635, 300}},
        {"above the menu bar gap", {200, 0}, 800, false, false, {200, 33}},
        {"below the area, whatever the height", {200, 5000}, 800, false, false, {200, 850}},
        {"wider than the area: the left limit wins", {300, 300}, 1435, false, false, {5, 300}},
        {"collapsed reaches the area's top", {200, -50}, 800, true, false, {200, 25}},
        {"no primary screen, far right", {5000, 5000}, 800, false, true, {1115, 1030}},
        {"no primary screen, top", {100, -5}, 800, false, true, {100, 8}},
    };
    set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    ui::KestruneDock &d = unlocked_dock();
    for (const ClampCase &c : cases) {
        SCOPED_TRACE(c.name);
        m_screen->present = !c.no_screen;
        if (c.collapsed)
            d.collapse_dock();
        else
            d.expand_dock();
        ASSERT_EQ(d.is_collapsed(), c.collapsed);
        d.setFixedWidth(c.width);
        d.move(400, 300);
        // Pressing at the corner makes the pointer name the corner itself.
        const QPoint corner = d.frameGeometry().topLeft();
        d.start_drag(corner);
        d.update_drag(corner + QPoint(0, 10));
        d.update_drag(c.wanted);
        EXPECT_EQ(d.pos(), c.expected);
        d.end_drag();
        EXPECT_FALSE(d._is_dragging());
    }
    m_screen->present = true;
}

TEST_F(DockDrag, LockedDockIgnoresPressMoveAndRelease)
{
    set(QStringLiteral("dock_pos_x"), QStringLiteral("300"));
    ui::KestruneDock &d = dock();
    ASSERT_TRUE(d.is_lock_center_enabled());
    const QStringList writes_before = position_writes();
    const QPoint before = d.pos();
    const QPoint start = bare_point(d);
    QWidget *target = surface_at(d, start);
    press(target, start);
    EXPECT_FALSE(d._is_dragging());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    move_to(target, start + QPoint(200, 200));
    release(target, start + QPoint(200, 200));
    // Called directly the operations do no more.
    d.start_drag(start);
    d.update_drag(start + QPoint(300, 300));
    d.end_drag();
    EXPECT_EQ(d.pos(), before);
    EXPECT_FALSE(d._is_dragging());
    EXPECT_EQ(position_writes(), writes_before);
    EXPECT_EQ(pop_override_cursors(), 0);
}

TEST_F(DockDrag, OnlyALeftPressStartsOnlyAHeldLeftButtonMovesAnyReleaseEnds)
{
    set(QStringLiteral("dock_pos_x"), QStringLiteral("300"));
    set(QStringLiteral("dock_pos_y"), QStringLiteral("200"));
    ui::KestruneDock &d = unlocked_dock();
    const QPoint start = bare_point(d);
    QWidget *target = surface_at(d, start);

    press(target, start, Qt::RightButton);
    EXPECT_FALSE(d._is_dragging());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    release(target, start, Qt::RightButton);

    press(target, start);
    move_to(target, start + QPoint(50, 50), Qt::RightButton);
    EXPECT_EQ(d.pos(), QPoint(300, 200));
    move_to(target, start + QPoint(50, 50), Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(d.pos(), QPoint(350, 250));
    release(target, start + QPoint(50, 50), Qt::RightButton);
    EXPECT_FALSE(d._is_dragging());
    EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), QStringLiteral("350"));
    EXPECT_EQ(pop_override_cursors(), 0);
}

TEST_F(DockDrag, MoveCursorComesOffOnEveryWayADragEnds)
{
    ui::KestruneDock &d = unlocked_dock();
    const QPoint start = bare_point(d);

    // A release that never came: the next press does not push again.
    d.start_drag(start);
    d.update_drag(start + QPoint(40, 40));
    d.start_drag(start + QPoint(40, 40));
    EXPECT_EQ(override_shape(), Qt::SizeAllCursor);
    d.end_drag();
    EXPECT_EQ(pop_override_cursors(), 0);

    // The lock came on during the drag: its release still takes the cursor.
    d.start_drag(start);
    EXPECT_TRUE(d.toggle_lock_center());
    d.end_drag();
    EXPECT_FALSE(d._is_dragging());
    EXPECT_EQ(pop_override_cursors(), 0);
    EXPECT_FALSE(d.toggle_lock_center());

    // A second release, and a release with no drag, pop nothing of others.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    d.start_drag(start);
    d.end_drag();
    d.end_drag();
    EXPECT_EQ(override_shape(), Qt::WaitCursor);
    EXPECT_EQ(pop_override_cursors(), 1);

    // The dock goes while a drag is under way.
    d.start_drag(start);
    m_dock.reset();
    EXPECT_EQ(pop_override_cursors(), 0);
}

TEST_F(DockDrag, ReleaseOverAnotherWindowOrAHiddenDockEndsTheDrag)
{
    set(QStringLiteral("dock_pos_x"), QStringLiteral("300"));
    set(QStringLiteral("dock_pos_y"), QStringLiteral("200"));
    ui::KestruneDock &d = unlocked_dock();
    d.show();
    QWidget elsewhere;
    elsewhere.setGeometry(900, 500, 100, 100);

    // Something else took the mouse: the release arrives at another window.
    QPoint start = bare_point(d);
    press(surface_at(d, start), start);
    move_to(surface_at(d, start), start + QPoint(100, 100));
    release(&elsewhere, start + QPoint(100, 100));
    EXPECT_FALSE(d._is_dragging());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), QStringLiteral("400"));
    EXPECT_EQ(setting(QStringLiteral("dock_pos_y")), QStringLiteral("300"));

    // The system hid the dock in the middle of a drag.
    start = bare_point(d);
    press(surface_at(d, start), start);
    d.hide();
    EXPECT_FALSE(d._is_dragging());
    EXPECT_EQ(pop_override_cursors(), 0);

    // Once the drag is over, releases elsewhere are no business of the dock.
    d.show();
    d.start_drag(bare_point(d));
    d.end_drag();
    release(&elsewhere, QPoint(950, 550));
    EXPECT_EQ(d.pos(), QPoint(400, 300));
}

TEST_F(DockDrag, LockOnCentresAndKeepsTheSavedPlaceLockOffLeavesTheDock)
{
    set(QStringLiteral("dock_pos_x"), QStringLiteral("300"));
    set(QStringLiteral("dock_pos_y"), QStringLiteral("200"));
    ui::KestruneDock &d = unlocked_dock();
    ASSERT_EQ(d.pos(), QPoint(300, 200));
    ASSERT_TRUE(d.brand_handle());
    const QStringList writes_before = position_writes();

    EXPECT_TRUE(d.toggle_lock_center());
    EXPECT_TRUE(d.is_lock_center_enabled());
    EXPECT_EQ(d.pos(), centre(d));
    EXPECT_EQ(setting(QStringLiteral("dock_lock_center")), QStringLiteral("true"));
    EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), QStringLiteral("300"));
    EXPECT_EQ(setting(QStringLiteral("dock_pos_y")), QStringLiteral("200"));
    EXPECT_EQ(d.brand_handle()->cursor().shape(), Qt::ArrowCursor);

    d._toggle_lock_center();
    EXPECT_FALSE(d.is_lock_center_enabled());
    EXPECT_EQ(d.pos(), centre(d));
    EXPECT_EQ(setting(QStringLiteral("dock_lock_center")), QStringLiteral("false"));
    EXPECT_EQ(d.brand_handle()->cursor().shape(), Qt::SizeAllCursor);
    EXPECT_EQ(position_writes(), writes_before);
}

} // namespace
} // namespace kestrune
