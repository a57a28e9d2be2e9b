// The platform object under each profile: which class the profile binds,
// the class constants, the caches that every object of the class shares and
// their time-to-live, and the operations whose answers are fixed here.

#include "base/models.h"
#include "platform/macos.h"
#include "platform/native/command_runner.h"
#include "platform/native/win32/package_identity.h"
#include "base/profile.h"
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPoint>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>

#include <atomic>
#include <thread>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::ApplicationEntry;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::WindowsIntegration;

namespace {

// A Windows object whose list scans are counted and answer what a test sets.
class CountingIntegration : public WindowsIntegration
{
public:
    // Atomic because ConcurrentFillsNeverShowAHalfBuiltList scans from four threads at once. Being
    // static, the counters add up over all objects, which lets a test prove that a second object
    // did not scan again.
    static inline std::atomic<int> start_menu_scans{0};
    static inline std::atomic<int> store_scans{0};
    static inline std::atomic<int> wallpaper_scans{0};
    // The lists and the map are plain containers, so a test must fill them before it starts
    // threads and leave them alone until those are joined.
    static inline QList<ApplicationEntry> start_menu;
    static inline QHash<QString, QString> lnk_map;
    static inline QList<ApplicationEntry> store;

    // Static members outlive a test, so counts and lists have to be cleared between tests.
    // FakeClock's constructor does this; a test therefore sets its lists after it has made the
    // clock, or they are lost.
    static void reset()
    {
        start_menu_scans = 0;
        store_scans = 0;
        wallpaper_scans = 0;
        start_menu.clear();
        lnk_map.clear();
        store.clear();
    }

protected:
    // Hands back both results of a scan, the list and the map from target to shortcut, without
    // touching the file system.
    QList<ApplicationEntry> scan_start_menu_applications(QHash<QString, QString> *map) override
    {
        ++start_menu_scans;
        *map = lnk_map;
        return start_menu;
    }
    // Reports the scan as completed, as a full walk of the Store would; the rows that prefill the
    // Store cache count on this list being kept.
    QList<ApplicationEntry> scan_store_applications(bool *completed) override
    {
        ++store_scans;
        *completed = true;
        return store;
    }
    // One fixed entry is enough, as the wallpaper test watches the number of scans and not the
    // content.
    QList<platform::WallpaperEntry> scan_built_in_wallpapers() override
    {
        ++wallpaper_scans;
        return {{QStringLiteral("Focus"), QStringLiteral("/w/focus.jpg")}};
    }
};

// A fake monotonic clock the class caches are stamped with.
class FakeClock
{
public:
    // Starts each test from empty caches and zero counters, then installs the clock. The lambda
    // holds this, so the clock must not be read through it once the object is gone: declare the
    // FakeClock before the objects that use it.
    FakeClock()
    {
        WindowsIntegration::reset_class_state();
        CountingIntegration::reset();
        WindowsIntegration::set_monotonic_clock([this] { return m_now.load(); });
    }
    // Clears the class-wide caches again, so lists and stamps made under the fake time do not
    // reach the next test.
    ~FakeClock() { WindowsIntegration::reset_class_state(); }
    // Takes an absolute time in seconds, not a step.
    void set(double now) { m_now = now; }

private:
    // Starts at 1000 rather than 0, so a stamp written by a scan can be told from the 0.0 of an
    // empty cache. Atomic because scans on several threads read it.
    std::atomic<double> m_now{1000.0};
};

} // namespace

// There are two classes for three profiles: linux is expected to get a MacIntegration as well,
// which is why the cast is compared with !row.windows.
TEST(WindowsPlatformBinding, TheProfileChoosesTheClass)
{
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        bool windows;
    };
    for (const Row &row : {Row{"windows", PlatformProfile::windows, true}, Row{"mac", PlatformProfile::mac, false},
                           Row{"linux", PlatformProfile::linux, false}}) {
        SCOPED_TRACE(row.name);
        // The profile holds for one turn of the loop and must be set before the object is created,
        // since creation looks it up.
        ScopedProfile scoped(row.profile);
        const std::unique_ptr<WindowsIntegration> object = platform::create_platform_integration();
        EXPECT_EQ(object->is_windows(), row.windows);
        EXPECT_EQ(dynamic_cast<platform::MacIntegration *>(object.get()) != nullptr, !row.windows);
        EXPECT_EQ(platform::platform_class().is_windows(), row.windows);
        // The class object is one per class and per process.
        EXPECT_EQ(&platform::platform_class(), &platform::platform_class());
    }
}

