// The desktop session the program holds: the canvas it builds is wired as
// one built on its own, each connection of its list carries its signal to
// the part it names, stopping is harmless when repeated, and the session
// takes its windows with it when it goes. Drops the last run left
// unwritten are told once after the start.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/file_change_journal.h"
#include "core/sync/target_sync.h"
#include "support/event_wait.h"
#include "support/prompts/modal_box_hand.h"
#include "support/prompts/prompt_script.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/common.h"
#include "ui/dialogs/folder_window/unfinished_drops.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DatabaseManager;
using ui::desktop::DesktopSession;

class DesktopSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("desktop-session"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        core::VirtualEngine engine(m_db);
        m_other = *engine.create_workspace(QStringLiteral("Other")).id;
    }

    KestruneCanvas &canvas()
    {
        if (!m_session)
            m_session = std::make_unique<DesktopSession>(m_db);
        return m_session->canvas();
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<DesktopSession> m_session;
    qint64 m_other = 0;
};

// What the first load and the deferred start-up leave, as for a canvas
// made on its own: the dock reaches this canvas, one load ran, the watcher
// starts later and the menu sync is queued.
TEST_F(DesktopSessionTest, BuildsTheCanvasAsACanvasOnItsOwnIsBuilt)
{
    KestruneCanvas &c = canvas();
    const std::unique_ptr<KestruneCanvas> alone_owner = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    KestruneCanvas &alone = *alone_owner;

    ASSERT_NE(c.dock(), nullptr);
    EXPECT_EQ(c.dock()->canvas(), &c);
    EXPECT_TRUE(c.dock()->isVisible());
    EXPECT_EQ(c.reload()._rebuild_count(), alone.reload()._rebuild_count());
    EXPECT_EQ(c._scheduled_single_shots(), alone._scheduled_single_shots());
    EXPECT_TRUE(c.changes()._watcher_init_timer()->isActive());
    EXPECT_EQ(c.changes()._watcher_init_timer()->interval(), alone.changes()._watcher_init_timer()->interval());
    EXPECT_FALSE(c.changes()._watcher_started());
}

struct WireRow
{
    const char *name;
    // Emits the connection's signal.
    std::function<void(KestruneCanvas &, qint64 other)> emit;
    // Whether the part it names took it.
    std::function<bool(KestruneCanvas &, qint64 other, int rebuilds_before)> took;
};

void PrintTo(const WireRow &row, std::ostream *os)
{
    *os << row.name;
}

class DesktopSessionWiring : public DesktopSessionTest, public ::testing::WithParamInterface<WireRow>
{
};

TEST_P(DesktopSessionWiring, CarriesTheSignalToThePartItNames)
{
    const WireRow &row = GetParam();
    KestruneCanvas &c = canvas();
    const int rebuilds = c.reload()._rebuild_count();

    row.emit(c, m_other);

    EXPECT_TRUE(row.took(c, m_other, rebuilds));
}

INSTANTIATE_TEST_SUITE_P(
    Connections, DesktopSessionWiring,
    ::testing::Values(
        WireRow{"bell_count",
                [](KestruneCanvas &c, qint64) { Q_EMIT c.changes().file_notifier()->journal()->unread_changed(7); },
                [](KestruneCanvas &c, qint64, int) { return c.dock()->changes_badge_count() == 7; }},
        WireRow{"dock_visibility",
                [](KestruneCanvas &c, qint64) { Q_EMIT c.desktop_visibility_changed(false); },
                [](KestruneCanvas &c, qint64, int) { return !c.dock()->is_virtual_desktop_visible(); }},
        WireRow{"dock_workspace_switch",
                [](KestruneCanvas &c, qint64 other) { Q_EMIT c.dock()->workspace_switched(other); },
                [](KestruneCanvas &c, qint64 other, int) { return c.active_workspace().id == other; }},
        WireRow{"reload_after_target_change",
                [](KestruneCanvas &c, qint64) { Q_EMIT c.changes().target_sync()->reload_needed(); },
                [](KestruneCanvas &c, qint64, int before) { return c.reload()._rebuild_count() > before; }},
        WireRow{"dock_workspaces_changed",
                [](KestruneCanvas &c, qint64) { Q_EMIT c.dock()->workspaces_changed(); },
                [](KestruneCanvas &c, qint64, int before) { return c.reload()._rebuild_count() > before; }}),
    [](const auto &info) { return std::string(info.param.name); });

