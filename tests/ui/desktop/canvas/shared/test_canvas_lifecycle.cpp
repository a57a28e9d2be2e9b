// Restarting the program and the canvas's stop sequence, on a real canvas
// over a real database. The new instance is a recording stand-in, or, where
// what it inherits matters, a real child program.

#include "base/blackbox.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "core/sync/watcher.h"
#include "core/web/web_favicon_worker.h"
#include "platform/macos.h"
#include "platform/native/process_spawn.h"
#include "base/profile.h"
#include "support/logs/category_log.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_lifecycle.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/canvas/shared/restart_watchdog.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DatabaseManager;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::macos::RunningBuild;
using platform::macos::ScopedRunningBuild;
using platform::native::SpawnResult;
using platform::native::StandInProcessSpawner;
using ui::desktop::KestruneCanvas;
using namespace std::chrono_literals;

namespace {

const QString kCanvasCategory = QStringLiteral("kestrune.ui.desktop.canvas");
const QString kRestartLine = QStringLiteral("User requested application restart (Ctrl+Shift+F5)");

QString flight_log_path()
{
    return core::BlackboxLogger::get_instance().get_log_paths().value(0);
}

// The flight-log lines of one category written since `from` bytes.
QStringList flight_lines_since(qsizetype from, const QString &category)
{
    static const QRegularExpression line(QStringLiteral("^\\[[^\\]]*\\] \\[(\\S+)\\s*\\] (.*)$"));
    QStringList texts;
    for (const QByteArray &raw : test::readFile(flight_log_path()).mid(from).split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
        if (match.hasMatch() && match.captured(1) == category)
            texts << match.captured(2);
    }
    return texts;
}

// Lines of a captured log at warning level or above.
QStringList problems(const test::CategoryLog &log)
{
    QStringList found;
    for (const QString &line : log.lines()) {
        if (line.startsWith(QLatin1String("warning:")) || line.startsWith(QLatin1String("critical:")))
            found << line;
    }
    return found;
}

class CanvasLifecycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-lifecycle"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        platform::native::set_process_spawn_api(m_spawner);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        // A restart in a test must never end the test process.
        m_canvas->lifecycle().set_restart_hard_end(1h, [] {});
        m_canvas->lifecycle().set_restart_arguments(QStringList{QStringLiteral("kestrune")});
        m_log_start = test::readFile(flight_log_path()).size();
    }
    void TearDown() override
    {
        m_canvas.reset();
        platform::native::set_process_spawn_api(nullptr);
    }

    // A fence on the canvas, over a folder of the shown workspace.
    ui::desktop::DesktopFenceWidget *add_fence(const QString &name)
    {
        const core::VirtualEngine engine(m_db);
        const qint64 workspace = *m_canvas->active_workspace().id;
        const core::VirtualFolder folder = engine.create_virtual_folder(workspace, name);
        core::DesktopItem item;
        item.workspace_id = workspace;
        item.name = name;
        item.item_type = QStringLiteral("VIRTUAL_FOLDER");
        item.target_path = QStringLiteral("virtual://%1").arg(*folder.id);
        return m_canvas->fences().create(item, folder);
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::shared_ptr<StandInProcessSpawner> m_spawner = std::make_shared<StandInProcessSpawner>();
    std::unique_ptr<KestruneCanvas> m_canvas;
    qsizetype m_log_start = 0;
};

// ---- restart requests ------------------------------------------------------

TEST_F(CanvasLifecycle, TwoRequestsStartOneNewInstance)
{
    m_canvas->restart_application();
    m_canvas->restart_application();

    EXPECT_EQ(m_spawner->spawns().size(), 1);
    EXPECT_TRUE(m_canvas->lifecycle().restarting());
    EXPECT_TRUE(m_canvas->lifecycle().restart_watchdog_armed());
    EXPECT_EQ(flight_lines_since(m_log_start, QStringLiteral("EVENT")), QStringList{kRestartLine})
        << "one line for the request that ran, none for the ignored one";
    EXPECT_TRUE(m_canvas->changes().save_as_monitor()->stopped()) << "the canvas was closed";
    EXPECT_TRUE(m_canvas->changes().target_sync()->stopped());
}

