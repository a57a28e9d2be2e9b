// Moving between workspaces from the canvas (by place, previous and next)
// and the modal folder window with the canvas rebuilt under it, on a real
// canvas over a real database file.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "support/event_wait.h"
#include "support/thread_wait.h"
#include "support/test_env.h"
#include "support/worlds/seeded_workspaces.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QDir>
#include <QSemaphore>
#include <QUrl>
#include <QLabel>
#include <QTableWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DatabaseManager;
using core::VirtualEngine;
using ui::dialogs::VirtualFolderWindow;

// Each test builds a real canvas over a fresh database file, drives it through its navigator or a
// modal folder window, and compares what the canvas shows with what the database holds. Starting
// state is written through an engine before build(), while changes made after it go behind the
// canvas's back and show once something makes it reload. The workspace tests check two separate
// records: the canvas's own active workspace and the stored one, which the dock writes. The folder
// window tests run inside nested event loops, so widgets may be replaced while the window is still
// open.
class CanvasNav : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-nav"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        test::mark_workspaces_seeded(m_db);
    }

    // Returns a new engine on the shared database for each call, so a check made through it asks
    // the database and not the canvas under test.
    VirtualEngine engine() const { return VirtualEngine(m_db); }

    // Keeps the first `count` workspaces of the order and deletes the rest.
    void keep_workspaces(qsizetype count)
    {
        // The list is a snapshot, so deleting by its ids cannot shift the positions still to be
        // visited.
        const QList<core::Workspace> workspaces = engine().list_workspaces();
        // A new database must already hold at least `count` workspaces; the rows below ask for up
        // to five.
        ASSERT_GE(workspaces.size(), count);
        for (qsizetype index = count; index < workspaces.size(); ++index)
            ASSERT_TRUE(engine().delete_workspace(*workspaces[index].id));
    }

    // Positions are looked up in the stored order at the moment of the call, so the same position
    // can mean another workspace after a deletion. The position must not be negative; one past the
    // end gives nothing, as id_at(3) does with three workspaces left.
    std::optional<qint64> id_at(qsizetype position) const
    {
        const QList<core::Workspace> workspaces = engine().list_workspaces();
        return position < workspaces.size() ? workspaces[position].id : std::nullopt;
    }

    // The fixture owns the canvas and the returned reference is good until the fixture goes or
    // build() runs again. The canvas is shown here because some tests check that leaving the
    // desktop hides it.
    KestruneCanvas &build()
    {
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        return *m_canvas;
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    // Declared last and so destroyed first, while the fixture still holds the database the canvas
    // was built on.
    std::unique_ptr<KestruneCanvas> m_canvas;
};

// ---- by place ------------------------------------------------------------------

