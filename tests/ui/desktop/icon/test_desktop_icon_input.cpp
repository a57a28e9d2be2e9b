// Pointer and keys on desktop icons: selection by click, the drag threshold,
// group drags with their clamping, drops (free ground, fence, folder icon,
// another workspace's dock button), the undo entry, events the icon leaves
// to the canvas, and a position write that fails in the middle of a drop.
//
// The exact calls an icon makes are checked on a recording parent; what
// reaches the database, the widgets and the toast is checked on a real
// canvas over a real database file.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "base/profile.h"
#include "support/doubles/recording_icon_host.h"
#include "support/test_env.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/desktop/fence/fence.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DatabaseManager;
using core::DesktopItem;
using core::VirtualEngine;
using test::RecordingIconHost;
using ui::DockWorkspaceButton;
using ui::desktop::DesktopFenceWidget;
using Icon = ui::desktop::DraggableDesktopIcon;

// Where on the tile the pointer grabs it (its centre).
const QPoint kGrab(51, 54);

// One press-move-release cycle on an icon, with the pointer tracked in
// global coordinates as the window system reports it, while the icon itself
// moves under it.
class Pointer
{
public:
    // The icon is borrowed, not owned, so it has to outlive this object. A reload that deletes
    // icons must not happen before the last call made here.
    explicit Pointer(Icon *icon)
        : m_icon(icon)
    {
    }

    // Stores the grab point in global coordinates before the event is sent, since the icon may
    // move afterwards and its local coordinates with it. Setting m_now as well lets a release
    // without any move land on the press point.
    void press(Qt::KeyboardModifiers modifiers = {})
    {
        m_press = m_icon->mapToGlobal(kGrab);
        m_now = m_press;
        QTest::mousePress(m_icon, Qt::LeftButton, modifiers, kGrab);
    }
    // The delta counts from the press, not from the previous step: {40, 0} followed by {-20, 30}
    // ends 20 left of and 30 below the press point, not 20 right of it.
    void move_by(const QPoint &delta) { move_to_global(m_press + delta); }
    void move_to_global(const QPoint &global)
    {
        m_now = global;
        // The local position is worked out anew for each move because the icon follows the
        // pointer. Once it has moved 40 right with the pointer 40 right, the pointer maps back to
        // kGrab, and passing kGrab + delta instead would count the movement twice.
        QTest::mouseMove(m_icon, m_icon->mapFromGlobal(global));
    }
    void release(Qt::KeyboardModifiers modifiers = {})
    {
        // Released where the pointer was last put, even if the icon did not follow it there
        // because it was clamped or the step was below the threshold.
        QTest::mouseRelease(m_icon, Qt::LeftButton, modifiers, m_icon->mapFromGlobal(m_now));
    }
    // Sends a single move between press and release, so tests that look at the state in the middle
    // of a drag call the three steps themselves. The modifiers go with the press and the release;
    // the move carries no modifiers of its own.
    void drag(const QPoint &delta, Qt::KeyboardModifiers modifiers = {})
    {
        press(modifiers);
        move_by(delta);
        release(modifiers);
    }

private:
    Icon *m_icon;
    QPoint m_press;
    QPoint m_now;
};

// Stored coordinates are cut down to whole pixels, so a fraction in a stored place would go
// unnoticed in every comparison made through this.
QPoint pos_of(const DesktopItem &item)
{
    return {int(item.pos_x), int(item.pos_y)};
}

// Sends a mouse event as QTest would, but with the buttons held chosen.
bool send_mouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // QTest keeps its own record of held buttons, which rules out states such as a move with the
    // left button held but never pressed on the icon. Building the event by hand leaves that
    // record untouched and lets the caller pick both the button and the held buttons.
    QMouseEvent event(type, QPointF(kGrab), QPointF(widget->mapToGlobal(kGrab)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// Counts the input events that reach a widget, that is, those its child
// left to it.
class PassedOn : public QObject
{
public:
    // Qt offers a mouse or key event that a widget ignores to its parent next. A filter on the
    // parent therefore sees an icon's event only when the icon did not accept it. Types are
    // appended in order of arrival.
    explicit PassedOn(QWidget *watched) { watched->installEventFilter(this); }
    QList<QEvent::Type> types;

protected:
    // Returns false in every case, so the watched widget still handles the event as it would
    // without the filter. Other event types, such as paint or move events, are not recorded.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            types << event->type();
            break;
        case QEvent::KeyPress:
            // QTest presses a modifier on its own before the key it holds.
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Control:
            case Qt::Key_Shift:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
                break;
            default:
                types << event->type();
            }
            break;
        default:
            break;
        }
        return false;
    }
};

// ---------------------------------------------------------------------------
// The recording parent: the exact calls an icon makes.

class IconInputRecorded : public ::testing::Test
{
protected:
    // The engine and the recording parent share one database, so a place written through the
    // parent can be read back through the engine. The parent has to know the active workspace
    // before its id is taken on the last line.
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("icon-input"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<VirtualEngine>(m_db);
        m_host = std::make_unique<RecordingIconHost>(m_db);
        m_host->workspace = m_engine->get_active_workspace();
        m_workspace = *m_host->workspace.id;
    }

    // The held buttons are a global of QTest, so a button left down by an aborted test would
    // otherwise carry over into the next one.
    void TearDown() override
    {
        // A failed case may leave QTest believing a button is still held.
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
    }

    // An icon on the recording parent for a stored item.
    Icon *icon(const QString &name, const QPoint &at, bool selected = false)
    {
        // The item is stored before the widget is made, which gives it the id that position writes
        // and undo entries need. Its path is only text here: no file is created under it.
        const DesktopItem item = m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), name,
                                                            m_dir + QLatin1Char('/') + name, at.x(), at.y());
        // The recording parent is the icon's Qt parent and deletes it, so tests keep plain
        // pointers and must not delete them.
        auto *made = new Icon(item, nullptr, m_host.get());
        made->set_selected(selected);
        return made;
    }

    // Names come in the order of m_host->icons(), and the expected lists are compared in order
    // too, so rows have to name the icons as A, B, C and not in the order they were clicked.
    QStringList selected() const
    {
        QStringList names;
        for (const Icon *each : m_host->icons()) {
            if (each->_is_selected())
                names << each->item().name;
        }
        return names;
    }

    // Reads the place back from the database instead of asking the widget, which is how a test
    // tells a stored move from one that only changed the screen. The item must still exist, since
    // the result is dereferenced unchecked.
    QPoint stored(const Icon *of) const { return pos_of(*m_engine->get_desktop_item_by_id(*of->item().id)); }

    // Spells one move as it appears in the recorded _record_move_undo call: item 7 coming from
    // (100, 200) is "7@100,200". Tests pass the place before the drag, because that is what an
    // undo has to restore.
    QString entry(const Icon *of, const QPoint &at) const
    {
        return QStringLiteral("%1@%2,%3").arg(*of->item().id).arg(at.x()).arg(at.y());
    }

    // Members are destroyed in reverse order, so the recording parent and its child icons go
    // before the engine and the database they were built on.
    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<VirtualEngine> m_engine;
    std::unique_ptr<RecordingIconHost> m_host;
    qint64 m_workspace = 0;
};

// Rows describe clicks on icon A while B and C stand by. Press and release have separate modifiers
// because a key can be let go in between, and each half has its own effect on the selection.
struct SelectionRow
{
    const char *name;
    QStringList selected_before;
    Qt::KeyboardModifiers press_modifiers;
    Qt::KeyboardModifiers release_modifiers;
    QStringList after_press;
    QStringList after_release;
};

void PrintTo(const SelectionRow &row, std::ostream *os)
{
    *os << row.name;
}

class ClickSelection : public IconInputRecorded, public ::testing::WithParamInterface<SelectionRow>
{
};

// A press on an icon that is already selected must keep the whole selection, or a group could
// never be grabbed for a drag. Narrowing to the clicked icon therefore waits for a release that
// ended no drag and had no modifier.
TEST_P(ClickSelection, PressSelectsOrTogglesAndAPlainReleaseNarrows)
{
    const SelectionRow &row = GetParam();
    Icon *a = icon(QStringLiteral("A"), {100, 100}, row.selected_before.contains(QStringLiteral("A")));
    icon(QStringLiteral("B"), {300, 100}, row.selected_before.contains(QStringLiteral("B")));
    icon(QStringLiteral("C"), {500, 100}, row.selected_before.contains(QStringLiteral("C")));
    Pointer pointer(a);

    pointer.press(row.press_modifiers);
    EXPECT_EQ(selected(), row.after_press);
    pointer.release(row.release_modifiers);
    EXPECT_EQ(selected(), row.after_release);
    // No move is sent between press and release, so the release has to end the press state without
    // marking the icon as moved.
    EXPECT_FALSE(a->_is_dragging());
    EXPECT_FALSE(a->_has_moved());
}

