// The dock placed on a made-up primary screen: saved positions read from a
// real database (damaged ones included), a placement asked for during
// another, the menu-bar guard, screens that change, come and go, the
// re-placement after a width change, the repaint after a move and the
// reset to the top centre.

#include "core/storage/database.h"
#include "core/storage/sqlite.h"
#include "support/event_wait.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/dock_stage.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;

// A screen as the dock sees one: two geometries and their signals.
class FakeScreen : public QObject
{
    Q_OBJECT

public:
    // The available area starts 25 below the full screen's top, the strip the menu bar takes. The
    // expected positions build on it: a dock at the top sits at y 25 + 8 = 33.
    QRect full{0, 0, 1440, 900};
    QRect available{0, 25, 1440, 875};

    // receivers() is protected in QObject, so the count has to be offered from inside the class.
    // It counts connections, not distinct receivers: a dock that connected twice shows as 2. The
    // signature in SIGNAL() is matched as text at run time, so it has to follow the signal when
    // that is renamed.
    int geometry_listeners() const { return receivers(SIGNAL(geometryChanged(QRect))); }
    int available_listeners() const { return receivers(SIGNAL(availableGeometryChanged(QRect))); }

Q_SIGNALS:
    // Name and argument match QScreen's signals. Changing `full` or `available` emits nothing by
    // itself: a test sets the rectangle and then emits, or checks what happens without the signal.
    void geometryChanged(const QRect &geometry);
    void availableGeometryChanged(const QRect &geometry);
};

// Answers the dock's questions about screens from FakeScreen objects, so a test decides which
// screen is primary and when that changes.
class FakeScreens : public ui::desktop::CanvasScreens
{
    Q_OBJECT

public:
    // Becomes null when the screen is destroyed, so primary() then reports no screen instead of a
    // dangling pointer.
    QPointer<FakeScreen> primary_screen;

    QObject *primary() const override { return primary_screen.data(); }
    QRect geometry(const QObject *screen) const override
    {
        // The cast gives null for a null pointer and for an object of another type; both get an
        // empty rectangle.
        const auto *fake = qobject_cast<const FakeScreen *>(screen);
        return fake ? fake->full : QRect();
    }
    QRect available_geometry(const QObject *screen) const override
    {
        const auto *fake = qobject_cast<const FakeScreen *>(screen);
        return fake ? fake->available : QRect();
    }
    bool has_application() const override { return true; }

    void make_primary(FakeScreen *screen)
    {
        // Set before the signal goes out, so a slot that asks primary() while handling it already
        // gets the new screen. Calling this with the current primary emits again, which the tests
        // use to look for double connections.
        primary_screen = screen;
        Q_EMIT primary_changed(screen);
    }

    int primary_listeners() const { return receivers(SIGNAL(primary_changed(QObject *))); }
};

// Runs the event loop until everything posted so far with 0 ms has run:
// a marker posted last runs after them.
void settle()
{
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    // A failed ASSERT in a helper leaves only the helper: the failure is recorded, but the calling
    // test goes on.
    ASSERT_TRUE(test::run_events_until([&ran] { return ran; }));
}

// The x expected of a centred dock, relative to an area that starts at 0. It never goes below 10:
// 1440 and 800 give 320, while a dock 1430 wide would give 5 and gets 10.
int centred_x(int area_width, int dock_width)
{
    return std::max(10, (area_width - dock_width) / 2);
}

// Swaps the fake screens in before a test builds its dock, so the first placement already sees the
// made-up area. Tests that compare exact positions mostly go through shown_dock(), whose fixed
// width of 800 makes the numbers independent of the dock's content.
class DockPlacement : public test::DockStage
{
protected:
    void SetUp() override
    {
        DockStage::SetUp();
        m_screens->primary_screen = &*m_first;
        ui::desktop::set_canvas_screens(m_screens);
    }

    void TearDown() override
    {
        // The base is torn down while the fake screen is still the primary one; only then is the
        // pointer dropped.
        DockStage::TearDown();
        m_screens->primary_screen = nullptr;
    }

    // The dock shown, 800 wide, at its place.
    KestruneDock &shown_dock()
    {
        KestruneDock &d = dock();
        // Fixed before the placement, since the centre depends on the width: (1440 - 800) / 2 =
        // 320.
        d.setFixedWidth(800);
        d.show();
        d.reposition_in_parent();
        // A width change of a locked dock also posts a placement for later. It has to run here, or
        // it would undo a move the test makes next.
        settle();
        return d;
    }

