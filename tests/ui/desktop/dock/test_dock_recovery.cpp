// The dock puts itself back when the system minimises or hides it, a few
// times over the next 300 ms, and leaves alone a hide the program wants:
// the tray and the close. A restore is seen by its raises (every placement
// raises the dock) and by the dock standing at its place again.

#include "dock_stage.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QWindow>

#include <ostream>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;

// Long enough for a series of tries on a machine under heavy load; a wait
// ends as soon as what it waits for has happened.
constexpr int kGenerousMs = 60000;

// Counts the raises of a widget and notes what held at its show.
class Watch : public QObject
{
public:
    explicit Watch(QWidget &widget)
        : m_widget(widget)
    {
        widget.installEventFilter(this);
    }
    ~Watch() override { m_widget.removeEventFilter(this); }

    int raises = 0;
    int shows = 0;
    bool shown_without_activating = false;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            ++raises;
        if (event->type() == QEvent::Show) {
            ++shows;
            shown_without_activating = m_widget.testAttribute(Qt::WA_ShowWithoutActivating);
        }
        return false;
    }

private:
    QWidget &m_widget;
};

class DockRecovery : public DockStage
{
protected:
    // The dock shown at its place, then moved away so a placement shows.
    KestruneDock &shown_dock(bool on_top = false)
    {
        set(QStringLiteral("dock_always_on_top"), on_top ? QStringLiteral("true") : QStringLiteral("false"));
        KestruneDock &d = dock();
        d.show();
        run_events_for(20);
        m_place = d.pos();
        d.move(m_place + QPoint(0, 300));
        return d;
    }

    // Waits until every try of the series has had its turn.
    static void wait_for_the_series(KestruneDock &d)
    {
        ASSERT_TRUE(run_events_until([&] { return d._restore_tries_pending() == 0; }, kGenerousMs))
            << d._restore_tries_pending() << " tries still pending";
    }

    QPoint m_place;
};

// The window system minimises the window: the native window changes first
// and the widget hears of it from the event loop.
void minimise_by_the_system(KestruneDock &d)
{
    d.windowHandle()->setWindowStates(d.windowHandle()->windowStates() | Qt::WindowMinimized);
    QCoreApplication::processEvents();
}

struct MinimiseRow
{
    const char *name;
    bool on_top;
    bool in_tray;
    bool maximised;
    Qt::WindowStates after;
    int raises_at_once;
    int raises_in_all;
};

