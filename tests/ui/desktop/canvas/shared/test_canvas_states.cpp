// The canvas's three desktop states (virtual desktop, native desktop, tray)
// and the moves between them, on a real canvas over a real database.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/dock/dock.h"
#include "ui/tray_presence.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QShortcut>
#include <QToolTip>

#include <functional>
#include <memory>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DatabaseManager;
using core::VirtualEngine;

// Each test gets its own temporary folder, database file and canvas, since gtest builds a new
// fixture object for every test. The canvas is the last member, so it is destroyed before the
// fixture lets go of its share of the database.
class CanvasStates : public ::testing::Test
{
protected:
    // Leaves every test in the state (true, false) of flags() with the canvas window visible; a
    // test that wants another state has to move there itself.
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-states"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        // As the application starts it: the virtual desktop on show.
        m_canvas->show();
    }

    // The reference belongs to the canvas, so use it only while m_canvas is alive.
    ui::KestruneDock &dock() const { return *m_canvas->dock(); }

    // The canvas's state as (virtual desktop active, in the tray).
    std::pair<bool, bool> flags() const
    {
        // The three states give three pairs: virtual desktop (true, false), native desktop (false,
        // false), tray (false, true). Comparing both flags at once catches a move that sets one
        // and forgets to clear the other.
        return {m_canvas->desktop_states().virtual_desktop_active(), m_canvas->desktop_states().minimized_to_tray()};
    }

    // Icons for two files of the active workspace.
    void add_two_icons()
    {
        // The id is an optional read without a check, so a stored workspace has to be active
        // before this is called.
        const qint64 workspace = *m_canvas->active_workspace().id;
        for (const char *name : {"a.txt", "b.txt"}) {
            const QString path = QDir(m_dir).filePath(QString::fromLatin1(name));
            // A fatal assertion in this helper ends only the helper; the calling test goes on to
            // its next line.
            ASSERT_TRUE(test::writeFile(path, "x"));
            ASSERT_TRUE(m_canvas->outside_items().add_external_item_to_workspace(workspace, path).has_value());
        }
        // Adding an item stores it; the widgets the tests work on are there only after this load.
        m_canvas->load_workspace_icons();
        // A lower bound, not an exact count, so icons the workspace already holds do no harm.
        ASSERT_GE(m_canvas->_icon_widgets().size(), 2);
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
};

// ---- the toggle from each state ---------------------------------------------