    void unlock_with(std::optional<QString> x, std::optional<QString> y)
    {
        set(QStringLiteral("dock_lock_center"), QStringLiteral("false"));
        // Both keys go first, so a case that passes no value really has none, even when the case
        // before it in the same loop stored one.
        m_db->delete_setting(QStringLiteral("dock_pos_x"));
        m_db->delete_setting(QStringLiteral("dock_pos_y"));
        if (x)
            set(QStringLiteral("dock_pos_x"), *x);
        if (y)
            set(QStringLiteral("dock_pos_y"), *y);
    }

    // Declared before m_first and so destroyed after it; the QPointer inside is cleared when the
    // screen goes.
    std::shared_ptr<FakeScreens> m_screens = std::make_shared<FakeScreens>();
    // An optional, so that a test can destroy the screen and build another one. The value lives
    // inside the optional, so the new screen is built in the same storage.
    std::optional<FakeScreen> m_first{std::in_place};
};

// Each coordinate is read by itself: with "12.5" and "300" the x counts as absent and is centred,
// while the y stays 300. Blanks around a number are accepted; a fraction, letters or an empty text
// are not.
TEST_F(DockPlacement, DamagedSavedTextCountsAsAbsentAndConstructionSucceeds)
{
    struct Case
    {
        std::optional<QString> x, y;
        std::optional<int> expected_x; // none: centred
        int expected_y;
    } const cases[] = {
        {std::nullopt, "12.5", std::nullopt, 33},
        {"12.5", std::nullopt, std::nullopt, 33},
        {"12.5", "300", std::nullopt, 300},
        {"5", "abc", 10, 33},
        {"5", " 300 ", 10, 300},
        {"", "", std::nullopt, 33},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x.value_or("<absent>").toStdString() << " / "
                                        << c.y.value_or("<absent>").toStdString());
        // The dock of the case before has to go, so that dock() builds a new one and its
        // construction meets the damaged text.
        m_dock.reset();
        unlock_with(c.x, c.y);
        KestruneDock &d = dock();
        EXPECT_FALSE(d.is_lock_center_enabled());
        // No placement was asked for yet, so this is where construction put the dock. Its width is
        // still its own here, hence the computed centre instead of 320.
        EXPECT_EQ(d.x(), c.expected_x.value_or(centred_x(1440, d.width())));
        EXPECT_EQ(d.y(), c.expected_y);
        // Later placements keep working.
        d.setFixedWidth(800);
        d.reposition_in_parent();
        EXPECT_EQ(d.x(), c.expected_x.value_or(320));
        EXPECT_EQ(d.geometry().size(), QSize(800, 62));
    }
}

// An x of 5 is raised to 10 and a y of 0 to 33. An x of 700 would push an 800 wide dock past the
// right edge at 1440, and it comes back centred at 320, not at the edge. A y of 2000 ends at 850,
// which is 50 above the area's bottom at 900.
TEST_F(DockPlacement, SavedPositionIsClampedToTheArea)
{
    struct Case
    {
        QString x, y;
        QPoint expected;
    } const cases[] = {
        {"5", "0", {10, 33}},
        {"700", "2000", {320, 850}},
        {"100", "300", {100, 300}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.x + QLatin1Char(',') + c.y).toStdString());
        m_dock.reset();
        unlock_with(c.x, c.y);
        KestruneDock &d = shown_dock();
        EXPECT_EQ(d.pos(), c.expected);
    }
}

TEST_F(DockPlacement, UnreadableSettingsCountAsNoSavedPosition)
{
    unlock_with("100", "300");
    KestruneDock &d = shown_dock();
    ASSERT_EQ(d.pos(), QPoint(100, 300));
    // Dropped only after the dock was seen at its saved place, so the jump to the default place
    // can come only from the failing read, which must not reach the caller as an exception.
    m_db->transaction([](core::Connection &conn) { conn.execute(QStringLiteral("DROP TABLE user_settings")); });
    d.reposition_in_parent();
    EXPECT_EQ(d.pos(), QPoint(320, 33));
}

TEST_F(DockPlacement, LockedDockWithoutPrimaryScreenUsesTheFallbackArea)
{
    m_screens->primary_screen = nullptr;
    KestruneDock &d = shown_dock();
    // The expected x shows a fallback area 1920 wide that starts at 0: (1920 - 800) / 2 = 560, and
    // y is 0 + 8.
    EXPECT_EQ(d.geometry(), QRect(560, 8, 800, 62));
    // Nothing to compare against: the guard leaves the dock alone.
    d.move(560, -5);
    d._check_dock_clear_of_menu_bar();
    EXPECT_EQ(d.y(), -5);
}