// Every close runs the stop sequence, a restart twice: the second run
// finds everything stopped and leaves it so.
TEST_F(DesktopSessionTest, StoppingTwiceLeavesEverythingStopped)
{
    KestruneCanvas &c = canvas();
    for (int run = 0; run < 2; ++run) {
        DesktopSession::stop(c);
        EXPECT_FALSE(c.changes()._watcher_init_timer()->isActive()) << "run " << run;
        EXPECT_FALSE(c.changes()._watcher_sync_timer()->isActive()) << "run " << run;
        EXPECT_FALSE(c.dock()->isVisible()) << "run " << run;
    }
}

// The session owns the canvas, and the canvas its dock: neither stays
// behind as a window once the session is gone.
TEST_F(DesktopSessionTest, TakesItsWindowsWithIt)
{
    const QPointer<KestruneCanvas> c = &canvas();
    const QPointer<ui::KestruneDock> dock = c->dock();
    ASSERT_TRUE(dock);

    m_session.reset();

    EXPECT_TRUE(c.isNull());
    EXPECT_TRUE(dock.isNull());
}

// A folder window of the last run could not finish its drops before the
// program quit: the start tells so once, a while after the desktop stands,
// and leaves nothing to tell again.
TEST_F(DesktopSessionTest, DropsTheLastRunLeftUnwrittenAreToldOnceAfterTheStart)
{
    ui::dialogs::note_unfinished_drops(m_db->db_path(), QStringLiteral("Reading"));
    test::PromptScript script;
    script->expect(ui::PromptKind::Warning);

    canvas();

    ASSERT_TRUE(test::run_events_until([&] { return script->pending() == 0; }, 10000)) << "the notice is asked";
    EXPECT_EQ(test::shown_prompts(script),
              QStringList{QStringLiteral("Dropped Items Not Added|Kestrune quit before it had added the items dropped "
                                         "into 'Reading', so none of them were added. Drop them again to add them.")});
    EXPECT_FALSE(ui::dialogs::take_unfinished_drops_notice(m_db->db_path())) << "nothing left for the next start";
}

// Pictures of that notice as the program shows it (the real message box,
// polished), under two themes, for a person to look at; made only when a
// folder for them is named.
TEST_F(DesktopSessionTest, PicturesOfTheUnfinishedDropsNotice)
{
    if (qEnvironmentVariableIsEmpty("KESTRUNE_SHOT_DIR"))
        GTEST_SKIP() << "KESTRUNE_SHOT_DIR names no folder for pictures";
    ui::ensure_messagebox_polish_installed();
    const QString theme_before = ui::styles::active_theme();
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        SCOPED_TRACE(theme);
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        ui::dialogs::note_unfinished_drops(m_db->db_path(), QStringLiteral("Reading"));
        ui::dialogs::note_unfinished_drops(m_db->db_path(), QStringLiteral("<b>Work</b>"));
        test::ModalBoxHand hand([&](QMessageBox &box) {
            test::save_shot(box.grab().toImage(), QStringLiteral("unfinished_drops_notice_%1").arg(theme));
            box.button(QMessageBox::Ok)->click();
        });
        m_session = std::make_unique<DesktopSession>(m_db);
        EXPECT_TRUE(test::run_events_until([&] { return hand.seen(); }, 10000));
        m_session.reset();
    }
    ui::styles::set_active_theme(theme_before);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
