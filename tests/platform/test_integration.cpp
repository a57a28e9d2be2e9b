// The platform object's start-at-login, clean-up and shortcut operations
// under each profile: macOS shortcuts, and the Windows bodies against the
// file-backed registry stand-in.

#include "platform/windows.h"
#include "platform/macos.h"
#include "platform/mac_window.h"
#include "platform/native/package_identity.h"
#include "platform/native/registry_standin.h"
#include "base/profile.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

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

TEST(WindowsAutostart, PackagedBuildSwitchesItsStartupTask)
{
    WindowsWorld world(true);
    platform::WindowsIntegration integration;
    EXPECT_TRUE(platform::WindowsIntegration::is_msix_packaged());
    EXPECT_TRUE(integration.set_autostart(false));
    EXPECT_EQ(world.package->startup_task_changes(), 1);
    EXPECT_FALSE(integration.is_autostart_enabled());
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
