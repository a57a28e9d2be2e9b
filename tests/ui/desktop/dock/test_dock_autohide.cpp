// Auto-hide of the dock: when it collapses to its tab and when it comes
// back, the application-wide filter that watches presses and activation,
// the top-edge poll and the menu switch with its information box.

#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/shared/dock_collapsed_tab.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/widgets/smooth_button.h"
#include "ui/styles/palette.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;
using ui::SmoothButton;

// Counts the events the application's filters hand to the dock, so a test
// sees how often the dock sits on the application's list.
class CountingDock : public KestruneDock
{
public:
    using KestruneDock::KestruneDock;
    // Events that reached eventFilter since the field was last set to 0. A test clears it right
    // before each probe, because the dock also sees unrelated events of the application.
    int seen = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Counted before the base class decides, so an event the dock ignores counts as well.
        ++seen;
        return KestruneDock::eventFilter(watched, event);
    }
};

// Fixture for one dock at a time. Its helpers deliver Enter and Leave synchronously, so a test can
// read the timers on the next line without running the event loop; only the tests that wait for a
// timer or a window turn it.
class DockAutoHide : public test::DockStage
{
protected:
    // Stores the setting before calling dock(), because the switch is read from the settings when
    // the dock is built. A test that needs a second dock must reset m_dock first, or it gets the
    // one already there.
    KestruneDock &auto_hide_dock()
    {
        set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
        return dock();
    }

    // The local and scene points stay at (1, 1) whatever the global point is. When two presses
    // lead to different results, the cause can only be the global point, the event type or the
    // watched object.
    static QMouseEvent press_at(QPoint global, QEvent::Type type = QEvent::MouseButtonPress)
    {
        return QMouseEvent(type, QPointF(1, 1), QPointF(1, 1), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
    }

    static void send_leave(KestruneDock &d)
    {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&d, &leave);
    }

    // The global point is five pixels inside the window's own corner. The real pointer does not
    // move, so QCursor::pos() may still lie elsewhere.
    static void send_enter(KestruneDock &d)
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(d.x() + 5, d.y() + 5));
        QCoreApplication::sendEvent(&d, &enter);
    }

    // Starts a drag when this build can drag the dock; false otherwise.
    static bool start_dragging(KestruneDock &d)
    {
        d.start_drag(d.geometry().center());
        // The state is read back rather than assumed, so a test can assert on it and stop there
        // when no drag began.
        return d._is_dragging();
    }

    void TearDown() override
    {
        // A test may finish in the middle of a drag, which is ended before the stage is torn down.
        // m_dock can be null here, since the filter-count test builds its own dock and never calls
        // dock().
        if (m_dock && m_dock->_is_dragging())
            m_dock->end_drag();
        test::DockStage::TearDown();
    }
};

// ---- start-up, timers and shortcuts ---------------------------------------

TEST_F(DockAutoHide, StartsExpandedWithThePollRunningOnlyWhileAutoHideIsOn)
{
    // Only the exact text "true" switches auto-hide on. "True" with a capital counts as off, and
    // so does a missing key.
    struct Row
    {
        std::optional<QString> stored;
        bool on;
    };
    for (const Row &row : {Row{QStringLiteral("true"), true}, Row{QStringLiteral("True"), false},
                           Row{QStringLiteral("false"), false}, Row{std::nullopt, false}}) {
        SCOPED_TRACE(row.stored.value_or(QStringLiteral("<absent>")).toStdString());
        // Dropping the old dock makes dock() build a new one that reads this row's setting.
        m_dock.reset();
        if (row.stored)
            set(QStringLiteral("dock_autohide"), *row.stored);
        else
            m_db->delete_setting(QStringLiteral("dock_autohide"));
        KestruneDock &d = dock();
        EXPECT_EQ(d.is_auto_hide_enabled(), row.on);
        EXPECT_FALSE(d.is_collapsed());
        // 62 is the height of the expanded window here, the 48 px capsule with its shadow margin.
        // The theme can change it, as the mica_dark test further down shows.
        EXPECT_EQ(d.height(), 62);
        // The poll follows the switch and not the collapsed state: it already runs while the dock
        // is still expanded.
        EXPECT_EQ(d._edge_timer()->isActive(), row.on);
        EXPECT_EQ(d._edge_timer()->interval(), 100);
        EXPECT_FALSE(d._edge_timer()->isSingleShot());
        // The two timers differ in kind: the edge poll repeats every 100 ms, while the collapse
        // timer fires once and must be armed again by the next Leave.
        EXPECT_TRUE(d._collapse_timer()->isSingleShot());
        EXPECT_FALSE(d._collapse_timer()->isActive());
    }
}

