// The Store applications under the windows profile against the stand-in
// Applications folder: which items are listed and how, when a walk counts
// as complete, what a failed walk logs and leaves, COM balanced and every
// interface released, and the class cache on a fake monotonic clock; and
// the recycle bin on each system.

#include "platform/macos.h"
#include "platform/native/process_launcher.h"
#include "platform/windows.h"

#include "support/worlds/program_lists_world.h"
#include "support/logs/windows_log.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::ApplicationEntry;
using platform::PlatformProfile;
using platform::WindowsIntegration;
using platform::native::StandInAppsFolderItem;
using test::ProgramListsWorld;

namespace {

// Builds the whole entry a listed application must equal, so each comparison checks the launch
// command together with the name. For instance "Mail" with Pkg.Mail_1!App becomes the command
// explorer.exe shell:AppsFolder\Pkg.Mail_1!App.
ApplicationEntry store_app(const QString &name, const QString &aumid)
{
    return {name, "explorer.exe shell:AppsFolder\\" + aumid};
}

// The rows below hold only the text after this prefix. The captured line is compared as a whole,
// so a change to the level tag or to the wording fails every row that expects a warning.
const QString kWarningPrefix = QStringLiteral("warning: Native COM shell:AppsFolder discovery failed: ");

} // namespace

TEST(StoreApplications, ListsPackagedApplicationsByTheirRules)
{
    ProgramListsWorld world;
    // Each item exercises one rule. Names that contain "help", "readme", "uninstall" or
    // "documentation" go, in any case and inside a word too, as "UNHELPFUL Notes" shows, while
    // "Company Website" stays. Notepad goes because its parsing name is a folder path, not a
    // package application. A blank or absent name drops the item, and the spaces around both the
    // name and the parsing name are trimmed.
    world.apps_folder->set_items({
        {"Pkg.Zeta_8wekyb3d8bbwe!App", "  Zeta  "},
        {"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\notepad.exe", "Notepad"},
        {"Pkg.Help_1!App", "Get Help"},
        {"Pkg.Helpful_1!App", "UNHELPFUL Notes"},
        {"Pkg.Readme_1!App", "Readme Viewer"},
        {"Pkg.Uninst_1!App", "Uninstaller"},
        {"Pkg.Docs_1!App", "DOCUMENTATION"},
        {"Pkg.Site_1!App", "Company Website"},
        {"Pkg.alpha_1!First", "alpha"},
        {"Pkg.ALPHA_2!Second", "ALPHA"},
        {"Pkg.NoName_1!App", "   "},
        {std::nullopt, "No Parsing Name"},
        {"Pkg.NoDisplay_1!App", std::nullopt},
        {"Pkg.Broken_1!App", "Broken", true},
        {std::nullopt, std::nullopt, false, true},
        {"  Pkg.Mail_1!App  ", "Mail"},
    });
    test::WindowsLog log;
    WindowsIntegration object;
    const QList<ApplicationEntry> apps = object.get_store_applications();
    // The order ignores case: "alpha" stands before "Company Website", which a plain code point
    // sort would reverse. "ALPHA" counts as a duplicate of "alpha", and the item met first keeps
    // its place and its command.
    const QList<ApplicationEntry> expected = {
        store_app("alpha", "Pkg.alpha_1!First"),
        store_app("Company Website", "Pkg.Site_1!App"),
        store_app("Mail", "Pkg.Mail_1!App"),
        store_app("Zeta", "Pkg.Zeta_8wekyb3d8bbwe!App"),
    };
    EXPECT_EQ(apps, expected);
    // A broken item is dropped without a line.
    EXPECT_TRUE(log.lines_seen().isEmpty());
    // The cache holds the filtered and sorted list, not the raw items of the folder.
    EXPECT_EQ(WindowsIntegration::_store_apps_cache(), expected);
    // The dropped items must be released as well, not only the four that are listed.
    EXPECT_EQ(world.apps_folder->live_objects(), 0);
}

