// Start at login and the file association of the macOS class: the XDG
// autostart entry really written and removed below the test's home under
// linux, and under mac the launch agent beside a scripted login-item
// service, for development runs and packaged builds in and out of a bundle.

#include "platform/mac/mac_window.h"
#include "platform/macos.h"
#include "platform/native/mac/login_items.h"
#include "platform/native/process_launcher.h"
#include "platform/linux/xdg_autostart.h"
#include "base/profile.h"

#include "base/plist_reader.h"

#include "support/logs/category_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::MacIntegration;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::macos::RunningBuild;
using platform::macos::ScopedRunningBuild;
using platform::native::LoginItemReply;
using platform::native::StandInLoginItems;
using test::CategoryLog;

namespace {

// The two categories the switch writes to.
constexpr auto kMacos = "kestrune.platform.macos";
constexpr auto kMacWindow = "kestrune.platform.mac_window";

QString autostart_file()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/app.kestrune.Kestrune.desktop";
}

QString agent_file()
{
    return QDir::homePath() + "/Library/LaunchAgents/app.kestrune.Kestrune.plist";
}

// The autostart entry and the launch agent live in the process's one home
// and config folders: each test starts without them (or anything else in
// their folders) and leaves none.
class LoginFiles : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

private:
    static void clear()
    {
        QDir(QFileInfo(autostart_file()).path()).removeRecursively();
        QDir(QFileInfo(agent_file()).path()).removeRecursively();
    }
};

class LinuxLogin : public LoginFiles
{
};
class MacLogin : public LoginFiles
{
};
class MacLoginService : public LoginFiles
{
};

// A packaged build inside a bundle of a temporary folder.
struct BundleBuild
{
    BundleBuild()
        : bundle(test::makeTempDir("apps") + "/Kestrune.app")
        , executable(bundle + "/Contents/MacOS/Kestrune")
        , build(RunningBuild{true, executable})
    {
        EXPECT_TRUE(test::writeFile(executable, "binary"));
        bundle = QFileInfo(bundle).canonicalFilePath();
    }
    QString bundle;
    QString executable;
    ScopedRunningBuild build;
};

// A scripted login-item service for the test's lifetime.
struct ServiceScope
{
    explicit ServiceScope(StandInLoginItems::Script script = {})
        : service(std::make_shared<StandInLoginItems>(std::move(script)))
    {
        platform::native::set_login_items_api(service);
    }
    ~ServiceScope() { platform::native::set_login_items_api(nullptr); }
    std::shared_ptr<StandInLoginItems> service;
};

QStringList agent_arguments()
{
    const core::PlistValue::Ptr root = core::parse_plist(test::readFile(agent_file()));
    EXPECT_TRUE(root);
    QStringList out;
    if (const core::PlistValue::Ptr arguments = root ? root->value_for("ProgramArguments") : nullptr) {
        for (const auto &element : arguments->array)
            out << element->string;
    }
    return out;
}

// ---- the Linux desktop ----------------------------------------------------

TEST_F(LinuxLogin, RealAutostartEntryWrittenCheckedAndRemoved)
{
    ScopedProfile profile(PlatformProfile::linux);
    ScopedRunningBuild build(RunningBuild{false, "/opt/Kestrune App/bin/kestrune"});
    MacIntegration integration;
    EXPECT_FALSE(integration.is_autostart_enabled());
    EXPECT_FALSE(integration.refresh_autostart_path());

    CategoryLog log(kMacos);
    ASSERT_TRUE(integration.set_autostart(true));
    const QByteArray entry = test::readFile(autostart_file());
    EXPECT_EQ(entry, "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=Kestrune\n"
                     "Exec=\"/opt/Kestrune App/bin/kestrune\"\n"
                     "X-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(integration.get_autostart_command(), "\"/opt/Kestrune App/bin/kestrune\"");
    EXPECT_TRUE(integration.is_autostart_enabled());
    EXPECT_TRUE(integration.refresh_autostart_path());
    EXPECT_EQ(test::readFile(autostart_file()), entry);

    ASSERT_TRUE(integration.set_autostart(false));
    EXPECT_FALSE(QFileInfo::exists(autostart_file()));
    EXPECT_FALSE(integration.is_autostart_enabled());
    EXPECT_EQ(log.captured(),
              QStringList({"Registered login item: " + autostart_file(),
                           "Removed login item: " + autostart_file()}));
    EXPECT_TRUE(integration.set_autostart(false)) << "nothing to remove is no failure";
    EXPECT_EQ(log.captured().size(), 2);
}