// At the first move or resize of the dock, runs `before` and asks for a
// placement, and notes where the dock stood right after that request.
class NestedPlacement : public QObject
{
public:
    NestedPlacement(KestruneDock &dock, std::function<void()> before) : m_dock(dock), m_before(std::move(before)) {}
    // Stays empty when no move or resize arrived, which the test reports as a failure of its own
    // set-up.
    std::optional<QRect> after_nested_call;

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Works once: after the first nested request is noted, later moves and resizes pass
        // untouched. Returning false lets the dock handle the event as usual.
        if (after_nested_call || (event->type() != QEvent::Move && event->type() != QEvent::Resize))
            return false;
        m_before();
        m_dock.reposition_in_parent();
        // Qt sends the move event after the geometry is set, so this already shows the outer
        // placement's target unless the nested call changed it.
        after_nested_call = m_dock.geometry();
        return false;
    }

private:
    KestruneDock &m_dock;
    std::function<void()> m_before;
};

TEST_F(DockPlacement, PlacementAskedForDuringAnotherDoesNothing)
{
    KestruneDock &d = shown_dock();
    // Away from the default place, so that the placement below has a move to send; a dock already
    // at its target would send none. The filter is installed afterwards so that it does not react
    // to this move.
    d.move(200, 400);
    // A nested placement would take the dock to the new area at once.
    NestedPlacement nested(d, [this] { m_first->available = QRect(0, 100, 1440, 800); });
    d.installEventFilter(&nested);
    d.reposition_in_parent();
    d.removeEventFilter(&nested);
    ASSERT_TRUE(nested.after_nested_call.has_value()) << "the placement sent no move or resize";
    EXPECT_EQ(nested.after_nested_call->topLeft(), QPoint(320, 33));
    EXPECT_EQ(d.pos(), QPoint(320, 33));
    // The outer placement finished, and the next one is not blocked.
    d.reposition_in_parent();
    // The area the filter set, with its top at 100, counts only now: 100 + 8 = 108.
    EXPECT_EQ(d.pos(), QPoint(320, 108));
}

TEST_F(DockPlacement, GuardTicksForTheDocksWholeLife)
{
    KestruneDock &d = dock();
    QTimer *guard = d._menu_bar_guard();
    ASSERT_NE(guard, nullptr) << "the first placement starts the guard";
    EXPECT_EQ(guard->interval(), 1500);
    EXPECT_FALSE(guard->isSingleShot());
    EXPECT_TRUE(guard->isActive());
    d.reposition_in_parent();
    // A further placement must keep the same timer and not start a second one beside it.
    EXPECT_EQ(d._menu_bar_guard(), guard);
    d.close();
    EXPECT_TRUE(guard->isActive());
}

TEST_F(DockPlacement, GuardPutsBackADockFoundInsideTheMenuBar)
{
    KestruneDock &d = shown_dock();
    d.move(320, 20);
    // Nothing calls the guard here, its own timer has to do it: y 20 lies above the area's top at
    // 25, and the wait of 5000 ms leaves room for several ticks of 1500 ms.
    EXPECT_TRUE(test::run_events_until([&] { return d.y() == 33; }, 5000));
    d.move(500, 300);
    d._check_dock_clear_of_menu_bar();
    EXPECT_EQ(d.pos(), QPoint(500, 300)) << "a dock lower down or to the side stays";
}

TEST_F(DockPlacement, GuardLeavesAHiddenOrCollapsedDockAlone)
{
    set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    KestruneDock &d = shown_dock();
    d.collapse_dock();
    ASSERT_TRUE(d.is_collapsed());
    d.move(320, 20);
    d._check_dock_clear_of_menu_bar();
    EXPECT_EQ(d.y(), 20) << "collapsed";
    // Expanded again before hiding, so the second half tests the hidden state alone.
    d.expand_dock();
    d.hide();
    d.move(320, 20);
    d._check_dock_clear_of_menu_bar();
    EXPECT_EQ(d.y(), 20) << "hidden";
}