TEST_F(CanvasLifecycle, ANewInstanceThatCannotStartLeavesTheCanvasRunningAndMayBeTriedAgain)
{
    m_spawner->set_failure(QStringLiteral("cannot start /opt/kestrune: spawn (No such file or directory)"));
    test::CategoryLog log(kCanvasCategory);

    m_canvas->restart_application();

    EXPECT_FALSE(m_canvas->lifecycle().restarting());
    EXPECT_FALSE(m_canvas->lifecycle().restart_watchdog_armed());
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Restart Error\nCould not restart Kestrune automatically: "
                                                     "cannot start /opt/kestrune: spawn (No such file or directory)"));
    EXPECT_EQ(problems(log), QStringList{QStringLiteral("critical: Failed to restart Kestrune: cannot start "
                                                        "/opt/kestrune: spawn (No such file or directory)")});
    EXPECT_FALSE(m_canvas->changes().save_as_monitor()->stopped()) << "nothing was stopped";
    EXPECT_FALSE(m_canvas->changes().target_sync()->stopped());
    EXPECT_TRUE(m_canvas->changes()._watcher_init_timer()->isActive());

    m_spawner->set_failure(std::nullopt);
    m_canvas->restart_application();

    EXPECT_EQ(m_spawner->spawns().size(), 2);
    EXPECT_TRUE(m_canvas->lifecycle().restarting());
    EXPECT_TRUE(m_canvas->lifecycle().restart_watchdog_armed());
}

TEST_F(CanvasLifecycle, ACommandThatCannotBeBuiltIsReportedLikeAFailedStart)
{
    m_canvas->lifecycle().set_lifecycle_fault([](const char *step) {
        if (QLatin1String(step) == QLatin1String("restart: command"))
            throw std::runtime_error("no executable path");
    });
    test::CategoryLog log(kCanvasCategory);

    m_canvas->restart_application();

    EXPECT_TRUE(m_spawner->spawns().isEmpty());
    EXPECT_FALSE(m_canvas->lifecycle().restarting());
    EXPECT_EQ(m_canvas->toasts().text(),
              QStringLiteral("Restart Error\nCould not restart Kestrune automatically: no executable path"));
    EXPECT_EQ(problems(log), QStringList{QStringLiteral("critical: Failed to restart Kestrune: no executable path")});
}

TEST_F(CanvasLifecycle, OnceTheNewInstanceRunsAFailingHardEndDoesNotKeepThisOneUp)
{
    // The new instance waits for this one to go; staying up with the canvas
    // closed would leave a window-less process it gives up waiting for.
    m_canvas->lifecycle().set_lifecycle_fault([](const char *step) {
        if (QLatin1String(step) == QLatin1String("restart: hard end"))
            throw std::runtime_error("no thread");
    });
    test::CategoryLog log(kCanvasCategory);

    m_canvas->restart_application();

    EXPECT_EQ(m_spawner->spawns().size(), 1);
    EXPECT_TRUE(m_canvas->lifecycle().restarting()) << "still on the way out";
    EXPECT_EQ(m_canvas->toasts().text(), QString()) << "no Restart Error: the restart went ahead";
    EXPECT_TRUE(m_canvas->changes().target_sync()->stopped());
    const QStringList found = problems(log);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.constFirst().contains(QLatin1String("restart: hard end"))) << found.constFirst().toStdString();
}

// ---- the command line of the new instance -----------------------------------

struct CommandRow
{
    const char *name;
    PlatformProfile profile;
    bool packaged;
    bool in_bundle;
    QStringList current;  // the running command line, program name first
    QStringList expected; // "<exe>" and "<bundle>" stand for the paths
};

void PrintTo(const CommandRow &row, std::ostream *os)
{
    *os << row.name;
}

class RestartCommand : public CanvasLifecycle, public ::testing::WithParamInterface<CommandRow>
{
};