TEST(StoreApplications, HowAWalkEnds)
{
    struct Row
    {
        const char *name;
        std::function<void(platform::native::StandInAppsFolderApi &, platform::native::StandInComRuntime &)> script;
        QStringList names;
        bool cached;
        QString warning;
    };
    // Given in reverse order, so a complete walk shows the sorting, and a walk cut short after one
    // item can only return "Beta".
    const QList<StandInAppsFolderItem> items = {{"P.B_1!App", "Beta"}, {"P.A_1!App", "Alpha"}};
    // Once the enumerator exists, an error code or an empty delivery counts as the end of the
    // list: the result is cached and nothing is logged. A raised call still returns what was
    // collected, but does not cache it. The hr text is the signed 32-bit value in hex, so E_FAIL,
    // 0x80004005, prints as -0x7fffbffb. A bind that succeeds without an enumerator fails too,
    // with hr=0x0.
    const Row rows[] = {
        {"normal end", [](auto &, auto &) {}, {"Alpha", "Beta"}, true, {}},
        {"error code after the items",
         [](auto &folder, auto &) { folder.set_end_code(platform::native::kE_FAIL); }, {"Alpha", "Beta"}, true, {}},
        {"a call that delivers nothing", [](auto &folder, auto &) { folder.set_end_with_empty_delivery(true); },
         {"Alpha", "Beta"}, true, {}},
        {"no folder item",
         [](auto &folder, auto &) { folder.set_create_result(platform::native::kE_FAIL); }, {}, false,
         "SHCreateItemFromParsingName(shell:AppsFolder) failed: hr=-0x7fffbffb"},
        {"no enumerator",
         [](auto &folder, auto &) { folder.set_bind_result(platform::native::kE_FAIL); }, {}, false,
         "IShellItem::BindToHandler(BHID_EnumItems) failed: hr=-0x7fffbffb"},
        {"success without an enumerator",
         [](auto &folder, auto &) { folder.set_bind_result(platform::native::kS_OK); }, {}, false,
         "IShellItem::BindToHandler(BHID_EnumItems) failed: hr=0x0"},
        {"next item raises", [](auto &folder, auto &) { folder.set_next_throws_at(1); }, {"Beta"}, false,
         "IEnumShellItems::Next raised"},
        {"no COM libraries", [](auto &, auto &com) { com.set_libraries_available(false); }, {}, false,
         "ole32 cannot be loaded"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The cache belongs to the class, not to the object, so each row depends on a new world
        // that starts without a list. One kept from "normal end" would make the later `cached`
        // checks fail.
        ProgramListsWorld world;
        world.apps_folder->set_items(items);
        row.script(*world.apps_folder, *world.com);
        test::WindowsLog log;
        QStringList names;
        for (const ApplicationEntry &entry : WindowsIntegration().get_store_applications())
            names.append(entry.first);
        EXPECT_EQ(names, row.names);
        EXPECT_EQ(WindowsIntegration::_store_apps_cache().has_value(), row.cached);
        // All lines are joined before the comparison, so a second warning fails the row just as a
        // wrong one does.
        EXPECT_EQ(log.lines_seen().join("\n").toStdString(), row.warning.isEmpty() ? std::string() : (kWarningPrefix + row.warning).toStdString());
        EXPECT_EQ(world.apps_folder->live_objects(), 0);
        // Without the libraries there is no CoInitializeEx to call, hence 0. The std::string makes
        // this a comparison of text instead of pointers.
        EXPECT_EQ(world.com->initialize_calls(), row.name == std::string("no COM libraries") ? 0 : 1);
        EXPECT_EQ(world.com->uninitialize_calls(), world.com->initialize_calls());
    }
}

TEST(StoreApplications, ReleasesEverythingBeforeBalancingCom)
{
    // S_FALSE is a success code that still has to be paired with CoUninitialize.
    // RPC_E_CHANGED_MODE means the call took no hold on COM, so an uninitialize would undo
    // somebody else's. The walk goes on in all three cases.
    struct Row
    {
        const char *name;
        platform::native::HResult initialize;
        bool balanced;
    };
    for (const Row &row : {Row{"S_OK", platform::native::kS_OK, true}, Row{"S_FALSE", platform::native::kS_FALSE, true},
                           Row{"other apartment", platform::native::kRPC_E_CHANGED_MODE, false}}) {
        SCOPED_TRACE(row.name);
        ProgramListsWorld world;
        world.com->set_initialize_result(row.initialize);
        world.apps_folder->set_items({{"P.A_1!App", "Alpha"}});
        EXPECT_EQ(WindowsIntegration().get_store_applications().size(), 1);
        // The application's item is released before the next one is asked for, and the second Next
        // finds the end. Then the enumerator goes, then the folder item. CoUninitialize has to
        // come last, because an interface must not be released after COM is gone.
        QStringList expected = {"CoInitializeEx(2)",
                                "SHCreateItemFromParsingName(shell:AppsFolder)",
                                "BindToHandler(BHID_EnumItems)",
                                "Next",
                                "Release(IShellItem)",
                                "Next",
                                "Release(IEnumShellItems)",
                                "Release(IShellItem)"};
        if (row.balanced)
            expected.append("CoUninitialize");
        EXPECT_EQ(world.log->calls(), expected);
    }
}

TEST(StoreApplications, AFailedWalkLeavesTheCachedList)
{
    ProgramListsWorld world;
    world.apps_folder->set_items({{"P.A_1!App", "Alpha"}});
    WindowsIntegration object;
    const QList<ApplicationEntry> cached = object.get_store_applications();
    // From here on no walk can get past its first step, so any list returned later must come from
    // the cache.
    world.apps_folder->set_create_result(platform::native::kE_FAIL);

    world.set_now(1100.0);
    test::WindowsLog log;
    // Passing false forces a walk although the list is only 100 s old. The caller gets the empty
    // result of that walk, not the cached list.
    EXPECT_TRUE(object.get_store_applications(false).isEmpty());
    EXPECT_EQ(log.lines_seen().size(), 1);
    EXPECT_EQ(WindowsIntegration::_store_apps_cache(), cached);
    // The time stamp stays at the last good walk, so a failure does not lengthen the life of the
    // old list.
    EXPECT_EQ(WindowsIntegration::_store_apps_cache_ts(), 1000.0);
    // Still younger than 300 s: served without a walk.
    world.set_now(1299.0);
    EXPECT_EQ(object.get_store_applications(), cached);
    // The first walk and the failed one. The call at 1299, 299 s after the stamp, adds none.
    EXPECT_EQ(world.apps_folder->walks(), 2);
}

TEST(StoreApplications, CachedForThreeHundredSeconds)
{
    // `walks` also serves as the expected list size: the first walk finds one item and a second
    // one finds two.
    struct Row
    {
        const char *name;
        double later;
        bool use_cache;
        int walks;
    };
    // The limit itself is already too old: at 1299.9 the list is still served, at 1300.0 the
    // folder is walked again.
    const Row rows[] = {
        {"299.9 s later", 299.9, true, 1},
        {"300 s later", 300.0, true, 2},
        {"long after", 9000.0, true, 2},
        {"without the cache", 0.0, false, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ProgramListsWorld world;
        world.apps_folder->set_items({{"P.A_1!App", "Alpha"}});
        WindowsIntegration object;
        QList<ApplicationEntry> first = object.get_store_applications();
        // A caller may change its copy freely. If this entry reached the cache, the "299.9 s
        // later" row would see two entries instead of one.
        first.append(store_app("Changed by the caller", "X!Y"));
        world.apps_folder->set_items({{"P.A_1!App", "Alpha"}, {"P.B_1!App", "Beta"}});
        world.set_now(1000.0 + row.later);
        const QList<ApplicationEntry> second = object.get_store_applications(row.use_cache);
        EXPECT_EQ(world.apps_folder->walks(), row.walks);
        EXPECT_EQ(second.size(), row.walks);
        EXPECT_EQ(WindowsIntegration::_store_apps_cache()->size(), row.walks);
        // Only a new walk moves the stamp, to 1300.0 in the "300 s later" row. In the last row
        // both values are 1000.0, as no time passes there.
        EXPECT_EQ(WindowsIntegration::_store_apps_cache_ts(), row.walks == 2 ? 1000.0 + row.later : 1000.0);
    }
}

TEST(StoreApplications, OtherSystemsHaveNone)
{
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        SCOPED_TRACE(static_cast<int>(profile));
        ProgramListsWorld world(profile);
        // The folder does hold an application, so an empty answer shows that it was not consulted.
        world.apps_folder->set_items({{"P.A_1!App", "Alpha"}});
        platform::MacIntegration object;
        for (const bool use_cache : {true, false})
            EXPECT_TRUE(object.get_store_applications(use_cache).isEmpty());
        EXPECT_EQ(world.apps_folder->walks(), 0);
        // The empty answer must not be stored as a list either, in the class cache of either
        // integration.
        EXPECT_FALSE(object.class_store_apps_cache().has_value());
        EXPECT_FALSE(WindowsIntegration::_store_apps_cache().has_value());
    }
}

TEST(RecycleBin, OpensTheTrashThroughTheSystemsOpener)
{
    // `failure` is the error the launcher reports, and nullopt lets the start succeed.
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        std::optional<QString> failure;
        QString program;
        QString folder;
        bool answer;
    };
    // Both expected folders come from Qt and not from the code under test. On Linux the second
    // follows XDG_DATA_HOME, or ~/.local/share when that is unset.
    const QString home_trash = QDir::homePath() + "/.Trash";
    const QString xdg_trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    const Row rows[] = {
        {"mac", PlatformProfile::mac, std::nullopt, "/usr/bin/open", home_trash, true},
        {"linux", PlatformProfile::linux, std::nullopt, "/usr/bin/xdg-open", xdg_trash, true},
        {"mac without the opener", PlatformProfile::mac, QString("No such file or directory"), "/usr/bin/open",
         home_trash, false},
        {"linux without the opener", PlatformProfile::linux, QString("No such file or directory"),
         "/usr/bin/xdg-open", xdg_trash, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The profile has to be in force before the integration is created and the trash path is
        // asked for, since both depend on it.
        platform::ScopedProfile scoped(row.profile);
        auto launcher = std::make_shared<platform::native::StandInProcessLauncher>();
        launcher->set_failure(row.failure);
        platform::native::set_process_launcher_api(launcher);
        const auto object = platform::create_platform_integration();
        EXPECT_EQ(object->open_recycle_bin(), row.answer);
        EXPECT_EQ(platform::trash_folder_path(), row.folder);
        using Start = platform::native::StandInProcessLauncher::Start;
        // Exactly one start, with the folder as a single argument. The rows that fail expect the
        // same, so no other opener is tried after an error.
        EXPECT_EQ(launcher->starts(), QList<Start>{(Start{row.program, {row.folder}})});
        // The launcher is global, so it is taken out again before the next row or test runs.
        platform::native::set_process_launcher_api(nullptr);
    }
}

} // namespace KESTRUNE_TEST_FILE