TEST_F(DockPlacement, NothingPlacesTheDockDuringADrag)
{
    set(QStringLiteral("dock_lock_center"), QStringLiteral("false"));
    KestruneDock &d = shown_dock();
    d.start_drag(d.pos() + QPoint(30, 20));
    ASSERT_TRUE(d._is_dragging()) << "an unlocked dock drags";
    d.move(320, 20);
    d._check_dock_clear_of_menu_bar();
    EXPECT_EQ(d.y(), 20) << "guard";
    // Both ways in are tried, the direct call and the screen's signal. Such placements run on a
    // later turn of the loop, so only after settle() does an unchanged y prove that the drag held
    // them off.
    d._on_usable_area_changed();
    Q_EMIT m_first->availableGeometryChanged(m_first->available);
    settle();
    EXPECT_EQ(d.y(), 20) << "usable area change";
    d.end_drag();
}

TEST_F(DockPlacement, FirstPlacementWatchesThePrimaryScreenOnce)
{
    KestruneDock &d = dock();
    EXPECT_TRUE(d._is_watching_screen(&*m_first));
    EXPECT_EQ(m_first->available_listeners(), 1);
    EXPECT_EQ(m_first->geometry_listeners(), 1);
    EXPECT_EQ(m_screens->primary_listeners(), 1);
    d.reposition_in_parent();
    // Three ways that could connect a second time: another placement, a direct request to watch,
    // and the same screen announced as primary again. The counts must stay at 1.
    d._watch_screen_for_menu_bar(&*m_first);
    m_screens->make_primary(&*m_first);
    settle();
    EXPECT_EQ(m_first->available_listeners(), 1);
    EXPECT_EQ(m_first->geometry_listeners(), 1);
    EXPECT_EQ(m_screens->primary_listeners(), 1);
}

TEST_F(DockPlacement, ScreenSignalsPlaceTheDockOnTheNextTurn)
{
    for (const bool whole_screen : {false, true}) {
        SCOPED_TRACE(whole_screen ? "geometryChanged" : "availableGeometryChanged");
        KestruneDock &d = shown_dock();
        const int top = whole_screen ? 40 : 60;
        m_first->available = QRect(0, top, 1440, 800);
        if (whole_screen)
            Q_EMIT m_first->geometryChanged(m_first->full);
        else
            Q_EMIT m_first->availableGeometryChanged(m_first->available);
        // The loop keeps one dock: the first pass starts at 33 and ends at 60 + 8 = 68, which is
        // where the second pass starts before it goes to 40 + 8 = 48.
        EXPECT_EQ(d.y(), whole_screen ? 68 : 33) << "not at once";
        settle();
        EXPECT_EQ(d.pos(), QPoint(320, top + 8));
    }
}

TEST_F(DockPlacement, NewPrimaryScreenIsWatchedAndTheOldOneStays)
{
    KestruneDock &d = shown_dock();
    FakeScreen second;
    second.available = QRect(0, 0, 1920, 1050);
    m_screens->make_primary(&second);
    EXPECT_TRUE(d._is_watching_screen(&second));
    EXPECT_EQ(second.available_listeners(), 1);
    EXPECT_EQ(second.geometry_listeners(), 1);
    EXPECT_EQ(m_first->available_listeners(), 1);
    EXPECT_EQ(d.y(), 33) << "not at once";
    settle();
    // Centred on the new screen's available area: (1920 - 800) / 2 = 560, and 0 + 8 = 8.
    EXPECT_EQ(d.pos(), QPoint(560, 8));
    m_screens->make_primary(&second);
    EXPECT_EQ(second.available_listeners(), 1);
}

TEST_F(DockPlacement, ScreenPluggedInAgainIsWatchedAgain)
{
    KestruneDock &d = shown_dock();
    FakeScreen second;
    m_screens->make_primary(&second);
    // Kept only to be compared with the new screen's address; the object behind it is gone after
    // the reset.
    const void *address = &*m_first;
    // By now the second screen is primary, so this removes a screen the dock still watches but no
    // longer stands on. A dock that remembered only the address would take the new screen for one
    // it already watches and never connect to it.
    m_first.reset();
    m_first.emplace();
    // The new screen usually takes the old one's address, which is the
    // case that matters; either way it has to be connected.
    RecordProperty("same_address", address == &*m_first ? "yes" : "no");
    m_first->available = QRect(0, 50, 1440, 850);
    m_screens->make_primary(&*m_first);
    EXPECT_TRUE(d._is_watching_screen(&*m_first));
    EXPECT_EQ(m_first->available_listeners(), 1);
    EXPECT_EQ(m_first->geometry_listeners(), 1);
    settle();
    EXPECT_EQ(d.y(), 58);
    m_first->available = QRect(0, 70, 1440, 830);
    // The count alone does not show that the connection works, so the new screen also has to move
    // the dock: 70 + 8 = 78.
    Q_EMIT m_first->availableGeometryChanged(m_first->available);
    settle();
    EXPECT_EQ(d.y(), 78);
}