// In the last row the Control press takes A out of {A, B}, leaving {B}, and the plain release then
// selects A alone. The narrowing thus goes by the modifiers at the release, not by those at the
// press.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClickSelection,
    ::testing::Values(
        SelectionRow{"unselected_icon_is_selected_alone_at_the_press", {"B"}, {}, {}, {"A"}, {"A"}},
        SelectionRow{"one_of_several_keeps_them_all_until_the_release", {"A", "B", "C"}, {}, {}, {"A", "B", "C"}, {"A"}},
        SelectionRow{"control_press_unselects_only_it", {"A", "B"}, Qt::ControlModifier, Qt::ControlModifier, {"B"}, {"B"}},
        SelectionRow{"shift_press_adds_it", {"B"}, Qt::ShiftModifier, Qt::ShiftModifier, {"A", "B"}, {"A", "B"}},
        SelectionRow{"control_press_plain_release_narrows_to_it", {"A", "B"}, Qt::ControlModifier, {}, {"B"}, {"A"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Steps are pointer offsets from the press point, as Pointer::move_by takes them. expected_offset
// is how far the icon ends up from its start, which differs from the last step when that step is
// ignored.
struct StepsRow
{
    const char *name;
    QList<QPoint> steps;
    QPoint expected_offset;
    bool drags;
};

void PrintTo(const StepsRow &row, std::ostream *os)
{
    *os << row.name;
}

class DragThreshold : public IconInputRecorded, public ::testing::WithParamInterface<StepsRow>
{
};

// The distance is |dx| + |dy|: {2, 1} makes 3 and drags, {-1, -1} makes 2 and stays a click. The
// same test applies to later steps, so after {40, 0} a step to {1, 1} is ignored and the icon
// stays 40 to the right.
TEST_P(DragThreshold, ManhattanThreeFromThePressPointStartsTheDrag)
{
    const StepsRow &row = GetParam();
    Icon *a = icon(QStringLiteral("A"), {300, 300});
    Pointer pointer(a);
    pointer.press();
    for (const QPoint &step : row.steps)
        pointer.move_by(step);
    EXPECT_EQ(a->pos(), QPoint(300, 300) + row.expected_offset);
    // Once set, the moved mark survives a return to the press point, so such a release still ends
    // a drag and not a click.
    EXPECT_EQ(a->_has_moved(), row.drags);

    // Calls made during the moves are dropped, so what follows shows only what the release did.
    m_host->calls.clear();
    pointer.release();
    // A drag ends in a placement; a click does not place anything.
    EXPECT_EQ(m_host->calls.contains(QStringLiteral("adjust_icon_if_overlapping(A)")), row.drags);
    // Holds for both kinds of row: a drag stores the exact place with no grid snapping, and a
    // click leaves the stored (300, 300) as it was.
    EXPECT_EQ(stored(a), QPoint(300, 300) + row.expected_offset);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DragThreshold,
    ::testing::Values(StepsRow{"two_right_is_a_click", {{2, 0}}, {0, 0}, false},
                      StepsRow{"two_right_one_down_drags", {{2, 1}}, {2, 1}, true},
                      StepsRow{"three_up_drags", {{0, -3}}, {0, -3}, true},
                      StepsRow{"one_left_one_up_is_a_click", {{-1, -1}}, {0, 0}, false},
                      StepsRow{"back_near_the_press_point_keeps_the_last_step", {{40, 0}, {1, 1}}, {40, 0}, true},
                      StepsRow{"every_step_is_measured_from_the_press", {{40, 0}, {-20, 30}}, {-20, 30}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The icon at the first start is the one grabbed. All of them are selected, so they move as a
// group, and expected lists their places in the same order as starts.
struct ClampRow
{
    const char *name;
    QSize canvas;
    QList<QPoint> starts;
    QPoint delta;
    QList<QPoint> expected;
};

void PrintTo(const ClampRow &row, std::ostream *os)
{
    *os << row.name;
}

class DragClamping : public IconInputRecorded, public ::testing::WithParamInterface<ClampRow>
{
};

// Each icon is limited separately, not the group as a block, so icons may end up on top of each
// other at an edge. An icon is 102 by 108: on a canvas of 1000 by 800 the furthest place is 1000 -
// 102 - 10 = 888 across and 800 - 108 - 10 = 682 down.
TEST_P(DragClamping, EachIconIsKeptOnTheCanvasOnItsOwn)
{
    const ClampRow &row = GetParam();
    m_host->resize(row.canvas);
    QList<Icon *> icons;
    for (const QPoint &start : row.starts)
        icons << icon(QStringLiteral("I%1").arg(icons.size()), start, true);
    Pointer pointer(icons.constFirst());
    // Positions are read before the release, so the limit has to be applied by the move itself and
    // not by the placement at the end.
    pointer.press();
    pointer.move_by(row.delta);
    QList<QPoint> positions;
    for (const Icon *each : icons)
        positions << each->pos();
    EXPECT_EQ(positions, row.expected);
    pointer.release();
}

// In the last row the right limit would be 100 - 102 - 10 = -12, which is less than the left
// margin of 10. The top left margins win, so the icon stays at (10, 60) and does not go off the
// canvas.
INSTANTIATE_TEST_SUITE_P(
    Rows, DragClamping,
    ::testing::Values(
        ClampRow{"group_against_the_right_edge_closes_up", {1000, 800}, {{600, 200}, {760, 200}}, {400, 0}, {{888, 200}, {888, 200}}},
        ClampRow{"group_against_the_bottom_edge_closes_up", {1000, 800}, {{100, 500}, {100, 640}}, {0, 300}, {{100, 682}, {100, 682}}},
        ClampRow{"an_icon_at_the_edge_stops_while_the_other_goes_on", {1000, 800}, {{200, 300}, {800, 300}}, {150, 0}, {{350, 300}, {888, 300}}},
        ClampRow{"never_left_of_ten_or_above_sixty", {1000, 800}, {{50, 100}, {300, 300}}, {-400, -400}, {{10, 60}, {10, 60}}},
        ClampRow{"a_canvas_too_small_for_the_icon_keeps_the_top_left_margins", {100, 100}, {{10, 60}}, {30, 30}, {{10, 60}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The Control press unselects A before the drag begins, yet A is the grabbed icon and has to
// follow the pointer together with the remaining selection. The release carries Control as well
// and so does not narrow the selection back to A.
TEST_F(IconInputRecorded, AControlPressThenDragMovesTheIconButLeavesItUnselected)
{
    Icon *a = icon(QStringLiteral("A"), {100, 100}, true);
    Icon *b = icon(QStringLiteral("B"), {300, 100}, true);
    Pointer(a).drag({30, 40}, Qt::ControlModifier);
    EXPECT_EQ(a->pos(), QPoint(130, 140));
    EXPECT_EQ(b->pos(), QPoint(330, 140));
    EXPECT_EQ(selected(), QStringList{QStringLiteral("B")});
    EXPECT_EQ(stored(a), QPoint(130, 140));
}

// Grabbing B, the middle icon, shows that order follows the group and not the grab: places are
// announced as A, B, C, while the folder drop and the overlap check name B as the grabbed icon.
TEST_F(IconInputRecorded, AGroupDropOnFreeGroundStoresEveryPlaceWithOneUndoEntry)
{
    Icon *a = icon(QStringLiteral("A"), {100, 200}, true);
    Icon *b = icon(QStringLiteral("B"), {300, 200}, true);
    Icon *c = icon(QStringLiteral("C"), {500, 200}, true);
    QSignalSpy moved(b, &Icon::moved);
    Pointer pointer(b);
    pointer.press();
    pointer.move_by({50, 60});
    // The move has already produced calls of its own, such as fence highlighting, which would
    // otherwise stand before the ones expected from the release.
    m_host->calls.clear();
    pointer.release();

    // The order matters: highlights go first, then the folder drop gets its chance, and only when
    // it declines is the grabbed icon moved clear of others. Undo is recorded after that as one
    // entry for the group, holding the places before the drag.
    EXPECT_EQ(m_host->calls,
              QStringList({QStringLiteral("clear_fence_drop_highlights()"),
                           QStringLiteral("try_drop_icons_into_virtual_folder(A,B,C;B)"),
                           QStringLiteral("adjust_icon_if_overlapping(B)"),
                           QStringLiteral("_record_move_undo(%1 %2 %3)")
                               .arg(entry(a, {100, 200}), entry(b, {300, 200}), entry(c, {500, 200})),
                           QStringLiteral("_restack_canvas_layers()")}));
    EXPECT_EQ(stored(a), QPoint(150, 260));
    EXPECT_EQ(stored(b), QPoint(350, 260));
    EXPECT_EQ(stored(c), QPoint(550, 260));
    // The item held by the widget must follow the stored place, or the next drag and the next undo
    // entry would start from an outdated one.
    EXPECT_EQ(pos_of(a->item()), QPoint(150, 260));
    // Announced through the grabbed icon, once per stored icon, in order.
    ASSERT_EQ(moved.size(), 3);
    EXPECT_EQ(moved.at(0), QVariantList({*a->item().id, 150, 260}));
    EXPECT_EQ(moved.at(2), QVariantList({*c->item().id, 550, 260}));
}

// Edge already sits at the left margin of 10, so a drag by -100 leaves it there while Free goes
// from 300 to 200. Edge is still written and announced, but an undo of it would do nothing, so
// only Free is in the entry.
TEST_F(IconInputRecorded, AnIconThatKeepsItsPlaceIsStoredAgainButIsNotInTheUndoEntry)
{
    Icon *edge = icon(QStringLiteral("Edge"), {10, 300}, true);
    Icon *free = icon(QStringLiteral("Free"), {300, 300}, true);
    // A stale stored place shows whether the release stored the icon again.
    m_engine->update_desktop_item_pos(*edge->item().id, 999, 999);
    QSignalSpy moved(free, &Icon::moved);
    Pointer pointer(free);
    pointer.press();
    pointer.move_by({-100, 0});
    m_host->calls.clear();
    pointer.release();

    EXPECT_EQ(stored(edge), QPoint(10, 300));
    EXPECT_EQ(stored(free), QPoint(200, 300));
    EXPECT_EQ(moved.size(), 2);
    EXPECT_TRUE(m_host->calls.contains(QStringLiteral("_record_move_undo(%1)").arg(entry(free, {300, 300}))));
}

// A pointer offset of {-20, -20} is well past the threshold, so this is a drag, but (10, 60) is
// the top left limit and the icon cannot go further. The place is stored and announced once, and
// the undo call is left out entirely, not made with an empty list.
TEST_F(IconInputRecorded, ADragThatLeavesEveryIconInPlaceMakesNoUndoEntry)
{
    Icon *corner = icon(QStringLiteral("Corner"), {10, 60}, true);
    QSignalSpy moved(corner, &Icon::moved);
    Pointer pointer(corner);
    pointer.press();
    pointer.move_by({-20, -20});
    m_host->calls.clear();
    pointer.release();

    EXPECT_TRUE(corner->_has_moved());
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(m_host->calls,
              QStringList({QStringLiteral("clear_fence_drop_highlights()"),
                           QStringLiteral("try_drop_icons_into_virtual_folder(Corner;Corner)"),
                           QStringLiteral("adjust_icon_if_overlapping(Corner)"),
                           QStringLiteral("_restack_canvas_layers()")}));
}

// The recording parent is told to report that it took the icons. The release must then stop
// placing them: no overlap check, no stored place, no signal and no undo entry, since a taken icon
// may no longer have a row to update.
TEST_F(IconInputRecorded, AFolderDropStoresNoPlaceAndMakesNoUndoEntry)
{
    Icon *a = icon(QStringLiteral("A"), {100, 200}, true);
    Icon *b = icon(QStringLiteral("B"), {300, 200}, true);
    m_host->drop_into_folder_answer = true;
    QSignalSpy moved(a, &Icon::moved);
    Pointer pointer(a);
    pointer.press();
    pointer.move_by({40, 0});
    m_host->calls.clear();
    pointer.release();

    EXPECT_EQ(m_host->calls, QStringList({QStringLiteral("clear_fence_drop_highlights()"),
                                          QStringLiteral("try_drop_icons_into_virtual_folder(A,B;A)"),
                                          QStringLiteral("_restack_canvas_layers()")}));
    EXPECT_EQ(stored(a), QPoint(100, 200));
    EXPECT_EQ(stored(b), QPoint(300, 200));
    EXPECT_TRUE(moved.isEmpty());
}

// The item is filled in by hand, id included, because there is no database to store it in. The
// widget's item still follows the drag, but moved announces stored places, so without a write it
// stays silent, and there is no undo entry either.
TEST_F(IconInputRecorded, WithoutAnEngineThePlacesChangeInMemoryOnly)
{
    RecordingIconHost bare; // no database, no engine
    DesktopItem item;
    item.id = 41;
    item.name = QStringLiteral("Bare");
    item.pos_x = 200;
    item.pos_y = 200;
    auto *bare_icon = new Icon(item, nullptr, &bare);
    QSignalSpy moved(bare_icon, &Icon::moved);
    Pointer(bare_icon).drag({25, 35});

    EXPECT_EQ(pos_of(bare_icon->item()), QPoint(225, 235));
    EXPECT_TRUE(moved.isEmpty());
    // The recorded undo call has its arguments in the same string, so the calls are joined and
    // searched for the name, where an exact match would miss it.
    EXPECT_FALSE(bare.calls.join(QLatin1Char(' ')).contains(QLatin1String("_record_move_undo")));
}

// Places are written one by one and not in a single transaction for the group. The refused icon in
// the middle keeps its stored place and is left out of the signals and the undo entry, while the
// icons before and after it go through.
TEST_F(IconInputRecorded, AFailedWriteCostsOnlyThatIconItsPlace)
{
    Icon *a = icon(QStringLiteral("A"), {100, 200}, true);
    Icon *b = icon(QStringLiteral("B"), {300, 200}, true);
    Icon *c = icon(QStringLiteral("C"), {500, 200}, true);
    const qint64 refused = *b->item().id;
    // The trigger is made after the icons are stored and fires only when pos_x of that one row is
    // updated. This makes a real database error appear at the second of three writes.
    m_db->transaction([refused](core::Connection &conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER refuse_one BEFORE UPDATE OF pos_x ON workspace_desktop_items "
                                    "WHEN NEW.id = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .arg(refused));
    });
    QSignalSpy moved(a, &Icon::moved);
    Pointer pointer(a);
    pointer.press();
    pointer.move_by({20, 20});
    m_host->calls.clear();
    pointer.release();

    EXPECT_FALSE(a->_is_dragging());
    EXPECT_EQ(stored(a), QPoint(120, 220));
    EXPECT_EQ(stored(b), QPoint(300, 200));
    EXPECT_EQ(stored(c), QPoint(520, 220));
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved.at(0).at(0).toLongLong(), *a->item().id);
    EXPECT_EQ(moved.at(1).at(0).toLongLong(), *c->item().id);
    // The first two calls, clearing the highlights and trying the folder drop, are skipped; they
    // are covered by the group drop above. The restack at the end must still happen in spite of
    // the failed write.
    EXPECT_EQ(m_host->calls.mid(2), QStringList({QStringLiteral("adjust_icon_if_overlapping(A)"),
                                                 QStringLiteral("_record_move_undo(%1 %2)")
                                                     .arg(entry(a, {100, 200}), entry(c, {500, 200})),
                                                 QStringLiteral("_restack_canvas_layers()")}));
}

// The dock, with the workspaces Work (shown) and Home, beside the recording
// parent.
class IconInputOverDock : public IconInputRecorded
{
protected:
    // The base SetUp has to run first, since it makes the engine and the database. Home is created
    // before the dock so that it has a button from the start, and the dock is shown because
    // button_for looks only at visible buttons.
    void SetUp() override
    {
        IconInputRecorded::SetUp();
        m_home = *m_engine->create_workspace(QStringLiteral("Home")).id;
        m_dock = std::make_unique<ui::KestruneDock>(m_db);
        m_dock->show();
        m_host->dock_widget = m_dock.get();
    }

    // Returns null when no visible button stands for the workspace, so callers assert on the
    // result before they aim the pointer at it.
    DockWorkspaceButton *button_for(qint64 workspace_id) const
    {
        for (DockWorkspaceButton *button : m_dock->findChildren<DockWorkspaceButton *>()) {
            if (button->isVisible() && button->workspace().id == workspace_id)
                return button;
        }
        return nullptr;
    }

    // Global coordinates, because the dock is a separate widget and shares no local coordinates
    // with the icon.
    QPoint centre_of(QWidget *widget) const { return widget->mapToGlobal(widget->rect().center()); }

    std::unique_ptr<ui::KestruneDock> m_dock;
    qint64 m_home = 0;
};

// The icon is first dragged 60 to the right, so that "back in place" means back at the places
// before the press and not merely unmoved. A copy leaves the originals alone: no write, no signal,
// no undo entry.
TEST_F(IconInputOverDock, ADropOnAnotherWorkspacesButtonCopiesAndPutsTheIconsBack)
{
    Icon *a = icon(QStringLiteral("A"), {100, 200}, true);
    Icon *b = icon(QStringLiteral("B"), {300, 200}, true);
    DockWorkspaceButton *home = button_for(m_home);
    ASSERT_NE(home, nullptr);
    QSignalSpy moved(a, &Icon::moved);
    Pointer pointer(a);
    pointer.press();
    pointer.move_by({60, 0});
    pointer.move_to_global(centre_of(home));

    EXPECT_EQ(a->_dock_drop_target_ws_id(), m_home);
    EXPECT_EQ(a->cursor().shape(), Qt::DragCopyCursor);
    EXPECT_EQ(m_dock->_drop_target(), home);
    ASSERT_FALSE(m_host->calls.isEmpty());
    // Over a dock button a fence lying beneath must not show its border, so the move clears the
    // highlights where it would otherwise choose a fence.
    EXPECT_EQ(m_host->calls.constLast(), QStringLiteral("clear_fence_drop_highlights()"));

    m_host->calls.clear();
    pointer.release();
    EXPECT_EQ(m_host->calls, QStringList({QStringLiteral("clear_fence_drop_highlights()"),
                                          QStringLiteral("copy_icons_to_workspace(A,B;%1)").arg(m_home),
                                          QStringLiteral("_restack_canvas_layers()")}));
    // After the release the target id, the dock's highlight and the copy cursor have to be gone as
    // well. A target left behind would turn the next drop into another copy.
    EXPECT_EQ(a->pos(), QPoint(100, 200));
    EXPECT_EQ(b->pos(), QPoint(300, 200));
    EXPECT_EQ(stored(a), QPoint(100, 200));
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_EQ(m_dock->_drop_target(), nullptr);
    EXPECT_FALSE(a->_dock_drop_target_ws_id().has_value());
    EXPECT_EQ(a->cursor().shape(), Qt::PointingHandCursor);
}

// Copying to the workspace already shown would have no point, so its button is treated like the
// ground behind it: the pointer shape stays and the move goes on to look for a fence to highlight.
TEST_F(IconInputOverDock, TheShownWorkspacesButtonIsNoTarget)
{
    Icon *a = icon(QStringLiteral("A"), {100, 200}, true);
    DockWorkspaceButton *work = button_for(m_workspace);
    ASSERT_NE(work, nullptr);
    Pointer pointer(a);
    pointer.press();
    pointer.move_to_global(centre_of(work));

    EXPECT_FALSE(a->_dock_drop_target_ws_id().has_value());
    EXPECT_EQ(a->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(m_dock->_drop_target(), nullptr);
    ASSERT_FALSE(m_host->calls.isEmpty());
    EXPECT_TRUE(m_host->calls.constLast().startsWith(QLatin1String("highlight_fence_drop_target(")));
    pointer.release();
    EXPECT_EQ(m_host->calls.filter(QStringLiteral("copy_icons_to_workspace")).size(), 0);
}

// The target is worked out afresh with each move. Leaving the button clears both the id kept by
// the icon and the highlight kept by the dock, so a later release does not copy.
TEST_F(IconInputOverDock, LeavingTheButtonDropsTheTargetAndAHiddenDockOffersNone)
{
    Icon *a = icon(QStringLiteral("A"), {100, 200}, true);
    DockWorkspaceButton *home = button_for(m_home);
    ASSERT_NE(home, nullptr);
    Pointer pointer(a);
    pointer.press();
    pointer.move_to_global(centre_of(home));
    ASSERT_EQ(a->_dock_drop_target_ws_id(), m_home);
    pointer.move_by({300, 300});
    EXPECT_FALSE(a->_dock_drop_target_ws_id().has_value());
    EXPECT_EQ(m_dock->_drop_target(), nullptr);

    // Hiding the dock leaves the button's geometry as it was, so the pointer goes to the very spot
    // that was a target before. Only the dock's visibility can make the difference here.
    m_dock->hide();
    pointer.move_to_global(centre_of(home));
    EXPECT_FALSE(a->_dock_drop_target_ws_id().has_value());
    pointer.release();
    EXPECT_EQ(m_host->calls.filter(QStringLiteral("copy_icons_to_workspace")).size(), 0);
}

// act sends events to the icon alone; reaching_parent lists the types that have to turn up at the
// parent, in order, because the icon ignored them.
struct PassRow
{
    const char *name;
    std::function<void(Icon *)> act;
    QList<QEvent::Type> reaching_parent;
};

void PrintTo(const PassRow &row, std::ostream *os)
{
    *os << row.name;
}

class EventsLeftToTheCanvas : public IconInputRecorded, public ::testing::WithParamInterface<PassRow>
{
};

// B is selected and A is not, so an icon that wrongly treated one of these events as its own press
// would show by changing the selection to A.
TEST_P(EventsLeftToTheCanvas, ReachTheParentAndChangeNothing)
{
    Icon *a = icon(QStringLiteral("A"), {100, 200});
    icon(QStringLiteral("B"), {300, 200}, true);
    PassedOn passed(m_host.get());
    GetParam().act(a);
    EXPECT_EQ(passed.types, GetParam().reaching_parent);
    EXPECT_EQ(a->pos(), QPoint(100, 200));
    EXPECT_FALSE(a->_is_dragging());
    EXPECT_EQ(selected(), QStringList{QStringLiteral("B")});
}

// The three rows after the press rows use send_mouse for states a normal press cycle does not
// give: a release and a move the icon saw no press for, and a lone double click. In the move row
// the left button counts as held, so the held button alone must not be enough to drag.
INSTANTIATE_TEST_SUITE_P(
    Rows, EventsLeftToTheCanvas,
    ::testing::Values(
        PassRow{"right_press",
                [](Icon *icon) {
                    QTest::mousePress(icon, Qt::RightButton, {}, kGrab);
                    QTest::mouseRelease(icon, Qt::RightButton, {}, kGrab);
                },
                {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}},
        PassRow{"middle_press",
                [](Icon *icon) {
                    QTest::mousePress(icon, Qt::MiddleButton, {}, kGrab);
                    QTest::mouseRelease(icon, Qt::MiddleButton, {}, kGrab);
                },
                {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}},
        PassRow{"release_without_a_press",
                [](Icon *icon) { send_mouse(icon, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton); },
                {QEvent::MouseButtonRelease}},
        PassRow{"move_without_a_press",
                [](Icon *icon) { send_mouse(icon, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton); },
                {QEvent::MouseMove}},
        PassRow{"right_double_click",
                [](Icon *icon) { send_mouse(icon, QEvent::MouseButtonDblClick, Qt::RightButton, Qt::RightButton); },
                {QEvent::MouseButtonDblClick}}),
    [](const auto &info) { return std::string(info.param.name); });

// During a press the held buttons are checked again at each move. The offset of 40 on both axes
// would be a drag if the left button were down; without it the move goes to the parent and the
// icon stays where it is.
TEST_F(IconInputRecorded, AMoveWithoutTheLeftButtonDuringAPressGoesToTheCanvas)
{
    Icon *a = icon(QStringLiteral("A"), {100, 200});
    PassedOn passed(m_host.get());
    Pointer pointer(a);
    pointer.press();
    // Only the right button held: the left one was let go where the icon
    // did not see it.
    QMouseEvent move(QEvent::MouseMove, QPointF(kGrab + QPoint(40, 40)),
                     QPointF(a->mapToGlobal(kGrab + QPoint(40, 40))), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(a, &move);
    EXPECT_EQ(passed.types, QList<QEvent::Type>{QEvent::MouseMove});
    EXPECT_EQ(a->pos(), QPoint(100, 200));
    // The move does not end the press state. That is left to the next left release, so a
    // maintainer must not rely on _is_dragging alone to know that the button is still down.
    EXPECT_TRUE(a->_is_dragging());
    pointer.release();
}

TEST_F(IconInputRecorded, ALeftDoubleClickIsTakenAndItsReleaseGoesToTheCanvas)
{
    // A shortcut opens without asking anything.
    const DesktopItem item = m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_WORKSPACE"),
                                                        QStringLiteral("A"), QStringLiteral("workspace://5"), 100, 200);
    Icon *a = new Icon(item, nullptr, m_host.get());
    PassedOn passed(m_host.get());
    // The accepted double click does not reach the parent and does not start a press state. The
    // release that follows finds no press to finish, so it is ignored and is the one event the
    // parent sees.
    EXPECT_TRUE(send_mouse(a, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton));
    EXPECT_FALSE(a->_is_dragging());
    send_mouse(a, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(passed.types, QList<QEvent::Type>{QEvent::MouseButtonRelease});
}

TEST_F(IconInputRecorded, ALeftDoubleClickOpensTheItem)
{
    const DesktopItem item = m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_WORKSPACE"),
                                                        QStringLiteral("Work"), QStringLiteral("workspace://12"), 100,
                                                        200);
    auto *shortcut = new Icon(item, nullptr, m_host.get());
    QList<qint64> opened;
    QObject::connect(shortcut, &Icon::open_workspace, [&](qint64 id) { opened << id; });

    send_mouse(shortcut, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(opened, QList<qint64>{12});
    send_mouse(shortcut, QEvent::MouseButtonDblClick, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(opened, QList<qint64>{12}) << "only the left button opens";
}

// calls lists what the recording parent is asked to do. passed_on tells whether the key itself
// reaches it. F2 has neither: the icon accepts the key and handles it without a call to the
// parent.
struct KeyRow
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QStringList calls;
    bool passed_on;
};

void PrintTo(const KeyRow &row, std::ostream *os)
{
    *os << row.name;
}

class IconKeys : public IconInputRecorded, public ::testing::WithParamInterface<KeyRow>
{
};

// A key the icon acts on must not go on to the canvas, which could act on it a second time; a key
// it does not know must be ignored so that the canvas gets it. PassedOn leaves out the Control and
// Shift presses QTest sends first, or each row with a modifier would count as passed on.
TEST_P(IconKeys, OwnKeysActThroughTheCanvasAndTheRestReachIt)
{
    const KeyRow &row = GetParam();
    Icon *a = icon(QStringLiteral("A"), {100, 200}, true);
    PassedOn passed(m_host.get());
    m_host->calls.clear();
    QTest::keyClick(a, row.key, row.modifiers);
    EXPECT_EQ(m_host->calls, row.calls);
    EXPECT_EQ(!passed.types.isEmpty(), row.passed_on);
}

// The row with Control and Shift shows that an extra modifier does not stop select all, while the
// plain A row shows that Control is required.
INSTANTIATE_TEST_SUITE_P(
    Rows, IconKeys,
    ::testing::Values(KeyRow{"delete", Qt::Key_Delete, {}, {"delete_selected_icons()"}, false},
                      KeyRow{"backspace", Qt::Key_Backspace, {}, {"delete_selected_icons()"}, false},
                      KeyRow{"control_a", Qt::Key_A, Qt::ControlModifier, {"select_all_icons()"}, false},
                      KeyRow{"control_shift_a", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, {"select_all_icons()"}, false},
                      KeyRow{"f2_renames_here", Qt::Key_F2, {}, {}, false},
                      KeyRow{"plain_a", Qt::Key_A, {}, {}, true},
                      KeyRow{"return", Qt::Key_Return, {}, {}, true},
                      KeyRow{"escape", Qt::Key_Escape, {}, {}, true},
                      KeyRow{"arrow", Qt::Key_Left, {}, {}, true},
                      KeyRow{"control_c", Qt::Key_C, Qt::ControlModifier, {}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A stack icon with no parent still takes part in selection, but a move needs a canvas to be
// placed on. The pointer offset of {50, 50} is far past the threshold, and yet neither the place
// nor the moved mark may change.
TEST(IconWithoutCanvas, IsSelectedByAClickButNeverMovesAndLeavesCanvasKeysAlone)
{
    DesktopItem item;
    item.id = 5;
    item.name = QStringLiteral("Alone");
    item.pos_x = 200;
    item.pos_y = 200;
    Icon alone(item, nullptr);
    Pointer pointer(&alone);
    pointer.press();
    pointer.move_by({50, 50});
    pointer.release();
    EXPECT_TRUE(alone._is_selected());
    EXPECT_EQ(alone.pos(), QPoint(200, 200));
    EXPECT_FALSE(alone._has_moved());

    // A key event starts out accepted, so false means that a handler turned it down. With no
    // parent to pass the event to, the answer comes from this icon alone.
    const auto accepted = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&alone, &press);
        return press.isAccepted();
    };
    // Delete and select all are work for a canvas, so without one they are turned down and not
    // swallowed. F2 needs only the icon itself and is accepted all the same.
    EXPECT_FALSE(accepted(Qt::Key_Delete, {}));
    EXPECT_FALSE(accepted(Qt::Key_A, Qt::ControlModifier));
    EXPECT_TRUE(accepted(Qt::Key_F2, {}));
}

// ---------------------------------------------------------------------------
// A real canvas over a real database file.

class IconInputOnCanvas : public ::testing::Test
{
protected:
    // The canvas is not built here. Items can be stored first, and a test that needs a certain
    // screen can set it up before the canvas takes its size.
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("icon-input-canvas"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<VirtualEngine>(m_db);
        m_workspace = *m_engine->get_active_workspace().id;
        m_other = *m_engine->create_workspace(QStringLiteral("Home")).id;
    }

    // The canvas is destroyed while the database and the engine still exist, and the mouse state
    // of QTest is cleared in case a test stopped between press and release.
    void TearDown() override
    {
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        m_canvas.reset();
    }

    // Built at the first call and kept for the rest of the test. It is shown because fences, icons
    // and dock buttons report themselves visible only when their window is.
    KestruneCanvas &canvas()
    {
        if (!m_canvas) {
            m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
            m_canvas->show();
        }
        return *m_canvas;
    }

    // Writes a real file, unlike the paths of the recording fixture. The folder drop looks at the
    // disk and refuses a file that is not there, as the FolderDrop rows show.
    QString file(const QString &name)
    {
        const QString path = QDir(m_dir).filePath(name);
        test::writeFile(path, "x");
        return path;
    }

    // Only stores the item. Nothing appears on the canvas until load_workspace_icons runs, so
    // tests call that after their last add.
    DesktopItem add(const QString &name, const QPoint &at)
    {
        return m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), name, file(name), at.x(), at.y());
    }

    DesktopItem add_folder(const QString &name, const QPoint &at)
    {
        const auto folder = m_engine->create_virtual_folder(m_workspace, name);
        return m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), name,
                                          QStringLiteral("virtual://%1").arg(*folder.id), at.x(), at.y());
    }

    // Searches the icons the canvas has at this moment and returns the first with that name, or
    // null. A reload replaces the widgets, so a pointer from before it must not be reused; look
    // the icon up again or hold it in a QPointer.
    Icon *icon_of(const QString &name)
    {
        for (Icon *icon : canvas()._icon_widgets()) {
            if (icon->item().name == name)
                return icon;
        }
        return nullptr;
    }

    // An empty result means the item is gone from the desktop, which is what a move into a folder
    // looks like from here. Tests that read a place dereference it only where the item has to
    // exist.
    std::optional<DesktopItem> stored(const DesktopItem &item) const
    {
        return m_engine->get_desktop_item_by_id(*item.id);
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<VirtualEngine> m_engine;
    qint64 m_workspace = 0;
    qint64 m_other = 0;
    std::unique_ptr<KestruneCanvas> m_canvas;
};

// The icon must not keep the focus after a press, since canvas keys would then depend on which
// icon was clicked last.
TEST_F(IconInputOnCanvas, APressHandsTheFocusToTheCanvas)
{
    add(QStringLiteral("a.txt"), {100, 200});
    canvas().load_workspace_icons();
    Icon *a = icon_of(QStringLiteral("a.txt"));
    ASSERT_NE(a, nullptr);
    Pointer pointer(a);
    pointer.press();
    EXPECT_EQ(canvas().focusWidget(), &canvas());
    pointer.release();
}

// The group moves by {200, 60}, so a goes from (100, 200) to (300, 260) and b from (100, 320) to
// (300, 380). The single entry holds both old places, and one undo brings both items back in the
// database and on screen.
TEST_F(IconInputOnCanvas, AGroupDropIsStoredAndUndoPutsItBack)
{
    const DesktopItem a = add(QStringLiteral("a.txt"), {100, 200});
    const DesktopItem b = add(QStringLiteral("b.txt"), {100, 320});
    canvas().load_workspace_icons();
    icon_of(QStringLiteral("a.txt"))->set_selected(true);
    icon_of(QStringLiteral("b.txt"))->set_selected(true);
    Pointer(icon_of(QStringLiteral("a.txt"))).drag({200, 60});

    EXPECT_EQ(pos_of(*stored(a)), QPoint(300, 260)); // exactly where dropped: no grid snap
    EXPECT_EQ(pos_of(*stored(b)), QPoint(300, 380));
    // Undo stacks are kept per workspace id. The count is checked first, because at() throws when
    // the workspace has no stack yet.
    const auto &stacks = canvas().undo()._undo_stacks();
    ASSERT_EQ(stacks.count(m_workspace), 1u);
    const auto &stack = stacks.at(m_workspace);
    ASSERT_EQ(stack.size(), 1);
    EXPECT_EQ(stack.constFirst().kind, QStringLiteral("move_items"));
    using Move = KestruneCanvas::UndoEntry::Move;
    EXPECT_EQ(stack.constFirst().moves, (QList<Move>{Move{*a.id, 100, 200}, Move{*b.id, 100, 320}}));

    EXPECT_TRUE(canvas().undo().undo_last_workspace_action());
    EXPECT_EQ(pos_of(*stored(a)), QPoint(100, 200));
    EXPECT_EQ(pos_of(*stored(b)), QPoint(100, 320));
    // Looked up again after the undo, so that the check holds whether the icons were moved or
    // rebuilt.
    ASSERT_NE(icon_of(QStringLiteral("a.txt")), nullptr);
    EXPECT_EQ(icon_of(QStringLiteral("a.txt"))->pos(), QPoint(100, 200));
}

TEST_F(IconInputOnCanvas, ADropOnAnotherIconMovesTheGrabbedIconToTheNearestFreePlace)
{
    const DesktopItem a = add(QStringLiteral("a.txt"), {100, 200});
    add(QStringLiteral("c.txt"), {400, 200});
    canvas().load_workspace_icons();
    Pointer(icon_of(QStringLiteral("a.txt"))).drag({290, 10});
    // (390, 210) lies on c; the nearest slot clear of it is below it.
    EXPECT_EQ(pos_of(*stored(a)), QPoint(376, 312));
}

// What counts is the centre of the grabbed icon, not the pointer or the overlap: 100 + 400 + 51
// and 200 + 54 give (551, 254). The item then leaves the desktop and becomes an entry of the
// folder.
TEST_F(IconInputOnCanvas, ADropWithTheCentreInAFenceMovesTheItemIntoItsFolder)
{
    const DesktopItem a = add(QStringLiteral("a.txt"), {100, 200});
    const DesktopItem docs = add_folder(QStringLiteral("Docs"), {400, 100});
    canvas().load_workspace_icons();
    const auto folder = *m_engine->get_virtual_folder(*ui::desktop::parse_item_id(docs.target_path.mid(10)));
    // A QPointer, because the drop may rebuild what is on the canvas. The fence must survive it,
    // and the check for null below would catch a deleted one before it is used.
    QPointer<DesktopFenceWidget> fence = canvas().fences().create(docs, folder);
    // Preconditions of the drop. If the fence were hidden or did not cover the point, the later
    // failures would say nothing about the drop itself.
    ASSERT_TRUE(fence->isVisible());
    ASSERT_TRUE(fence->geometry().contains(QPoint(551, 254)));

    Pointer pointer(icon_of(QStringLiteral("a.txt")));
    pointer.press();
    pointer.move_by({400, 0}); // the icon's centre to (551, 254)
    EXPECT_TRUE(fence->drop_hovered());
    pointer.release();

    EXPECT_FALSE(stored(a).has_value());
    const auto entries = m_engine->get_files_in_virtual_folder(*folder.id);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.constFirst().original_path, a.target_path);
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Moved to Virtual Folder\nMoved 1 item(s) into 'Docs'."));
    ASSERT_FALSE(fence.isNull());
    EXPECT_FALSE(fence->drop_hovered());
    // A move into a folder leaves no undo entry, and none for the change of place that preceded it
    // either.
    EXPECT_FALSE(canvas().undo().can_undo_workspace_action());
}

// One suitable item is enough to show the border, but each item is judged separately at the drop.
// The message counts only what was taken: 1 of the 2 dragged icons.
TEST_F(IconInputOnCanvas, AGroupWithAFolderIconShowsTheBorderAndItsFilesDrop)
{
    const DesktopItem a = add(QStringLiteral("a.txt"), {100, 200});
    const DesktopItem other = add_folder(QStringLiteral("Other"), {100, 400});
    const DesktopItem docs = add_folder(QStringLiteral("Docs"), {400, 100});
    canvas().load_workspace_icons();
    const auto folder = *m_engine->get_virtual_folder(*ui::desktop::parse_item_id(docs.target_path.mid(10)));
    QPointer<DesktopFenceWidget> fence = canvas().fences().create(docs, folder);
    icon_of(QStringLiteral("a.txt"))->set_selected(true);
    icon_of(QStringLiteral("Other"))->set_selected(true);

    Pointer pointer(icon_of(QStringLiteral("a.txt")));
    pointer.press();
    pointer.move_by({400, 0});
    EXPECT_TRUE(fence->drop_hovered());
    pointer.release();

    EXPECT_FALSE(stored(a).has_value());
    // The folder icon is not taken; its new place was never stored.
    ASSERT_TRUE(stored(other).has_value());
    // Once the fence has taken anything, the drop is over and places are no longer stored. Other
    // was dragged to (500, 400) on screen, while the database still holds (100, 400).
    EXPECT_EQ(pos_of(*stored(other)), QPoint(100, 400));
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Moved to Virtual Folder\nMoved 1 item(s) into 'Docs'."));
}

// A folder does not go into another folder, so the release falls through to normal placement. The
// exact place depends on the overlap check against the fence; what is pinned down is that a new
// one was stored and that the folder stayed empty.
TEST_F(IconInputOnCanvas, AFolderIconGrabbedOverAFenceIsPlacedNotDropped)
{
    const DesktopItem other = add_folder(QStringLiteral("Other"), {100, 200});
    const DesktopItem docs = add_folder(QStringLiteral("Docs"), {400, 100});
    canvas().load_workspace_icons();
    const auto folder = *m_engine->get_virtual_folder(*ui::desktop::parse_item_id(docs.target_path.mid(10)));
    canvas().fences().create(docs, folder);
    Pointer(icon_of(QStringLiteral("Other"))).drag({400, 0});

    ASSERT_TRUE(stored(other).has_value());
    EXPECT_NE(pos_of(*stored(other)), QPoint(100, 200));
    EXPECT_TRUE(m_engine->get_files_in_virtual_folder(*folder.id).isEmpty());
}

// No fence is open here, so the icon of the folder itself is the target. The dragged icon ends
// exactly on Inbox at (500, 200). Placement would push it off that icon, so the folder drop has to
// be tried before it.
TEST_F(IconInputOnCanvas, ADropOnAFolderIconMovesTheItemIntoThatFolder)
{
    const DesktopItem a = add(QStringLiteral("a.txt"), {100, 200});
    const DesktopItem inbox = add_folder(QStringLiteral("Inbox"), {500, 200});
    canvas().load_workspace_icons();
    Pointer(icon_of(QStringLiteral("a.txt"))).drag({400, 0});

    EXPECT_FALSE(stored(a).has_value());
    const qint64 folder_id = *ui::desktop::parse_item_id(inbox.target_path.mid(10));
    EXPECT_EQ(m_engine->get_files_in_virtual_folder(folder_id).size(), 1);
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Moved to Virtual Folder\nMoved 1 item(s) into 'Inbox'."));
}

// The same drop as on the recording parent, now through the real dock and database: the button
// lights up during the drag, Home gets an item with the same target, and the original keeps its
// place on screen and in the database.
TEST_F(IconInputOnCanvas, ADropOnAnotherWorkspacesDockButtonCopiesThere)
{
    const DesktopItem a = add(QStringLiteral("a.txt"), {100, 200});
    canvas().load_workspace_icons();
    ui::KestruneDock *dock = canvas().dock();
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(dock->isVisible());
    // The button is matched by workspace id and visibility, as in button_for above, since this
    // fixture has the canvas's own dock and not the separate one.
    DockWorkspaceButton *home = nullptr;
    for (DockWorkspaceButton *button : dock->findChildren<DockWorkspaceButton *>()) {
        if (button->isVisible() && button->workspace().id == m_other)
            home = button;
    }
    ASSERT_NE(home, nullptr);

    Icon *icon = icon_of(QStringLiteral("a.txt"));
    Pointer pointer(icon);
    pointer.press();
    pointer.move_by({50, 50});
    pointer.move_to_global(home->mapToGlobal(home->rect().center()));
    EXPECT_TRUE(home->drop_hovered());
    pointer.release();

    EXPECT_FALSE(home->drop_hovered());
    EXPECT_EQ(pos_of(*stored(a)), QPoint(100, 200));
    EXPECT_EQ(icon->pos(), QPoint(100, 200));
    const auto copied = m_engine->get_desktop_items(m_other);
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied.constFirst().target_path, a.target_path);
    EXPECT_FALSE(canvas().undo().can_undo_workspace_action());
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Copied to Workspace\nCopied 'a.txt' to 'Home'."));
}

// The old icon still exists after the reload but is no longer on the canvas, so the rest of the
// mouse cycle reaches a widget without one. It must end its press state and change nothing, as the
// icon without a canvas does.
TEST_F(IconInputOnCanvas, AnIconDraggedWhileItsCanvasReloadsIsLeftAlone)
{
    add(QStringLiteral("a.txt"), {100, 200});
    canvas().load_workspace_icons();
    QPointer<Icon> a = icon_of(QStringLiteral("a.txt"));
    Pointer pointer(a);
    pointer.press();
    // A reload from elsewhere (target sync) takes the icon off the canvas.
    canvas().load_workspace_icons();
    pointer.move_by({50, 50});
    pointer.release();
    // Icons taken off by a reload are deleted only once the event loop runs, so a handler still
    // working on one does not lose it. No events are processed up to here, so the icon has to be
    // alive.
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a->pos(), QPoint(100, 200));
    EXPECT_FALSE(a->_is_dragging());
}

// A slot on moved rebuilds the canvas while the release still has two icons to store. The release
// must not depend on the old widgets being on the canvas, or b and c would lose their new places
// and the undo entry would have fewer than three moves.
TEST_F(IconInputOnCanvas, AReloadFromTheMovedSlotLetsTheReleaseFinish)
{
    const DesktopItem a = add(QStringLiteral("a.txt"), {100, 200});
    const DesktopItem b = add(QStringLiteral("b.txt"), {100, 320});
    const DesktopItem c = add(QStringLiteral("c.txt"), {100, 440});
    canvas().load_workspace_icons();
    for (Icon *each : canvas()._icon_widgets())
        each->set_selected(true);
    QPointer<Icon> grabbed = icon_of(QStringLiteral("a.txt"));
    // As automatic sorting does: the first stored place rebuilds every icon
    // while the release is still walking the group.
    bool reloaded = false;
    QObject::connect(grabbed, &Icon::moved, &canvas(), [&] {
        // moved is emitted once per stored icon, three times here. The exchange returns the old
        // value, so only the first one reloads and the later ones pass through.
        if (!std::exchange(reloaded, true))
            canvas().load_workspace_icons();
    });
    Pointer(grabbed).drag({200, 10});

    ASSERT_TRUE(reloaded);
    EXPECT_EQ(pos_of(*stored(a)), QPoint(300, 210));
    EXPECT_EQ(pos_of(*stored(b)), QPoint(300, 330));
    EXPECT_EQ(pos_of(*stored(c)), QPoint(300, 450));
    const auto &stack = canvas().undo()._undo_stacks().at(m_workspace);
    ASSERT_EQ(stack.size(), 1);
    EXPECT_EQ(stack.constFirst().moves.size(), 3);
    // The old icons go once control is back in the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(grabbed.isNull());
}

// ---------------------------------------------------------------------------
// The canvas's side of a drag.

struct OverlapRow
{
    const char *name;
    std::optional<QPoint> other_offset;
    bool other_hidden;
    std::optional<QRect> fence;
    bool moves;
};

void PrintTo(const OverlapRow &row, std::ostream *os)
{
    *os << row.name;
}

class OverlapAdjustment : public IconInputOnCanvas, public ::testing::WithParamInterface<OverlapRow>
{
};

// Two icons collide when they are less than 100 apart across and also less than 104 apart down;
// being near on one axis is not enough. A fence is checked by its real rectangle. The test asks
// only that the icon ends clear of both, not where it ends.
TEST_P(OverlapAdjustment, TheGrabbedIconLeavesOtherIconsAndFences)
{
    const OverlapRow &row = GetParam();
    const QPoint at(300, 300);
    DesktopItem mine;
    mine.name = QStringLiteral("mine");
    mine.pos_x = at.x();
    mine.pos_y = at.y();
    // Made straight on the canvas and without an id, since the check needs only places and
    // visibility and nothing has to be read back from the database.
    Icon *moved = canvas().reload()._create_icon_widget(mine);
    Icon *other = nullptr;
    if (row.other_offset) {
        DesktopItem theirs;
        theirs.name = QStringLiteral("theirs");
        theirs.pos_x = at.x() + row.other_offset->x();
        theirs.pos_y = at.y() + row.other_offset->y();
        other = canvas().reload()._create_icon_widget(theirs);
        other->setVisible(!row.other_hidden);
    }
    if (row.fence) {
        DesktopItem fence_item;
        fence_item.pos_x = row.fence->x();
        fence_item.pos_y = row.fence->y();
        // The folder exists only in memory; its id and size are enough to build a fence with the
        // wanted geometry.
        core::VirtualFolder folder;
        folder.id = 1;
        folder.fence_width = row.fence->width();
        folder.fence_height = row.fence->height();
        canvas().fences().create(fence_item, folder);
    }

    canvas().icon_services().adjust_icon_if_overlapping(moved);

    EXPECT_EQ(moved->pos() != at, row.moves);
    if (other && !row.other_hidden) {
        const QPoint gap = moved->pos() - other->pos();
        EXPECT_FALSE(std::abs(gap.x()) < 100 && std::abs(gap.y()) < 104) << "still on the other icon";
    }
    if (row.fence) {
        EXPECT_FALSE(moved->geometry().intersects(*row.fence)) << "still on the fence";
    }
}

// The last row puts the fence at x = 402, which is 300 + 102, the first column right of the icon.
// The two touch without sharing a pixel, so the icon stays. The fence at (350, 350) covers the
// icon's lower right part and pushes it off.
INSTANTIATE_TEST_SUITE_P(
    Rows, OverlapAdjustment,
    ::testing::Values(OverlapRow{"nothing_around", std::nullopt, false, std::nullopt, false},
                      OverlapRow{"ninety_nine_across_collides", QPoint(99, 0), false, std::nullopt, true},
                      OverlapRow{"a_hundred_across_is_clear", QPoint(100, 0), false, std::nullopt, false},
                      OverlapRow{"a_hundred_and_three_down_collides", QPoint(0, 103), false, std::nullopt, true},
                      OverlapRow{"a_hundred_and_four_down_is_clear", QPoint(0, 104), false, std::nullopt, false},
                      OverlapRow{"near_on_both_axes_collides", QPoint(-60, -60), false, std::nullopt, true},
                      OverlapRow{"a_hidden_icon_does_not_count", QPoint(0, 0), true, std::nullopt, false},
                      OverlapRow{"an_overlapped_fence_pushes_it_off", std::nullopt, false, QRect(350, 350, 200, 150), true},
                      OverlapRow{"a_fence_touching_its_right_edge_is_clear", std::nullopt, false, QRect(402, 300, 200, 150), false}),
    [](const auto &info) { return std::string(info.param.name); });

// wanted may lie outside the canvas; it is brought inside before the search starts. occupied holds
// the top left places of other icons.
struct NearestRow
{
    const char *name;
    QPoint wanted;
    KestruneCanvas::Positions occupied;
    QPoint expected;
};

void PrintTo(const NearestRow &row, std::ostream *os)
{
    *os << row.name;
}

class NearestFreePlace : public IconInputOnCanvas, public ::testing::WithParamInterface<NearestRow>
{
protected:
    // The canvas has to go before the fixed screen is taken away again, because it was built on
    // it. The base TearDown then resets an empty pointer, which does nothing.
    void TearDown() override
    {
        m_canvas.reset();
        ui::desktop::set_canvas_screens(nullptr);
        IconInputOnCanvas::TearDown();
    }
};

TEST_P(NearestFreePlace, OnAFullHdCanvas)
{
    // The screen must be set before the canvas is built, since the canvas takes its size from it.
    // The canvas is built here directly, so it is not shown; the grid needs only the size, which
    // is checked next.
    ui::desktop::set_canvas_screens(std::make_shared<test::FixedCanvasScreen>(QSize(1920, 1080)));
    m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    ASSERT_EQ(m_canvas->size(), QSize(1920, 1080));
    const NearestRow &row = GetParam();
    const auto [x, y] = m_canvas->grid().find_nearest_non_overlapping_pos(row.wanted.x(), row.wanted.y(), row.occupied);
    EXPECT_EQ(QPoint(x, y), row.expected);
}

// A free place is kept as it is and not snapped to a slot. When (40, 80) is taken, (152, 80) is
// 112 away and (40, 196) is 116 away, so the first wins.
INSTANTIATE_TEST_SUITE_P(
    Rows, NearestFreePlace,
    ::testing::Values(NearestRow{"a_free_place_is_kept_exactly", {500, 300}, {}, {500, 300}},
                      NearestRow{"kept_inside_on_the_left", {5, 500}, {}, {20, 500}},
                      NearestRow{"kept_inside_at_the_far_corner", {5000, 5000}, {}, {1810, 965}},
                      NearestRow{"a_taken_place_goes_to_the_nearest_slot", {40, 80}, {{40, 80}}, {152, 80}},
                      NearestRow{"measured_from_the_place_kept_inside", {0, 0}, {{20, 70}}, {40, 196}}),
    [](const auto &info) { return std::string(info.param.name); });

// dragged holds one pair per icon. An empty expected_fence means that no fence may show the
// border.
struct HighlightRow
{
    const char *name;
    QList<std::pair<QString, QString>> dragged; // item type, target
    QPoint pos;
    std::optional<int> expected_fence; // index into the three fences
};

void PrintTo(const HighlightRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceHighlight : public IconInputOnCanvas, public ::testing::WithParamInterface<HighlightRow>
{
};

// Each fence starts with its border on, so the call has to do both halves of its work: light the
// one under the point and put out the others, the hidden one included.
TEST_P(FenceHighlight, AtMostOneFenceShowsTheDropBorder)
{
    const HighlightRow &row = GetParam();
    // Two fences that overlap, and a hidden one.
    const QList<QRect> rects{{100, 100, 300, 200}, {300, 150, 300, 200}, {650, 100, 100, 100}};
    QList<DesktopFenceWidget *> fences;
    for (const QRect &rect : rects) {
        DesktopItem item;
        item.pos_x = rect.x();
        item.pos_y = rect.y();
        core::VirtualFolder folder;
        folder.id = fences.size() + 1;
        folder.fence_width = rect.width();
        folder.fence_height = rect.height();
        fences << canvas().fences().create(item, folder);
        fences.constLast()->set_drop_hovered(true);
    }
    fences[2]->hide();
    // The vector owns the icons and the list only points at them. They have no parent, since the
    // service looks at the item's type and target and not at where the icon sits.
    std::vector<std::unique_ptr<Icon>> dragged;
    QList<Icon *> list;
    for (const auto &[type, target] : row.dragged) {
        DesktopItem item;
        item.item_type = type;
        item.target_path = target;
        dragged.push_back(std::make_unique<Icon>(item, nullptr));
        list << dragged.back().get();
    }

    canvas().icon_services().highlight_fence_drop_target(row.pos, list);
    // An empty optional is unequal to each index, so rows without a target expect false for all
    // three fences.
    for (int index = 0; index < fences.size(); ++index)
        EXPECT_EQ(fences[index]->drop_hovered(), row.expected_fence == index) << "fence " << index;

    canvas().icon_services().clear_fence_drop_highlights();
    for (const DesktopFenceWidget *fence : fences)
        EXPECT_FALSE(fence->drop_hovered());
}

// The path is not created by the test: choosing the border goes by type and target alone, and
// whether the file exists matters only at the drop.
const std::pair<QString, QString> kFile{QStringLiteral("FILE"), QStringLiteral("/tmp/a.txt")};

// The first two fences share the area from x 300 to 400 and y 150 to 300, so (350, 200) lies in
// both and the one made later is chosen. The last two rows show that an item can be ruled out by
// its type alone or by its target alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, FenceHighlight,
    ::testing::Values(
        HighlightRow{"a_file_over_the_first_fence", {kFile}, {150, 150}, 0},
        HighlightRow{"where_fences_overlap_the_later_one_wins", {kFile}, {350, 200}, 1},
        HighlightRow{"outside_every_fence", {kFile}, {50, 500}, std::nullopt},
        HighlightRow{"a_hidden_fence_is_never_a_target", {kFile}, {700, 150}, std::nullopt},
        // One item that could go in is enough for the border.
        HighlightRow{"a_file_with_a_virtual_folder", {kFile, {QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("virtual://4")}}, {150, 150}, 0},
        HighlightRow{"a_virtual_folder_alone", {{QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("virtual://4")}}, {150, 150}, std::nullopt},
        HighlightRow{"a_workspace_shortcut_alone", {{QStringLiteral("VIRTUAL_WORKSPACE"), QStringLiteral("workspace://2")}}, {150, 150}, std::nullopt},
        HighlightRow{"the_workspace_alias_type_alone", {{QStringLiteral("WORKSPACE"), QStringLiteral("2")}}, {150, 150}, std::nullopt},
        HighlightRow{"a_folder_target_under_another_type_alone", {{QStringLiteral("LINK"), QStringLiteral("virtual://4")}}, {150, 150}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// name goes into the test name and the picture's file name, theme into the style call; they need
// not be the same, as the first row shows.
struct BorderRow
{
    const char *name;
    const char *theme;
};

void PrintTo(const BorderRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceDropBorder : public ::testing::TestWithParam<BorderRow>
{
protected:
    // The active theme is global to the process, so it is cleared again for the tests that follow.
    void TearDown() override { ui::styles::set_active_theme(std::nullopt); }
};

// With KESTRUNE_SHOT_DIR set, the rendered fences are saved there for a
// person to look at.
TEST_P(FenceDropBorder, IsAStrongBlueRimThatGoesAgain)
{
    // Set before the fence is built, so that the widget is styled with this theme from the start.
    ui::styles::set_active_theme(QString::fromLatin1(GetParam().theme));
    DesktopItem item;
    core::VirtualFolder folder;
    folder.id = 3;
    folder.name = QStringLiteral("Projects");
    folder.fence_width = 240;
    folder.fence_height = 170;
    QWidget stage;
    stage.resize(280, 210);
    stage.setStyleSheet(QStringLiteral("background-color: #3A4A6B;"));
    DesktopFenceWidget fence(nullptr, nullptr, nullptr, item, folder, &stage);
    fence.move(20, 20);
    stage.show();

    // Renders the fence anew at each call and reads one pixel just inside the left edge at half
    // height. The picture is in device pixels, so the column is scaled by the pixel ratio; at a
    // ratio of 2 it reads column 2.
    const auto rim = [&] {
        const QImage image = fence.grab().toImage();
        return image.pixelColor(int(1 * image.devicePixelRatio()), image.height() / 2);
    };
    const QColor plain = rim();
    fence.set_drop_hovered(true);
    const QColor hovered = rim();
    // Taken while the border is still on, since the saved picture is meant to show the highlighted
    // state.
    const QImage shot = stage.grab().toImage();
    fence.set_drop_hovered(false);

    // The limits leave room for differences between themes and blending: clearly blue when
    // hovered, clearly less so otherwise. The return to the plain state, however, must match the
    // first pixel exactly.
    EXPECT_GT(hovered.blue(), 200) << hovered.name().toStdString();
    EXPECT_GT(hovered.blue() - hovered.red(), 100) << hovered.name().toStdString();
    EXPECT_LT(plain.blue(), 150) << plain.name().toStdString();
    EXPECT_EQ(rim(), plain);

    const QString shots = qEnvironmentVariable("KESTRUNE_SHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        shot.save(QDir(shots).filePath(QStringLiteral("fence_drop_border_%1.png").arg(GetParam().name)));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FenceDropBorder,
                         ::testing::Values(BorderRow{"glass", "liquid_glass"}, BorderRow{"mica_dark", "mica_dark"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Where the centre of the dragged icon is put. The two folder icon spots differ in the target of
// the icon lying there: a real folder, or one whose target ends in no number.
enum class DropSpot { fence, folder_icon, folder_icon_without_number, free_ground };

struct FolderDropRow
{
    const char *name;
    const char *item_type;
    // "@" and a name: a file of the test folder; "@missing": one that is not
    // there; "@folder": the target of another virtual folder.
    const char *target;
    DropSpot spot;
    bool moves;
    const char *toast;
};

void PrintTo(const FolderDropRow &row, std::ostream *os)
{
    *os << row.name;
}

class FolderDrop : public IconInputOnCanvas, public ::testing::WithParamInterface<FolderDropRow>
{
};

// Calls the drop directly with the icon already in place, so neither the threshold nor the
// clamping plays a part. The item must leave the desktop exactly when one entry turns up in one of
// the two folders.
TEST_P(FolderDrop, OnlyTheGrabbedIconsCentreDecides)
{
    const FolderDropRow &row = GetParam();
    const DesktopItem docs = add_folder(QStringLiteral("Docs"), {400, 100});
    const DesktopItem inbox = add_folder(QStringLiteral("Inbox"), {100, 450});
    m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Broken"),
                               QStringLiteral("virtual://abc"), 300, 450);
    const DesktopItem other = add_folder(QStringLiteral("Other"), {650, 450});
    QString target = QString::fromUtf8(row.target);
    // The two special names are checked before the general "@" case. Otherwise file() would create
    // the very file that has to be missing.
    if (target == QLatin1String("@missing"))
        target = m_dir + QStringLiteral("/missing.txt");
    else if (target == QLatin1String("@folder"))
        target = other.target_path;
    else if (target.startsWith(QLatin1Char('@')))
        target = file(target.mid(1));
    const DesktopItem dragged = m_engine->add_desktop_item(m_workspace, QString::fromLatin1(row.item_type),
                                                           QStringLiteral("dragged"), target, 40, 80);
    canvas().load_workspace_icons();
    const qint64 docs_id = *ui::desktop::parse_item_id(docs.target_path.mid(10));
    canvas().fences().create(docs, *m_engine->get_virtual_folder(docs_id));
    Icon *icon = icon_of(QStringLiteral("dragged"));
    ASSERT_NE(icon, nullptr);
    // The folder icon spots are the icons' places plus (51, 54): Inbox at (100, 450) gives (151,
    // 504) and Broken at (300, 450) gives (351, 504). Subtracting the same amount below puts the
    // dragged icon exactly on top.
    const QPoint centre = [&] {
        switch (row.spot) {
        case DropSpot::fence:
            return QPoint(550, 200);
        case DropSpot::folder_icon:
            return QPoint(151, 504);
        case DropSpot::folder_icon_without_number:
            return QPoint(351, 504);
        case DropSpot::free_ground:
            break;
        }
        return QPoint(200, 300);
    }();
    icon->move(centre - QPoint(51, 54));

    EXPECT_EQ(canvas().icon_services().try_drop_icons_into_virtual_folder({icon}, icon), row.moves);
    EXPECT_EQ(!stored(dragged).has_value(), row.moves);
    EXPECT_EQ(canvas().toasts().text(), QString::fromUtf8(row.toast));
    const qint64 inbox_id = *ui::desktop::parse_item_id(inbox.target_path.mid(10));
    // Both folders are counted together, so an item that landed in the wrong one, or in both,
    // shows up either here or in the message.
    const int entries = int(m_engine->get_files_in_virtual_folder(docs_id).size()
                            + m_engine->get_files_in_virtual_folder(inbox_id).size());
    EXPECT_EQ(entries, row.moves ? 1 : 0);
}

// A web link needs no file on disk, while a FILE item whose file is gone is refused and stays on
// the desktop. The last two rows are refused for what they are, although their centre is well
// inside the fence.
INSTANTIATE_TEST_SUITE_P(
    Rows, FolderDrop,
    ::testing::Values(
        FolderDropRow{"a_file_on_a_fence", "FILE", "@a.txt", DropSpot::fence, true, "Moved to Virtual Folder\nMoved 1 item(s) into 'Docs'."},
        FolderDropRow{"a_web_link_on_a_fence", "LINK", "https://example.com/page", DropSpot::fence, true,
                      "Moved to Virtual Folder\nMoved 1 item(s) into 'Docs'."},
        FolderDropRow{"a_file_on_a_folder_icon", "FILE", "@a.txt", DropSpot::folder_icon, true,
                      "Moved to Virtual Folder\nMoved 1 item(s) into 'Inbox'."},
        FolderDropRow{"a_missing_file_stays_on_the_desktop", "FILE", "@missing", DropSpot::fence, false, ""},
        FolderDropRow{"a_folder_icon_without_a_number", "FILE", "@a.txt", DropSpot::folder_icon_without_number, false, ""},
        FolderDropRow{"free_ground", "FILE", "@a.txt", DropSpot::free_ground, false, ""},
        FolderDropRow{"a_grabbed_folder_icon_is_never_dropped", "VIRTUAL_FOLDER", "@folder", DropSpot::fence, false, ""},
        FolderDropRow{"a_grabbed_workspace_shortcut_is_never_dropped", "VIRTUAL_WORKSPACE", "workspace://1", DropSpot::fence,
                      false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IconInputOnCanvas, AMoveUndoStackKeepsTheThirtyNewestEntries)
{
    canvas();
    // Entry n carries item id n + 1, so the oldest entry can be told by its id. The 31st push
    // drops id 1 and leaves id 2 at (1, 1) at the front.
    for (int index = 0; index < 31; ++index)
        m_canvas->icon_services()._record_move_undo({{qint64(index + 1), index, index}});
    // An empty list must not become an entry. If it did, it would push out id 2 as well and the
    // first entry would be id 3.
    m_canvas->icon_services()._record_move_undo({});
    const auto &stack = m_canvas->undo()._undo_stacks().at(m_workspace);
    ASSERT_EQ(stack.size(), 30);
    using Move = KestruneCanvas::UndoEntry::Move;
    EXPECT_EQ(stack.constFirst().moves, QList<Move>{Move(2, 1, 1)});
}

// already_there names files that Home holds before the copy. expected_count is both the return
// value and the growth of Home.
struct CopyRow
{
    const char *name;
    // Item type and target of each copied icon; a target starting with "@"
    // names a file of the test folder.
    QList<std::pair<QString, QString>> icons;
    QStringList already_there; // files of the test folder the target holds
    int expected_count;
    QString expected_toast;
};

void PrintTo(const CopyRow &row, std::ostream *os)
{
    *os << row.name;
}

class CopyToWorkspace : public IconInputOnCanvas, public ::testing::WithParamInterface<CopyRow>
{
};

// The icons are free widgets that are not on the canvas and not stored in the shown workspace,
// since the copy works from their items. Whatever is in already_there is stored before the count
// is taken.
TEST_P(CopyToWorkspace, CopiesWhatIsNewAndSaysSo)
{
    const CopyRow &row = GetParam();
    for (const QString &name : row.already_there)
        m_engine->add_desktop_item(m_other, QStringLiteral("FILE"), name, file(name), 40, 80);
    std::vector<std::unique_ptr<Icon>> owned;
    QList<Icon *> icons;
    for (const auto &[type, target] : row.icons) {
        DesktopItem item;
        item.item_type = type;
        item.target_path = target.startsWith(QLatin1Char('@')) ? file(target.mid(1)) : target;
        item.name = target.startsWith(QLatin1Char('@')) ? target.mid(1) : target;
        // Spells the path with an extra "/./" in the middle. It names the same file as the plain
        // path but is a different string, so only a comparison of normalised paths finds it
        // already there.
        if (target.startsWith(QLatin1String("@./")))
            item.target_path = m_dir + QStringLiteral("/./") + target.mid(3);
        owned.push_back(std::make_unique<Icon>(item, nullptr));
        icons << owned.back().get();
    }
    const int before = int(m_engine->get_desktop_items(m_other).size());

    EXPECT_EQ(canvas().icon_services().copy_icons_to_workspace(icons, m_other), row.expected_count);
    EXPECT_EQ(int(m_engine->get_desktop_items(m_other).size()) - before, row.expected_count);
    EXPECT_EQ(canvas().toasts().text(), row.expected_toast);
}

// When the same item is given twice, the second finds the copy made for the first, so one is
// copied and the message is the one for a single item. Shortcuts to workspaces are left out by
// type or by target, and they do not count as already there.
INSTANTIATE_TEST_SUITE_P(
    Rows, CopyToWorkspace,
    ::testing::Values(
        CopyRow{"one_file", {{"FILE", "@a.txt"}}, {}, 1, "Copied to Workspace\nCopied 'a.txt' to 'Home'."},
        CopyRow{"two_new_and_one_already_there", {{"FILE", "@a.txt"}, {"FILE", "@b.txt"}, {"FILE", "@c.txt"}}, {"c.txt"}, 2,
                "Copied to Workspace\nCopied 2 items to 'Home'."},
        CopyRow{"only_items_already_there", {{"FILE", "@c.txt"}}, {"c.txt"}, 0, "Already Exists\nItem(s) already exist on 'Home'."},
        CopyRow{"another_spelling_of_a_held_path", {{"FILE", "@./c.txt"}}, {"c.txt"}, 0,
                "Already Exists\nItem(s) already exist on 'Home'."},
        CopyRow{"the_same_item_twice_is_copied_once", {{"FILE", "@a.txt"}, {"FILE", "@a.txt"}}, {}, 1,
                "Copied to Workspace\nCopied 'a.txt' to 'Home'."},
        CopyRow{"only_workspace_shortcuts", {{"VIRTUAL_WORKSPACE", "workspace://1"}, {"LINK", "workspace://1"}}, {}, 0, ""},
        CopyRow{"an_item_without_target", {{"FILE", ""}}, {}, 0, ""},
        CopyRow{"markup_in_a_name_is_shown_as_written", {{"FILE", "@<b>x</b>"}}, {}, 1,
                "Copied to Workspace\nCopied '<b>x</b>' to 'Home'."}),
    [](const auto &info) { return std::string(info.param.name); });

// Copying only the desktop item would leave two icons sharing one folder, where a change in one
// workspace would show in the other. The copy must have a folder id of its own and the same paths
// in the same order.
TEST_F(IconInputOnCanvas, ACopiedFolderIsANewFolderWithTheSameEntries)
{
    const DesktopItem docs = add_folder(QStringLiteral("Docs"), {400, 100});
    const qint64 source = *ui::desktop::parse_item_id(docs.target_path.mid(10));
    ASSERT_TRUE(m_engine->link_path_to_virtual_folder(source, file(QStringLiteral("one.txt"))).has_value());
    ASSERT_TRUE(m_engine->link_path_to_virtual_folder(source, file(QStringLiteral("two.txt"))).has_value());
    Icon folder_icon(docs, nullptr);

    EXPECT_EQ(canvas().icon_services().copy_icons_to_workspace({&folder_icon}, m_other), 1);
    const auto copied = m_engine->get_desktop_items(m_other);
    ASSERT_EQ(copied.size(), 1);
    const std::optional<qint64> copy_id = ui::desktop::parse_item_id(copied.constFirst().target_path.mid(10));
    ASSERT_TRUE(copy_id.has_value());
    EXPECT_NE(*copy_id, source);
    QStringList source_entries;
    QStringList copy_entries;
    for (const auto &entry : m_engine->get_files_in_virtual_folder(source))
        source_entries << entry.original_path;
    for (const auto &entry : m_engine->get_files_in_virtual_folder(*copy_id))
        copy_entries << entry.original_path;
    EXPECT_EQ(copy_entries, source_entries);
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Copied to Workspace\nCopied 'Docs' to 'Home'."));
}

// Home holds case.txt and the icon points at CASE.txt. With the mac profile the two count as the
// same item and nothing is copied; with the Linux profile they are different and one is.
TEST_F(IconInputOnCanvas, PathLetterCaseCountsOnLinuxOnly)
{
    m_engine->add_desktop_item(m_other, QStringLiteral("FILE"), QStringLiteral("case.txt"), file(QStringLiteral("case.txt")));
    DesktopItem upper;
    upper.item_type = QStringLiteral("FILE");
    upper.name = QStringLiteral("CASE.txt");
    upper.target_path = file(QStringLiteral("CASE.txt"));
    Icon icon(upper, nullptr);
    {
        // The profile applies only inside this block. The mac case has to come first, because the
        // Linux case stores CASE.txt and the item would then be there in its exact spelling.
        platform::ScopedProfile mac(platform::PlatformProfile::mac);
        EXPECT_EQ(canvas().icon_services().copy_icons_to_workspace({&icon}, m_other), 0);
    }
    platform::ScopedProfile linux_profile(platform::PlatformProfile::linux);
    EXPECT_EQ(canvas().icon_services().copy_icons_to_workspace({&icon}, m_other), 1);
}

} // namespace
} // namespace kestrune
