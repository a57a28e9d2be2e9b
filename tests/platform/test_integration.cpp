// The platform object's start-at-login, clean-up and shortcut operations
// under each profile: macOS shortcuts, and the Windows bodies against the
// file-backed registry stand-in.

#include "platform/windows.h"
#include "platform/macos.h"
#include "platform/mac/mac_window.h"
#include "platform/native/command_runner.h"
#include "platform/native/win32/package_identity.h"
#include "platform/native/win32/registry_standin.h"
#include "platform/native/shell/shell_execute_standin.h"
#include "base/profile.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::native::RegistryHive;

namespace {

// Collects the log lines written while it lives.
class LogCapture
{
public:
    LogCapture() { s_lines.clear(); m_previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    bool contains(const QString &text) const
    {
        for (const QString &line : s_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    const QStringList &lines() const { return s_lines; }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines.append(message); }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Installs a fresh registry stand-in (and a package identity) for the test.
struct WindowsWorld
{
    explicit WindowsWorld(bool packaged = false)
        : profile(PlatformProfile::windows)
        , registry(std::make_shared<platform::native::FileRegistryStandIn>(test::makeTempDir("reg") + "/registry.json"))
        , package(std::make_shared<platform::native::StandInPackageIdentity>(packaged))
    {
        platform::native::set_registry_api(registry);
        platform::native::set_package_identity_api(package);
    }
    ~WindowsWorld()
    {
        platform::native::set_registry_api(nullptr);
        platform::native::set_package_identity_api(nullptr);
    }
    ScopedProfile profile;
    std::shared_ptr<platform::native::FileRegistryStandIn> registry;
    std::shared_ptr<platform::native::StandInPackageIdentity> package;
};

} // namespace

TEST(PlatformFactory, ChoosesTheClassOfTheProfile)
{
    for (const auto &[profile, windows] : {std::pair{PlatformProfile::windows, true}, std::pair{PlatformProfile::mac, false},
                                          std::pair{PlatformProfile::linux, false}}) {
        ScopedProfile scoped(profile);
        EXPECT_EQ(platform::create_platform_integration()->is_windows(), windows);
        EXPECT_TRUE(platform::create_platform_integration()->get_start_menu_applications(false).isEmpty());
        EXPECT_TRUE(platform::create_platform_integration()->offers_no_overlay_shell_icon());
    }
    EXPECT_FALSE(platform::WindowsIntegration::is_msix_packaged());
}

TEST(PlatformFactory, IconsNeedAGuiApplication)
{
    // The core test main runs a QCoreApplication only.
    EXPECT_TRUE(platform::create_platform_integration()->get_icon_for_file(QDir::homePath()).isNull());
    platform::mac_window::activate_app();
}

TEST(MacShortcuts, ResolvesLinksAndNamesByTheRules)
{
    ScopedProfile profile(PlatformProfile::mac);
    const QString dir = test::makeTempDir("shortcuts");
    QDir(dir).mkpath("Mail.app");
    QDir(dir).mkpath("Projects");
    test::writeFile(dir + "/notes.txt", "n");
    test::writeFile(dir + "/Shortcut.LNK", "l");
    test::writeFile(dir + "/.app", "d");
    QFile::link(dir + "/Projects", dir + "/to-projects");
    QFile::link(dir + "/gone", dir + "/dangling.webloc");
    test::writeFile(dir + "/Site.webloc",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>URL</key><string>https://example.org/a</string></dict></plist>\n");
    test::writeFile(dir + "/NoUrl.webloc", "<plist version=\"1.0\"><dict><key>Other</key><string>x</string></dict></plist>");
    test::writeFile(dir + "/Broken.webloc", "not a property list");

    struct Row
    {
        const char *name;
        QString path;
        QString target;
        QString display;
    };
    const QList<Row> rows{
        {"bundle", dir + "/Mail.app", dir + "/Mail.app", "Mail"},
        {"plain file", dir + "/notes.txt", dir + "/notes.txt", "notes.txt"},
        {"upper-case lnk", dir + "/Shortcut.LNK", dir + "/Shortcut.LNK", "Shortcut"},
        {"link to folder", dir + "/to-projects", QFileInfo(dir + "/Projects").canonicalFilePath(), "to-projects"},
        {"dangling link", dir + "/dangling.webloc", dir + "/gone", "dangling"},
        {"dot name", dir + "/.app", dir + "/.app", ".app"},
        {"web location", dir + "/Site.webloc", "https://example.org/a", "Site"},
        {"web location without address", dir + "/NoUrl.webloc", dir + "/NoUrl.webloc", "NoUrl"},
        {"web location that is no property list", dir + "/Broken.webloc", dir + "/Broken.webloc", "Broken"},
        {"network path", "//server/share/x.app", "//server/share/x.app", "x"},
    };
    platform::MacIntegration integration;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto [target, display] = integration.resolve_shortcut(row.path);
        EXPECT_EQ(target, row.target);
        EXPECT_EQ(display, row.display);
    }
}

TEST(WindowsShortcuts, NameIsTheStemAndTargetThePath)
{
    WindowsWorld world;
    platform::WindowsIntegration integration;
    EXPECT_EQ(integration.resolve_shortcut("C:\\Users\\u\\Documents\\report.final.pdf").second, "report.final");
    // The resolution order itself is covered in test_windows_shortcuts.cpp.
    const QString dir = test::makeTempDir("win");
    EXPECT_EQ(integration.resolve_shortcut(dir + "/none.lnk"), (platform::ShortcutTarget{dir + "/none.lnk", "none"}));
}

// ---- Windows bodies against the registry stand-in ------------------------------

TEST(RegistryStandIn, RefusesToDeleteAKeyWithSubkeys)
{
    WindowsWorld world;
    auto &reg = *world.registry;
    ASSERT_FALSE(reg.write_string(RegistryHive::current_user, "Software\\A\\B", "", "x"));
    const auto refused = reg.delete_key(RegistryHive::current_user, "Software\\A");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, platform::native::REG_ERROR_ACCESS_DENIED);
    EXPECT_TRUE(reg.key_exists(RegistryHive::current_user, "software\\a"));
    EXPECT_FALSE(reg.delete_key(RegistryHive::current_user, "Software\\A\\B"));
    EXPECT_FALSE(reg.delete_key(RegistryHive::current_user, "SOFTWARE\\a"));
    EXPECT_EQ(reg.delete_key(RegistryHive::current_user, "Software\\A")->code, platform::native::REG_ERROR_FILE_NOT_FOUND);
}

TEST(RegistryStandIn, KeepsItsContentInItsFile)
{
    const QString file = test::makeTempDir("reg") + "/r.json";
    {
        platform::native::FileRegistryStandIn reg(file);
        ASSERT_FALSE(reg.write_string(RegistryHive::current_user, "Software\\K", "Name", "value"));
    }
    platform::native::FileRegistryStandIn again(file);
    QString value;
    EXPECT_FALSE(again.read_string(RegistryHive::current_user, "software\\k", "NAME", &value));
    EXPECT_EQ(value, "value");
}

TEST(WindowsAutostart, RunValueAndStartupApprovedMark)
{
    WindowsWorld world;
    platform::WindowsIntegration integration;
    auto &reg = *world.registry;
    EXPECT_FALSE(integration.is_autostart_enabled());

    LogCapture log;
    ASSERT_TRUE(integration.set_autostart(true));
    QString command;
    ASSERT_FALSE(reg.read_string(RegistryHive::current_user, platform::REG_RUN_KEY, "Kestrune", &command));
    EXPECT_EQ(command, integration.get_autostart_command());
    QByteArray mark;
    ASSERT_FALSE(reg.read_binary(RegistryHive::current_user, platform::REG_STARTUP_APPROVED_KEY, "Kestrune", &mark));
    EXPECT_EQ(mark, QByteArray::fromHex("020000000000000000000000"));
    EXPECT_TRUE(integration.is_autostart_enabled());

    ASSERT_FALSE(reg.write_binary(RegistryHive::current_user, platform::REG_STARTUP_APPROVED_KEY, "Kestrune",
                                  QByteArray::fromHex("030000000000000000000000")));
    EXPECT_FALSE(integration.is_autostart_enabled());

    ASSERT_TRUE(integration.set_autostart(false));
    EXPECT_TRUE(log.contains("Unregistered autostart entry: Kestrune"));
    EXPECT_TRUE(reg.read_string(RegistryHive::current_user, platform::REG_RUN_KEY, "Kestrune", &command));
    EXPECT_TRUE(reg.read_binary(RegistryHive::current_user, platform::REG_STARTUP_APPROVED_KEY, "Kestrune", &mark));

    const qsizetype lines = log.lines().size();
    EXPECT_TRUE(integration.set_autostart(false));
    EXPECT_EQ(log.lines().size(), lines);
}

TEST(WindowsAutostart, MachineWideRunValueCountsAsOn)
{
    WindowsWorld world;
    ASSERT_FALSE(world.registry->write_string(RegistryHive::local_machine, platform::REG_RUN_KEY, "Kestrune", "\"C:\\k.exe\""));
    EXPECT_TRUE(platform::WindowsIntegration().is_autostart_enabled());
}

TEST(WindowsAutostart, RefusedRegistryReportsFailure)
{
    WindowsWorld world;
    ASSERT_FALSE(world.registry->write_string(RegistryHive::current_user, platform::REG_RUN_KEY, "Kestrune", "x"));
    world.registry->set_read_only(RegistryHive::current_user, platform::REG_RUN_KEY, true);
    LogCapture log;
    platform::WindowsIntegration integration;
    EXPECT_FALSE(integration.set_autostart(false));
    EXPECT_TRUE(log.contains("Failed to update autostart setting in registry: "));
    EXPECT_FALSE(integration.refresh_autostart_path());
}

TEST(WindowsAutostart, RefreshKeepsOrRewritesTheCommand)
{
    WindowsWorld world;
    platform::WindowsIntegration integration;
    EXPECT_FALSE(integration.refresh_autostart_path());
    ASSERT_FALSE(world.registry->write_string(RegistryHive::current_user, platform::REG_RUN_KEY, "Kestrune",
                                              integration.get_autostart_command().toUpper()));
    LogCapture log;
    EXPECT_TRUE(integration.refresh_autostart_path());
    EXPECT_TRUE(log.contains("Updated autostart path: "));
    QString command;
    ASSERT_FALSE(world.registry->read_string(RegistryHive::current_user, platform::REG_RUN_KEY, "Kestrune", &command));
    EXPECT_EQ(command, integration.get_autostart_command());
}

TEST(WindowsAutostart, StartupApprovedMarkDecidesOnlyWhenItsFirstBitIsSet)
{
    struct Row
    {
        const char *name;
        std::optional<QByteArray> binary;
        std::optional<QString> text;
        bool enabled;
    };
    const QList<Row> rows{
        {"no mark", std::nullopt, std::nullopt, true},
        {"disabled by the user", QByteArray::fromHex("030000000000000000000000"), std::nullopt, false},
        {"one byte with the low bit", QByteArray::fromHex("01"), std::nullopt, false},
        {"enabled mark", QByteArray::fromHex("020000000000000000000000"), std::nullopt, true},
        {"enabled by policy", QByteArray::fromHex("060000000000000000000000"), std::nullopt, true},
        {"empty binary", QByteArray(), std::nullopt, true},
        {"mark stored as text", std::nullopt, QString("03"), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WindowsWorld world;
        auto &reg = *world.registry;
        ASSERT_FALSE(reg.write_string(RegistryHive::current_user, platform::REG_RUN_KEY, "Kestrune", "\"C:\\k.exe\""));
        if (row.binary) {
            ASSERT_FALSE(reg.write_binary(RegistryHive::current_user, platform::REG_STARTUP_APPROVED_KEY, "Kestrune", *row.binary));
        }
        if (row.text) {
            ASSERT_FALSE(reg.write_string(RegistryHive::current_user, platform::REG_STARTUP_APPROVED_KEY, "Kestrune", *row.text));
        }
        EXPECT_EQ(platform::WindowsIntegration().is_autostart_enabled(), row.enabled);
    }
}

TEST(WindowsAutostart, OnlyTheUsersRunValueIsWrittenAndAnEmptyOneIsOff)
{
    WindowsWorld world;
    auto &reg = *world.registry;
    platform::WindowsIntegration integration;
    ASSERT_FALSE(reg.write_string(RegistryHive::current_user, platform::REG_RUN_KEY, "Kestrune", ""));
    EXPECT_FALSE(integration.is_autostart_enabled());
    ASSERT_FALSE(reg.write_string(RegistryHive::local_machine, platform::REG_RUN_KEY, "Kestrune", "\"C:\\k.exe\""));
    EXPECT_TRUE(integration.is_autostart_enabled());
    // The machine-wide value is not the user's to remove.
    EXPECT_TRUE(integration.set_autostart(false));
    EXPECT_TRUE(integration.is_autostart_enabled());
    EXPECT_TRUE(integration.set_autostart(true));
    QString command;
    EXPECT_FALSE(reg.read_string(RegistryHive::local_machine, platform::REG_RUN_KEY, "Kestrune", &command));
    EXPECT_EQ(command, "\"C:\\k.exe\"");
    EXPECT_FALSE(reg.key_exists(RegistryHive::local_machine, platform::REG_STARTUP_APPROVED_KEY));
}

// ---- an installed package's start-up task ------------------------------------------

// PowerShell as the command runner sees it: answers what the test sets and,
// while held, keeps each run waiting until it is released.
class ScriptedPowerShell final : public platform::native::CommandRunnerApi
{
public:
    using Run = platform::native::StandInCommandRunner::Run;

    void answer(const QByteArray &output, int exit_code = 0, bool finished = true)
    {
        const std::lock_guard lock(m_mutex);
        m_answer = {finished, exit_code, output, {}};
    }
    void hold()
    {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }
    bool wait_for_runs(qsizetype count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_runs.size() >= count; });
    }
    QList<Run> runs() const
    {
        const std::lock_guard lock(m_mutex);
        return m_runs;
    }
    int most_at_once() const { return m_most; }