TEST(WindowsPlatformBinding, EveryHolderMakesItsOwnObject)
{
    ScopedProfile scoped(PlatformProfile::windows);
    const auto first = platform::create_platform_integration();
    const auto second = platform::create_platform_integration();
    EXPECT_NE(first.get(), second.get());
    // Both objects are alive here, so different addresses prove that the icon provider belongs to
    // the object, unlike the lists, which belong to the class.
    EXPECT_NE(&first->_icon_provider(), &second->_icon_provider());
}

// The registry strings are compared as text because they name places outside the program: with a
// changed key or name, entries written earlier would no longer be found.
TEST(WindowsPlatformConstants, RegistryNamesAndTimeToLive)
{
    EXPECT_STREQ(platform::REG_RUN_KEY, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_STREQ(platform::REG_STARTUP_APPROVED_KEY,
                 "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run");
    EXPECT_STREQ(platform::REG_APP_NAME, "Kestrune");
    EXPECT_EQ(WindowsIntegration::_start_menu_apps_cache_ttl, 300.0);
    EXPECT_EQ(WindowsIntegration::_store_apps_cache_ttl, 300.0);
}

// The caches are optionals, so "not filled yet" stays distinct from "filled with an empty list".
// The stamps go back to 0.0 along with them.
TEST(WindowsPlatformClassState, StartsEmpty)
{
    WindowsIntegration::reset_class_state();
    EXPECT_FALSE(WindowsIntegration::_start_menu_apps_cache());
    EXPECT_EQ(WindowsIntegration::_start_menu_apps_cache_ts(), 0.0);
    EXPECT_TRUE(WindowsIntegration::_start_menu_lnk_map_cache().isEmpty());
    EXPECT_FALSE(WindowsIntegration::_store_apps_cache());
    EXPECT_EQ(WindowsIntegration::_store_apps_cache_ts(), 0.0);
    EXPECT_FALSE(WindowsIntegration::_cached_built_in_wallpapers());
    EXPECT_FALSE(WindowsIntegration::_msix_startup_cache());
    EXPECT_EQ(WindowsIntegration::_msix_startup_cache_ts(), 0.0);
    EXPECT_FALSE(WindowsIntegration::_msix_startup_inflight());
    EXPECT_FALSE(WindowsIntegration::_lnk_resolve_warned());
}

// Follows one cache through three steps: the first object scans and stamps it with 1000, the
// second reads it without a scan, and a forced scan by the second replaces what the first reads.
TEST(WindowsPlatformClassState, TwoObjectsShareTheStartMenuCache)
{
    ScopedProfile scoped(PlatformProfile::windows);
    FakeClock clock;
    CountingIntegration::start_menu = {{"Editor", "C:\\Tools\\editor.exe"}};
    CountingIntegration first;
    CountingIntegration second;

    EXPECT_EQ(first.get_start_menu_applications(), CountingIntegration::start_menu);
    EXPECT_EQ(CountingIntegration::start_menu_scans, 1);
    EXPECT_EQ(WindowsIntegration::_start_menu_apps_cache(), CountingIntegration::start_menu);
    EXPECT_EQ(WindowsIntegration::_start_menu_apps_cache_ts(), 1000.0);

    EXPECT_EQ(second.get_start_menu_applications(), CountingIntegration::start_menu);
    EXPECT_EQ(CountingIntegration::start_menu_scans, 1);

    // Without the cache the list is computed again and refreshes the cache
    // every object reads.
    CountingIntegration::start_menu.append(ApplicationEntry{"Viewer", "C:\\Tools\\viewer.exe"});
    // Ten seconds lie well within the time-to-live, so the second scan can come from the false
    // argument alone and not from expiry.
    clock.set(1010.0);
    EXPECT_EQ(second.get_start_menu_applications(false).size(), 2);
    EXPECT_EQ(CountingIntegration::start_menu_scans, 2);
    EXPECT_EQ(first.get_start_menu_applications().size(), 2);
    EXPECT_EQ(WindowsIntegration::_start_menu_apps_cache_ts(), 1010.0);
}

// The limit is exclusive: stamped at 1000, a list is still used at 1299.9 and scanned again at
// exactly 1300. Start Menu and Store lists are checked side by side because each has its own
// stamp.
TEST(WindowsPlatformClassState, TheApplicationListsLiveThreeHundredSeconds)
{
    struct Row
    {
        const char *name;
        double later;
        int scans;
    };
    for (const Row &row : {Row{"fresh", 299.9, 1}, Row{"expired at 300", 300.0, 2}, Row{"long expired", 5000.0, 2}}) {
        SCOPED_TRACE(row.name);
        ScopedProfile scoped(PlatformProfile::windows);
        // A new clock for each row also resets the counters, so row.scans counts from zero.
        FakeClock clock;
        CountingIntegration object;
        object.get_start_menu_applications();
        object.get_store_applications();
        clock.set(1000.0 + row.later);
        object.get_start_menu_applications();
        object.get_store_applications();
        EXPECT_EQ(CountingIntegration::start_menu_scans, row.scans);
        EXPECT_EQ(CountingIntegration::store_scans, row.scans);
    }
}

// Uses the object the profile really creates. The last check makes sure that its empty Store
// answer does not land in the cache of WindowsIntegration, where it would pass for a finished
// scan.
TEST(WindowsPlatformClassState, OtherSystemsHaveNoStartMenuOrStore)
{
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        ScopedProfile scoped(profile);
        FakeClock clock;
        const auto object = platform::create_platform_integration();
        EXPECT_TRUE(object->get_store_applications().isEmpty());
        EXPECT_TRUE(object->get_start_menu_applications(false).isEmpty());
        EXPECT_FALSE(WindowsIntegration::_store_apps_cache());
    }
}