struct IndexRow
{
    const char *name;
    qsizetype workspaces;
    // Counted from zero, whereas the row names count from one: "ninth_of_five" passes 8.
    int index;
    std::optional<qsizetype> selected; // position, or nothing for no change
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes, so it has to stay in the namespace of the row type.
void PrintTo(const IndexRow &row, std::ostream *os)
{
    *os << row.name;
}

// CanvasNav already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ByIndex : public CanvasNav, public ::testing::WithParamInterface<IndexRow>
{
};

TEST_P(ByIndex, SelectsThatPlaceOrNothing)
{
    const IndexRow &row = GetParam();
    keep_workspaces(row.workspaces);
    KestruneCanvas &canvas = build();
    const core::Workspace before = canvas.active_workspace();
    // Held as pointers, so the later comparison asks for the very same widgets and not just for
    // equal ones.
    const QList<ui::desktop::DraggableDesktopIcon *> icons_before = canvas._icon_widgets();

    canvas.navigator()._switch_to_workspace_by_index(row.index);
    if (row.selected.has_value()) {
        // The canvas and the database are checked apart, because the canvas can switch without the
        // stored choice following, as the test without a dock shows.
        EXPECT_EQ(canvas.active_workspace().id, id_at(*row.selected));
        EXPECT_EQ(engine().get_active_workspace().id, id_at(*row.selected)) << "made active by the dock";
    } else {
        EXPECT_EQ(canvas.active_workspace(), before);
        EXPECT_EQ(engine().get_active_workspace().id, before.id);
        EXPECT_EQ(canvas._icon_widgets(), icons_before) << "no reload";
    }
}

// Both edges are covered: with two workspaces, index 1 is the last valid place and index 2, equal
// to the count, is the first that must do nothing.
INSTANTIATE_TEST_SUITE_P(Rows, ByIndex,
                         ::testing::Values(IndexRow{"second_of_two", 2, 1, 1},
                                           IndexRow{"third_of_two_does_nothing", 2, 2, std::nullopt},
                                           IndexRow{"negative_does_nothing", 2, -1, std::nullopt},
                                           IndexRow{"ninth_of_five_does_nothing", 5, 8, std::nullopt},
                                           IndexRow{"fifth_of_five", 5, 4, 4}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- previous and next ----------------------------------------------------------

struct CycleRow
{
    const char *name;
    qsizetype workspaces;
    std::optional<qsizetype> active; // position; nothing: deleted meanwhile
    // The test reads just the sign: below zero calls the previous shortcut, anything else the next
    // one.
    int step;
    // A position in the list as it stands after the step, so for the rows with a vanished
    // workspace it is counted without that one.
    qsizetype selected;
};

void PrintTo(const CycleRow &row, std::ostream *os)
{
    *os << row.name;
}

class Cycle : public CanvasNav, public ::testing::WithParamInterface<CycleRow>
{
};

TEST_P(Cycle, WrapsAtBothEnds)
{
    const CycleRow &row = GetParam();
    // One more workspace than kept when the active one is to vanish.
    keep_workspaces(row.workspaces + (row.active ? 0 : 1));
    // For a row without an active position this picks the extra workspace at the end. With three
    // to remain, four are kept and id_at(3) is the start; deleting it later leaves positions 0 to
    // 2 as they were.
    const std::optional<qint64> start = id_at(row.active.value_or(row.workspaces));
    ASSERT_TRUE(start);
    // Stored before the canvas is built, which takes its first workspace from here; the assertion
    // after build() confirms it.
    engine().set_active_workspace(*start);
    KestruneCanvas &canvas = build();
    ASSERT_EQ(canvas.active_workspace().id, start);
    if (!row.active) {
        // Deleted through the engine after the canvas was built, so the canvas still names a
        // workspace the database no longer has when the step is taken.
        ASSERT_TRUE(engine().delete_workspace(*start));
    }
    // Becomes null by itself if the reload destroys the icon, and starts null when the workspace
    // has no icons.
    const QPointer<QWidget> any_old_icon =
        canvas._icon_widgets().isEmpty() ? nullptr : canvas._icon_widgets()[0];

    if (row.step < 0)
        canvas.navigator()._cycle_workspace_prev();
    else
        canvas.navigator()._cycle_workspace_next();
    EXPECT_EQ(canvas.active_workspace().id, id_at(row.selected));
    EXPECT_EQ(engine().get_active_workspace().id, id_at(row.selected));
    // An icon already destroyed needs no check. One that still waits for its deletion must at
    // least have left the canvas's window.
    if (any_old_icon) {
        EXPECT_NE(any_old_icon->window(), &canvas) << "reloaded";
    }
}

// With the active workspace gone, the expected places are those of a start at position 0: of
// three, next gives 1 and previous wraps round to 2; of one, next gives 0 again.
INSTANTIATE_TEST_SUITE_P(Rows, Cycle,
                         ::testing::Values(CycleRow{"next_from_first", 3, 0, +1, 1},
                                           CycleRow{"next_from_last_wraps_to_first", 3, 2, +1, 0},
                                           CycleRow{"prev_from_first_wraps_to_last", 3, 0, -1, 2},
                                           CycleRow{"prev_from_middle", 3, 1, -1, 0},
                                           CycleRow{"next_of_a_single_one_is_itself", 1, 0, +1, 0},
                                           CycleRow{"prev_of_a_single_one_is_itself", 1, 0, -1, 0},
                                           CycleRow{"next_with_active_gone_is_second", 3, std::nullopt, +1, 1},
                                           CycleRow{"prev_with_active_gone_is_last", 3, std::nullopt, -1, 2},
                                           CycleRow{"next_with_active_gone_and_one_left", 1, std::nullopt, +1, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasNav, ASingleWorkspaceIsShownAgainWithFreshIcons)
{
    keep_workspaces(1);
    engine().add_desktop_item(*id_at(0), QStringLiteral("FILE"), QStringLiteral("a.txt"), m_dir + "/a.txt", 40, 80);
    KestruneCanvas &canvas = build();
    ASSERT_EQ(canvas._icon_widgets().size(), 1);
    // Shown again from the database: a change stored meanwhile shows.
    const qint64 item_id = *canvas._icon_widgets()[0]->item().id;
    // Written to the database alone. The new caption can reach the canvas only through the reload
    // that the next step sets off, although that step ends on the same workspace.
    engine().update_desktop_item(item_id, QStringLiteral("b.txt"));
    canvas.navigator()._cycle_workspace_next();
    ASSERT_EQ(canvas._icon_widgets().size(), 1);
    EXPECT_EQ(canvas._icon_widgets()[0]->caption_text(), QStringLiteral("b.txt"));
}

TEST_F(CanvasNav, WithoutADockTheCanvasSwitchesAndTheStoredActiveWorkspaceStays)
{
    keep_workspaces(3);
    engine().set_active_workspace(*id_at(0));
    KestruneCanvas &canvas = build();
    // The dock is what stores the choice, so without it the steps below move the canvas but leave
    // the first workspace as the stored one.
    canvas._drop_dock();
    ASSERT_EQ(canvas.dock(), nullptr);

    canvas.navigator()._cycle_workspace_next();
    EXPECT_EQ(canvas.active_workspace().id, id_at(1));
    canvas.navigator()._switch_to_workspace_by_index(2);
    EXPECT_EQ(canvas.active_workspace().id, id_at(2));
    EXPECT_EQ(engine().get_active_workspace().id, id_at(0));
}

TEST_F(CanvasNav, TheDockStoresTheChoiceBeforeTheCanvasSwitches)
{
    keep_workspaces(3);
    engine().set_active_workspace(*id_at(0));
    KestruneCanvas &canvas = build();
    // Stays empty if the signal never comes, and then the comparison with a real id fails too.
    std::optional<qint64> stored_when_switched;
    // The canvas's own connection runs first; the dock stored before either.
    QObject::connect(canvas.dock(), &ui::KestruneDock::workspace_switched, &canvas,
                     [&] { stored_when_switched = engine().get_active_workspace().id; });
    // Takes a workspace id, unlike the call by index, which takes a position.
    canvas.navigator()._switch_to_workspace(*id_at(2));
    EXPECT_EQ(stored_when_switched, id_at(2));
    EXPECT_EQ(canvas.active_workspace().id, id_at(2));
}

TEST_F(CanvasNav, AShortcutToAWorkspaceThatIsGoneChangesNothing)
{
    KestruneCanvas &canvas = build();
    const core::Workspace before = canvas.active_workspace();
    const auto icons = canvas._icon_widgets();
    // The test relies on no workspace having this id.
    canvas.navigator()._switch_to_workspace(424242);
    EXPECT_EQ(canvas.active_workspace(), before);
    EXPECT_EQ(canvas._icon_widgets(), icons);
    EXPECT_EQ(engine().get_active_workspace().id, before.id);
}

TEST_F(CanvasNav, AWorkspaceKeyOnTheNativeDesktopBringsTheCanvasBack)
{
    keep_workspaces(3);
    engine().set_active_workspace(*id_at(0));
    KestruneCanvas &canvas = build();
    // Both ways of leaving the canvas are tried one after the other on the same canvas, so each
    // round has to put the state back for the next.
    for (const auto &leave : std::initializer_list<std::function<void()>>{
             [&] { canvas.switch_to_native_desktop(); }, [&] { canvas.desktop_states().minimize_to_tray(); }}) {
        leave();
        ASSERT_FALSE(canvas.isVisible());
        canvas.navigator()._switch_to_workspace_by_index(2);
        EXPECT_TRUE(canvas.isVisible());
        EXPECT_TRUE(canvas.desktop_states().virtual_desktop_active());
        EXPECT_EQ(canvas.active_workspace().id, id_at(2));
        // Back to the first place, so that in the second round going to index 2 is a real change
        // again and not a choice already made.
        canvas.navigator()._switch_to_workspace_by_index(0);
    }
}

// ---- the folder window ---------------------------------------------------------

class FolderWindow : public CanvasNav
{
protected:
    // The base set-up has to run first, because engine() needs the database it opens.
    void SetUp() override
    {
        CanvasNav::SetUp();
        m_workspace = *engine().get_active_workspace().id;
        m_folder = *engine().create_virtual_folder(m_workspace, QStringLiteral("Reading")).id;
        engine().add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Reading"),
                                  QStringLiteral("virtual://%1").arg(m_folder), 40, 80);
    }

    // Writes a small real file and links it to the folder in the database. Neither an open window
    // nor the canvas is told, so callers ask for a reload themselves.
    QString add_entry(const QString &name)
    {
        const QString path = QDir(m_dir).filePath(name);
        test::writeFile(path, "x");
        engine().link_path_to_virtual_folder(m_folder, path, name);
        return path;
    }

    // Runs the folder window from the main loop, as a double click would,
    // and `inside` from the window's own loop; the window is closed after
    // it unless `inside` closed it.
    void run_window(const std::function<void(VirtualFolderWindow &)> &inside)
    {
        // build() must have been called before, since the canvas is taken from the fixture.
        KestruneCanvas &canvas = *m_canvas;
        QEventLoop main_loop;
        // The outer timer fires in main_loop and queues the inner one before it opens the window.
        // Opening blocks in the window's own loop, so the inner timer can fire only there; queued
        // after the call, it would run once the window had closed.
        QTimer::singleShot(0, &canvas, [&] {
            QTimer::singleShot(0, &canvas, [&] {
                auto *window = canvas.findChild<VirtualFolderWindow *>();
                if (!window) {
                    ADD_FAILURE() << "no folder window";
                    return;
                }
                // `inside` may close the window and have it destroyed, so it is looked at
                // afterwards through a guarded pointer.
                const QPointer<VirtualFolderWindow> guard(window);
                inside(*window);
                // Also reached when an assertion in `inside` fails, as that returns from `inside`
                // alone. A window left open would keep its loop running and main_loop would never
                // quit.
                if (guard && guard->isVisible())
                    guard->reject();
            });
            canvas._open_virtual_folder_window(m_folder, QStringLiteral("Reading"));
            // Runs once the window has closed, so run_window() returns with both loops ended and
            // the captured references no longer in use.
            main_loop.quit();
        });
        main_loop.exec();
    }

    qint64 m_workspace = 0;
    qint64 m_folder = 0;
};

TEST_F(FolderWindow, ShowsTheFolderAndItsEntries)
{
    // Added in reverse alphabetical order, so a table sorted by name would put "a-plan.txt" first
    // and fail the check below.
    add_entry(QStringLiteral("b-notes.txt"));
    add_entry(QStringLiteral("a-plan.txt"));
    VirtualFolderWindow window(m_db, m_folder, QStringLiteral("<b>Reading</b>"));
    QSignalSpy loaded(&window, &VirtualFolderWindow::loaded);
    // The spy can be attached after construction because the worker's result is delivered through
    // the event loop, which first runs inside this wait.
    ASSERT_TRUE(loaded.wait()) << "the entries are read on the window's worker";
    EXPECT_EQ(window.folder_id(), m_folder);
    // The title is plain text and keeps the name as typed, while the header is markup and has to
    // escape it.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("\U0001F4C1 <b>Reading</b> \u2014 Virtual Folder"));
    EXPECT_TRUE(window.header_label()->text().contains(QStringLiteral("&lt;b&gt;Reading&lt;/b&gt;")))
        << "the name is escaped inside the header's markup";
    QTableWidget *table = window.details_table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("b-notes.txt")) << "in the folder's order";
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("a-plan.txt"));
    EXPECT_EQ(window.btn_toggle_fence()->text(), QStringLiteral(" Expand as Fence"));

    // Re-read on request, the fence state too.
    add_entry(QStringLiteral("c.txt"));
    // No event loop runs between this call and the check, so the reload has to be complete when it
    // returns.
    window.load_folder_items();
    EXPECT_EQ(table->rowCount(), 3);
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    EXPECT_EQ(window.cards().size(), 3);
}

TEST_F(FolderWindow, AFolderThatIsGoneShowsNothingAndCannotBeFlipped)
{
    VirtualFolderWindow window(m_db, 987654, QStringLiteral("Gone"));
    ASSERT_TRUE(test::run_events_until([&] { return window.pending_drops() == 0; }));
    // The window keeps the id it was given although nothing is stored under it.
    EXPECT_EQ(window.folder_id(), 987654);
    EXPECT_EQ(window.details_table()->rowCount(), 0);
    QSignalSpy toggled(&window, &VirtualFolderWindow::fence_toggled);
    window.btn_toggle_fence()->click();
    EXPECT_TRUE(toggled.isEmpty());
    EXPECT_EQ(window.btn_toggle_fence()->text(), QStringLiteral(" Expand as Fence"));
}

TEST_F(FolderWindow, SwitchingTheFenceOffStoresItAndKeepsTheWindowOpen)
{
    // Stored before the window is made, so its button starts out offering to collapse.
    engine().set_virtual_folder_fence_state(m_folder, true);
    VirtualFolderWindow window(m_db, m_folder, QStringLiteral("Reading"));
    window.show();
    ASSERT_EQ(window.btn_toggle_fence()->text(), QStringLiteral(" Collapse to Folder"));
    QSignalSpy toggled(&window, &VirtualFolderWindow::fence_toggled);
    window.btn_toggle_fence()->click();
    ASSERT_EQ(toggled.size(), 1);
    // The signal carries the folder's id and then the new state, here false for a folder no longer
    // expanded.
    EXPECT_EQ(toggled[0][0].toLongLong(), m_folder);
    EXPECT_FALSE(toggled[0][1].toBool());
    EXPECT_FALSE(engine().get_virtual_folder(m_folder)->is_expanded);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.btn_toggle_fence()->text(), QStringLiteral(" Expand as Fence"));
}

TEST_F(FolderWindow, ChangesInTheOpenWindowRebuildTheCanvasAndTheFenceSwitchClosesIt)
{
    KestruneCanvas &canvas = build();
    ASSERT_EQ(canvas._icon_widgets().size(), 1);
    QSignalSpy bell(canvas.changes().file_notifier(), &ui::desktop::FileChangeNotifier::history_changed);
    const int syncs_before = canvas.changes().target_sync()->sync_count();

    // Both flags start at the value that fails, so the test cannot pass if the code inside the
    // window never runs.
    bool rebuilt_while_open = false;
    bool shown_as_fence_while_open = true;
    run_window([&](VirtualFolderWindow &window) {
        const QPointer<QWidget> icon_before = canvas._icon_widgets().value(0);
        add_entry(QStringLiteral("new.txt"));
        // Emitted by hand in place of a change made in the window. The canvas has to rebuild
        // before the signal returns, as the next line looks at the result.
        Q_EMIT window.folder_updated();
        // The old icon must still exist, with its deletion put off, yet no longer belong to the
        // canvas's window.
        rebuilt_while_open = icon_before && icon_before->window() != &canvas && window.isVisible();
        shown_as_fence_while_open = !canvas._fence_widgets().isEmpty();
        // Switching the fence on closes the window, while switching it off leaves it open, as the
        // test before this one checks.
        window.btn_toggle_fence()->click();
    });

    EXPECT_TRUE(rebuilt_while_open);
    EXPECT_FALSE(shown_as_fence_while_open);
    EXPECT_EQ(bell.size(), 1) << "the bell count recomputed";
    EXPECT_GT(canvas.changes().target_sync()->sync_count(), syncs_before) << "targets handed over";
    EXPECT_TRUE(canvas.findChildren<VirtualFolderWindow *>().isEmpty()) << "closed by the switch";
    EXPECT_TRUE(engine().get_virtual_folder(m_folder)->is_expanded);
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    EXPECT_EQ(canvas._fence_widgets()[0]->folder_id(), m_folder);
    EXPECT_TRUE(canvas._icon_widgets().isEmpty());
}

// A drop the window wrote as it closed reaches the canvas all the same: the
// folder's fence shows the new entries and target sync is asked to watch
// them.
TEST_F(FolderWindow, ADropWrittenAsTheWindowClosesReachesTheFenceAndTargetSync)
{
    // Expanded before the canvas is built, so the folder starts as a fence and not as an icon.
    engine().set_virtual_folder_fence_state(m_folder, true);
    QList<QUrl> urls;
    for (int index = 0; index < 1000; ++index) {
        // The number is padded to four digits: index 7 becomes "f0007.txt".
        const QString path = QDir(m_dir).filePath(QStringLiteral("dropped/f%1.txt").arg(index, 4, 10, QLatin1Char('0')));
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::writeFile(path, "x");
        urls << QUrl::fromLocalFile(path);
    }
    KestruneCanvas &canvas = build();
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    // Empty at the start, so the thousand files counted at the end can have come only from the
    // drop.
    ASSERT_TRUE(canvas._fence_widgets()[0]->cached_files().isEmpty());
    const int syncs_before = canvas.changes().target_sync()->sync_count();

    run_window([&](VirtualFolderWindow &window) {
        // The drop follows the first load on the window's worker.
        ASSERT_TRUE(test::run_events_until([&window] { return window.pending_drops() == 0; }, 60000));
        // Released on the window's worker and awaited on the GUI thread; this is how the test
        // learns that the links are in the database.
        QSemaphore written;
        window.set_drop_gate([&written](VirtualFolderWindow::DropStep step, const std::function<bool()> &stop) {
            if (step != VirtualFolderWindow::DropStep::Written)
                return;
            // Has to come before the wait below: the GUI thread closes the window only after this
            // release, and that close is what ends the wait.
            written.release();
            // Held until the close stops the worker: its answer never comes.
            test::sleep_until(stop, 120000);
        });
        // Both events point to this object without owning it, so it has to outlive them.
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &dropped);
        // Blocks without running the event loop, so nothing the worker posts can reach the window
        // between the write and the close.
        ASSERT_TRUE(written.tryAcquire(1, 60000)) << "the links are written";
        window.reject();
    });