    platform::native::CommandResult run(const QString &program, const QStringList &arguments,
                                        std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(m_mutex);
        m_runs.append({program, arguments, timeout});
        m_most = std::max(m_most.load(), ++m_running);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_held; });
        --m_running;
        return m_answer;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    platform::native::CommandResult m_answer;
    QList<Run> m_runs;
    bool m_held = false;
    int m_running = 0;
    std::atomic<int> m_most{0};
};

// An installed package with scripted PowerShell, a recording shell and a
// clock the test moves.
struct PackageWorld : WindowsWorld
{
    PackageWorld()
        : WindowsWorld(true)
        , powershell(std::make_shared<ScriptedPowerShell>())
        , shell(std::make_shared<platform::native::StandInShellExecute>())
    {
        platform::WindowsIntegration::reset_class_state();
        platform::WindowsIntegration::set_monotonic_clock([this] { return now.load(); });
        platform::native::set_command_runner_api(powershell);
        platform::native::set_shell_execute_api(shell);
    }
    ~PackageWorld()
    {
        powershell->release();
        platform::WindowsIntegration::_wait_for_class_tasks();
        platform::native::set_command_runner_api(nullptr);
        platform::native::set_shell_execute_api(nullptr);
        platform::WindowsIntegration::reset_class_state();
    }
    // Lets the background query that a read started finish.
    void settle() { ASSERT_TRUE(platform::WindowsIntegration::_wait_for_class_tasks(20000)); }