void PrintTo(const MinimiseRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockMinimise : public DockRecovery, public ::testing::WithParamInterface<MinimiseRow>
{
};

TEST_P(DockMinimise, ComesBackAtOnceAndKeepsTryingUnlessInTheTray)
{
    const MinimiseRow &row = GetParam();
    // A dock locked in the centre places itself again when its width
    // changes, and that placement ends a maximised state before the minimise.
    if (row.maximised)
        set(QStringLiteral("dock_lock_center"), QStringLiteral("false"));
    KestruneDock &d = shown_dock(row.on_top);
    if (row.maximised) {
        // Maximised here, the dock covers the menu bar: the menu-bar guard
        // would place it again (ending the maximised state) on whichever
        // tick of its wall-clock timer a busy machine lets fall in the test.
        d._menu_bar_guard()->stop();
        d.setWindowState(Qt::WindowMaximized);
        run_events_for(20);
        ASSERT_EQ(d.windowState(), Qt::WindowMaximized) << "maximised before the minimise";
    }
    d.set_minimized_to_tray(row.in_tray);
    Watch watch(d);

    minimise_by_the_system(d);

    EXPECT_EQ(d.windowState(), row.after);
    EXPECT_EQ(watch.raises, row.raises_at_once) << "the first try runs inside the state change";
    if (row.raises_in_all > row.raises_at_once) {
        ASSERT_TRUE(run_events_until([&] { return watch.raises == row.raises_in_all; }, kGenerousMs)) << watch.raises;
    }
    wait_for_the_series(d);
    EXPECT_EQ(watch.raises, row.raises_in_all) << "no try beyond the two series";
    EXPECT_EQ(d.windowState(), row.after);
    if (!row.maximised) {
        EXPECT_EQ(d.pos() == m_place, !row.in_tray);
    }
    EXPECT_TRUE(d.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DockMinimise,
    // The window system reports the minimise as a hide too, so both series
    // run: three tries for the minimise and four for the hide.
    ::testing::Values(MinimiseRow{"normal", false, false, false, Qt::WindowNoState, 1, 7},
                      // Raised before the placement as well: two raises a try.
                      MinimiseRow{"on_top", true, false, false, Qt::WindowNoState, 2, 14},
                      MinimiseRow{"maximised", false, false, true, Qt::WindowMaximized, 1, 7},
                      MinimiseRow{"in_tray", false, true, false, Qt::WindowMinimized, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

struct HideRow
{
    const char *name;
    // What happens around the hide, before the event loop turns.
    void (*before)(KestruneDock &);
    void (*after)(KestruneDock &);
    bool comes_back;
};

void PrintTo(const HideRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockHide : public DockRecovery, public ::testing::WithParamInterface<HideRow>
{
};

TEST_P(DockHide, AnUnwantedHideIsUndoneOnTheNextTurnAndTriedThreeTimesMore)
{
    const HideRow &row = GetParam();
    KestruneDock &d = shown_dock();
    Watch watch(d);

    row.before(d);
    d.hide();
    row.after(d);
    EXPECT_FALSE(d.isVisible()) << "no try runs inside the hide";
    EXPECT_EQ(watch.raises, 0);

    if (row.comes_back) {
        ASSERT_TRUE(run_events_until([&] { return d.isVisible(); }, kGenerousMs));
        // Showing a window raises it, and each of the four placements does.
        ASSERT_TRUE(run_events_until([&] { return watch.raises == 5; }, kGenerousMs)) << watch.raises;
    }
    wait_for_the_series(d);
    EXPECT_EQ(d.isVisible(), row.comes_back);
    EXPECT_EQ(watch.raises, row.comes_back ? 5 : 0);
    EXPECT_EQ(watch.shows, row.comes_back ? 1 : 0) << "shown once; later tries only raise and place";
    if (row.comes_back) {
        EXPECT_EQ(d.pos(), m_place);
    }
}

void nothing(KestruneDock &) {}
void to_tray(KestruneDock &d)
{
    d.set_minimized_to_tray(true);
}
void close_it(KestruneDock &d)
{
    d.close();
}
// The tray left after the hide: the flag is read when the hide happens.
void leave_tray(KestruneDock &d)
{
    d.set_minimized_to_tray(false);
}

INSTANTIATE_TEST_SUITE_P(Rows, DockHide,
                         ::testing::Values(HideRow{"unwanted", &nothing, &nothing, true},
                                           HideRow{"tray", &to_tray, &nothing, false},
                                           HideRow{"tray_left_after_the_hide", &to_tray, &leave_tray, false},
                                           HideRow{"close", &close_it, &nothing, false},
                                           // Tries pending at the close give up.
                                           HideRow{"closed_after_the_hide", &nothing, &close_it, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockRecovery, ShowsWithoutActivatingAndPutsTheAttributeBack)
{
    for (const bool earlier : {false, true}) {
        m_dock.reset();
        KestruneDock &d = dock();
        d.setAttribute(Qt::WA_ShowWithoutActivating, earlier);
        Watch watch(d);

        d._restore_dock_from_minimize();

        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(watch.shown_without_activating) << "earlier " << earlier;
        EXPECT_EQ(d.testAttribute(Qt::WA_ShowWithoutActivating), earlier);
        d.set_minimized_to_tray(true);
    }
}

TEST_F(DockRecovery, AVisibleDockIsOnlyRaisedAndPlacedAgain)
{
    for (const bool on_top : {false, true}) {
        m_dock.reset();
        KestruneDock &d = shown_dock(on_top);
        Watch watch(d);

        d._restore_dock_from_minimize();

        EXPECT_EQ(d.pos(), m_place);
        EXPECT_EQ(watch.raises, on_top ? 2 : 1) << "on top " << on_top;
        EXPECT_EQ(watch.shows, 0);
        EXPECT_EQ(d.windowState(), Qt::WindowNoState);
        EXPECT_EQ(d._restore_tries_pending(), 0) << "a direct restore starts no series";
        QCoreApplication::processEvents();
        EXPECT_EQ(watch.raises, on_top ? 2 : 1);
        d.set_minimized_to_tray(true);
    }
}

TEST_F(DockRecovery, ARefusedRestoreLeavesTheWindowAlone)
{
    struct Row
    {
        const char *name;
        void (*refuse)(KestruneDock &);
    };
    for (const Row &row : {Row{"tray", &to_tray}, Row{"closing", &close_it}}) {
        m_dock.reset();
        KestruneDock &d = dock();
        row.refuse(d);
        d.setWindowState(Qt::WindowMinimized);
        Watch watch(d);
        const QRect before = d.geometry();

        d._restore_dock_from_minimize();

        EXPECT_FALSE(d.isVisible()) << row.name;
        EXPECT_TRUE(d.isMinimized()) << row.name;
        EXPECT_EQ(d.geometry(), before) << row.name;
        EXPECT_EQ(watch.raises, 0) << row.name;
    }
}

TEST_F(DockRecovery, TriesPendingWhenTheDockGoesAwayNeverRun)
{
    KestruneDock &d = shown_dock();
    d.hide();
    d.setWindowState(Qt::WindowMinimized);
    ASSERT_GT(d._restore_tries_pending(), 0);
    m_dock.reset();
    // A try that outlived the dock would touch freed memory here. Timers
    // fire in the order they are due: one due after the last try comes
    // after every try, however late the loop runs.
    bool past_the_last_try = false;
    QTimer::singleShot(KestruneDock::HIDE_RESTORE_DELAYS_MS.back() + 1, [&] { past_the_last_try = true; });
    EXPECT_TRUE(run_events_until([&] { return past_the_last_try; }, kGenerousMs));
}

} // namespace
} // namespace kestrune::test
