// The Start Menu programs and registered browsers under the windows profile
// against real shortcut files in a temporary Start Menu and a file-backed
// registry, their class cache on a fake monotonic clock, the merged program
// list and the look-up of a program's Start Menu shortcut.

#include "platform/macos.h"
#include "platform/windows.h"

#include "support/worlds/program_lists_world.h"
#include "support/logs/windows_log.h"

#include <gtest/gtest.h>

#include <QSet>

#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::ApplicationEntry;
using platform::PlatformProfile;
using platform::WindowsIntegration;
using platform::native::RegistryHive;
using test::ProgramListsWorld;

namespace {

// The parameter is a copy because QString::replace changes the string in place. Together with
// toLower() this gives the form that the shortcut map and the browsers' target set use as key.
QString windows_form(QString path)
{
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Keeps order and duplicates, so tests can check both on the result.
QStringList names_of(const QList<ApplicationEntry> &apps)
{
    QStringList names;
    for (const ApplicationEntry &entry : apps)
        names.append(entry.first);
    return names;
}

// A Windows object that cannot read the shortcuts whose name holds "Broken".
class BrokenShortcutIntegration : public WindowsIntegration
{
public:
    platform::ShortcutTarget resolve_shortcut(const QString &lnk_path) override
    {
        // The comparison heeds case, and the test relies on that: "Broken Tool.lnk" throws while
        // "broken tool.lnk" is read normally.
        if (lnk_path.contains(QLatin1String("Broken")))
            throw std::runtime_error("the shortcut's data is damaged");
        return WindowsIntegration::resolve_shortcut(lnk_path);
    }
};

// A Windows object whose scan takes fifty seconds of the fake clock.
class SlowScanIntegration : public WindowsIntegration
{
public:
    // Keeps a reference to the world, which therefore has to outlive this object.
    explicit SlowScanIntegration(ProgramListsWorld &world)
        : m_world(world)
    {
    }

protected:
    QList<ApplicationEntry> scan_start_menu_applications(QHash<QString, QString> *map) override
    {
        // Moves the clock before the real scan runs. A stamp taken before the scan would read
        // 1000, one taken after it 1050, so the test can tell the two apart.
        m_world.set_now(m_world.now() + 50.0);
        return WindowsIntegration::scan_start_menu_applications(map);
    }

private:
    ProgramListsWorld &m_world;
};

// Registers one browser below StartMenuInternet; its name and its command are stored as unnamed
// values. Without a name, some other value is written so that the key still exists. Without a
// command, no command key is made at all.
void add_browser(ProgramListsWorld &world, RegistryHive hive, const QString &key, const std::optional<QString> &name,
                 const std::optional<QString> &command)
{
    const QString path = QStringLiteral("SOFTWARE\\Clients\\StartMenuInternet\\") + key;
    if (name)
        world.registry->write_string(hive, path, QString(), *name);
    else
        world.registry->write_string(hive, path, QStringLiteral("unrelated"), QStringLiteral("x"));
    if (command)
        world.registry->write_string(hive, path + QStringLiteral("\\shell\\open\\command"), QString(), *command);
}

} // namespace

// One scan over both Start Menus in which each shortcut stands for one rule: where to look, which
// names to skip, what counts as a duplicate and what is recorded for the look-up.
TEST(StartMenuScan, ListsShortcutsByTheirRules)
{
    ProgramListsWorld world;
    const QString editor = world.program("editor.exe");
    const QString viewer = world.program("viewer.exe");
    const QString shared = world.program("shared.exe");
    const QString top = world.program("top.exe");
    const QString all = world.all_users();
    const QString user = world.current_user();
    const QString editor_lnk = world.shortcut(all, "Programs/Editor.lnk", editor);
    // Folders below Programs are searched to any depth, here two levels down.
    world.shortcut(all, "Programs/Tools/Deep/Viewer.lnk", viewer);
    // Outside Programs, subfolders are not entered: this one is absent from the result, while
    // Top.lnk, lying directly in the root, is listed.
    world.shortcut(all, "Accessories/Elsewhere.lnk", top);
    world.shortcut(all, "Top.lnk", top);
    // These are skipped for their names alone, in any case and also inside a longer word, as
    // "Helpdesk" shows. Their target is the same editor that is listed through Editor.lnk.
    for (const char *helper : {"Programs/Helpdesk.lnk", "Programs/Uninstall Editor.lnk", "Programs/READ ME first README.lnk",
                               "Programs/Editor Website.lnk", "Programs/Documentation.lnk"})
        world.shortcut(all, helper, editor);
    // Loses to the all-users "Editor", since names are compared without case, even though it
    // points at another program.
    world.shortcut(user, "Programs/EDITOR.lnk", viewer);
    // Two names for one program are both kept: the name decides what is a duplicate, not the
    // target.
    world.shortcut(user, "Programs/Twin One.lnk", shared);
    world.shortcut(user, "Programs/Twin Two.lnk", shared);
    // A shortcut without a file target is listed with its own path as the target, so that it can
    // still be opened.
    const QString pidl_lnk = world.shortcut(user, "Programs/Control Panel.lnk", QString());

    WindowsIntegration object;
    const QList<ApplicationEntry> apps = object.get_start_menu_applications(false);

    const QList<ApplicationEntry> expected = {
        {"Editor", editor},       {"Viewer", viewer},       {"Top", top},
        {"Twin One", shared},     {"Twin Two", shared},     {"Control Panel", pidl_lnk},
    };
    // Compared as sets because the order within a folder is not fixed. A set hides duplicates,
    // which is why the size is checked as well.
    EXPECT_EQ(QSet<ApplicationEntry>(apps.begin(), apps.end()), QSet<ApplicationEntry>(expected.begin(), expected.end()));
    ASSERT_EQ(apps.size(), expected.size());
    // All users before the current user; within a root, Programs first.
    const QStringList names = names_of(apps);
    // Editor and Viewer lie below Programs and come first in either order, so Top from the root
    // itself must have index 2.
    EXPECT_EQ(names.indexOf("Top"), 2);
    EXPECT_EQ(QSet<QString>(names.begin(), names.begin() + 2), (QSet<QString>{"Editor", "Viewer"}));

    // Only shortcuts that point elsewhere are recorded, the all-users one
    // for the name both Start Menus hold.
    const QHash<QString, QString> map = WindowsIntegration::_start_menu_lnk_map_cache();
    EXPECT_EQ(map.value(windows_form(editor).toLower()), editor_lnk);
    // An entry that points at itself has no other target to look it up by.
    EXPECT_FALSE(map.contains(windows_form(pidl_lnk).toLower()));
    // Six entries give four keys: the twins share one target, and Control Panel is not recorded.
    EXPECT_EQ(map.size(), 4); // editor, viewer, top, shared
}

// One damaged shortcut costs just its own entry. The scan goes on, and the name it held stays free
// for a readable shortcut found later.
TEST(StartMenuScan, AnUnreadableShortcutIsSkippedAndLoggedAlone)
{
    ProgramListsWorld world;
    const QString editor = world.program("editor.exe");
    const QString tool = world.program("tool.exe");
    const QString broken = world.shortcut(world.all_users(), "Programs/Broken Tool.lnk", tool);
    world.shortcut(world.all_users(), "Programs/Editor.lnk", editor);
    // Same name ignoring case, and readable: it takes the name the broken
    // one could not claim.
    world.shortcut(world.current_user(), "Programs/Sub/broken tool.lnk", tool);

    // Has to exist before the scan, or the warning would be missed.
    test::WindowsLog log;
    BrokenShortcutIntegration object;
    const QList<ApplicationEntry> apps = object.get_start_menu_applications(false);

    EXPECT_EQ(QSet<ApplicationEntry>(apps.begin(), apps.end()),
              (QSet<ApplicationEntry>{{"Editor", editor}, {"broken tool", tool}}));
    // Compares the complete list of lines, so a second warning or a different text would fail too.
    // The part after the colon is the text of the exception.
    EXPECT_EQ(log.lines_seen(),
              QStringList{"warning: Skipped unreadable shortcut '" + broken + "': the shortcut's data is damaged"});
    // The list counts as a valid scan in spite of the skipped shortcut and is cached.
    EXPECT_TRUE(WindowsIntegration::_start_menu_apps_cache().has_value());
}

TEST(StartMenuScan, NoStartMenuGivesAStoredEmptyList)
{
    ProgramListsWorld world;
    WindowsIntegration object;
    EXPECT_TRUE(object.get_start_menu_applications().isEmpty());
    // The cache holds an empty list and is not unset; otherwise a system without a Start Menu
    // would be scanned again on every call.
    EXPECT_EQ(WindowsIntegration::_start_menu_apps_cache(), QList<ApplicationEntry>{});
    EXPECT_EQ(WindowsIntegration::_start_menu_apps_cache_ts(), 1000.0);
}

TEST(StartMenuScan, UnsetFoldersFallBackAndNeverLookIntoTheWorkingFolder)
{
    ProgramListsWorld world;
    // Without these two variables the scan has to use its fallback folders for both Start Menus.
    qunsetenv("ProgramData");
    qunsetenv("APPDATA");
    const QString editor = world.program("editor.exe");
    // The user's fallback folder below the home folder counts; "C:\ProgramData"
    // is no absolute path here, so a folder of that name in the working
    // folder is never listed.
    world.shortcut(QDir::homePath() + "/AppData/Roaming/Microsoft/Windows/Start Menu", "Programs/Editor.lnk", editor);
    const QString cwd = test::makeTempDir("cwd");
    world.shortcut(cwd + "/C:/ProgramData/Microsoft/Windows/Start Menu", "Programs/Planted.lnk", editor);
    // The working folder belongs to the whole process. It is put back right after the scan and
    // before the check, so later tests do not run inside the temporary folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd);
    const QList<ApplicationEntry> apps = WindowsIntegration().get_start_menu_applications(false);
    QDir::setCurrent(previous);
    // "Planted" would appear here if the fallback were resolved relative to the working folder.
    EXPECT_EQ(names_of(apps), QStringList{"Editor"});
}

// The scan starts at 1000 and ends at 1050. At 299.9 seconds later the clock reads 1349.9: counted
// from the end the list is still fresh, counted from the start it would be 349.9 seconds old and
// expired. At 1350 it is scanned again.
TEST(StartMenuCache, ReusedForThreeHundredSecondsFromTheEndOfTheScan)
{
    struct Row
    {
        const char *name;
        double later;
        bool use_cache;
        bool rescanned;
    };
    const Row rows[] = {
        {"299 s later", 299.0, true, false},
        {"299.9 s later", 299.9, true, false},
        {"300 s later", 300.0, true, true},
        {"an hour later", 3600.0, true, true},
        {"without the cache", 1.0, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ProgramListsWorld world;
        world.shortcut(world.all_users(), "Programs/Editor.lnk", world.program("editor.exe"));
        SlowScanIntegration object(world);
        QList<ApplicationEntry> first = object.get_start_menu_applications();
        // The stamp is the end of the scan, not its start.
        EXPECT_EQ(WindowsIntegration::_start_menu_apps_cache_ts(), 1050.0);
        // Changes the caller's list after it was returned. In rows that use the cache the second
        // call must still give one entry, so callers cannot alter what is cached.
        first.append(ApplicationEntry{"Changed by the caller", "x"});

        // Added after the first scan, so the size tells the cases apart: 2 means scanned again, 1
        // means cached.
        world.shortcut(world.all_users(), "Programs/Viewer.lnk", world.program("viewer.exe"));
        world.set_now(1050.0 + row.later);
        const QList<ApplicationEntry> second = object.get_start_menu_applications(row.use_cache);
        EXPECT_EQ(second.size(), row.rescanned ? 2 : 1);
        EXPECT_EQ(WindowsIntegration::_start_menu_apps_cache()->size(), row.rescanned ? 2 : 1);
        if (row.rescanned) {
            // The second scan takes fifty seconds as well: with 300 seconds in between, the new
            // stamp is 1050 + 300 + 50 = 1400.
            EXPECT_EQ(WindowsIntegration::_start_menu_apps_cache_ts(), 1050.0 + row.later + 50.0);
        }
    }
}

// The caches are shared by the objects of one class but not between classes. Were they common to
// both, the empty answer given under mac would wipe out the Windows list.
TEST(StartMenuCache, EachClassKeepsItsOwn)
{
    ProgramListsWorld world;
    world.shortcut(world.all_users(), "Programs/Editor.lnk", world.program("editor.exe"));
    WindowsIntegration windows_object;
    platform::MacIntegration mac_object;
    EXPECT_EQ(windows_object.get_start_menu_applications().size(), 1);
    {
        platform::ScopedProfile mac(PlatformProfile::mac);
        // No Start Menu and no browsers on the other class, whatever lies
        // in the folders; its empty answer is stored on that class alone.
        EXPECT_TRUE(mac_object.get_start_menu_applications().isEmpty());
        EXPECT_EQ(mac_object.class_start_menu_apps_cache(), QList<ApplicationEntry>{});
    }
    // Read once through the object and once through the class: both must show the list from before
    // the mac call.
    EXPECT_EQ(windows_object.class_start_menu_apps_cache()->size(), 1);
    EXPECT_EQ(WindowsIntegration::_start_menu_apps_cache()->size(), 1);
}

// Each key below stands for one reason to accept or drop a browser. Two of them remain, with the
// machine-wide one ahead of the user's.
TEST(RegisteredBrowsers, ListedByTheirRules)
{
    ProgramListsWorld world;
    const QString firefox = world.program("bin/firefox.exe");
    const QString chromium = world.program("bin/chromium.exe");
    const QString old_ie = world.program("bin/iexplore.exe");
    const QString script = world.program("bin/browser.bat");
    const QString editor = world.program("editor.exe");
    world.shortcut(world.all_users(), "Programs/Editor.lnk", editor);
    world.shortcut(world.all_users(), "Programs/Opera.lnk", world.program("opera.exe"));

    const RegistryHive hklm = RegistryHive::local_machine;
    const RegistryHive hkcu = RegistryHive::current_user;
    // The usual form of such a command: a quoted program followed by arguments. Just the path
    // between the quotes may end up in the entry.
    const auto quoted = [](const QString &exe) { return "\"" + exe + "\" -osint -url \"%1\""; };
    // Without a name value the key itself serves as the name, less its ending: "FIREFOX.EXE"
    // becomes "FIREFOX".
    add_browser(world, hklm, "FIREFOX.EXE", std::nullopt, quoted(firefox));
    add_browser(world, hklm, "IEXPLORE.EXE", "Explorer", quoted(firefox));
    add_browser(world, hklm, "Legacy", "Microsoft INTERNET EXPLORER 11", quoted(firefox));
    // The program file exists and the name gives nothing away, so this one has to be recognised by
    // iexplore.exe itself.
    add_browser(world, hklm, "OldIe", "Old", quoted(old_ie));
    // No file is created for this path, so the registration leads nowhere and is dropped.
    add_browser(world, hklm, "Ghost", "Ghost", quoted(world.dir + "/bin/ghost.exe"));
    add_browser(world, hklm, "Script", "Script", quoted(script));
    add_browser(world, hklm, "NoCommand", "No Command", std::nullopt);
    // Points at chromium.exe under a name already taken. A dropped browser must not claim its
    // target, or the real Chromium entry below would be lost as a duplicate.
    add_browser(world, hklm, "SameName", "editor", quoted(chromium));
    add_browser(world, hklm, "SameExe", "Another Editor", quoted(editor));
    // Trimmed and in lower case this is "opera", which is taken already; without the trimming it
    // would be accepted and take chromium.exe.
    add_browser(world, hklm, "OPERA", "Opera ", quoted(chromium));
    // The blanks around the name are removed, and the extra argument after the command does not
    // matter.
    add_browser(world, hkcu, "Chromium", "  Chromium  ", quoted(chromium) + " --flag");
    add_browser(world, hkcu, "Firefox-User", "FIREFOX", quoted(firefox));

    // Both sets go in with what the Start Menu already holds, in lower case and with back slashes
    // in the targets. Accepted browsers are added to them, which is how later duplicates are
    // found.
    QSet<QString> names{"editor", "opera"};
    QSet<QString> targets{windows_form(editor).toLower()};
    const QList<ApplicationEntry> browsers = WindowsIntegration::_discover_registered_browsers(names, targets);
    const QList<ApplicationEntry> expected = {{"FIREFOX", windows_form(firefox)}, {"Chromium", windows_form(chromium)}};
    EXPECT_EQ(browsers, expected);
    EXPECT_TRUE(names.contains("firefox") && names.contains("chromium"));
    EXPECT_TRUE(targets.contains(windows_form(chromium).toLower()));

    // The scan appends them after the Start Menu's own entries.
    const QList<ApplicationEntry> apps = WindowsIntegration().get_start_menu_applications(false);
    // Skips the two Start Menu entries, Editor and Opera, whose order among themselves is not
    // fixed.
    EXPECT_EQ(names_of(apps).mid(2), (QStringList{"FIREFOX", "Chromium"}));
}

// A browser is registered in every row. What empties the list is the missing registry in the first
// row and the profile alone in the other two.
TEST(RegisteredBrowsers, NothingWithoutARegistryOrOffWindows)
{
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        bool registry;
    };
    for (const Row &row : {Row{"no registry", PlatformProfile::windows, false}, Row{"mac", PlatformProfile::mac, true},
                           Row{"linux", PlatformProfile::linux, true}}) {
        SCOPED_TRACE(row.name);
        ProgramListsWorld world(row.profile);
        add_browser(world, RegistryHive::local_machine, "Chromium", "Chromium",
                    "\"" + world.program("chromium.exe") + "\"");
        if (!row.registry)
            platform::native::set_registry_api(nullptr);
        const auto object = platform::create_platform_integration();
        EXPECT_TRUE(object->get_start_menu_applications(false).isEmpty());
        if (!row.registry) {
            QSet<QString> names, targets;
            EXPECT_TRUE(WindowsIntegration::_discover_registered_browsers(names, targets).isEmpty());
        }
    }
}

TEST(InstalledApplications, MergesTheStoreUnderTheStartMenu)
{
    struct Row
    {
        const char *name;
        platform::InstalledApplicationsOptions options;
        bool store_cached_before;
        QStringList names;
        // How often the Store's folder is walked in the whole row, a filling beforehand included.
        int walks;
    };
    const Row rows[] = {
        {"defaults", {}, false, {"Alpha", "editor", "Zed"}, 1},
        {"without the Store", {false, false}, false, {"editor", "Zed"}, 0},
        {"cached Store only, nothing cached", {true, true}, false, {"editor", "Zed"}, 0},
        {"cached Store only, stale cache", {true, true}, true, {"Alpha", "editor", "Zed"}, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ProgramListsWorld world;
        world.shortcut(world.all_users(), "Programs/Zed.lnk", world.program("zed.exe"));
        world.shortcut(world.all_users(), "Programs/editor.lnk", world.program("editor.exe"));
        // "EDITOR" matches the Start Menu's "editor" without regard to case and is dropped, so
        // just "Alpha" is added.
        world.apps_folder->set_items({{"Pkg.Alpha_1!App", "Alpha"}, {"Pkg.Editor_1!App", "EDITOR"}});
        WindowsIntegration object;
        if (row.store_cached_before) {
            object.get_store_applications();
            // One second past the time-to-live. A merge limited to the cache still uses the
            // expired list and does not walk again, so the count stays at the one walk made above.
            world.set_now(world.now() + 301.0);
        }
        EXPECT_EQ(names_of(object.get_installed_applications(row.options)), row.names);
        EXPECT_EQ(world.apps_folder->walks(), row.walks);
    }
}

TEST(InstalledApplications, RemembersShortcutsForTheLookUp)
{
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        // A plain function pointer is enough, because the lambdas in the rows capture nothing.
        QString (*spell)(const QString &);
        bool found;
    };
    // The dot rows replace "/apps/" and so depend on the world placing its programs in a folder of
    // that name; otherwise they would test the unchanged path. Each spelling must lead to the same
    // key after trimming, path cleaning and lower-casing.
    const Row rows[] = {
        {"as recorded", PlatformProfile::windows, [](const QString &p) { return p; }, true},
        {"padded", PlatformProfile::windows, [](const QString &p) { return "  " + p + "\t"; }, true},
        {"back slashes", PlatformProfile::windows, [](const QString &p) { return windows_form(p); }, true},
        {"other case", PlatformProfile::windows, [](const QString &p) { return p.toUpper(); }, true},
        {"dot segment", PlatformProfile::windows,
         [](const QString &p) { return QString(p).replace("/apps/", "/apps/./"); }, true},
        {"dot-dot segment", PlatformProfile::windows,
         [](const QString &p) { return QString(p).replace("/apps/", "/apps/sub/../"); }, true},
        {"other program", PlatformProfile::windows, [](const QString &p) { return p + ".old"; }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ProgramListsWorld world(row.profile);
        const QString editor = world.program("editor.exe");
        const QString lnk = world.shortcut(world.all_users(), "Programs/Editor.lnk", editor);
        WindowsIntegration object;
        WindowsIntegration bystander;
        // Nothing is known before the first merge: the look-up reads what the object remembers and
        // does not scan by itself.
        EXPECT_EQ(object.find_start_menu_lnk(editor), std::nullopt);
        // The merge is what fills the object's memory of shortcuts. The Store is left out, as it
        // plays no part in the look-up.
        object.get_installed_applications({false, false});
        EXPECT_EQ(object.find_start_menu_lnk(row.spell(editor)), row.found ? std::optional<QString>(lnk) : std::nullopt);
        // Another object learns nothing from this one's merge.
        EXPECT_EQ(bystander.find_start_menu_lnk(editor), std::nullopt);
    }
}

// The merge runs first, so the object does know a shortcut, and the blank targets fail for being
// blank and not for want of data.
TEST(InstalledApplications, BlankTargetsAndOtherSystemsFindNoShortcut)
{
    ProgramListsWorld world;
    const QString editor = world.program("editor.exe");
    world.shortcut(world.all_users(), "Programs/Editor.lnk", editor);
    WindowsIntegration object;
    object.get_installed_applications();
    for (const QString &blank : {QString(), QString(""), QString(" \t\n")})
        EXPECT_EQ(object.find_start_menu_lnk(blank), std::nullopt);

    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        platform::ScopedProfile scoped(profile);
        platform::MacIntegration mac_object;
        // The path is one the Windows object has on record, yet it must not be found under the
        // other profiles.
        EXPECT_EQ(mac_object.find_start_menu_lnk(editor), std::nullopt);
        EXPECT_EQ(mac_object.find_start_menu_lnk("/Applications/Mail.app"), std::nullopt);
    }
}

} // namespace KESTRUNE_TEST_FILE