    std::atomic<double> now{1000.0};
    std::shared_ptr<ScriptedPowerShell> powershell;
    std::shared_ptr<platform::native::StandInShellExecute> shell;
};

const QString kPowerShell = "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";

TEST(WindowsPackageStartup, FirstReadIsOffAndStartsOneQuery)
{
    PackageWorld world;
    platform::WindowsIntegration integration;
    world.powershell->answer("Enabled\r\n");
    world.powershell->hold();
    EXPECT_FALSE(integration.is_autostart_enabled());
    EXPECT_EQ(integration.known_autostart_state(), std::nullopt);
    ASSERT_TRUE(world.powershell->wait_for_runs(1));
    EXPECT_TRUE(platform::WindowsIntegration::_msix_startup_inflight());
    EXPECT_FALSE(integration.is_autostart_enabled());
    world.powershell->release();
    world.settle();
    EXPECT_TRUE(integration.is_autostart_enabled());
    EXPECT_EQ(integration.known_autostart_state(), std::optional(true));
    ASSERT_EQ(world.powershell->runs().size(), 1);

    const ScriptedPowerShell::Run run = world.powershell->runs().first();
    EXPECT_EQ(run.program, kPowerShell);
    EXPECT_EQ(run.arguments.mid(0, 5), (QStringList{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command"}));
    ASSERT_EQ(run.arguments.size(), 6);
    EXPECT_TRUE(run.arguments[5].contains("GetAsync('KestruneStartupTask')"));
    EXPECT_EQ(run.timeout, std::chrono::milliseconds(6000));
}

TEST(WindowsPackageStartup, StateIsAskedAgainOnlyAfterFifteenSeconds)
{
    PackageWorld world;
    platform::WindowsIntegration integration;
    world.powershell->answer("Disabled");
    EXPECT_FALSE(integration.is_autostart_enabled());
    world.settle();
    struct Step
    {
        double at;
        QByteArray output;
        bool finished;
        qsizetype runs;
    };
    // A query that fails keeps the state it knew, and the next one waits
    // for the stamp to grow old again.
    for (const Step &step : {Step{1010.0, "Enabled", true, 1}, Step{1015.0, "Enabled", true, 1},
                             Step{1015.5, "", false, 2}, Step{1030.0, "Enabled", true, 2},
                             Step{1031.0, "Enabled", true, 3}}) {
        SCOPED_TRACE(step.at);
        world.now = step.at;
        world.powershell->answer(step.output, 0, step.finished);
        EXPECT_FALSE(integration.is_autostart_enabled());
        world.settle();
        EXPECT_EQ(world.powershell->runs().size(), step.runs);
    }
    EXPECT_TRUE(integration.is_autostart_enabled());
    EXPECT_EQ(platform::WindowsIntegration::_msix_startup_cache_ts(), 1031.0);
}

TEST(WindowsPackageStartup, AsyncSwitchReadsAsRequestedBeforePowerShellAnswers)
{
    PackageWorld world;
    world.powershell->answer("Enabled");
    {
        platform::WindowsIntegration integration;
        EXPECT_FALSE(integration.is_autostart_enabled());
        world.settle();
        ASSERT_TRUE(integration.is_autostart_enabled());

        world.powershell->hold();
        world.powershell->answer("Disabled");
        integration.set_autostart_async(false);
        EXPECT_FALSE(integration.is_autostart_enabled());
        ASSERT_TRUE(world.powershell->wait_for_runs(2));
        EXPECT_FALSE(integration.is_autostart_enabled());
        world.powershell->release();
    } // the object waits for its switch
    const QList<ScriptedPowerShell::Run> runs = world.powershell->runs();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_TRUE(runs[1].arguments.last().contains("Disable()"));
    EXPECT_EQ(runs[1].timeout, std::chrono::milliseconds(8000));
    EXPECT_EQ(platform::WindowsIntegration::_msix_startup_cache(), QString("Disabled"));
    EXPECT_FALSE(world.registry->key_exists(RegistryHive::current_user, platform::REG_RUN_KEY));
}

TEST(WindowsPackageStartup, SwitchAnswersByTheStateReached)
{
    struct Row
    {
        const char *name;
        bool enable;
        QByteArray output;
        int exit_code;
        bool finished;
        bool result;
        std::optional<QString> cached;
    };
    const QList<Row> rows{
        {"on", true, "Enabled\n", 0, true, true, "Enabled"},
        {"on by policy", true, "EnabledByPolicy", 0, true, true, "EnabledByPolicy"},
        {"on refused", true, "Disabled", 0, true, false, "Disabled"},
        {"off", false, "Disabled", 0, true, true, "Disabled"},
        {"off by the user", false, "DisabledByUser", 0, true, true, "DisabledByUser"},
        {"off but still on", false, "Enabled", 0, true, false, "Enabled"},
        {"failing script", false, "Disabled", 1, true, false, std::nullopt},
        {"no answer", true, "  \r\n", 0, true, false, std::nullopt},
        {"timed out", true, "Enabled", 0, false, false, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PackageWorld world;
        world.powershell->answer(row.output, row.exit_code, row.finished);
        EXPECT_EQ(platform::WindowsIntegration().set_autostart(row.enable), row.result);
        EXPECT_EQ(platform::WindowsIntegration::_msix_startup_cache(), row.cached);
        EXPECT_EQ(platform::WindowsIntegration::_msix_startup_cache_ts(), row.cached ? 1000.0 : 0.0);
        ASSERT_EQ(world.powershell->runs().size(), 1);
        EXPECT_EQ(world.powershell->runs().first().program, kPowerShell);
        EXPECT_TRUE(world.shell->log()->calls().isEmpty());
    }
}

TEST(WindowsPackageStartup, TaskBlockedByTheUserOpensTheStartupAppsPage)
{
    PackageWorld world;
    platform::WindowsIntegration integration;
    world.powershell->answer("DisabledByUser");
    EXPECT_FALSE(integration.set_autostart(true));
    EXPECT_EQ(platform::WindowsIntegration::_msix_startup_cache(), QString("DisabledByUser"));
    EXPECT_EQ(platform::WindowsIntegration::_msix_startup_cache_ts(), 0.0);
    EXPECT_EQ(world.shell->log()->calls(), QStringList{"ShellExecuteW(ms-settings:startupapps, 1)"});
    EXPECT_FALSE(integration.is_autostart_enabled());
    world.settle();
    EXPECT_FALSE(integration.is_autostart_enabled());
    EXPECT_FALSE(world.registry->key_exists(RegistryHive::current_user, platform::REG_RUN_KEY));
}

TEST(WindowsPackageStartup, ReadsRacingQueriesSeeOneQueryAtATime)
{
    PackageWorld world;
    world.powershell->answer("Enabled");
    std::atomic<bool> stop{false};
    std::atomic<int> on_reads{0};
    std::vector<std::thread> readers;
    platform::WindowsIntegration integration;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                if (integration.is_autostart_enabled())
                    ++on_reads;
                integration.known_autostart_state();
            }
        });
    }
    bool every_step_queried = true;
    for (int step = 1; step <= 20 && every_step_queried; ++step) {
        world.powershell->answer(step % 2 ? "Enabled" : "Disabled");
        world.now = 1000.0 + 16.0 * step;
        every_step_queried = world.powershell->wait_for_runs(step);
        // The answer stamps the cache with the clock of its own end.
        platform::WindowsIntegration::_wait_for_class_tasks(20000);
    }
    stop = true;
    for (std::thread &reader : readers)
        reader.join();
    world.settle();
    EXPECT_TRUE(every_step_queried);
    EXPECT_EQ(world.powershell->most_at_once(), 1);
    EXPECT_GE(world.powershell->runs().size(), 20);
}

