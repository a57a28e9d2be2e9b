#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "platform/native/process_spawn.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "support/test_env.h"
#include "support/worlds/seeded_workspaces.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_lifecycle.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/canvas/shared/restart_watchdog.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::DatabaseManager;
using kestrune::core::VirtualEngine;
using kestrune::ui::desktop::KestruneCanvas;
using kestrune::ui::desktop::RestartWatchdog;
using namespace std::chrono_literals;

namespace {

class CanvasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = kestrune::test::makeTempDir(QStringLiteral("canvas"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        kestrune::test::mark_workspaces_seeded(m_db);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_workspace = *m_canvas->active_workspace().id;
    }

    QString file(const QString &name)
    {
        const QString path = QDir(m_dir).filePath(name);
        kestrune::test::writeFile(path, "x");
        return path;
    }

    QList<kestrune::core::DesktopItem> items() const { return VirtualEngine(m_db).get_desktop_items(m_workspace); }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;
};

TEST_F(CanvasTest, ShowsTheActiveWorkspace)
{
    EXPECT_EQ(m_canvas->active_workspace(), VirtualEngine(m_db).get_active_workspace());
    EXPECT_TRUE(m_canvas->windowFlags().testFlag(Qt::FramelessWindowHint));
    ASSERT_NE(m_canvas->dock(), nullptr);
    EXPECT_EQ(m_canvas->dock()->canvas(), m_canvas.get());
}

TEST_F(CanvasTest, AddsAFileAtTheFirstFreeSlot)
{
    const QString path = file(QStringLiteral("report.pdf"));
    const auto item = m_canvas->outside_items().add_external_item_to_workspace(m_workspace, path);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->item_type, QStringLiteral("FILE"));
    EXPECT_EQ(item->name, QStringLiteral("report.pdf"));
    EXPECT_EQ(item->target_path, QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(QPoint(int(item->pos_x), int(item->pos_y)), QPoint(40, 80));

    const auto second =
        m_canvas->outside_items().add_external_item_to_workspace(m_workspace, file(QStringLiteral("b.txt")));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(QPoint(int(second->pos_x), int(second->pos_y)), QPoint(40, 196));
}

TEST_F(CanvasTest, AddsAFolderAsFolder)
{
    const QString folder = kestrune::test::makeTempDir(QStringLiteral("projects"));
    const auto item = m_canvas->outside_items().add_external_item_to_workspace(m_workspace, folder);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->item_type, QStringLiteral("FOLDER"));
}

struct RefusedRow
{
    const char *name;
    QString path;
};