TEST(WindowsPlatformClassState, WallpaperListIsKeptUntilCleared)
{
    FakeClock clock;
    CountingIntegration object;
    const auto first = object.discover_built_in_wallpapers();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(object.discover_built_in_wallpapers(), first);
    EXPECT_EQ(CountingIntegration::wallpaper_scans, 1);
    // Far beyond the 300 seconds after which the application lists expire.
    clock.set(1.0e9); // no time-to-live
    object.discover_built_in_wallpapers();
    EXPECT_EQ(CountingIntegration::wallpaper_scans, 1);

    // Clearing is what brings a new scan: the cache is unset at once, and the next call scans a
    // second time.
    object.clear_wallpaper_cache();
    EXPECT_FALSE(WindowsIntegration::_cached_built_in_wallpapers());
    object.discover_built_in_wallpapers();
    EXPECT_EQ(CountingIntegration::wallpaper_scans, 2);
}

// Four threads each force 200 scans, and every scan publishes a list of 50 entries. Whatever a
// thread then reads may stem from another thread, but must hold all 50; any other size means the
// cache was seen while it was being replaced.
TEST(WindowsPlatformClassState, ConcurrentFillsNeverShowAHalfBuiltList)
{
    ScopedProfile scoped(PlatformProfile::windows);
    FakeClock clock;
    for (int i = 0; i < 50; ++i)
        CountingIntegration::start_menu.append(ApplicationEntry{QStringLiteral("App %1").arg(i), QStringLiteral("C:\\a%1.exe").arg(i)});
    CountingIntegration writer;
    // The threads just set this flag, and the test checks it once after the joins, which keeps the
    // assertion out of the threads.
    std::atomic<bool> bad{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Capturing by reference is fine as long as the threads are joined before writer and bad
        // go out of scope.
        threads.emplace_back([&writer, &bad] {
            for (int i = 0; i < 200; ++i) {
                // The false argument bypasses the cache; with it, nearly all calls would merely
                // read and nothing would be replaced under the readers.
                writer.get_start_menu_applications(false);
                // Takes one copy and judges that copy. Reading the cache twice could mix two
                // states.
                const auto seen = WindowsIntegration::_start_menu_apps_cache();
                if (seen && seen->size() != 50)
                    bad = true;
            }
        });
    }
    // Has to come before the vector is destroyed, as a std::thread that is still joinable ends the
    // process, and before FakeClock clears the caches.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_FALSE(bad);
}

