#include "platform/native/store/store_apps_standin.h"
#include "platform/native/win32/win32_files_standin.h"
#include "base/profile.h"
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;
namespace native = platform::native;

namespace {

const PlatformProfile kAllProfiles[] = {PlatformProfile::mac, PlatformProfile::windows,
                                        PlatformProfile::linux};

// Installs one drive for each type that the table needs. The shared pointer goes to the native
// layer as well as to the caller, so a test may drop the returned one, as the table below does,
// and the drives still answer.
std::shared_ptr<native::StandInWin32FileApi> installDrives()
{
    auto api = std::make_shared<native::StandInWin32FileApi>();
    api->set_drive(u'C', {native::drive_type::fixed, 0x1111, {}, true});
    api->set_drive(u'E', {native::drive_type::removable, 0x2222, {}, true});
    api->set_drive(u'N', {native::drive_type::remote, 0x3333, {}, true});
    api->set_drive(u'R', {native::drive_type::ramdisk, 0x4444, {}, true});
    api->set_drive(u'D', {native::drive_type::cdrom, 0x5555, {}, true});
    native::set_win32_file_api(api);
    return api;
}

// One path with its two expected answers. The path is optional because no path at all and an empty
// string are separate inputs, and both must give false.
struct DriveRow
{
    const char *name;
    std::optional<QString> path;
    bool windows;    // answer under the windows profile
    bool macOrLinux; // answer under mac and linux
};

} // namespace

// Network paths are recognised from their text alone, so they are true under every profile, even
// with blanks around them or forward slashes. Drive letters need the native layer and count only
// under Windows: E is removable and N is remote, while the RAM disk, the CD drive and the unknown
// letter Q are neither. The row of blanks includes a no-break space, which must be trimmed like
// the others.
TEST(RemovableOrNetworkDrive, Table)
{
    installDrives();
    const QString home = QDir::homePath();
    const DriveRow rows[] = {
        {"absent", std::nullopt, false, false},
        {"empty", QString(), false, false},
        {"blanks only", QStringLiteral(" \t\u00a0 "), false, false},
        {"unc with blanks around", QStringLiteral("  \\\\server\\share\\f.txt  "), true, true},
        {"forward-slash unc", QStringLiteral("//server/share"), true, true},
        {"remote file url", QStringLiteral("file://server/share"), true, true},
        {"home path", home + QStringLiteral("/Documents/a.txt"), false, false},
        {"fixed drive", QStringLiteral("C:\\Users\\a.txt"), false, false},
        {"removable drive", QStringLiteral("E:\\photos\\a.jpg"), true, false},
        {"removable drive lower-case, forward slash", QStringLiteral("e:/photos"), true, false},
        {"removable drive root, blanks around", QStringLiteral(" E:\\ "), true, false},
        {"network drive letter", QStringLiteral("N:\\team\\plan.docx"), true, false},
        {"ram disk", QStringLiteral("R:\\scratch"), false, false},
        {"cd drive", QStringLiteral("D:\\setup.exe"), false, false},
        {"unknown letter", QStringLiteral("Q:\\x"), false, false},
        {"relative path", QStringLiteral("docs\\a.txt"), false, false},
        {"web address", QStringLiteral("https://example.com"), false, false},
    };
    for (const PlatformProfile profile : kAllProfiles) {
        ScopedProfile scoped(profile);
        for (const DriveRow &row : rows) {
            const bool expected = profile == PlatformProfile::windows ? row.windows : row.macOrLinux;
            EXPECT_EQ(platform::windows::is_removable_or_network_drive(row.path), expected)
                << row.name << " under " << platform::profile_name(profile).toStdString();
        }
    }
}

// Installs nothing itself, so it needs the default native layer to be in place when it starts.
// Without drive data E is not taken for removable, but the network path still is, since its form
// is enough.
TEST(RemovableOrNetworkDrive, DefaultNativeLayerKnowsNoDrives)
{
    ScopedProfile windows(PlatformProfile::windows);
    EXPECT_FALSE(platform::windows::is_removable_or_network_drive(QStringLiteral("E:\\a.jpg")));
    EXPECT_TRUE(platform::windows::is_removable_or_network_drive(QStringLiteral("\\\\srv\\s")));
}

namespace {

// The expected answer has three states: installed, not installed, and empty when the target is no
// Store app or cannot be judged.
struct StoreRow
{
    const char *name;
    QString target;
    std::optional<bool> windows;
};

} // namespace

TEST(StoreAppInstalled, Table)
{
    auto store = std::make_shared<native::StandInStoreAppsApi>();
    store->set_installed({QStringLiteral("Microsoft.WindowsCalculator_8wekyb3d8bbwe!App")});
    native::set_store_apps_api(store);

    // Prefix and id match whatever their case, but the form is strict: the prefix ends in a
    // backslash, an id must follow it, and explorer.exe is followed by a space, not a tab.
    // Anything else gives an empty answer and not false, because false would claim that an app is
    // missing.
    const StoreRow rows[] = {
        {"installed", QStringLiteral("shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App"), true},
        {"installed, other case",
         QStringLiteral("shell:appsfolder\\microsoft.windowscalculator_8wekyb3d8bbwe!app"), true},
        {"installed behind explorer, quoted",
         QStringLiteral("explorer.exe \"shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App\""),
         true},
        {"not installed", QStringLiteral("shell:AppsFolder\\Contoso.Gone_123!App"), false},
        {"plain program path", QStringLiteral("C:\\Program Files\\app.exe"), std::nullopt},
        {"store prefix alone", QStringLiteral("shell:AppsFolder\\"), std::nullopt},
        {"forward slash in prefix", QStringLiteral("shell:AppsFolder/Contoso!App"), std::nullopt},
        {"tab after explorer", QStringLiteral("explorer.exe\tshell:AppsFolder\\Contoso!App"), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const PlatformProfile profile : kAllProfiles) {
        ScopedProfile scoped(profile);
        for (const StoreRow &row : rows) {
            const std::optional<bool> expected =
                profile == PlatformProfile::windows ? row.windows : std::nullopt;
            EXPECT_EQ(platform::windows::is_store_app_installed(row.target), expected)
                << row.name << " under " << platform::profile_name(profile).toStdString();
        }
    }
}

TEST(StoreAppInstalled, UnknownWhenTheStoreCannotTell)
{
    ScopedProfile windows(PlatformProfile::windows);
    const QString target = QStringLiteral("shell:AppsFolder\\Contoso!App");
    EXPECT_EQ(platform::windows::is_store_app_installed(target), std::nullopt); // default layer

    // Must come after the check above, which needs the default layer. The app is listed as
    // installed on purpose: being unavailable has to win over the list, or the answer would be
    // true.
    auto store = std::make_shared<native::StandInStoreAppsApi>();
    store->set_installed({QStringLiteral("Contoso!App")});
    store->set_available(false);
    native::set_store_apps_api(store);
    EXPECT_EQ(platform::windows::is_store_app_installed(target), std::nullopt);
}

} // namespace KESTRUNE_TEST_FILE