TEST(WindowsAutostart, PackagedBuildSwitchesItsStartupTask)
{
    PackageWorld world;
    world.powershell->answer("Disabled");
    platform::WindowsIntegration integration;
    EXPECT_TRUE(platform::WindowsIntegration::is_msix_packaged());
    EXPECT_TRUE(integration.set_autostart(false));
    EXPECT_EQ(world.powershell->runs().size(), 1);
    EXPECT_FALSE(integration.is_autostart_enabled());
    EXPECT_EQ(world.powershell->runs().size(), 1) << "a fresh answer is not asked again";
    EXPECT_FALSE(world.registry->key_exists(RegistryHive::current_user, platform::REG_RUN_KEY));
}

TEST(WindowsAutostart, AsyncSwitchesLandInOrderBeforeTheObjectGoes)
{
    WindowsWorld world;
    const auto registered = [&world] {
        QString command;
        return !world.registry->read_string(RegistryHive::current_user, platform::REG_RUN_KEY, "Kestrune", &command);
    };
    for (const bool last : {true, false}) {
        SCOPED_TRACE(last ? "ends on" : "ends off");
        {
            platform::WindowsIntegration integration;
            integration.set_autostart_async(!last);
            integration.set_autostart_async(last);
            integration.set_autostart_async(!last);
            integration.set_autostart_async(last);
        } // the object waits for its queued switches before it goes
        EXPECT_EQ(registered(), last);
    }
}