    EXPECT_TRUE(canvas.findChildren<VirtualFolderWindow *>().isEmpty());
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    EXPECT_EQ(canvas._fence_widgets()[0]->cached_files().size(), 1000) << "the fence reloaded";
    EXPECT_GT(canvas.changes().target_sync()->sync_count(), syncs_before) << "targets handed over";
}

TEST_F(FolderWindow, ReloadsFromTimersInsideTheWindowsLoopAreSafe)
{
    for (int index = 0; index < 4; ++index)
        engine().add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("f%1.txt").arg(index),
                                  QDir(m_dir).filePath(QStringLiteral("f%1.txt").arg(index)), 160 + 112 * index, 80);
    KestruneCanvas &canvas = build();
    // Counted up before each reload: odd rounds reload the canvas directly and even ones go
    // through the window's signal, five of each by the tenth.
    int rounds = 0;
    run_window([&](VirtualFolderWindow &window) {
        // Target sync and the window's own signals arrive while it runs.
        QEventLoop inner;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &canvas, [&] {
            if (++rounds % 2)
                canvas.load_workspace_icons();
            else
                Q_EMIT window.folder_updated();
            if (rounds == 10)
                inner.quit();
        });
        // The timer and its loop are local to this call, so no tick can arrive after they are
        // gone, and the window is closed only after the tenth round.
        ticker.start(5);
        inner.exec();
    });
    EXPECT_EQ(rounds, 10);
    // The folder's icon and the four files.
    EXPECT_EQ(canvas._icon_widgets().size(), 5);
    // Searches the canvas's children instead of its own list, so icons left over from earlier
    // rounds would be counted too. Events run until any whose deletion was put off are gone.
    EXPECT_TRUE(test::run_events_until([&] {
        return canvas.findChildren<ui::desktop::DraggableDesktopIcon *>().size() == 5;
    }));
}