struct ToggleRow
{
    // Also becomes the last part of the gtest name, so it must be unique among the rows and made
    // of letters, digits and underscores.
    const char *name;
    // Takes the canvas from the virtual desktop that SetUp shows to the state the toggle starts
    // from.
    std::function<void(KestruneCanvas &)> enter;
    // One expectation for three things that must agree: the state flag, the visibility of the
    // canvas window and what the dock believes.
    bool virtual_after;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ToggleRow.
// Without it a failure would print the raw bytes of the row.
void PrintTo(const ToggleRow &row, std::ostream *os)
{
    *os << row.name;
}

// CanvasStates is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CanvasToggle : public CanvasStates, public ::testing::WithParamInterface<ToggleRow>
{
};

// Traced through the flags: the virtual row goes from (true, false) to (false, false), the native
// row from (false, false) to (true, false), and the tray row from (false, true) to (true, false).
// So the tray returns to the virtual desktop, not to the native one.
TEST_P(CanvasToggle, GoesNativeOnlyFromTheVirtualDesktop)
{
    const ToggleRow &row = GetParam();
    row.enter(*m_canvas);

    m_canvas->desktop_states().toggle_desktop();

    EXPECT_EQ(flags(), std::pair(row.virtual_after, false));
    // The flags are only bookkeeping; the window itself has to follow them.
    EXPECT_EQ(m_canvas->isVisible(), row.virtual_after);
    EXPECT_TRUE(dock().isVisible()) << "the dock shows in the virtual and in the native desktop state";
    EXPECT_FALSE(dock()._is_minimized_to_tray());
    EXPECT_EQ(dock().is_virtual_desktop_visible(), row.virtual_after);
}

// The last argument names each case after its row, as in
// Rows/CanvasToggle.GoesNativeOnlyFromTheVirtualDesktop/tray, instead of a bare index.
INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasToggle,
    ::testing::Values(ToggleRow{"virtual_desktop", [](KestruneCanvas &) {}, false},
                      ToggleRow{"native_desktop", [](KestruneCanvas &c) { c.switch_to_native_desktop(); }, true},
                      ToggleRow{"tray", [](KestruneCanvas &c) { c.desktop_states().minimize_to_tray(); }, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the signal, emitted by the switch and by the show or hide -------------

struct EmissionRow
{
    const char *name;
    // May be empty: a nullptr row starts from the shown virtual desktop, and the test checks for
    // that before calling, since calling an empty std::function throws.
    std::function<void(KestruneCanvas &)> enter;
    std::function<void(KestruneCanvas &)> act;
    // The values in the order they arrive while act runs. {false, false} therefore means two
    // separate emissions, not one.
    QList<bool> emitted;
};

void PrintTo(const EmissionRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasEmissions : public CanvasStates, public ::testing::WithParamInterface<EmissionRow>
{
};

TEST_P(CanvasEmissions, ReportsEveryShowAndHideAndEverySwitch)
{
    const EmissionRow &row = GetParam();
    if (row.enter)
        row.enter(*m_canvas);
    // Recording starts after enter, so the emissions of the way in are not counted. For
    // virtual_from_native the list would otherwise start with the two false values of the first
    // switch and never equal {true, true}.
    QList<bool> emitted;
    QObject::connect(m_canvas.get(), &KestruneCanvas::desktop_visibility_changed,
                     [&emitted](bool visible) { emitted << visible; });

    row.act(*m_canvas);

    // No event loop runs between act and this comparison, so only emissions made during the call
    // itself count.
    EXPECT_EQ(emitted, row.emitted);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasEmissions,
    ::testing::Values(
        // From the hide handler and from the switch itself.
        EmissionRow{"native_from_shown", nullptr, [](KestruneCanvas &c) { c.switch_to_native_desktop(); },
                    {false, false}},
        // Already hidden: no hide, only the switch.
        EmissionRow{"native_again", [](KestruneCanvas &c) { c.switch_to_native_desktop(); },
                    [](KestruneCanvas &c) { c.switch_to_native_desktop(); }, {false}},
        EmissionRow{"virtual_from_native", [](KestruneCanvas &c) { c.switch_to_native_desktop(); },
                    [](KestruneCanvas &c) { c.switch_to_virtual_desktop(); }, {true, true}},
        EmissionRow{"virtual_from_tray", [](KestruneCanvas &c) { c.desktop_states().minimize_to_tray(); },
                    [](KestruneCanvas &c) { c.switch_to_virtual_desktop(); }, {true, true}},
        // Already shown: no show, only the switch.
        EmissionRow{"virtual_again", nullptr, [](KestruneCanvas &c) { c.switch_to_virtual_desktop(); }, {true}},
        // The tray has no emission of its own; the hide handler's reaches
        // the hidden dock.
        EmissionRow{"tray_from_shown", nullptr, [](KestruneCanvas &c) { c.desktop_states().minimize_to_tray(); }, {false}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Esc ----------------------------------------------------------------------

TEST_F(CanvasStates, EscClearsASelectionFirstAndThenShowsTheNativeDesktop)
{
    add_two_icons();
    // Two icons are selected, so that one Esc has to clear the whole selection and not just one
    // icon.
    m_canvas->_icon_widgets()[0]->set_selected(true);
    m_canvas->_icon_widgets()[1]->set_selected(true);
    ASSERT_EQ(m_canvas->get_selected_icons().size(), 2);

    // Emitting the shortcut's signal runs what is connected to it without a key press, so the test
    // does not depend on which window has the keyboard focus.
    Q_EMIT m_canvas->shortcuts().shortcut_esc()->activated();
    EXPECT_TRUE(m_canvas->get_selected_icons().isEmpty());
    EXPECT_TRUE(m_canvas->isVisible());
    EXPECT_EQ(flags(), std::pair(true, false));

    // The same key now finds nothing selected and takes the other branch, from (true, false) to
    // (false, false).
    Q_EMIT m_canvas->shortcuts().shortcut_esc()->activated();
    EXPECT_FALSE(m_canvas->isVisible());
    EXPECT_EQ(flags(), std::pair(false, false));
    EXPECT_TRUE(dock().isVisible());
}

// ---- the dock on the way to the native desktop -------------------------------

TEST_F(CanvasStates, AMinimisedDockComesBackWithoutTakingTheFocus)
{
    // Out of the tray the dock undoes a minimise at once; only the tray
    // leaves it minimised, and the restore must not be refused for it.
    m_canvas->desktop_states().minimize_to_tray();
    dock().showMinimized();
    ASSERT_TRUE(dock().isMinimized());
    // Set to a known false first, so that the check after the switch can tell whether the
    // attribute was put back or left on.
    dock().setAttribute(Qt::WA_ShowWithoutActivating, false);

    m_canvas->switch_to_native_desktop();

    EXPECT_FALSE(dock().isMinimized());
    EXPECT_TRUE(dock().isVisible());
    EXPECT_FALSE(dock().testAttribute(Qt::WA_ShowWithoutActivating)) << "put back after the show";
    // Zero is the dock's value for having no canvas window to refer to.
    EXPECT_EQ(dock().canvas_hwnd(), 0);
}

TEST_F(CanvasStates, APlainDockIsLeftWhereItIs)
{
    // Read before the switch, as the counterpart to the minimised case: a dock with nothing to
    // restore must not be moved or resized.
    const QRect before = dock().geometry();
    m_canvas->switch_to_native_desktop();
    EXPECT_EQ(dock().geometry(), before);
    EXPECT_TRUE(dock().isVisible());
    EXPECT_FALSE(dock().isMinimized());
}

TEST_F(CanvasStates, TheDockKnowsTheCanvasWindowOnlyWhileTheVirtualDesktopShows)
{
    m_canvas->switch_to_native_desktop();
    EXPECT_EQ(dock().canvas_hwnd(), 0);
    m_canvas->switch_to_virtual_desktop();
    // internalWinId() is asked first because winId() creates a native window when there is none,
    // which would hide that the switch had not produced one.
    ASSERT_NE(m_canvas->internalWinId(), 0u);
    EXPECT_EQ(dock().canvas_hwnd(), static_cast<qint64>(m_canvas->winId()));
}

// ---- the tray ---------------------------------------------------------------

TEST_F(CanvasStates, TheTrayHidesCanvasDockAndToastAndKeepsTheDockHidden)
{
    m_canvas->show_toast(QStringLiteral("Title"), QStringLiteral("Text"));
    // The toast has to be on screen beforehand, or finding it hidden afterwards would prove
    // nothing.
    ASSERT_TRUE(m_canvas->toasts().widget()->isVisible());

    m_canvas->desktop_states().minimize_to_tray();

    EXPECT_EQ(flags(), std::pair(false, true));
    EXPECT_FALSE(m_canvas->isVisible());
    EXPECT_FALSE(m_canvas->toasts().widget()->isVisible());
    EXPECT_TRUE(dock()._is_minimized_to_tray());
    // The dock's own hide recovery would bring it back after its delays.
    test::run_events_for(ui::KestruneDock::HIDE_RESTORE_DELAYS_MS[1] + 50);
    // This check counts only after the wait. Made straight after the move it would pass even if
    // the dock came back a moment later.
    EXPECT_FALSE(dock().isVisible());
    EXPECT_FALSE(m_canvas->isVisible());
}

// A bare X session or GNOME: the close button and the close menu must not
// hide everything into a tray that is not there.
TEST_F(CanvasStates, WithoutATrayHidingIntoItShowsTheNativeDesktopWithTheDockAndSaysWhyOnce)
{
    // Makes the tray check answer no on whatever desktop the tests run.
    ui::set_system_tray_check([] { return false; });
    m_canvas->show_toast(QStringLiteral("Title"), QStringLiteral("Text"));

    // Goes through the dock's own signal, so the connection from the dock to the canvas is covered
    // too; the second attempt below calls minimize_to_tray directly.
    Q_EMIT dock().close_requested();

    EXPECT_EQ(flags(), std::pair(false, false)) << "the native desktop, not the tray";
    EXPECT_FALSE(m_canvas->isVisible());
    EXPECT_FALSE(m_canvas->toasts().widget()->isVisible());
    EXPECT_FALSE(dock()._is_minimized_to_tray());
    test::run_events_for(ui::KestruneDock::HIDE_RESTORE_DELAYS_MS[1] + 50);
    EXPECT_TRUE(dock().isVisible()) << "the dock stays on screen";
    // The tooltip comes up while events run, so it is waited for, up to five seconds, rather than
    // checked at once.
    EXPECT_TRUE(test::run_events_until([] { return QToolTip::isVisible(); }, 5000)) << "a word on why";
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("no system tray")));

    // The first tooltip is taken away, so that one visible at the end could only come from the
    // second attempt.
    QToolTip::hideText();
    m_canvas->switch_to_virtual_desktop();
    ASSERT_TRUE(m_canvas->isVisible());
    m_canvas->desktop_states().minimize_to_tray();
    EXPECT_FALSE(m_canvas->isVisible());
    EXPECT_TRUE(dock().isVisible());
    // Gives a second tooltip time to appear; without the wait its absence would say nothing.
    test::run_events_for(600);
    EXPECT_FALSE(QToolTip::isVisible()) << "said once a run";

    m_canvas->desktop_states().toggle_desktop();
    EXPECT_TRUE(m_canvas->isVisible()) << "the way back is the dock's";
}

TEST_F(CanvasStates, TheNativeDesktopAskedForFromTheTrayBringsTheDockBack)
{
    m_canvas->desktop_states().minimize_to_tray();

    // This move has to do two things at once: clear the tray flag, from (false, true) to (false,
    // false), and show the dock, while the canvas stays hidden throughout.
    m_canvas->switch_to_native_desktop();

    EXPECT_EQ(flags(), std::pair(false, false));
    EXPECT_FALSE(m_canvas->isVisible());
    EXPECT_TRUE(dock().isVisible());
    EXPECT_FALSE(dock()._is_minimized_to_tray());
    m_canvas->desktop_states().toggle_desktop();
    EXPECT_TRUE(m_canvas->isVisible());
}

TEST_F(CanvasStates, TheNativeDesktopHidesTheToast)
{
    m_canvas->show_toast(QStringLiteral("Title"), QStringLiteral("Text"));
    m_canvas->switch_to_native_desktop();
    EXPECT_FALSE(m_canvas->toasts().widget()->isVisible());
}

// ---- switching to another workspace on the way back ---------------------------

TEST_F(CanvasStates, AnUnknownWorkspaceKeepsTheShownOne)
{
    const auto before = m_canvas->active_workspace();
    m_canvas->switch_to_native_desktop();

    // An id the new database is not expected to hold. The failed lookup must not stop the return
    // itself: the virtual desktop still shows, with the workspace it had.
    m_canvas->switch_to_virtual_desktop(987654);

    EXPECT_EQ(m_canvas->active_workspace(), before);
    EXPECT_TRUE(m_canvas->isVisible());
    EXPECT_EQ(flags(), std::pair(true, false));
}

TEST_F(CanvasStates, AKnownWorkspaceIsShownWithItsIcons)
{
    // A second engine on the same database, used only to list the workspaces.
    const QList<core::Workspace> workspaces = VirtualEngine(m_db).list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    const core::Workspace &target = workspaces[1];
    const QString path = QDir(m_dir).filePath(QStringLiteral("second.txt"));
    ASSERT_TRUE(test::writeFile(path, "x"));
    // The file goes to the target workspace while the canvas is not asked to load it, so its icon
    // can show up only if the switch below really loads that workspace.
    ASSERT_TRUE(m_canvas->outside_items().add_external_item_to_workspace(*target.id, path).has_value());
    m_canvas->desktop_states().minimize_to_tray();

    m_canvas->switch_to_virtual_desktop(*target.id);

    EXPECT_EQ(m_canvas->active_workspace().id, target.id);
    bool shown = false;
    // Only the end of the path is compared, so the form in which the folder part was stored does
    // not matter.
    for (const auto *icon : m_canvas->_icon_widgets())
        shown = shown || icon->item().target_path.endsWith(QStringLiteral("second.txt"));
    EXPECT_TRUE(shown);
}

TEST_F(CanvasStates, TheShownWorkspaceAsTargetIsLoadedAgain)
{
    add_two_icons();
    // A change stored meanwhile shows only if the workspace is read again.
    const qint64 item_id = *m_canvas->_icon_widgets()[0]->item().id;
    // Written through the engine and not through the icon, so the widget on screen still carries
    // its old caption.
    m_canvas->engine()->update_desktop_item(item_id, QStringLiteral("renamed.txt"));

    m_canvas->switch_to_virtual_desktop(*m_canvas->active_workspace().id);

    ASSERT_FALSE(m_canvas->_icon_widgets().isEmpty());
    bool reread = false;
    // The id alone would match the old widget as well; only the id together with the new caption
    // shows a fresh read. The list is fetched again because a reload may replace the widgets.
    for (const auto *icon : m_canvas->_icon_widgets())
        reread = reread || (icon->item().id == item_id && icon->caption_text() == QStringLiteral("renamed.txt"));
    EXPECT_TRUE(reread) << "the icons were loaded again";
}

// ---- the look at the native desktop 80 ms later ------------------------------

TEST_F(CanvasStates, TheOcclusionCheckLeavesAQuickReturnAlone)
{
    // Both switches happen before events run, so the delayed look started by the first one finds
    // the virtual desktop already back. The 120 ms wait runs past its 80 ms.
    m_canvas->switch_to_native_desktop();
    m_canvas->switch_to_virtual_desktop();
    test::run_events_for(120);
    EXPECT_EQ(flags(), std::pair(true, false));
    EXPECT_TRUE(m_canvas->isVisible());

    m_canvas->switch_to_native_desktop();
    // The same race with the tray as the second move: the late look must neither clear the tray
    // flag nor bring the dock back.
    m_canvas->desktop_states().minimize_to_tray();
    test::run_events_for(120);
    EXPECT_EQ(flags(), std::pair(false, true));
    EXPECT_FALSE(dock().isVisible());
}

} // namespace
} // namespace kestrune