TEST(WindowsShellEntries, RemovesTheMenuKeysWithAllSubkeys)
{
    WindowsWorld world;
    auto &reg = *world.registry;
    for (const char *root : platform::CONTEXT_MENU_ROOTS) {
        ASSERT_FALSE(reg.write_string(RegistryHive::current_user, root, "MUIVerb", "Send to Kestrune Workspace"));
        ASSERT_FALSE(reg.write_string(RegistryHive::current_user, QString(root) + "\\Shell\\ws_1\\command", "", "k"));
        ASSERT_FALSE(reg.write_string(RegistryHive::current_user, QString(root) + "\\Shell\\ws_2\\command", "", "k"));
    }
    ASSERT_FALSE(reg.write_string(RegistryHive::current_user, "Software\\Classes\\Directory\\shell\\Other", "", "keep"));

    platform::WindowsIntegration integration;
    EXPECT_TRUE(integration.remove_explorer_context_menu());
    for (const char *root : platform::CONTEXT_MENU_ROOTS)
        EXPECT_FALSE(reg.key_exists(RegistryHive::current_user, root)) << root;
    EXPECT_TRUE(reg.key_exists(RegistryHive::current_user, "Software\\Classes\\Directory\\shell\\Other"));
    EXPECT_TRUE(integration.remove_explorer_context_menu());
}