TEST_F(DockPlacement, WidthChangeOfALockedDockPlacesItAgain)
{
    KestruneDock &d = shown_dock();
    d.setFixedWidth(600);
    EXPECT_EQ(d.x(), 320) << "not at once";
    settle();
    // (1440 - 600) / 2 = 420; y and height stay as they were.
    EXPECT_EQ(d.geometry(), QRect(420, 33, 600, 62));

    d.move(100, 300);
    d.setFixedHeight(40);
    settle();
    EXPECT_EQ(d.pos(), QPoint(100, 300)) << "a height change places nothing";
}

TEST_F(DockPlacement, WidthChangeOfAnUnlockedDockKeepsItsPlace)
{
    unlock_with(std::nullopt, std::nullopt);
    KestruneDock &d = shown_dock();
    d.move(100, 300);
    d.setFixedWidth(600);
    settle();
    EXPECT_EQ(d.pos(), QPoint(100, 300));
}

// Notes what a widget was asked to repaint.
class PaintRecorder : public QWidget
{
public:
    // Added up over paint events, since Qt may deliver one repaint in several pieces.
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override { painted += event->region(); }
};

TEST_F(DockPlacement, MoveRepaintsTheParentAroundBothPlaces)
{
    PaintRecorder parent;
    parent.resize(1200, 200);
    parent.show();
    KestruneDock child(m_db, &parent);
    child.setFixedSize(800, 62);
    child.setGeometry(140, 30, 800, 62);
    // The parent's first full paint has to be over before the record is cleared, or it would hide
    // which part the call below asked for.
    ASSERT_TRUE(test::run_events_until([&parent] { return !parent.painted.isEmpty(); }));
    settle();
    parent.painted = QRegion();
    child._invalidate_parent_area(QRect(100, 30, 800, 62));
    ASSERT_TRUE(test::run_events_until([&parent] { return !parent.painted.isEmpty(); }));
    // The old place spans x 100 to 899 and the new one 140 to 939, both y 30 to 91. Together, with
    // 16 more on each side, that is 84 to 955 and 14 to 107. The parent is large enough that
    // nothing is cut off.
    EXPECT_EQ(parent.painted.boundingRect(), QRect(QPoint(84, 14), QPoint(955, 107)));
}

TEST_F(DockPlacement, ResetForgetsBothKeysAndCentresWithTheLockOff)
{
    struct Case
    {
        std::optional<QString> x, y;
    } const cases[] = {{"100", "300"}, {"100", std::nullopt}, {std::nullopt, std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x.has_value() << c.y.has_value());
        m_dock.reset();
        unlock_with(c.x, c.y);
        KestruneDock &d = shown_dock();
        // Away from both the saved place and the centre, so the reset has to move the dock to
        // pass.
        d.move(50, 500);
        d._reset_position_center();
        EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), std::nullopt);
        EXPECT_EQ(setting(QStringLiteral("dock_pos_y")), std::nullopt);
        // The lock stays off, yet the dock is centred: without saved keys an unlocked dock takes
        // the default place.
        EXPECT_EQ(d.pos(), QPoint(320, 33));
        EXPECT_FALSE(d.is_lock_center_enabled());
    }
}

TEST_F(DockPlacement, ResetThatCannotDeleteKeepsThePositionAndPlacesNothing)
{
    unlock_with("100", "300");
    KestruneDock &d = shown_dock();
    d.move(50, 500);
    // SQLite now refuses every delete of a settings row, while reading still works, so the checks
    // below can see the kept values. It has to come after unlock_with(), which deletes rows
    // itself.
    m_db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER keep_settings BEFORE DELETE ON user_settings "
                                    "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    });
    EXPECT_ANY_THROW(d._reset_position_center());
    EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), QStringLiteral("100"));
    EXPECT_EQ(setting(QStringLiteral("dock_pos_y")), QStringLiteral("300"));
    // The exception leaves the reset before any placement, so the dock stays where the test moved
    // it and the stored position is not half removed.
    EXPECT_EQ(d.pos(), QPoint(50, 500));
}

} // namespace
} // namespace kestrune

#include "test_dock_placement.moc"