TEST_F(LinuxLogin, RefreshRewritesAMovedProgram)
{
    ScopedProfile profile(PlatformProfile::linux);
    MacIntegration integration;
    {
        ScopedRunningBuild build(RunningBuild{false, "/old/place/kestrune"});
        ASSERT_TRUE(integration.set_autostart(true));
    }
    ScopedRunningBuild build(RunningBuild{false, "/new/place/kestrune"});
    EXPECT_TRUE(integration.refresh_autostart_path());
    EXPECT_TRUE(test::readFile(autostart_file()).contains("\nExec=/new/place/kestrune\n"));
}

TEST_F(LinuxLogin, DisabledEntriesCountAsOff)
{
    ScopedProfile profile(PlatformProfile::linux);
    MacIntegration integration;
    const struct
    {
        const char *text;
        bool enabled;
    } rows[] = {
        {"[Desktop Entry]\nExec=x\n", true},
        {"[Desktop Entry]\nExec=x\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Other]\nHidden=true\n[Desktop Entry]\nExec=x\n", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_TRUE(test::writeFile(autostart_file(), row.text));
        EXPECT_EQ(integration.is_autostart_enabled(), row.enabled);
    }
}

TEST_F(LinuxLogin, SwitchingOffReportsWhatReallyHappened)
{
    ScopedProfile profile(PlatformProfile::linux);
    MacIntegration integration;
    // A non-empty folder where the entry belongs cannot be removed.
    ASSERT_TRUE(test::writeFile(autostart_file() + "/keep", "x"));
    CategoryLog log(kMacos);
    EXPECT_FALSE(integration.set_autostart(false));
    ASSERT_EQ(log.captured().size(), 1);
    EXPECT_TRUE(log.captured().first().startsWith("Failed to update login item: "));
}

TEST_F(LinuxLogin, PercentInTheProgramPathIsWrittenSoItFormsNoFieldCode)
{
    ScopedProfile profile(PlatformProfile::linux);
    ScopedRunningBuild build(RunningBuild{false, "/opt/100%f/kestrune"});
    MacIntegration integration;
    ASSERT_TRUE(integration.set_autostart(true));
    EXPECT_TRUE(test::readFile(autostart_file()).contains("\nExec=/opt/100%%f/kestrune\n"));
    EXPECT_TRUE(integration.refresh_autostart_path()) << "the entry written is recognised as current";
}

TEST_F(LinuxLogin, ProgramPathWithAControlCharacterIsRefused)
{
    ScopedProfile profile(PlatformProfile::linux);
    ScopedRunningBuild build(RunningBuild{false, "/opt/new\nline/kestrune"});
    CategoryLog log(kMacos);
    EXPECT_FALSE(MacIntegration().set_autostart(true));
    EXPECT_FALSE(QFileInfo::exists(autostart_file()));
    EXPECT_EQ(log.captured(), QStringList({"Failed to update login item: the program's path "
                                           "cannot be written into a desktop entry"}));
}

TEST_F(LinuxLogin, ExecValueEscaping)
{
    const struct
    {
        QStringList arguments;
        std::optional<QString> expected;
    } rows[] = {
        {{"/usr/bin/kestrune"}, "/usr/bin/kestrune"},
        {{"/opt/My App/kestrune"}, "\"/opt/My App/kestrune\""},
        {{"/opt/a$b/kestrune"}, "\"/opt/a\\\\$b/kestrune\""},
        {{"/opt/q\"x/kestrune"}, "\"/opt/q\\\\\"x/kestrune\""},
        {{"/opt/back\\slash"}, "\"/opt/back\\\\\\\\slash\""},
        {{"/opt/tick`x"}, "\"/opt/tick\\\\`x\""},
        {{"/opt/semi;colon"}, "\"/opt/semi;colon\""},
        {{"/usr/bin/kestrune", "--restart"}, "/usr/bin/kestrune --restart"},
        {{"/usr/bin/kestrune", ""}, "/usr/bin/kestrune \"\""},
        {{"/opt/100%/kestrune"}, "/opt/100%%/kestrune"},
        {{"/opt/My %f App/k"}, "\"/opt/My %%f App/k\""},
        {{"/opt/new\nline"}, std::nullopt},
        {{"/opt/tab\there"}, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.arguments.join('|').toStdString());
        EXPECT_EQ(platform::xdg::desktop_exec_value(row.arguments), row.expected);
    }
}

TEST_F(LinuxLogin, FileAssociation)
{
    ScopedProfile profile(PlatformProfile::linux);
    auto launcher = std::make_shared<platform::native::StandInProcessLauncher>();
    platform::native::set_process_launcher_api(launcher);
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString package = data + "/mime/packages/kestrune.xml";
    const QString entry = data + "/applications/kestrune.desktop";
    ASSERT_TRUE(test::writeFile(package, "<mime-info/>"));
    ASSERT_TRUE(test::writeFile(entry, "[Desktop Entry]\nName=Kestrune\nMimeType=application/x-kestrune;\nExec=k\n"));
    MacIntegration integration;
    EXPECT_FALSE(integration.register_kestrune_file_association()) << "the installed package declares the type";
    EXPECT_TRUE(integration.remove_kestrune_file_association());
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_EQ(test::readFile(entry), "[Desktop Entry]\nName=Kestrune\nExec=k\n");
    for (const auto &start : launcher->starts())
        EXPECT_TRUE(start.program == "/usr/bin/update-mime-database" || start.program == "/usr/bin/update-desktop-database")
            << start.program.toStdString();
    EXPECT_TRUE(integration.remove_kestrune_file_association());
    platform::native::set_process_launcher_api(nullptr);
}

// ---- macOS: the launch agent ---------------------------------------------

TEST_F(MacLogin, LaunchAgentBytes)
{
    EXPECT_EQ(platform::macos::launch_agent_plist({"/usr/bin/open", "-g", "-a", "/Applications/K & <Co>.app"}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>Label</key>\n"
              "\t<string>app.kestrune.Kestrune</string>\n"
              "\t<key>LimitLoadToSessionType</key>\n"
              "\t<string>Aqua</string>\n"
              "\t<key>ProcessType</key>\n"
              "\t<string>Interactive</string>\n"
              "\t<key>ProgramArguments</key>\n"
              "\t<array>\n"
              "\t\t<string>/usr/bin/open</string>\n"
              "\t\t<string>-g</string>\n"
              "\t\t<string>-a</string>\n"
              "\t\t<string>/Applications/K &amp; &lt;Co&gt;.app</string>\n"
              "\t</array>\n"
              "\t<key>RunAtLoad</key>\n"
              "\t<true/>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST_F(MacLogin, DevelopmentRunUsesTheLaunchAgent)
{
    ScopedProfile profile(PlatformProfile::mac);
    ServiceScope scope;
    ScopedRunningBuild build(RunningBuild{false, "/Users/dev/kestrune/build/kestrune"});
    MacIntegration integration;
    EXPECT_EQ(MacIntegration::_launch_agent_path(), agent_file());
    EXPECT_TRUE(MacIntegration::_bundle_path().isEmpty());
    EXPECT_FALSE(MacIntegration::_login_item_service_available());
    EXPECT_FALSE(integration.is_autostart_enabled());

    CategoryLog log(kMacos);
    ASSERT_TRUE(integration.set_autostart(true));
    EXPECT_EQ(test::readFile(agent_file()), platform::macos::launch_agent_plist({"/Users/dev/kestrune/build/kestrune"}));
    EXPECT_TRUE(integration.is_autostart_enabled());
    EXPECT_TRUE(integration.refresh_autostart_path());
    ASSERT_TRUE(integration.set_autostart(false));
    EXPECT_FALSE(QFileInfo::exists(agent_file()));
    EXPECT_EQ(log.captured(), QStringList({"Registered login item: " + agent_file(),
                                           "Removed login item: " + agent_file()}));
    EXPECT_TRUE(integration.set_autostart(false));
    EXPECT_EQ(log.captured().size(), 2) << "nothing to remove logs nothing";
    EXPECT_TRUE(scope.service->messages().isEmpty()) << "a development run never asks the service";
    EXPECT_FALSE(integration.register_kestrune_file_association());
    EXPECT_FALSE(integration.remove_kestrune_file_association());
}

TEST_F(MacLogin, AgentStateFromTheFile)
{
    ScopedProfile profile(PlatformProfile::mac);
    ScopedRunningBuild build(RunningBuild{false, "/k/kestrune"});
    const QByteArray agent = platform::macos::launch_agent_plist({"/k/kestrune"});
    QByteArray disabled = agent;
    disabled.replace("\t<key>RunAtLoad</key>", "\t<key>Disabled</key>\n\t<true/>\n\t<key>RunAtLoad</key>");
    QByteArray not_disabled = agent;
    not_disabled.replace("\t<key>RunAtLoad</key>", "\t<key>Disabled</key>\n\t<false/>\n\t<key>RunAtLoad</key>");
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool enabled;
        bool refreshed;
    } rows[] = {
        {"written by us", agent, true, true},
        {"disabled", disabled, false, true},
        {"explicitly not disabled", not_disabled, true, true},
        {"not a property list", "not a property list", false, false},
        {"root is an array", "<plist version=\"1.0\"><array><string>x</string></array></plist>", false, false},
    };
    MacIntegration integration;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(test::writeFile(agent_file(), row.bytes));
        EXPECT_EQ(integration.is_autostart_enabled(), row.enabled);
        EXPECT_EQ(integration.refresh_autostart_path(), row.refreshed);
        if (row.refreshed) {
            EXPECT_EQ(test::readFile(agent_file()), row.bytes) << "same arguments leave the file untouched";
        }
    }
}

TEST_F(MacLogin, BundleLookUp)
{
    ScopedProfile profile(PlatformProfile::mac);
    const QString root = test::makeTempDir("bundles");
    ASSERT_TRUE(test::writeFile(root + "/Real.app/Contents/MacOS/Kestrune", "x"));
    ASSERT_TRUE(QDir().mkpath(root + "/bin"));
    ASSERT_TRUE(QFile::link(root + "/Real.app/Contents/MacOS/Kestrune", root + "/bin/kestrune"));
    const QString real = QFileInfo(root).canonicalFilePath();
    const struct
    {
        const char *name;
        RunningBuild build;
        QString bundle;
    } rows[] = {
        {"development run inside a bundle", {false, root + "/Real.app/Contents/MacOS/Kestrune"}, QString()},
        {"packaged in a bundle", {true, root + "/Real.app/Contents/MacOS/Kestrune"}, real + "/Real.app"},
        {"reached through a link", {true, root + "/bin/kestrune"}, real + "/Real.app"},
        {"outside any bundle", {true, "/opt/kestrune/kestrune"}, QString()},
        {"upper-case extension", {true, "/Applications/Kestrune.APP/Contents/MacOS/Kestrune"}, QString()},
        {"nearest bundle wins", {true, "/A.app/Contents/Helpers/B.app/Contents/MacOS/b"}, "/A.app/Contents/Helpers/B.app"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScopedRunningBuild build(row.build);
        EXPECT_EQ(MacIntegration::_bundle_path(), row.bundle);
    }
}

TEST_F(MacLogin, StartCommandForms)
{
    ScopedProfile profile(PlatformProfile::mac);
    {
        BundleBuild bundle;
        EXPECT_EQ(MacIntegration::_program_arguments(), QStringList({"/usr/bin/open", "-g", "-a", bundle.bundle}));
        EXPECT_EQ(MacIntegration().get_autostart_command(), "\"/usr/bin/open\" \"-g\" \"-a\" \"" + bundle.bundle + "\"");
    }
    ScopedRunningBuild outside(RunningBuild{true, "/opt/say \"hi\"/kestrune"});
    EXPECT_EQ(MacIntegration::_program_arguments(), QStringList({"/opt/say \"hi\"/kestrune"}));
    EXPECT_EQ(MacIntegration().get_autostart_command(), "\"/opt/say \"hi\"/kestrune\"");
}

// ---- macOS: the login-item service ----------------------------------------

TEST_F(MacLoginService, RegistrationReplacesALeftOverAgent)
{
    ScopedProfile profile(PlatformProfile::mac);
    BundleBuild bundle;
    ServiceScope scope;
    ASSERT_TRUE(test::writeFile(agent_file(), "left over"));
    MacIntegration integration;
    EXPECT_TRUE(MacIntegration::_login_item_service_available());
    EXPECT_FALSE(integration.is_autostart_enabled()) << "a broken agent and a service without the item";

    CategoryLog log(kMacos);
    EXPECT_TRUE(integration.set_autostart(true));
    EXPECT_FALSE(QFileInfo::exists(agent_file()));
    EXPECT_EQ(log.captured(), QStringList({"Login item registered (SMAppService)"}));
    EXPECT_TRUE(integration.is_autostart_enabled());
    EXPECT_EQ(scope.service->messages().count("load ServiceManagement"), 1) << "the framework is loaded once";
    EXPECT_TRUE(scope.service->messages().contains("registerAndReturnError:"));
}

TEST_F(MacLoginService, RefusedRegistrationFallsBackToTheAgent)
{
    ScopedProfile profile(PlatformProfile::mac);
    BundleBuild bundle;
    StandInLoginItems::Script script;
    script.register_reply = LoginItemReply{std::nullopt, false, true, QStringLiteral("Operation not permitted")};
    ServiceScope scope(script);
    CategoryLog log(kMacos);
    EXPECT_TRUE(MacIntegration().set_autostart(true));
    EXPECT_EQ(agent_arguments(), QStringList({"/usr/bin/open", "-g", "-a", bundle.bundle}));
    EXPECT_EQ(log.captured(),
              QStringList({"SMAppService registration failed; falling back to a LaunchAgent",
                           "Registered login item: " + agent_file()}));
}

TEST_F(MacLoginService, SwitchingOffReportsWhatTheSystemDid)
{
    ScopedProfile profile(PlatformProfile::mac);
    BundleBuild bundle;
    const struct
    {
        const char *name;
        LoginItemReply reply;
        long status_after;
        bool result;
        const char *line;
    } rows[] = {
        {"accepted", {std::nullopt, true}, 0, true, "Login item removed (SMAppService)"},
        {"refused, item already gone", {std::nullopt, false}, 3, true,
         "Login item removed (SMAppService)"},
        {"refused, item still on", {std::nullopt, false}, 1, false,
         "Failed to update login item: the login-item service kept the login item"},
        {"sending failed, item still waiting for approval", {QStringLiteral("boom")}, 2, false,
         "Failed to update login item: the login-item service kept the login item"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StandInLoginItems::Script script;
        script.status = row.status_after;
        script.unregister_reply = row.reply;
        script.registration_changes_status = false;
        ServiceScope scope(script);
        ASSERT_TRUE(test::writeFile(agent_file(), platform::macos::launch_agent_plist({"x"})));
        CategoryLog log(kMacos);
        EXPECT_EQ(MacIntegration().set_autostart(false), row.result);
        EXPECT_FALSE(QFileInfo::exists(agent_file()));
        EXPECT_TRUE(log.captured().contains(row.line)) << log.captured().join('\n').toStdString();
    }
}

TEST_F(MacLoginService, StateCombinesServiceAndAgent)
{
    ScopedProfile profile(PlatformProfile::mac);
    BundleBuild bundle;
    const QByteArray agent = platform::macos::launch_agent_plist(MacIntegration::_program_arguments());
    QByteArray disabled = agent;
    disabled.replace("\t<key>RunAtLoad</key>", "\t<key>Disabled</key>\n\t<true/>\n\t<key>RunAtLoad</key>");
    const struct
    {
        const char *name;
        std::optional<long> status;
        std::optional<QByteArray> file;
        bool enabled;
    } rows[] = {
        {"requires approval, no agent", 2, std::nullopt, false},
        {"requires approval, agent", 2, agent, true},
        {"enabled, disabled agent", 1, disabled, true},
        {"not found, disabled agent", 3, disabled, false},
        {"service silent, agent", std::nullopt, agent, true},
        {"unknown status value, no agent", 42, std::nullopt, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StandInLoginItems::Script script;
        script.status = row.status;
        ServiceScope scope(script);
        QFile::remove(agent_file());
        if (row.file) {
            ASSERT_TRUE(test::writeFile(agent_file(), *row.file));
        }
        EXPECT_EQ(MacIntegration().is_autostart_enabled(), row.enabled);
    }
}

TEST_F(MacLoginService, RefreshMigratesKeepsOrRewrites)
{
    ScopedProfile profile(PlatformProfile::mac);
    BundleBuild bundle;
    {
        StandInLoginItems::Script script;
        script.status = 1;
        ServiceScope scope(script);
        EXPECT_FALSE(MacIntegration().refresh_autostart_path()) << "no agent file, service item left alone";
        EXPECT_FALSE(scope.service->messages().contains("registerAndReturnError:"));

        ASSERT_TRUE(test::writeFile(agent_file(), platform::macos::launch_agent_plist({"/old/Kestrune.app"})));
        EXPECT_TRUE(MacIntegration().refresh_autostart_path());
        EXPECT_FALSE(QFileInfo::exists(agent_file())) << "the agent gives way to the service's item";
    }
    // Without the service: the moved bundle is written into the agent.
    StandInLoginItems::Script silent;
    silent.status = std::nullopt;
    ServiceScope scope(silent);
    ASSERT_TRUE(test::writeFile(agent_file(), platform::macos::launch_agent_plist({"/usr/bin/open", "-g", "-a", "/Old.app"})));
    EXPECT_TRUE(MacIntegration().refresh_autostart_path());
    EXPECT_EQ(agent_arguments(), QStringList({"/usr/bin/open", "-g", "-a", bundle.bundle}));
}

TEST_F(MacLoginService, ModuleFunctionsAndTheirLogLines)
{
    {
        StandInLoginItems::Script script;
        script.runtime = false;
        ServiceScope scope(script);
        EXPECT_EQ(platform::mac_window::login_item_status(), std::nullopt);
        EXPECT_FALSE(platform::mac_window::set_login_item(true));
        EXPECT_TRUE(scope.service->messages().isEmpty());
    }
    {
        StandInLoginItems::Script script;
        script.framework = false;
        ServiceScope scope(script);
        EXPECT_EQ(platform::mac_window::_main_app_service(), std::nullopt);
        EXPECT_EQ(platform::mac_window::login_item_status(), std::nullopt);
        EXPECT_EQ(scope.service->messages(), QStringList({"load ServiceManagement"})) << "a failed load is not retried";
    }
    {
        StandInLoginItems::Script script;
        script.service = 0;
        ServiceScope scope(script);
        EXPECT_EQ(platform::mac_window::_main_app_service(), std::nullopt) << "a null service object";
    }
    StandInLoginItems::Script script;
    script.status = 2;
    script.unregister_reply = LoginItemReply{QStringLiteral("boom")};
    script.register_reply = LoginItemReply{std::nullopt, false, true, std::nullopt};
    ServiceScope scope(script);
    EXPECT_EQ(platform::mac_window::login_item_status(), platform::mac_window::SMAppServiceStatusRequiresApproval);
    CategoryLog log(kMacWindow);
    EXPECT_FALSE(platform::mac_window::set_login_item(false));
    EXPECT_FALSE(platform::mac_window::set_login_item(true));
    script.register_reply = LoginItemReply{std::nullopt, false, true, QStringLiteral("Operation not permitted")};
    scope.service->set_script(script);
    EXPECT_FALSE(platform::mac_window::set_login_item(true));
    script.register_reply = LoginItemReply{std::nullopt, false, false, std::nullopt};
    scope.service->set_script(script);
    EXPECT_FALSE(platform::mac_window::set_login_item(true)) << "a plain no without an error object logs nothing";
    EXPECT_EQ(log.captured(),
              QStringList({"SMAppService unregisterAndReturnError: failed: boom",
                           "SMAppService registerAndReturnError: error: ",
                           "SMAppService registerAndReturnError: error: Operation not permitted"}));
}

TEST_F(MacLoginService, SwitchAsyncActsAtOnce)
{
    ScopedProfile profile(PlatformProfile::mac);
    ScopedRunningBuild build(RunningBuild{false, "/k/kestrune"});
    MacIntegration integration;
    integration.set_autostart_async(true);
    EXPECT_TRUE(QFileInfo::exists(agent_file()));
    integration.set_autostart_async(false);
    EXPECT_FALSE(QFileInfo::exists(agent_file()));
}

TEST_F(MacLoginService, FileAssociationNeedsBundleAndTool)
{
    ScopedProfile profile(PlatformProfile::mac);
    auto launcher = std::make_shared<platform::native::StandInProcessLauncher>();
    platform::native::set_process_launcher_api(launcher);
    BundleBuild bundle;
    MacIntegration integration;
    // This desktop has no Launch Services registration tool.
    ASSERT_FALSE(QFileInfo::exists(platform::LSREGISTER));
    EXPECT_FALSE(integration.register_kestrune_file_association());
    EXPECT_FALSE(integration.remove_kestrune_file_association());
    EXPECT_TRUE(launcher->starts().isEmpty());
    platform::native::set_process_launcher_api(nullptr);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
