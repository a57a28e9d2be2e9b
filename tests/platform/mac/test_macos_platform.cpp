#include "base/models.h"
#include "platform/macos.h"
#include "base/profile.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <type_traits>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::platform;

namespace {

const PlatformProfile kOtherSystems[] = {PlatformProfile::mac, PlatformProfile::linux};

TEST(MacPlatformObject, AnswersAsTheMacClass)
{
    EXPECT_FALSE(MacIntegration().is_windows());
    EXPECT_TRUE(MacIntegration::is_macos());
    static_assert(std::is_same_v<macos::MacOSIntegration, MacIntegration>);
    static_assert(std::is_base_of_v<WindowsIntegration, MacIntegration>);
}

TEST(MacPlatformObject, FactoryAndClassObjectFollowTheProfile)
{
    const struct
    {
        PlatformProfile profile;
        bool mac_class;
    } rows[] = {{PlatformProfile::mac, true}, {PlatformProfile::linux, true}, {PlatformProfile::windows, false}};
    for (const auto &row : rows) {
        ScopedProfile profile(row.profile);
        const std::unique_ptr<WindowsIntegration> object = create_platform_integration();
        EXPECT_EQ(dynamic_cast<MacIntegration *>(object.get()) != nullptr, row.mac_class);
        EXPECT_EQ(dynamic_cast<MacIntegration *>(&platform_class()) != nullptr, row.mac_class);
        EXPECT_EQ(object->is_windows(), !row.mac_class);
    }
}

TEST(MacPlatformObject, ConstantOperationsTouchNothing)
{
    for (const PlatformProfile p : kOtherSystems) {
        ScopedProfile profile(p);
        MacIntegration object;
        bool renamed = false;
        const auto on_rename = [&renamed](const QString &) { renamed = true; };
        EXPECT_FALSE(object.show_native_context_menu(QStringLiteral("/tmp"), QPoint(10, 10), 42, on_rename));
        EXPECT_FALSE(object.show_native_context_menu(QString(), QPoint(), 0, {}));
        EXPECT_FALSE(renamed);

        QList<core::Workspace> workspaces(2);
        EXPECT_FALSE(object.sync_explorer_context_menu({}, true));
        EXPECT_FALSE(object.sync_explorer_context_menu(workspaces, true));
        EXPECT_FALSE(object.sync_explorer_context_menu(workspaces, false));
        EXPECT_TRUE(object.remove_explorer_context_menu());
        EXPECT_TRUE(object.get_start_menu_applications().isEmpty());
        EXPECT_TRUE(object.get_store_applications().isEmpty());
    }
}

TEST(MacPlatformObject, SecondNamesGiveWhatTheFirstNamesGive)
{
    for (const PlatformProfile p : kOtherSystems) {
        ScopedProfile profile(p);
        MacIntegration object;
        EXPECT_EQ(object.get_accent_color(), object.get_windows_accent_color());
        EXPECT_EQ(object.get_current_wallpaper(), object.get_current_windows_wallpaper());
        const QString missing = QStringLiteral("/no/such/place/for/reveal");
        EXPECT_EQ(object.reveal_in_finder(missing), object.reveal_in_explorer(missing));
    }
}

TEST(MacPlatformObject, NewObjectHasNoShortcutMap)
{
    MacIntegration object;
    EXPECT_EQ(object.find_start_menu_lnk(QStringLiteral("/Applications/Mail.app")), std::nullopt);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