// Traces the merge. The Start Menu gives Zed, Beta, Calc, Calc and keeps both Calc entries,
// although one shares its target with Beta when case is ignored. From the Store, "alpha" is added
// and "BETA" is dropped, as Beta already has that name. Sorting ignores case, so "alpha" comes
// before "Beta".
TEST(WindowsPlatformApplications, InstalledListMergesSortsAndRemembersShortcuts)
{
    struct Row
    {
        const char *name;
        // In the braces the first flag brings in the Store and the second limits it to what is
        // already cached; {} stands for the defaults, which include the Store.
        platform::InstalledApplicationsOptions options;
        bool store_filled_before;
        QStringList names;
    };
    const Row rows[] = {
        {"defaults include the Store", {}, false, {"alpha", "Beta", "Calc", "Calc", "Zed"}},
        {"without the Store", {false, false}, false, {"Beta", "Calc", "Calc", "Zed"}},
        {"cached Store only, not yet filled", {true, true}, false, {"Beta", "Calc", "Calc", "Zed"}},
        {"cached Store only, filled", {true, true}, true, {"alpha", "Beta", "Calc", "Calc", "Zed"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScopedProfile scoped(PlatformProfile::windows);
        FakeClock clock;
        CountingIntegration::start_menu = {{"Zed", "C:\\Z\\zed.exe"}, {"Beta", "C:\\B\\beta.exe"},
                                           {"Calc", "C:\\B\\BETA.exe"}, {"Calc", "C:\\C\\calc.exe"}};
        // The key is the target in lower case with back slashes, the value the shortcut's path as
        // spelled. A look-up must bring its argument into the same form to hit it.
        CountingIntegration::lnk_map = {{"c:\\z\\zed.exe", "C:\\Start\\Zed.lnk"}};
        CountingIntegration::store = {{"alpha", "explorer.exe shell:AppsFolder\\A!App"},
                                      {"BETA", "explorer.exe shell:AppsFolder\\B!App"}};
        CountingIntegration object;
        // Fills the Store cache beforehand, so that a merge limited to the cache has something to
        // find.
        if (row.store_filled_before)
            object.get_store_applications();
        // Taken after that filling, so the later comparison sees just the scans made by the merge.
        const int store_scans_before = CountingIntegration::store_scans;

        QStringList names;
        for (const ApplicationEntry &entry : object.get_installed_applications(row.options))
            names.append(entry.first);
        EXPECT_EQ(names, row.names);
        // In these rows the merge must not start a Store scan, whether the cache is filled or
        // empty.
        if (row.options.cached_store_only) {
            EXPECT_EQ(CountingIntegration::store_scans, store_scans_before);
        }
        // The shortcut is found whatever the separators and case of the target.
        EXPECT_EQ(object.find_start_menu_lnk("C:/Z/./ZED.exe"), QStringLiteral("C:\\Start\\Zed.lnk"));
        // Beta is in the merged list but has no entry in lnk_map: being listed is not enough to
        // have a shortcut.
        EXPECT_EQ(object.find_start_menu_lnk("C:\\B\\beta.exe"), std::nullopt);
    }
}

TEST(WindowsPlatformFixedAnswers, OperationsWithoutASystemSource)
{
    ScopedProfile scoped(PlatformProfile::windows);
    WindowsIntegration object;
    EXPECT_EQ(object.get_windows_accent_color(), "#3B82F6");
    // The two sets carry the names and targets already taken; empty ones rule out nothing, so the
    // empty result does not come from duplicates.
    QSet<QString> names;
    QSet<QString> targets;
    EXPECT_TRUE(WindowsIntegration::_discover_registered_browsers(names, targets).isEmpty());
    // Without a registry nothing is written; an empty list only removes.
    EXPECT_TRUE(object.sync_explorer_context_menu({}));
    EXPECT_FALSE(object.register_kestrune_file_association());
    EXPECT_TRUE(WindowsIntegration::_extract_appsfolder_icon("A!App").isNull());
    EXPECT_TRUE(object._extract_shell_icon("C:\\Windows\\System32\\netshell.dll", 0).isNull());
    // This object has not merged a list yet, so it remembers no shortcuts.
    EXPECT_EQ(object.find_start_menu_lnk("C:\\x.exe"), std::nullopt);
}

// Compares with Qt's own answer instead of fixed paths, because the folders depend on the user who
// runs the test. Note that "videos" maps to Qt's MoviesLocation.
TEST(WindowsPlatformFixedAnswers, KnownFoldersFollowTheUsersFolders)
{
    WindowsIntegration object;
    EXPECT_EQ(object.get_known_folder_path("documents"),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(object.get_known_folder_path("videos"), QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    EXPECT_EQ(object.get_known_folder_path("downloads"),
              QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

TEST(WindowsPlatformFixedAnswers, TheSystemIconCatalogue)
{
    ScopedProfile scoped(PlatformProfile::windows);
    WindowsIntegration object;
    // The expected folder targets come from the same method the catalogue is compared against, so
    // the list below checks order, wording and which key feeds which entry, not the paths
    // themselves.
    const auto known = [&object](const char *key) { return object.get_known_folder_path(QString::fromLatin1(key)); };
    const QList<platform::SystemIconDescriptor> expected{
        {"this_pc", "This PC", "explorer.exe shell:MyComputerFolder", "Computer", "System"},
        {"control_panel", "Control Panel", "control.exe", "Folder", "System"},
        {"network", "Network", "explorer.exe shell:NetworkPlacesFolder", "Network", "System"},
        {"recycle_bin", "Recycle Bin", "explorer.exe shell:RecycleBinFolder", "Trash", "System"},
        {"user_files", "User Files", QDir::homePath(), "Folder", "Personal"},
        {"documents", "Documents", known("documents"), "Folder", "Personal"},
        {"pictures", "Pictures", known("pictures"), "Folder", "Personal"},
        {"music", "Music", known("music"), "Folder", "Personal"},
        {"videos", "Videos", known("videos"), "Folder", "Personal"},
        {"downloads", "Downloads", known("downloads"), "Folder", "Personal"},
        {"settings", "Windows Settings", "ms-settings:", "Settings", "System"},
        {"task_mgr", "Task Manager", "C:\\Windows\\System32\\Taskmgr.exe", "App", "Admin"},
        {"cmd", "Command Prompt", "C:\\Windows\\System32\\cmd.exe", "App", "Admin"},
        {"powershell", "Windows PowerShell", "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe", "App",
         "Admin"},
        {"calc", "Calculator", "calc.exe", "App", "Tools"},
    };
    const QList<platform::SystemIconDescriptor> catalogue = object.get_windows_system_icons();
    // Stops on a different length, since the loop indexes both lists by the same i.
    ASSERT_EQ(catalogue.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(catalogue[i], expected[i]) << expected[i].id.toStdString();
    // Index 5 is "documents". If the look-up returned nothing, both sides above would be equally
    // empty and still match, so this line checks for content.
    EXPECT_FALSE(catalogue[5].target.isEmpty()) << "known folders are filled";
}

// Walks through an installation without a package, then a packaged one where PowerShell is
// missing, answers, and finally fills the cache in the background. The steps build on each other
// and cannot be reordered.
TEST(WindowsPlatformPackages, StartupTaskStateThroughPowerShell)
{
    ScopedProfile scoped(PlatformProfile::windows);
    WindowsIntegration::reset_class_state();
    auto powershell = std::make_shared<platform::native::StandInCommandRunner>();
    // Installed before the first query, so that runs() would show a PowerShell start made by the
    // unpackaged case.
    platform::native::set_command_runner_api(powershell);
    EXPECT_FALSE(WindowsIntegration::_msix_query_startup_task_state());
    EXPECT_FALSE(WindowsIntegration::_msix_set_startup_task(true));
    EXPECT_TRUE(WindowsIntegration::_get_msix_pfn().isEmpty());
    EXPECT_TRUE(powershell->runs().isEmpty()) << "an ordinary installation never starts PowerShell";

    // From here on the process counts as packaged, which is what lets the queries below reach the
    // runner.
    auto package = std::make_shared<platform::native::StandInPackageIdentity>(true);
    platform::native::set_package_identity_api(package);
    const QString program = "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
    // Unscripted, the program counts as missing.
    EXPECT_FALSE(WindowsIntegration::_msix_query_startup_task_state());
    // The padding and line end around the word must be trimmed, as the state is compared as
    // exactly "Disabled".
    powershell->script(program, {true, 0, "  Disabled\r\n", {}});
    EXPECT_EQ(WindowsIntegration::_msix_query_startup_task_state(), QStringLiteral("Disabled"));
    EXPECT_TRUE(WindowsIntegration::_msix_set_startup_task(false));
    EXPECT_FALSE(WindowsIntegration::_get_msix_pfn().isEmpty());
    // Each recorded run must name the full path, so the program does not depend on a search path.
    for (const auto &run : powershell->runs())
        EXPECT_EQ(run.program, program);

    // A different answer than before, so "Enabled" in the cache can come from the background run
    // alone.
    powershell->script(program, {true, 0, "Enabled", {}});
    WindowsIntegration::_refresh_msix_startup_cache_async();
    // The refresh runs on another thread. Without this wait the two checks below could look at the
    // cache before it is filled; hence the ASSERT.
    ASSERT_TRUE(WindowsIntegration::_wait_for_class_tasks(10000));
    EXPECT_EQ(WindowsIntegration::_msix_startup_cache(), QStringLiteral("Enabled"));
    EXPECT_FALSE(WindowsIntegration::_msix_startup_inflight());

    platform::native::set_package_identity_api(nullptr);
    platform::native::set_command_runner_api(nullptr);
    WindowsIntegration::reset_class_state();
}

} // namespace KESTRUNE_TEST_FILE