TEST(WindowsShellEntries, RemovesTheFileAssociation)
{
    WindowsWorld world;
    auto &reg = *world.registry;
    ASSERT_FALSE(reg.write_string(RegistryHive::current_user, platform::REG_EXTENSION_KEY, "", "Kestrune.Workspace"));
    ASSERT_FALSE(reg.write_string(RegistryHive::current_user, QString(platform::REG_PROGID_KEY) + "\\shell\\open\\command", "", "k"));
    ASSERT_FALSE(reg.write_string(RegistryHive::current_user, QString(platform::REG_PROGID_KEY) + "\\DefaultIcon", "", "i"));

    platform::WindowsIntegration integration;
    EXPECT_TRUE(integration.remove_kestrune_file_association());
    EXPECT_FALSE(reg.key_exists(RegistryHive::current_user, platform::REG_EXTENSION_KEY));
    EXPECT_FALSE(reg.key_exists(RegistryHive::current_user, platform::REG_PROGID_KEY));
    EXPECT_TRUE(reg.key_exists(RegistryHive::current_user, "Software\\Classes"));
    EXPECT_TRUE(integration.remove_kestrune_file_association());
}

TEST(WindowsShellEntries, KeyThatCannotBeDeletedIsReported)
{
    WindowsWorld world;
    auto &reg = *world.registry;
    ASSERT_FALSE(reg.write_string(RegistryHive::current_user, QString(platform::REG_PROGID_KEY) + "\\shell\\open\\command", "", "k"));
    reg.set_read_only(RegistryHive::current_user, QString(platform::REG_PROGID_KEY) + "\\shell", true);
    LogCapture log;
    EXPECT_FALSE(platform::WindowsIntegration().remove_kestrune_file_association());
    EXPECT_TRUE(log.contains("Failed to remove .kestrune file association"));
}

TEST(WindowsShellEntries, PackagedBuildLeavesTheAssociationAlone)
{
    WindowsWorld world(true);
    ASSERT_FALSE(world.registry->write_string(RegistryHive::current_user, platform::REG_EXTENSION_KEY, "", "Kestrune.Workspace"));
    EXPECT_TRUE(platform::WindowsIntegration().remove_kestrune_file_association());
    EXPECT_TRUE(world.registry->key_exists(RegistryHive::current_user, platform::REG_EXTENSION_KEY));
}

TEST(WindowsShellEntries, WithoutARegistryNothingIsReportedDone)
{
    ScopedProfile profile(PlatformProfile::windows);
    platform::WindowsIntegration integration;
    EXPECT_FALSE(integration.set_autostart(false));
    EXPECT_FALSE(integration.is_autostart_enabled());
}

} // namespace KESTRUNE_TEST_FILE