TEST_P(RestartCommand, StartsTheExpectedCommandLine)
{
    const CommandRow &row = GetParam();
    const ScopedProfile profile(row.profile);
    const QString bundle = m_dir + QStringLiteral("/Kestrune.app");
    const QString folder = row.in_bundle ? bundle + QStringLiteral("/Contents/MacOS") : m_dir + QStringLiteral("/bin");
    const QString exe = folder + QStringLiteral("/Kestrune");
    ASSERT_TRUE(test::writeFile(exe, "#!/bin/sh\n"));
    const ScopedRunningBuild build(RunningBuild{row.packaged, exe});
    m_canvas->lifecycle().set_restart_arguments(row.current);

    m_canvas->restart_application();

    QStringList expected = row.expected;
    expected.replaceInStrings(QStringLiteral("<exe>"), exe);
    expected.replaceInStrings(QStringLiteral("<bundle>"), QFileInfo(bundle).canonicalFilePath());
    ASSERT_EQ(m_spawner->spawns().size(), 1);
    const StandInProcessSpawner::Spawn spawn = m_spawner->spawns().constFirst();
    // Joined with a bar, so a failure shows readable text.
    EXPECT_EQ((QStringList{spawn.program} + spawn.arguments).join(QLatin1Char('|')).toStdString(),
              expected.join(QLatin1Char('|')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RestartCommand,
    ::testing::Values(
        CommandRow{"no_arguments", PlatformProfile::linux, true, false, {"kestrune"}, {"<exe>", "--restart"}},
        CommandRow{"restart_in_the_middle",
                   PlatformProfile::linux,
                   true,
                   false,
                   {"kestrune", "--minimized", "--restart", "two words"},
                   {"<exe>", "--minimized", "two words", "--restart"}},
        CommandRow{"restart_already_at_the_end",
                   PlatformProfile::linux,
                   true,
                   false,
                   {"kestrune", "--minimized", "--restart"},
                   {"<exe>", "--minimized", "--restart"}},
        CommandRow{"restart_repeated",
                   PlatformProfile::linux,
                   true,
                   false,
                   {"kestrune", "--restart", "--restart"},
                   {"<exe>", "--restart"}},
        CommandRow{"look_alikes_are_kept",
                   PlatformProfile::linux,
                   true,
                   false,
                   {"kestrune", "--restart=1", "--RESTART", "restart"},
                   {"<exe>", "--restart=1", "--RESTART", "restart", "--restart"}},
        CommandRow{"development_run",
                   PlatformProfile::linux,
                   false,
                   false,
                   {"kestrune", "--restart", "-v"},
                   {"<exe>", "-v", "--restart"}},
        CommandRow{"linux_is_never_a_bundle",
                   PlatformProfile::linux,
                   true,
                   true,
                   {"kestrune", "-v"},
                   {"<exe>", "-v", "--restart"}},
        CommandRow{"mac_bundle_passes_only_restart",
                   PlatformProfile::mac,
                   true,
                   true,
                   {"kestrune", "-v", "--restart"},
                   {"/usr/bin/open", "-n", "-a", "<bundle>", "--args", "--restart"}},
        CommandRow{"mac_outside_a_bundle",
                   PlatformProfile::mac,
                   true,
                   false,
                   {"kestrune", "-v"},
                   {"<exe>", "-v", "--restart"}},
        CommandRow{"mac_development_run_inside_a_bundle_folder",
                   PlatformProfile::mac,
                   false,
                   true,
                   {"kestrune"},
                   {"<exe>", "--restart"}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the stop sequence -------------------------------------------------------

TEST_F(CanvasLifecycle, StoppingTwiceChangesNothingAndReportsNothing)
{
    ui::desktop::DesktopFenceWidget *fence = add_fence(QStringLiteral("Projects"));
    m_canvas->show();
    test::CategoryLog log(kCanvasCategory);

    m_canvas->lifecycle().stop_background_services();
    m_canvas->lifecycle().stop_background_services();
    EXPECT_TRUE(m_canvas->close());
    EXPECT_TRUE(m_canvas->close());

    EXPECT_EQ(problems(log), QStringList());
    EXPECT_TRUE(fence->disposed());
    EXPECT_FALSE(m_canvas->isVisible());
    EXPECT_FALSE(m_canvas->dock()->isVisible());
    EXPECT_TRUE(m_canvas->changes().save_as_monitor()->stopped());
    EXPECT_TRUE(m_canvas->changes().target_sync()->stopped());
}

TEST_F(CanvasLifecycle, AClosedCanvasNeverStartsTheTargetWatcher)
{
    ASSERT_TRUE(m_canvas->changes()._watcher_init_timer()->isActive());
    ASSERT_FALSE(m_canvas->changes()._watcher_started());

    m_canvas->close();
    QCoreApplication::processEvents();

    // A stopped single-shot timer never fires, so the watcher never starts.
    EXPECT_FALSE(m_canvas->changes()._watcher_init_timer()->isActive());
    EXPECT_FALSE(m_canvas->changes()._watcher_started());
    EXPECT_FALSE(m_canvas->changes().target_sync()->reconcile_started());
}

TEST_F(CanvasLifecycle, AnOrdinaryCloseEventRunsTheStopSequence)
{
    // The window manager's close reaches the canvas as a close event only,
    // without the canvas's own close().
    m_canvas->show();
    m_canvas->QWidget::close();

    EXPECT_FALSE(m_canvas->isVisible());
    EXPECT_TRUE(m_canvas->changes().save_as_monitor()->stopped());
    EXPECT_TRUE(m_canvas->changes().target_sync()->stopped());
    EXPECT_FALSE(m_canvas->changes()._watcher_init_timer()->isActive());
}

TEST_F(CanvasLifecycle, ACleanedUpFenceHearsNoLateFavicon)
{
    ui::desktop::DesktopFenceWidget *fence = add_fence(QStringLiteral("Links"));

    fence->cleanup_signals();
    fence->cleanup_signals(); // nothing left to disconnect: harmless

    // Nothing ties the favicon hub to the fence any more.
    EXPECT_FALSE(QObject::disconnect(core::get_web_icon_events(), nullptr, fence, nullptr));
    EXPECT_TRUE(fence->disposed());
}

// One step of the stop sequence fails; every later step still runs and the
// failure is logged once, naming its step.
struct StopFaultRow
{
    const char *name;
    const char *step;
};

void PrintTo(const StopFaultRow &row, std::ostream *os)
{
    *os << row.name;
}

class StopSequenceFault : public CanvasLifecycle, public ::testing::WithParamInterface<StopFaultRow>
{
};

TEST_P(StopSequenceFault, LaterStepsStillRun)
{
    const StopFaultRow &row = GetParam();
    ui::desktop::DesktopFenceWidget *fence = add_fence(QStringLiteral("Inbox"));
    m_canvas->show();
    const QString failing = QLatin1String(row.step);
    m_canvas->lifecycle().set_lifecycle_fault([failing](const char *step) {
        if (QLatin1String(step) == failing)
            throw std::runtime_error("step failed");
    });
    test::CategoryLog log(kCanvasCategory);

    m_canvas->lifecycle().stop_background_services();

    const QStringList found = problems(log);
    ASSERT_EQ(found.size(), 1) << found.join('\n').toStdString();
    EXPECT_TRUE(found.constFirst().contains(failing)) << found.constFirst().toStdString();
    EXPECT_TRUE(found.constFirst().contains(QLatin1String("step failed")));
    // Every step but the failing one did its work.
    EXPECT_EQ(fence->disposed(), failing != QLatin1String("stop: fences"));
    EXPECT_EQ(m_canvas->dock()->isVisible(), failing == QLatin1String("stop: dock"));
    EXPECT_EQ(m_canvas->changes().save_as_monitor()->stopped(), failing != QLatin1String("stop: Save-As monitor"));
    EXPECT_EQ(m_canvas->changes()._watcher_init_timer()->isActive(), failing == QLatin1String("stop: target watcher start"));
    EXPECT_TRUE(m_canvas->changes().target_sync()->stopped()) << "target sync is the last service and always stops";

    // With the fault gone a second pass finishes what the first left.
    m_canvas->lifecycle().set_lifecycle_fault({});
    m_canvas->lifecycle().stop_background_services();
    EXPECT_TRUE(fence->disposed());
    EXPECT_FALSE(m_canvas->dock()->isVisible());
    EXPECT_TRUE(m_canvas->changes().save_as_monitor()->stopped());
    EXPECT_FALSE(m_canvas->changes()._watcher_init_timer()->isActive());
}

INSTANTIATE_TEST_SUITE_P(Rows, StopSequenceFault,
                         ::testing::Values(StopFaultRow{"hot_keys", "stop: global hot keys"},
                                           StopFaultRow{"fences", "stop: fences"},
                                           StopFaultRow{"toast", "stop: toast"},
                                           StopFaultRow{"history_popover", "stop: history popover"},
                                           StopFaultRow{"dock", "stop: dock"},
                                           StopFaultRow{"save_as_monitor", "stop: Save-As monitor"},
                                           StopFaultRow{"watcher_start", "stop: target watcher start"}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the real spawn ------------------------------------------------------------

// The real spawner, keeping the ids of its children so the test can reap
// them (the canvas itself keeps no handle).
class ReapingSpawner final : public platform::native::ProcessSpawnApi
{
public:
    SpawnResult spawn(const QString &program, const QStringList &arguments) override
    {
        const SpawnResult result = platform::native::spawn_without_inherited_descriptors(program, arguments);
        const std::lock_guard lock(m_mutex);
        if (result.ok())
            m_children.push_back(result.pid);
        return result;
    }
    std::vector<pid_t> children() const
    {
        const std::lock_guard lock(m_mutex);
        return m_children;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<pid_t> m_children;
};

// What the helper program reported about itself.
struct ChildReport
{
    QStringList arguments;
    std::map<int, QString> descriptors;
    quint64 blocked_signals = ~quint64(0);
    quint64 ignored_signals = ~quint64(0);
};

ChildReport read_child_report(const QString &path)
{
    ChildReport report;
    for (const QByteArray &raw : test::readFile(path).split('\n')) {
        const QString line = QString::fromLocal8Bit(raw);
        if (line.startsWith(QLatin1String("arg "))) {
            report.arguments << line.mid(4);
        } else if (line.startsWith(QLatin1String("fd "))) {
            const QString rest = line.mid(3);
            const qsizetype space = rest.indexOf(QLatin1Char(' '));
            report.descriptors[rest.left(space).toInt()] = rest.mid(space + 1);
        } else if (line.startsWith(QLatin1String("SigBlk:"))) {
            report.blocked_signals = line.mid(7).trimmed().toULongLong(nullptr, 16);
        } else if (line.startsWith(QLatin1String("SigIgn:"))) {
            report.ignored_signals = line.mid(7).trimmed().toULongLong(nullptr, 16);
        }
    }
    return report;
}

bool has_signal(quint64 set, int signal)
{
    return (set >> (signal - 1)) & 1U;
}

bool is_open(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

// An open descriptor in this process, for the duration of the test, that a
// plain fork and exec would hand on: opened without close-on-exec.
class InheritableFile
{
public:
    explicit InheritableFile(const QString &path)
    {
        test::writeFile(path, "held open by the old instance");
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    }
    ~InheritableFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    InheritableFile(const InheritableFile &) = delete;
    InheritableFile &operator=(const InheritableFile &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// Signal state of this thread and process as a long-running program may
// have it, put back when the object goes.
class ScopedSignalState
{
public:
    ScopedSignalState(int blocked, std::initializer_list<int> ignored)
    {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, blocked);
        pthread_sigmask(SIG_BLOCK, &block, &m_old_mask);
        for (const int signal : ignored)
            m_old_actions.emplace_back(signal, std::signal(signal, SIG_IGN));
    }
    ~ScopedSignalState()
    {
        for (const auto &[signal, handler] : m_old_actions)
            std::signal(signal, handler);
        pthread_sigmask(SIG_SETMASK, &m_old_mask, nullptr);
    }
    ScopedSignalState(const ScopedSignalState &) = delete;
    ScopedSignalState &operator=(const ScopedSignalState &) = delete;

private:
    sigset_t m_old_mask{};
    std::vector<std::pair<int, void (*)(int)>> m_old_actions;
};

class RealRestart : public CanvasLifecycle
{
protected:
    // Restarts the canvas twice with `arguments` as the running command
    // line, the helper program standing in for the executable; reaps the
    // children and returns the report of the one there must be.
    ChildReport restart_into_helper(const QStringList &arguments)
    {
        auto spawner = std::make_shared<ReapingSpawner>();
        platform::native::set_process_spawn_api(spawner);
        const ScopedRunningBuild build(RunningBuild{true, QStringLiteral(KESTRUNE_RESTART_CHILD_PATH)});
        m_canvas->lifecycle().set_restart_arguments(arguments);

        m_canvas->restart_application();
        m_canvas->restart_application();

        const std::vector<pid_t> children = spawner->children();
        EXPECT_EQ(children.size(), 1U) << "exactly one child";
        for (const pid_t child : children) {
            int status = 0;
            EXPECT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the helper could not write its report";
        }
        return read_child_report(QDir::homePath() + QStringLiteral("/restart-child.txt"));
    }
};

TEST_F(RealRestart, TheNewInstanceInheritsOnlyStandardInputOutputAndError)
{
    const InheritableFile held(m_dir + QStringLiteral("/held.txt"));
    ASSERT_GE(held.fd(), 3);
    ASSERT_EQ(::fcntl(held.fd(), F_GETFD) & FD_CLOEXEC, 0) << "the descriptor must be inheritable";

    const ChildReport report = restart_into_helper(
        QStringList{QStringLiteral("kestrune"), QStringLiteral("--restart"), QStringLiteral("two words")});

    EXPECT_EQ(report.arguments.join(QLatin1Char('|')).toStdString(),
              KESTRUNE_RESTART_CHILD_PATH "|two words|--restart");
    // The dynamic loader closes what it opens before main runs, so the
    // child holds exactly the standard descriptors this process holds.
    std::set<int> expected;
    for (int fd = 0; fd <= 2; ++fd) {
        if (is_open(fd))
            expected.insert(fd);
    }
    std::set<int> inherited;
    QStringList described;
    for (const auto &[fd, target] : report.descriptors) {
        inherited.insert(fd);
        described << QStringLiteral("%1 -> %2").arg(fd).arg(target);
    }
    EXPECT_EQ(inherited, expected) << described.join(QStringLiteral(", ")).toStdString();
}

TEST_F(RealRestart, TheNewInstanceBlocksNoSignalAndKeepsOnlyChosenIgnores)
{
    ChildReport report;
    {
        // A signal blocked on the restarting thread would stay blocked in
        // the new instance for its whole life (a blocked SIGTERM cannot end
        // it); SIGPIPE set aside here must not be; an ignored SIGHUP (a
        // program started under nohup) stays ignored.
        const ScopedSignalState state(SIGUSR2, {SIGPIPE, SIGHUP});
        report = restart_into_helper(QStringList{QStringLiteral("kestrune")});
    }
    EXPECT_EQ(report.blocked_signals, 0U);
    EXPECT_FALSE(has_signal(report.ignored_signals, SIGPIPE));
    EXPECT_TRUE(has_signal(report.ignored_signals, SIGHUP));
}

struct SpawnErrorRow
{
    const char *name;
    const char *program; // relative to the test's folder; empty for none
    const char *reason;  // what the error text names
};

void PrintTo(const SpawnErrorRow &row, std::ostream *os)
{
    *os << row.name;
}

class SpawnError : public ::testing::TestWithParam<SpawnErrorRow>
{
};

TEST_P(SpawnError, NamesTheProgramAndTheReason)
{
    const SpawnErrorRow &row = GetParam();
    const QString dir = test::makeTempDir(QStringLiteral("spawn-error"));
    ASSERT_TRUE(test::writeFile(dir + QStringLiteral("/plain.txt"), "not a program"));
    const QString program = *row.program ? dir + QLatin1Char('/') + QLatin1String(row.program) : QString();

    const SpawnResult result = platform::native::spawn_without_inherited_descriptors(program, {});

    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.pid, 0);
    EXPECT_TRUE(result.error.contains(program)) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(QLatin1String(row.reason))) << result.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, SpawnError,
                         ::testing::Values(SpawnErrorRow{"missing_file", "no-such-program", "No such file or directory"},
                                           SpawnErrorRow{"not_executable", "plain.txt", "Permission denied"},
                                           SpawnErrorRow{"a_folder", ".", "Permission denied"},
                                           SpawnErrorRow{"no_path", "", "empty program path"}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the hard end, in a process of its own ---------------------------------------

// Run by the test below in a child copy of this test program: restarts a
// canvas (the new instance a stand-in) with a short hard-end delay, the
// real process end, and either stalls the GUI thread after asking to quit
// or lets the event loop end and then lingers well past the delay. It
// writes the marker file the parent names only if it is still running
// afterwards.
TEST(HardEndChild, Scenario)
{
    const QByteArray scenario = qgetenv("KESTRUNE_HARD_END_SCENARIO");
    if (scenario.isEmpty())
        GTEST_SKIP() << "only run as the child of HardEnd tests";
    const QString marker = qEnvironmentVariable("KESTRUNE_HARD_END_MARKER");
    constexpr auto delay = 300ms;

    auto spawner = std::make_shared<StandInProcessSpawner>();
    platform::native::set_process_spawn_api(spawner);
    const QString dir = test::makeTempDir(QStringLiteral("hard-end"));
    auto canvas = kestrune::ui::desktop::DesktopSession::build_canvas(std::make_shared<DatabaseManager>(dir + QStringLiteral("/k.db")));
    canvas->lifecycle().set_restart_hard_end(delay, &ui::desktop::RestartWatchdog::end_process_now);
    QTimer::singleShot(0, canvas.get(), [&canvas, scenario, delay] {
        canvas->restart_application();
        if (scenario == "stall")
            std::this_thread::sleep_for(delay * 10); // a slot that never returns in time
    });
    QCoreApplication::exec();
    // The event loop ended: the application lets go of the canvas, which
    // cancels the hard end. Lingering past the delay proves it.
    canvas.reset();
    std::this_thread::sleep_for(delay * 3);
    test::writeFile(marker, "yes");
    platform::native::set_process_spawn_api(nullptr);
    std::_Exit(7);
}

struct HardEndRow
{
    const char *name;
    const char *scenario;
    int exit_code;
    bool survived;
};

void PrintTo(const HardEndRow &row, std::ostream *os)
{
    *os << row.name;
}

class HardEnd : public ::testing::TestWithParam<HardEndRow>
{
};

TEST_P(HardEnd, EndsTheProcessOnlyWhenQuittingStalls)
{
    const HardEndRow &row = GetParam();
    const QString marker = test::makeTempDir(QStringLiteral("hard-end")) + QStringLiteral("/survived");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRUNE_HARD_END_SCENARIO"), QLatin1String(row.scenario));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KESTRUNE_HARD_END_MARKER"), marker);
    // The hard end skips the child's own clean-up: its sandbox goes below
    // ours, which is removed with this process's.
    env.insert(QStringLiteral("TMPDIR"), test::makeTempDir(QStringLiteral("hard-end-tmp")));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HardEndChild.Scenario")});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(60000));

    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), row.exit_code);
    EXPECT_EQ(QFile::exists(marker), row.survived);
}

INSTANTIATE_TEST_SUITE_P(Rows, HardEnd,
                         ::testing::Values(HardEndRow{"stalled_quit_ends_with_status_0", "stall", 0, false},
                                           HardEndRow{"normal_quit_is_never_cut_short", "quit", 7, true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