void PrintTo(const RefusedRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasRefuses : public CanvasTest, public ::testing::WithParamInterface<RefusedRow>
{
};

TEST_P(CanvasRefuses, AddsNothing)
{
    EXPECT_FALSE(m_canvas->outside_items().add_external_item_to_workspace(m_workspace, GetParam().path).has_value());
    EXPECT_TRUE(items().isEmpty());
    EXPECT_TRUE(m_canvas->toasts().text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, CanvasRefuses,
                         ::testing::Values(RefusedRow{"missing", QStringLiteral("/nonexistent/kestrune/file.txt")},
                                           RefusedRow{"blank", QStringLiteral("   ")},
                                           RefusedRow{"unc", QStringLiteral("\\\\server\\share\\file.txt")},
                                           RefusedRow{"smb_url", QStringLiteral("smb://server/share/file.txt")}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasTest, ATargetAlreadyOnTheWorkspaceThroughALinkIsReportedNotAdded)
{
    const QString path = file(QStringLiteral("notes.txt"));
    const auto first = m_canvas->outside_items().add_external_item_to_workspace(m_workspace, path);
    ASSERT_TRUE(first.has_value());
    const QString link = QDir(m_dir).filePath(QStringLiteral("notes-link.txt"));
    ASSERT_TRUE(QFile::link(path, link));

    m_canvas->resize(800, 600);
    const auto again = m_canvas->outside_items().add_external_item_to_workspace(m_workspace, link);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->id, first->id);
    EXPECT_EQ(items().size(), 1);
    const QString workspaceName = m_canvas->active_workspace().name;
    EXPECT_EQ(m_canvas->toasts().text(),
              QStringLiteral("Already Exists\n'notes.txt' is already on '%1'.").arg(workspaceName));
}

// The single add compares paths as the running system does: letter case
// counts except under windows.
TEST_F(CanvasTest, PathCaseCountsForASingleAddExceptUnderWindows)
{
    const QString lower = file(QStringLiteral("case.txt"));
    const QString upper = file(QStringLiteral("CASE.txt"));
    const auto first = m_canvas->outside_items().add_external_item_to_workspace(m_workspace, lower);
    ASSERT_TRUE(first.has_value());
    {
        kestrune::platform::ScopedProfile windows(kestrune::platform::PlatformProfile::windows);
        EXPECT_EQ(m_canvas->outside_items().add_external_item_to_workspace(m_workspace, upper).value().id, first->id);
    }
    kestrune::platform::ScopedProfile mac(kestrune::platform::PlatformProfile::mac);
    EXPECT_NE(m_canvas->outside_items().add_external_item_to_workspace(m_workspace, upper).value().id, first->id);
    EXPECT_EQ(items().size(), 2);
}

TEST_F(CanvasTest, ToggleMovesBetweenVirtualAndNativeDesktop)
{
    QList<bool> changes;
    QObject::connect(m_canvas.get(), &KestruneCanvas::desktop_visibility_changed,
                     [&changes](bool visible) { changes << visible; });

    m_canvas->show(); // as the application starts it: the virtual desktop
    EXPECT_TRUE(m_canvas->isVisible());
    m_canvas->desktop_states().toggle_desktop();
    EXPECT_FALSE(m_canvas->isVisible());
    EXPECT_FALSE(m_canvas->desktop_states().virtual_desktop_active());
    m_canvas->desktop_states().toggle_desktop();
    EXPECT_TRUE(m_canvas->isVisible());
    EXPECT_TRUE(changes.contains(false));
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last(), true);
}

TEST_F(CanvasTest, SwitchingToAnExistingWorkspaceShowsIt)
{
    const auto workspaces = VirtualEngine(m_db).list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    m_canvas->switch_to_virtual_desktop(*workspaces.last().id);
    EXPECT_EQ(m_canvas->active_workspace().id, workspaces.last().id);

    m_canvas->switch_to_virtual_desktop(99999); // unknown: stays
    EXPECT_EQ(m_canvas->active_workspace().id, workspaces.last().id);
    EXPECT_TRUE(m_canvas->isVisible());
}

// Records the hard end instead of ending the test process.
struct HardEndProbe
{
    QSemaphore fired;
    std::atomic<QThread *> thread{nullptr};

    std::function<void()> recorder()
    {
        return [this] {
            thread = QThread::currentThread();
            fired.release();
        };
    }
};

TEST(RestartWatchdog, EndsTheProcessFromItsOwnThreadWhenNotCancelled)
{
    HardEndProbe probe;
    RestartWatchdog watchdog(20ms, probe.recorder());
    watchdog.arm();
    ASSERT_TRUE(probe.fired.tryAcquire(1, 10000));
    EXPECT_NE(probe.thread.load(), QThread::currentThread());
    EXPECT_NE(probe.thread.load(), nullptr);
}

TEST(RestartWatchdog, CancelledOrDestroyedItNeverEndsTheProcess)
{
    HardEndProbe probe;
    {
        RestartWatchdog cancelled(20ms, probe.recorder());
        cancelled.arm();
        cancelled.cancel();
        ASSERT_TRUE(cancelled.wait(10000));
        cancelled.arm(); // a cancelled watchdog does not start again
        EXPECT_FALSE(cancelled.isRunning());
    }
    {
        // A delay far longer than the test: destruction must wake and join
        // the countdown instead of waiting it out or leaving it running.
        RestartWatchdog destroyed(1h, probe.recorder());
        destroyed.arm();
        ASSERT_TRUE(destroyed.isRunning());
    }
    EXPECT_FALSE(probe.fired.tryAcquire(1, 50));
}

class CanvasRestart : public CanvasTest
{
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        kestrune::platform::native::set_process_spawn_api(m_launcher);
    }
    void TearDown() override { kestrune::platform::native::set_process_spawn_api(nullptr); }

    std::shared_ptr<kestrune::platform::native::StandInProcessSpawner> m_launcher =
        std::make_shared<kestrune::platform::native::StandInProcessSpawner>();
    HardEndProbe m_probe;
};

TEST_F(CanvasRestart, AStalledQuitEndsTheProcessAfterTheDelay)
{
    m_canvas->lifecycle().set_restart_hard_end(20ms, m_probe.recorder());
    m_canvas->restart_application();

    ASSERT_EQ(m_launcher->spawns().size(), 1);
    EXPECT_EQ(m_launcher->spawns().constFirst().program, kestrune::platform::running_executable_path());
    const QStringList arguments = m_launcher->spawns().constFirst().arguments;
    ASSERT_FALSE(arguments.isEmpty());
    EXPECT_EQ(arguments.constLast(), QStringLiteral("--restart"));
    // The GUI thread does nothing more here, as when quitting stalls.
    ASSERT_TRUE(m_probe.fired.tryAcquire(1, 10000));
    EXPECT_NE(m_probe.thread.load(), QThread::currentThread());
}

TEST_F(CanvasRestart, ANormalQuitCancelsTheHardEnd)
{
    m_canvas->lifecycle().set_restart_hard_end(1h, m_probe.recorder());
    m_canvas->restart_application();
    EXPECT_TRUE(m_canvas->lifecycle().restart_watchdog_armed());
    m_canvas.reset(); // the application object lets go of the canvas at exit
    EXPECT_FALSE(m_probe.fired.tryAcquire(1, 50));
}

TEST_F(CanvasRestart, ANewInstanceThatDoesNotStartArmsNothing)
{
    m_launcher->set_failure(QStringLiteral("no such program"));
    m_canvas->lifecycle().set_restart_hard_end(20ms, m_probe.recorder());
    m_canvas->restart_application();
    EXPECT_FALSE(m_canvas->lifecycle().restart_watchdog_armed());
    EXPECT_EQ(m_canvas->toasts().text(),
              QStringLiteral("Restart Error\nCould not restart Kestrune automatically: no such program"));
    EXPECT_FALSE(m_probe.fired.tryAcquire(1, 100));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