// ---- the window's look ------------------------------------------------------------

TEST_F(FolderWindow, LooksTheSameUnderTheGlassAndAPlainTheme)
{
    add_entry(QStringLiteral("Quarterly report.pdf"));
    add_entry(QStringLiteral("Budget 2027.xlsx"));
    add_entry(QStringLiteral("Notes & ideas.txt"));
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOT_DIR");
    QList<QImage> pictures;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::OLED_BLACK}) {
        SCOPED_TRACE(theme.data());
        // The theme is shared by the whole process and is set before the window is built, so that
        // the window is made with it.
        ui::styles::set_active_theme(QString(theme));
        VirtualFolderWindow window(m_db, m_folder, QStringLiteral("Reading"));
        // The offscreen screen is smaller than the window, which is fitted
        // into it; shown here at its own size.
        window.resize(860, 580);
        QSignalSpy loaded(&window, &VirtualFolderWindow::loaded);
        window.show();
        // Waits for the entries, so that the picture is not taken of a table still empty.
        ASSERT_TRUE(loaded.wait()) << "shown with its entries";
        const QImage picture = window.grab().toImage();
        // Holds at a device pixel ratio of 1, where one widget unit is one pixel of the picture.
        EXPECT_EQ(picture.size(), QSize(860, 580));
        if (!shots.isEmpty())
            picture.save(QDir(shots).filePath(QStringLiteral("folder_window_%1.png").arg(theme)));
        pictures << picture;
    }
    // Drops the chosen theme again, so that it does not carry over into tests that run later in
    // the same process.
    ui::styles::set_active_theme(std::nullopt);
    ASSERT_EQ(pictures.size(), 2);
    // The plain theme recolours the dark base: a darker window.
    const QColor glass_base = pictures[0].pixelColor(5, 5);
    const QColor plain_base = pictures[1].pixelColor(5, 5);
    EXPECT_NE(glass_base, plain_base);
    EXPECT_LT(plain_base.lightness(), glass_base.lightness());
    for (const QImage &picture : std::as_const(pictures)) {
        // The light blue folder name in the top band, over the dark base.
        int light = 0;
        // The sampled band is 25 rows by 100 columns, 2500 pixels; more than 50 light ones, about
        // two in a hundred, are taken as the name's strokes.
        for (int y = 15; y < 40; ++y) {
            for (int x = 20; x < 120; ++x)
                light += picture.pixelColor(x, y).lightness() > 140;
        }
        EXPECT_GT(light, 50);
        EXPECT_LT(picture.pixelColor(5, 5).lightness(), 60);
    }
}

} // namespace
} // namespace kestrune
