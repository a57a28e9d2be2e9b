/*
 * Puts process-wide state back around each test, so that one case does not see what another
 * installed. A googletest listener drives it: before a test it enters a fresh home and resets, and
 * after the test it resets again. The reset goes from the native interfaces through caches and
 * services to the logger, which restarts last.
 */
#include "support/test_reset.h"

#include "base/blackbox.h"
#include "base/config.h"
#include "core/engine/metadata_backfill.h"
#include "core/update/update_checks.h"
#include "core/wallpaper/wallpaper_sync.h"
#include "platform/linux/file_identity.h"
#include "platform/native/store/apps_folder.h"
#include "platform/native/mac/carbon_events.h"
#include "platform/native/shell/com_runtime.h"
#include "platform/native/command_runner.h"
#include "platform/native/file_manager.h"
#include "platform/native/shell/gdi.h"
#include "platform/native/mac/login_items.h"
#include "platform/native/mac/objc_runtime.h"
#include "platform/native/win32/package_identity.h"
#include "platform/native/process_launcher.h"
#include "platform/native/process_spawn.h"
#include "platform/native/win32/registry.h"
#include "platform/native/shell/shell_execute.h"
#include "platform/native/shell/shell_icons.h"
#include "platform/native/shell/shell_links.h"
#include "platform/native/shell/shell_menu.h"
#include "platform/native/store/store_apps.h"
#include "platform/native/win32/ui_language.h"
#include "platform/native/win32/win32_files.h"
#include "platform/native/win32/win32_window.h"
#include "platform/native/win32/window_enum.h"
#include "platform/native/win32/windows_version.h"
#include "platform/native/store/winrt_runtime.h"
#include "platform/windows.h"
#include "platform/windows/windows_program_lists.h"
#include "support/test_sandbox.h"

#include <gtest/gtest.h>

namespace kestrune::test {

namespace {

// Hands null to the setter of each replaceable native interface. A newly added setter belongs in
// this list too, or what one test installs through it stays in place for the next.
void resetNativeInterfaces()
{
    namespace native = platform::native;
    native::set_apps_folder_api(nullptr);
    native::set_carbon_events(nullptr);
    native::set_com_runtime_api(nullptr);
    native::set_command_runner_api(nullptr);
    native::set_file_manager_api(nullptr);
    native::set_gdi_api(nullptr);
    native::set_login_items_api(nullptr);
    native::set_objc_runtime(nullptr);
    native::set_package_identity_api(nullptr);
    native::set_process_launcher_api(nullptr);
    native::set_process_spawn_api(nullptr);
    native::set_registry_api(nullptr);
    native::set_shell_execute_api(nullptr);
    native::set_shell_icon_api(nullptr);
    native::set_shell_link_api(nullptr);
    native::set_shell_menu_api(nullptr);
    native::set_store_apps_api(nullptr);
    native::set_combase_api(nullptr);
    native::set_ui_language_api(nullptr);
    native::set_win32_file_api(nullptr);
    native::set_win32_window_api(nullptr);
    native::set_window_api_loader(nullptr);
    native::set_windows_version_api(nullptr);
}

// Googletest calls the start hook before it constructs the fixture, but after SetUpTestSuite(). An
// interface installed for a whole suite is therefore reset before its first test; install it in
// the fixture's constructor or SetUp() instead.
class IsolationListener : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo &) override
    {
        // The home changes first because the reset restarts the logger, which would otherwise open
        // its logs in the previous test's home.
        enterFreshHome();
        resetProcessState();
    }
    // Runs after the fixture is destroyed, and stays in the same home.
    void OnTestEnd(const testing::TestInfo &) override { resetProcessState(); }
};

} // namespace

void resetProcessState()
{
    resetNativeInterfaces();
    core::set_update_checker(nullptr);
    config::_forget_protected_system_paths();
    platform::WindowsIntegration::reset_class_state();
    platform::windows::detail::reset_program_lists();
    platform::windows::_forget_logged_tracking_failure();
    // These services are single instances shared by the whole process, so a shutdown in one test
    // would carry over into later ones.
    core::WallpaperCatalogSyncService::instance()._restart_after_shutdown();
    core::MetadataBackfillService::instance()._restart_after_shutdown();
    // A case may have pointed the development copy somewhere of its own;
    // the process-wide logger then follows the current home's logs folder.
    core::BlackboxLogger::set_development_root(std::nullopt);
    core::BlackboxLogger::get_instance().restart_for_tests();
}

// The listener list that receives this object through Append() owns and deletes it, so the caller
// must not.
testing::TestEventListener *newIsolationListener()
{
    return new IsolationListener;
}

} // namespace kestrune::test