TEST_F(DockAutoHide, HasOneShortcutForEachKeyAndEachCallsItsHandlerOnce)
{
    KestruneDock &d = dock();
    int esc = 0;
    int toggle = 0;
    // The count has to be exactly one per key. With two shortcuts on the same key in one window Qt
    // reports an ambiguous activation, and neither handler would run as usual.
    for (QShortcut *shortcut : d.findChildren<QShortcut *>()) {
        EXPECT_EQ(shortcut->context(), Qt::WindowShortcut);
        esc += shortcut->key() == QKeySequence(QStringLiteral("Esc"));
        toggle += shortcut->key() == QKeySequence(QStringLiteral("Ctrl+Alt+D"));
    }
    EXPECT_EQ(esc, 1);
    EXPECT_EQ(toggle, 1);

    d.show();
    d.activateWindow();
    // A shortcut with window context fires only in the active window, so the key presses below
    // would go nowhere without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QSignalSpy toggled(&d, &KestruneDock::toggle_virtual_desktop);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(toggled.count(), 1);
    // Auto-hide off: the hot key switches desktops like Esc.
    QTest::keyClick(&d, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_FALSE(d.is_collapsed());
}

// With auto-hide on the same hot key changes its meaning: it flips the dock between collapsed and
// expanded, and the desktop signal stays silent for both presses.
TEST_F(DockAutoHide, HotKeyCollapsesAndExpandsWhileAutoHideIsOn)
{
    KestruneDock &d = auto_hide_dock();
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QSignalSpy toggled(&d, &KestruneDock::toggle_virtual_desktop);
    QTest::keyClick(&d, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(d.is_collapsed());
    QTest::keyClick(&d, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(d.is_collapsed());
    EXPECT_EQ(toggled.count(), 0);
}

// ---- the application-wide filter -----------------------------------------

TEST_F(DockAutoHide, SitsOnTheApplicationOnceAndOnlyWhileAutoHideIsOn)
{
    set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    // Built by hand because dock() does not hand out the counting subclass. The setting above must
    // already be stored, so that the constructor finds auto-hide on.
    CountingDock d(m_db);
    // A plain QObject with no filter of its own: whatever is counted for it came through the
    // filter list of the application.
    QObject target;
    QEvent probe(QEvent::User);
    // Clearing, sending and reading happen without a turn of the event loop, so only the probe can
    // be counted: 1 when the dock is on the list, 0 when it is not.
    const auto seen_per_event = [&] {
        d.seen = 0;
        QCoreApplication::sendEvent(&target, &probe);
        return d.seen;
    };
    EXPECT_EQ(seen_per_event(), 1);
    // Syncing again with the switch unchanged must leave the count at 1, not raise it to 3.
    d._sync_autohide_event_filter();
    d._sync_autohide_event_filter();
    EXPECT_EQ(seen_per_event(), 1);

    d._toggle_dock_hotkey();  // collapses; the filter stays on
    EXPECT_EQ(seen_per_event(), 1);
    test::PromptScript script;
    // The answer is queued before the call, because switching shows its information box from
    // within _toggle_autohide().
    script->expect(ui::PromptKind::Information);
    d._toggle_autohide();
    EXPECT_EQ(seen_per_event(), 0);
    // Syncing follows the switch, so with auto-hide off it does not put the dock back on the list.
    d._sync_autohide_event_filter();
    EXPECT_EQ(seen_per_event(), 0);

    script->expect(ui::PromptKind::Information);
    d._toggle_autohide();
    EXPECT_EQ(seen_per_event(), 1);
    // Closed with auto-hide still on, so closing itself has to take the dock off the list;
    // otherwise a closed dock would go on inspecting the events of the whole application.
    d.close();
    EXPECT_EQ(seen_per_event(), 0);
}

// An application-wide filter that returns true swallows the event before its receiver sees it. The
// press that collapses the dock must still reach whatever was clicked, so each combination of
// state, object and event has to return false.
TEST_F(DockAutoHide, FilterNeverTakesAnEvent)
{
    KestruneDock &d = auto_hide_dock();
    QWidget elsewhere;
    QDialog dialog;
    const QPoint outside(d.x() + d.width() + 100, 600);
    QMouseEvent press_out = press_at(outside);
    QMouseEvent press_in = press_at(d.geometry().center());
    QMouseEvent non_client = press_at(outside, QEvent::NonClientAreaMouseButtonPress);
    // Has the type of a press but is a plain QEvent, not a QMouseEvent, so there is no position to
    // read from it.
    QEvent bare_press(QEvent::MouseButtonPress);
    QEvent deactivate(QEvent::WindowDeactivate);
    QEvent activation(QEvent::ActivationChange);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QEvent paint(QEvent::UpdateRequest);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), QPointF(outside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    const std::vector<QEvent *> events{&press_out, &press_in, &non_client, &bare_press, &deactivate,
                                       &activation, &key, &paint, &release};
    for (const bool collapsed : {false, true}) {
        // The casts give the braced list one common element type, without which the loop could not
        // deduce it.
        for (QObject *watched : {static_cast<QObject *>(&elsewhere), static_cast<QObject *>(&dialog),
                                 static_cast<QObject *>(&d), static_cast<QObject *>(qApp)}) {
            for (QEvent *event : events) {
                // The state is set again before each event, because a press or a deactivation may
                // have collapsed the dock in the round before.
                collapsed ? d.collapse_dock() : d.expand_dock();
                EXPECT_FALSE(d.eventFilter(watched, event)) << "type " << event->type();
            }
        }
    }
}

TEST_F(DockAutoHide, PressOutsideCollapsesButNotInTheDockADialogOrAMenu)
{
    KestruneDock &d = auto_hide_dock();
    QWidget plain;
    // Children are included because a press usually lands on a widget deep inside a window; what
    // counts is the window or menu around it. The parents own them.
    auto *plain_child = new QWidget(&plain);
    QDialog dialog;
    auto *dialog_child = new QWidget(&dialog);
    QMenu menu;
    auto *menu_child = new QWidget(&menu);
    // The shown dialog's native window receives the press before any widget.
    dialog.show();
    // windowHandle() is null until the native window exists, hence the show() before it. A QWindow
    // is not a QWidget, so the dialog cannot be found from it by walking up widget parents.
    QWindow *dialog_window = dialog.windowHandle();
    ASSERT_NE(dialog_window, nullptr);

    const QRect dock_rect = d.geometry();
    // The shadow point below is worked out from this height: bottom() is the top plus 61, so three
    // less lies 58 px down, past the capsule but still within the window's rectangle.
    ASSERT_EQ(dock_rect.height(), 62);
    const QPoint far(dock_rect.right() + 200, 500);
    const QPoint in_shadow(dock_rect.center().x(), dock_rect.bottom() - 3);  // below the 48 px capsule
    struct Row
    {
        const char *name;
        QObject *watched;
        QPoint at;
        QEvent::Type type;
        bool collapses;
    };
    // The two "just" rows take the first pixel outside the rectangle. QRect's corners belong to
    // it, so one step left of topLeft() or below bottomLeft() is already outside.
    const Row rows[] = {
        {"plain window", &plain, far, QEvent::MouseButtonPress, true},
        {"child of a plain window", plain_child, far, QEvent::MouseButtonPress, true},
        {"non-client area", &plain, far, QEvent::NonClientAreaMouseButtonPress, true},
        {"just left of the dock", &plain, dock_rect.topLeft() - QPoint(1, 0), QEvent::MouseButtonPress, true},
        {"just below the dock", &plain, dock_rect.bottomLeft() + QPoint(0, 1), QEvent::MouseButtonPress, true},
        {"the application", qApp, far, QEvent::MouseButtonPress, true},
        {"inside the dock", &plain, dock_rect.center(), QEvent::MouseButtonPress, false},
        {"in the shadow margin", &plain, in_shadow, QEvent::MouseButtonPress, false},
        {"dialog", &dialog, far, QEvent::MouseButtonPress, false},
        {"child of a dialog", dialog_child, far, QEvent::MouseButtonPress, false},
        {"window of a dialog", dialog_window, far, QEvent::MouseButtonPress, false},
        {"menu", &menu, far, QEvent::MouseButtonPress, false},
        {"child of a menu", menu_child, far, QEvent::MouseButtonPress, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The row before may have collapsed the dock, and a row that expects no collapse would
        // then fail for the wrong reason.
        d.expand_dock();
        ASSERT_FALSE(d.is_collapsed());
        QMouseEvent press = press_at(row.at, row.type);
        // The filter is called directly, which lets a row pair any watched object with any point,
        // without windows having to lie there.
        EXPECT_FALSE(d.eventFilter(row.watched, &press));
        EXPECT_EQ(d.is_collapsed(), row.collapses);
    }

    // A press that carries no position is let through.
    d.expand_dock();
    QEvent bare(QEvent::MouseButtonPress);
    d.eventFilter(&plain, &bare);
    EXPECT_FALSE(d.is_collapsed());
}

// Unlike the table above, this press travels through Qt's own delivery, so it also proves that the
// filter is installed on the application.
TEST_F(DockAutoHide, RealPressOnAnotherWindowCollapses)
{
    KestruneDock &d = auto_hide_dock();
    d.show();
    QWidget canvas;
    canvas.setGeometry(0, 300, 800, 400);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    // The canvas starts at y 300, so the local point (400, 200) is (400, 500) on the screen, well
    // below the dock.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(400, 200));
    EXPECT_TRUE(d.is_collapsed());
    EXPECT_EQ(d.height(), 22);
}

TEST_F(DockAutoHide, LosingActivationCollapsesUnlessADialogOrMenuTakesIt)
{
    KestruneDock &d = auto_hide_dock();
    d.show();
    QWidget other;
    other.setGeometry(0, 300, 400, 300);
    QDialog dialog;
    dialog.setGeometry(500, 300, 300, 200);
    QWidget holder;  // a window that owns a dialog, shown or not
    holder.setGeometry(0, 300, 300, 200);
    // The dialog sits two levels down and is never shown, so finding it takes a search through all
    // descendants. holder owns the whole tree and deletes it.
    new QDialog(new QWidget(&holder));

    struct Row
    {
        const char *name;
        QWidget *active;
        bool collapses;
    };
    const Row rows[] = {
        {"no window of the program", nullptr, true},
        {"another window", &other, true},
        {"the dock itself", &d, false},
        {"a dialog", &dialog, false},
        {"a window holding a dialog", &holder, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        d.expand_dock();
        // A null active window stands for the case where another program has taken the activation.
        QApplication::setActiveWindow(row.active);
        // Both event types must lead to the same decision. The dock is expanded again after each,
        // so the second one does not merely see the result of the first.
        for (const QEvent::Type type : {QEvent::ActivationChange, QEvent::WindowDeactivate}) {
            QEvent change(type);
            EXPECT_FALSE(d.eventFilter(&d, &change));
            EXPECT_EQ(d.is_collapsed(), row.collapses) << "type " << type;
            d.expand_dock();
        }
    }
    QApplication::setActiveWindow(nullptr);
}

// ---- collapse and expand --------------------------------------------------

TEST_F(DockAutoHide, CollapseKeepsXAndWidthAndHangsFromTheUsableTop)
{
    // The tab hangs from the top of the usable area: 25 on the stage's screen, where the menu bar
    // takes the rows above, and 0 when there is no primary screen to ask.
    struct Row
    {
        const char *name;
        bool screen;
        int top;
    };
    for (const Row &row : {Row{"primary screen", true, 25}, Row{"no primary screen", false, 0}}) {
        SCOPED_TRACE(row.name);
        m_dock.reset();
        m_screen->present = true;
        KestruneDock &d = auto_hide_dock();
        const QRect expanded = d.geometry();
        // The screen goes away only after the dock was built and measured, so both rows start from
        // the same kind of placement and only the collapse finds it missing.
        m_screen->present = row.screen;
        d.collapse_dock();
        EXPECT_TRUE(d.is_collapsed());
        EXPECT_EQ(d.geometry(), QRect(expanded.x(), row.top, expanded.width(), 22));
        // Minimum and maximum are both 22, which pins the height so that the layout cannot stretch
        // the tab.
        EXPECT_EQ(d.minimumHeight(), 22);
        EXPECT_EQ(d.maximumHeight(), 22);
        EXPECT_EQ(d.root_layout()->currentWidget(), d.collapsed_tab());
        // isHidden() tells whether the widget itself was hidden. isVisible() would be false for
        // both widgets here, since the dock window is never shown.
        EXPECT_TRUE(d.capsule()->isHidden());
        EXPECT_FALSE(d.collapsed_tab()->isHidden());
        // Again while collapsed: the same steps, the same place.
        d.collapse_dock();
        EXPECT_EQ(d.geometry(), QRect(expanded.x(), row.top, expanded.width(), 22));
    }
}

TEST_F(DockAutoHide, CollapseDoesNothingWithAutoHideOffOrDuringADrag)
{
    KestruneDock &off = dock();
    const QRect before = off.geometry();
    off.collapse_dock();
    EXPECT_FALSE(off.is_collapsed());
    EXPECT_EQ(off.geometry(), before);

    // Destroys the first dock, so the reference `off` must not be used from here on.
    m_dock.reset();
    set(QStringLiteral("dock_lock_center"), QStringLiteral("false"));
    KestruneDock &d = auto_hide_dock();
    ASSERT_TRUE(start_dragging(d)) << "an unlocked dock drags";
    d.collapse_dock();
    EXPECT_FALSE(d.is_collapsed());
    // Nothing collapses it during the drag: neither the filter nor the poll.
    QMouseEvent press = press_at(QPoint(1300, 600));
    d.eventFilter(qApp, &press);
    EXPECT_FALSE(d.is_collapsed());
}

TEST_F(DockAutoHide, CollapseTimerRunningOutDuringADragLeavesTheDockExpanded)
{
    set(QStringLiteral("dock_lock_center"), QStringLiteral("false"));
    KestruneDock &d = auto_hide_dock();
    // The timer has to be armed before the drag begins; the case tested is a countdown already
    // running when the user grabs the dock.
    send_leave(d);
    ASSERT_TRUE(d._collapse_timer()->isActive());
    ASSERT_TRUE(start_dragging(d)) << "an unlocked dock drags";
    // A single-shot timer turns inactive when it fires. The 5000 ms are only an upper limit for a
    // countdown of 1200 ms.
    EXPECT_TRUE(test::run_events_until([&] { return !d._collapse_timer()->isActive(); }, 5000));
    EXPECT_FALSE(d.is_collapsed());
    d.end_drag();
    EXPECT_FALSE(d._collapse_timer()->isActive());  // not re-armed
    EXPECT_FALSE(d.is_collapsed());
}

// The target is the larger of the saved y and the default, which is the usable top plus 8: 25 + 8
// = 33. So 0 and 33 give 33, while 34 gives 34. Text that is no whole number counts as nothing
// saved: "312.5" yields 33, not 312.
TEST_F(DockAutoHide, ExpandGoesToTheSavedTopButNeverAboveTheDefault)
{
    struct Row
    {
        const char *name;
        // Tells a missing key (nullopt) from a key stored with empty text; both end at the
        // default.
        std::optional<QString> saved_y;
        bool lock;
        int y;
    };
    const Row rows[] = {
        {"nothing saved", std::nullopt, true, 33},
        {"saved 300, locked", QStringLiteral("300"), true, 300},
        {"saved 300, unlocked", QStringLiteral("300"), false, 300},
        {"saved far down", QStringLiteral("2000"), true, 2000},
        {"saved 0", QStringLiteral("0"), true, 33},
        {"saved 33", QStringLiteral("33"), true, 33},
        {"saved 34", QStringLiteral("34"), true, 34},
        {"empty", QString(), true, 33},
        {"negative", QStringLiteral("-40"), true, 33},
        {"with blanks", QStringLiteral(" 300 "), true, 300},
        {"not a whole number", QStringLiteral("12.5"), true, 33},
        {"a fraction far down", QStringLiteral("312.5"), true, 33},
        {"text", QStringLiteral("top"), true, 33},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_dock.reset();
        // Clears what the previous row saved, so the new dock is built at its default place.
        m_db->delete_setting(QStringLiteral("dock_pos_y"));
        set(QStringLiteral("dock_lock_center"), row.lock ? QStringLiteral("true") : QStringLiteral("false"));
        KestruneDock &d = auto_hide_dock();
        d.collapse_dock();
        const int x = d.x();
        const int width = d.width();
        // Stored only after the dock was built and collapsed, so the expand has to read the
        // setting afresh instead of using a value from start-up.
        if (row.saved_y)
            set(QStringLiteral("dock_pos_y"), *row.saved_y);
        d.expand_dock();
        EXPECT_FALSE(d.is_collapsed());
        EXPECT_EQ(d.geometry(), QRect(x, row.y, width, 62));
        EXPECT_EQ(d.root_layout()->currentWidget(), d.capsule());
        EXPECT_TRUE(d.collapsed_tab()->isHidden());
        EXPECT_FALSE(d.capsule()->isHidden());
        EXPECT_EQ(d.capsule()->height(), 48);
    }
}

TEST_F(DockAutoHide, ExpandsToTheThemesHeightAndToEightWithoutAScreen)
{
    ui::styles::set_active_theme(QStringLiteral("mica_dark"));
    set(QStringLiteral("dock_theme"), QStringLiteral("mica_dark"));
    KestruneDock &d = auto_hide_dock();
    d.collapse_dock();
    m_screen->present = false;
    d.expand_dock();
    // Under this theme the window is 48 px high instead of 62, so the height must come from the
    // theme and not from a constant.
    EXPECT_EQ(d.height(), 48);
    // Without a screen the usable top counts as 0, and the same gap of 8 is added.
    EXPECT_EQ(d.y(), 8);
}

TEST_F(DockAutoHide, ExpandOnAnExpandedDockChangesNothingAndKeepsAPendingCollapse)
{
    KestruneDock &d = auto_hide_dock();
    set(QStringLiteral("dock_pos_y"), QStringLiteral("300"));
    // The dock still stands at its default place although 300 is saved by now. If expanding moved
    // an expanded dock too, its y would jump to 300.
    const QRect before = d.geometry();
    send_leave(d);
    d.expand_dock();
    EXPECT_EQ(d.geometry(), before);
    EXPECT_TRUE(d._collapse_timer()->isActive());
}

// ---- the top-edge poll ------------------------------------------------------

TEST_F(DockAutoHide, PointerInTheSixPixelBandExpandsAtAnyX)
{
    // The band is measured from the usable top and includes its last pixel: 25 + 6 = 31 expands,
    // 32 does not. Without a screen it runs from 0, so 6 expands and 7 does not. Anything higher
    // up counts too, even a negative y.
    struct Row
    {
        const char *name;
        bool screen;
        QPoint pointer;
        bool expands;
    };
    const Row rows[] = {
        {"at the usable top", true, {700, 25}, true},
        {"six below it", true, {700, 31}, true},
        {"seven below it", true, {700, 32}, false},
        {"far left", true, {0, 31}, true},
        {"far right of the dock", true, {1439, 28}, true},
        {"in the menu bar", true, {700, 3}, true},
        {"a screen above", true, {700, -200}, true},
        {"lower down", true, {700, 400}, false},
        {"no screen, six", false, {700, 6}, true},
        {"no screen, seven", false, {700, 7}, false},
    };
    KestruneDock &d = auto_hide_dock();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The collapse is done with the screen present in each row; the row's own screen state
        // applies only to the edge check.
        m_screen->present = true;
        d.collapse_dock();
        m_screen->present = row.screen;
        QCursor::setPos(row.pointer);
        // Not each platform lets a program move the pointer; if the move did not take, the row
        // would test some other point.
        ASSERT_EQ(QCursor::pos(), row.pointer);
        // Called directly, with no turn of the event loop in between, so the timer's own poll
        // cannot interfere.
        d._check_screen_edge();
        EXPECT_EQ(d.is_collapsed(), !row.expands);
    }
}

TEST_F(DockAutoHide, PollExpandsTheCollapsedDockOnItsOwn)
{
    KestruneDock &d = auto_hide_dock();
    // Parked outside the band before the collapse; 27 lies inside it, between 25 and 31.
    QCursor::setPos(700, 500);
    d.collapse_dock();
    QCursor::setPos(700, 27);
    EXPECT_TRUE(test::run_events_until([&] { return !d.is_collapsed(); }, 5000));
}

// ---- pointer enter and leave -----------------------------------------------

TEST_F(DockAutoHide, LeavingStartsTheCollapseAndComingBackStopsIt)
{
    KestruneDock &d = auto_hide_dock();
    // The pointer that left lies well below the top edge; in the band the
    // poll would bring the collapsed dock straight back.
    QCursor::setPos(700, 500);
    send_leave(d);
    EXPECT_TRUE(d._collapse_timer()->isActive());
    EXPECT_EQ(d._collapse_timer()->interval(), 1200);
    send_enter(d);
    EXPECT_FALSE(d._collapse_timer()->isActive());
    EXPECT_FALSE(d.is_collapsed());

    // Left for good: collapsed once the time has run out.
    send_leave(d);
    // Leaving alone changes nothing yet; the collapse comes only when the countdown fires.
    EXPECT_FALSE(d.is_collapsed());
    EXPECT_TRUE(test::run_events_until([&] { return d.is_collapsed(); }, 5000));

    // A collapsed dock does not arm the timer; entering it expands it.
    send_leave(d);
    EXPECT_FALSE(d._collapse_timer()->isActive());
    send_enter(d);
    EXPECT_FALSE(d.is_collapsed());
    EXPECT_EQ(d.height(), 62);
}

TEST_F(DockAutoHide, WithAutoHideOffLeavingArmsNothingAndEnteringStillStopsATimer)
{
    KestruneDock &d = dock();
    send_leave(d);
    EXPECT_FALSE(d._collapse_timer()->isActive());
    // Armed by hand, since with auto-hide off a Leave does not do it. Entering stops the timer
    // without looking at the switch.
    d._collapse_timer()->start(1200);
    send_enter(d);
    EXPECT_FALSE(d._collapse_timer()->isActive());
}

TEST_F(DockAutoHide, PressOnTheTabExpands)
{
    KestruneDock &d = auto_hide_dock();
    d.collapse_dock();
    // A right-button press, which shows that the tab does not insist on the left button.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), QPointF(d.x() + 3, 28),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(d.collapsed_tab(), &press);
    EXPECT_FALSE(d.is_collapsed());
}

// ---- the menu switch ---------------------------------------------------------

TEST_F(DockAutoHide, SwitchCollapsesOrExpandsStoresAndTells)
{
    // No setting is stored, so the dock starts with auto-hide off and the first switch turns it
    // on.
    KestruneDock &d = dock();
    test::PromptScript script;
    script->expect(ui::PromptKind::Information);
    d._toggle_autohide();
    EXPECT_TRUE(d.is_auto_hide_enabled());
    // Switching on collapses at once, without the 1200 ms countdown that follows a Leave.
    EXPECT_TRUE(d.is_collapsed());
    EXPECT_TRUE(d._edge_timer()->isActive());
    // The lower-case text matters, because it is the only spelling start-up takes for on.
    EXPECT_EQ(setting(QStringLiteral("dock_autohide")), QStringLiteral("true"));

    script->expect(ui::PromptKind::Information);
    d._toggle_autohide();
    EXPECT_FALSE(d.is_auto_hide_enabled());
    EXPECT_FALSE(d.is_collapsed());
    EXPECT_EQ(d.height(), 62);
    EXPECT_FALSE(d._edge_timer()->isActive());
    EXPECT_EQ(setting(QStringLiteral("dock_autohide")), QStringLiteral("false"));

    const auto &asked = script->asked();
    ASSERT_EQ(asked.size(), 2);
    for (const ui::AskedPrompt &prompt : asked) {
        EXPECT_EQ(prompt.kind, ui::PromptKind::Information);
        EXPECT_EQ(prompt.title, QStringLiteral("Auto-Hide Dock"));
        EXPECT_EQ(prompt.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    EXPECT_EQ(asked[0].text, QStringLiteral("Auto-hide is now ENABLED.\n\nThe dock will collapse to the top-edge tab "
                                            "and expand when clicked or approached, and auto-hide whenever you "
                                            "click away from the dock."));
    EXPECT_EQ(asked[1].text, QStringLiteral("Auto-hide is now DISABLED.\n\nThe dock remains permanently visible."));
}

TEST_F(DockAutoHide, SwitchingOffWithACollapsePendingLetsItRunOutHarmlessly)
{
    KestruneDock &d = auto_hide_dock();
    send_leave(d);
    test::PromptScript script;
    script->expect(ui::PromptKind::Information);
    d._toggle_autohide();
    // Switching off leaves the countdown running. It does no harm when it fires, because
    // collapse_dock() does nothing while auto-hide is off.
    EXPECT_TRUE(d._collapse_timer()->isActive());
    EXPECT_TRUE(test::run_events_until([&] { return !d._collapse_timer()->isActive(); }, 5000));
    EXPECT_FALSE(d.is_collapsed());
}

// ---- the popup triggers ----------------------------------------------------------

// The bell opens the history and the backup button its menu: the pointer
// over either, visible, is over a popup's trigger.
TEST_F(DockAutoHide, PointerOverAVisiblePopupButtonIsOverAPopupTrigger)
{
    struct Row
    {
        const char *name;
        // A function rather than a pointer, because each round builds its own dock and the button
        // exists only after that.
        QWidget *(*button)(KestruneDock &);
    };
    const Row rows[] = {
        {"bell", [](KestruneDock &d) -> QWidget * { return d.btn_changes_bell(); }},
        {"backup", [](KestruneDock &d) -> QWidget * { return d._btn_backup(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_dock.reset();
        KestruneDock &d = dock();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QWidget *button = row.button(d);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        const QPoint over = button->mapToGlobal(button->rect().center());
        QCursor::setPos(over);
        EXPECT_TRUE(d._cursor_over_popup_trigger());
        QCursor::setPos(over + QPoint(0, 200));
        EXPECT_FALSE(d._cursor_over_popup_trigger());
        // The same point is tried again with the button hidden: the place alone is not enough, the
        // button must be visible.
        button->hide();
        QCursor::setPos(over);
        EXPECT_FALSE(d._cursor_over_popup_trigger());
    }
}

// The pointer leaving the dock in one quick move can hand the Leave to the
// dock window alone; the button it was over must not stay lit.
TEST_F(DockAutoHide, ALeaveOfTheDockAloneTakesTheHoverOffItsButtons)
{
    struct Row
    {
        const char *name;
        SmoothButton *(*button)(KestruneDock &);
    };
    const Row rows[] = {
        {"bell", [](KestruneDock &d) { return d.btn_changes_bell(); }},
        {"backup", [](KestruneDock &d) -> SmoothButton * { return d._btn_backup(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_dock.reset();
        KestruneDock &d = dock();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        SmoothButton *button = row.button(d);
        ASSERT_NE(button, nullptr);
        send_enter(d);
        QEnterEvent onto(QPointF(2, 2), QPointF(2, 2), QPointF(button->mapToGlobal(QPoint(2, 2))));
        // Delivering the Enter makes Qt mark the button as under the mouse. The assertion below
        // makes sure there is a hover to take away.
        QCoreApplication::sendEvent(button, &onto);
        ASSERT_TRUE(button->underMouse());

        // Only the dock gets this Leave. Nothing tells the button directly, so the dock itself has
        // to clear it.
        send_leave(d);

        EXPECT_FALSE(button->underMouse());
        // The flag alone would not do: the painted look must be back to normal as well.
        EXPECT_EQ(button->_current_look(), button->looks().value(QStringLiteral("normal")));
    }
}

} // namespace
} // namespace kestrune
