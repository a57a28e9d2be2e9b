/*
 * Checks which icon the Windows platform object finds for a target, how it caches icons, and
 * whether native handles are given back. IconEnv replaces GDI, the shell, the file icon provider
 * and the glyph provider with doubles whose icons carry a readable name: "stock:" and "file:" come
 * from the provider, "glyph:" from the glyph set, and "image:" with the side length from a native
 * picture. A test scripts the doubles, asks the object for an icon, then compares its name and the
 * recorded requests. The request lists outlive a single test, so an IconEnv must be created before
 * they are counted.
 */
#include "platform/icon_sources.h"
#include "platform/macos.h"
#include "platform/native/shell/gdi_standin.h"
#include "platform/native/shell/shell_icons_standin.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "support/doubles/tagged_icons.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIconEngine>
#include <QLoggingCategory>

#include <functional>
#include <memory>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::WindowsIntegration;
namespace native = platform::native;

namespace {

using test::name_of;
using test::null_icon_paths;
using test::provider_requests;
using test::tagged;
using test::TaggedProvider;

// The side length serves as the picture's identity: an icon made from square(7) is named
// "image:7", so giving each picture its own size shows which source was used.
QImage square(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(qRgba(10, 120, 200, 255));
    return image;
}

native::StandInBitmap bitmap_of(int side)
{
    native::StandInBitmap b;
    b.width = side;
    b.height = side;
    for (int i = 0; i < side * side; ++i)
        b.bits.append(char(200)).append(char(120)).append(char(10)).append(char(255));
    return b;
}

// Joined to the "shell:AppsFolder\" prefix, this is the name under which the settings app's own
// icon is scripted.
constexpr auto kSettingsId = "windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel";

// A platform object whose shortcuts point where the test says.
class ScriptedShortcuts final : public WindowsIntegration
{
public:
    platform::ShortcutTarget resolve_shortcut(const QString &lnk_path) override
    {
        // A link without a scripted target resolves to itself, which leaves the lookup with
        // nothing beyond the link file.
        return {targets.value(lnk_path, lnk_path), QStringLiteral("name")};
    }
    QHash<QString, QString> targets;
};

// The windows profile with GDI and shell icon stand-ins, a tagging file
// icon provider, a recording glyph provider and a folder of real files.
struct IconEnv
{
    IconEnv()
        : profile(PlatformProfile::windows)
        , gdi(std::make_shared<native::StandInGdiApi>())
        , shell(std::make_shared<native::StandInShellIconApi>(gdi))
        , folder(QFileInfo(test::makeTempDir(QStringLiteral("targets"))).canonicalFilePath())
    {
        native::set_gdi_api(gdi);
        native::set_shell_icon_api(shell);
        // These lists are shared by the whole process and still hold the previous test's entries.
        provider_requests().clear();
        null_icon_paths().clear();
        glyph_requests().clear();
        // Makes a new tagging provider whenever one is asked for; the requests are recorded
        // outside the provider and so outlive it.
        platform::set_file_icon_provider_factory([] { return std::make_unique<TaggedProvider>(); });
        platform::set_glyph_icon_provider([](const QString &name, const QString &color, int size) {
            // Records name, colour and size in one string, for example "settings #60A5FA 48".
            glyph_requests().append(QStringLiteral("%1 %2 %3").arg(name, color).arg(size));
            return tagged(QStringLiteral("glyph:") + name);
        });
        object = std::make_unique<ScriptedShortcuts>();
    }
    ~IconEnv()
    {
        // The object goes first, while the providers and native layers it was using are still
        // installed.
        object.reset();
        platform::set_glyph_icon_provider({});
        platform::set_file_icon_provider_factory({});
        native::set_shell_icon_api(nullptr);
        native::set_gdi_api(nullptr);
    }

    static QStringList &glyph_requests()
    {
        // Static so that the provider function, which captures nothing, can reach it.
        static QStringList requests;
        return requests;
    }

    // Passing false returns a path in the same folder without creating the file, for targets that
    // must be missing.
    QString file(const QString &name, bool create = true) const
    {
        const QString path = folder + QLatin1Char('/') + name;
        if (create)
            test::writeFile(path, QByteArray("x"));
        return path;
    }

    QString icon(const QString &target) { return name_of(object->get_icon_for_file(target)); }

    // Declared first and so destroyed last: the windows profile stays in force while the other
    // members are taken down.
    ScopedProfile profile;
    std::shared_ptr<native::StandInGdiApi> gdi;
    std::shared_ptr<native::StandInShellIconApi> shell;
    QString folder;
    std::unique_ptr<ScriptedShortcuts> object;
};

// One target through the chain: what it is set up with, the icon it gets.
struct ChainRow
{
    const char *name;
    std::function<QString(IconEnv &)> arrange; // returns the target
    // A function and not a string, because some expected names contain the temporary folder, which
    // is known only once the environment exists.
    std::function<QString(IconEnv &)> expected;
};

QString fixed(const char *text)
{
    return QString::fromUtf8(text);
}

class IconForTarget : public ::testing::TestWithParam<ChainRow>
{
};

TEST_P(IconForTarget, Chain)
{
    IconEnv env;
    const QString target = GetParam().arrange(env);
    EXPECT_EQ(env.icon(target), GetParam().expected(env));
    // Applied to every row, so rows whose conversion fails also prove that the icon handle was
    // released.
    EXPECT_TRUE(env.gdi->live_handles().isEmpty()) << "a handle was not released";
}

// Shorthand for rows with a constant target or result; both macros are removed again after the
// table.
#define TARGET(text) [](IconEnv &) { return fixed(text); }
#define EXPECT_ICON(text) [](IconEnv &) { return fixed(text); }

// Shell locations are recognised in any letter case. A "shell:" name also works behind
// explorer.exe, whereas a class id there does not and ends as a plain file. Tools are matched by
// their whole file name in any folder and shown with the system's copy, so mycalc.exe is not taken
// for calc.exe. Network paths get the stock file icon, whatever they name.
INSTANTIATE_TEST_SUITE_P(
    Rows, IconForTarget,
    ::testing::Values(
        ChainRow{"unc_path", TARGET("\\\\server\\share\\report.docx"), EXPECT_ICON("stock:file")},
        ChainRow{"unc_with_slashes", TARGET("//server/share/report.docx"), EXPECT_ICON("stock:file")},
        ChainRow{"my_computer", TARGET("shell:MyComputerFolder"), EXPECT_ICON("stock:computer")},
        ChainRow{"computer_class_id", TARGET("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"), EXPECT_ICON("stock:computer")},
        ChainRow{"network_places", TARGET("explorer.exe shell:NetworkPlacesFolder"), EXPECT_ICON("stock:network")},
        ChainRow{"recycle_bin_behind_explorer", TARGET("explorer.exe SHELL:RecycleBinFolder"), EXPECT_ICON("stock:trashcan")},
        ChainRow{"recycle_bin_class_id_upper", TARGET("::{645FF040-5081-101B-9F08-00AA002F954E}"), EXPECT_ICON("stock:trashcan")},
        ChainRow{"recycle_bin_class_id_lower", TARGET("::{645ff040-5081-101b-9f08-00aa002f954e}"), EXPECT_ICON("stock:trashcan")},
        ChainRow{"class_id_behind_explorer_is_no_location", TARGET("explorer.exe ::{645ff040-5081-101b-9f08-00aa002f954e}"),
                 EXPECT_ICON("stock:file")},
        ChainRow{"settings_page_app_icon",
                 [](IconEnv &env) {
                     // The glyph provider is installed as well, so the result "image:3" shows that
                     // the app's own icon is preferred to the glyph.
                     env.shell->set_item_image(QStringLiteral("shell:AppsFolder\\") + fixed(kSettingsId), bitmap_of(3));
                     return fixed("ms-settings:display");
                 },
                 EXPECT_ICON("image:3")},
        ChainRow{"settings_page_glyph", TARGET("MS-Settings:bluetooth"), EXPECT_ICON("glyph:settings")},
        ChainRow{"settings_page_glyph_fails",
                 [](IconEnv &) {
                     // An exception from the glyph set must not leave the lookup; the stock
                     // computer icon is used instead.
                     platform::set_glyph_icon_provider(
                         [](const QString &, const QString &, int) -> QIcon { throw std::runtime_error("broken"); });
                     return fixed("ms-settings:");
                 },
                 EXPECT_ICON("stock:computer")},
        ChainRow{"settings_page_without_icon_set",
                 [](IconEnv &) {
                     // An empty provider means that no glyph set is present, which has to lead to
                     // the same stock icon as a broken one.
                     platform::set_glyph_icon_provider({});
                     return fixed("ms-settings:");
                 },
                 EXPECT_ICON("stock:computer")},
        ChainRow{"network_connections_netshell",
                 [](IconEnv &env) {
                     env.shell->set_resource_icon(QStringLiteral("C:\\Windows\\System32\\netshell.dll"), 0, square(7));
                     // The command starts with control.exe, which on its own gets that tool's file
                     // icon. The result "image:7" shows that the network connections page is
                     // recognised first.
                     return fixed("control.exe ncpa.cpl");
                 },
                 EXPECT_ICON("image:7")},
        ChainRow{"network_connections_without_netshell", TARGET("shell:::{7007ACC7} Network Connections"),
                 EXPECT_ICON("stock:network")},
        ChainRow{"network_connections_netshell_conversion_fails",
                 [](IconEnv &env) {
                     // A null picture still yields an icon handle but cannot be converted, so both
                     // the fallback and the release are put to the test.
                     env.shell->set_resource_icon(QStringLiteral("C:\\Windows\\System32\\netshell.dll"), 0, QImage());
                     return fixed("ncpa.cpl");
                 },
                 EXPECT_ICON("stock:network")},
        ChainRow{"tool_in_any_folder", TARGET("D:\\Portable\\calc.exe"), EXPECT_ICON("file:C:\\Windows\\System32\\calc.exe")},
        ChainRow{"tool_by_name", TARGET("TaskMgr.EXE"), EXPECT_ICON("file:C:\\Windows\\System32\\Taskmgr.exe")},
        ChainRow{"tool_control", TARGET("C:\\Windows\\System32\\control.exe"), EXPECT_ICON("file:C:\\Windows\\System32\\control.exe")},
        ChainRow{"tool_name_suffix_only", TARGET("D:\\Games\\mycalc.exe"), EXPECT_ICON("stock:file")},
        ChainRow{"store_app_icon",
                 [](IconEnv &env) {
                     // The same id without a scripted picture falls back to the stock computer
                     // icon in the next row.
                     env.shell->set_item_image(QStringLiteral("shell:AppsFolder\\Contoso.Notes_8wekyb3d8bbwe!App"), bitmap_of(5));
                     return fixed("shell:AppsFolder\\Contoso.Notes_8wekyb3d8bbwe!App");
                 },
                 EXPECT_ICON("image:5")},
        ChainRow{"store_app_without_icon", TARGET("shell:AppsFolder\\Contoso.Notes_8wekyb3d8bbwe!App"),
                 EXPECT_ICON("stock:computer")},
        ChainRow{"store_app_behind_explorer_without_icon", TARGET("explorer.exe shell:AppsFolder\\Contoso.Notes_8wekyb3d8bbwe!App"),
                 EXPECT_ICON("stock:file")},
        ChainRow{"other_shell_target", TARGET("shell:Downloads"), EXPECT_ICON("stock:computer")},
        ChainRow{"existing_folder", [](IconEnv &env) { return env.folder; },
                 [](IconEnv &env) { return QStringLiteral("file:") + env.folder; }},
        ChainRow{"existing_folder_null_icon",
                 [](IconEnv &env) {
                     // The provider answers with a null icon for listed paths. The folder exists,
                     // so the fallback is the stock folder and not the stock file.
                     null_icon_paths().append(env.folder);
                     return env.folder;
                 },
                 EXPECT_ICON("stock:folder")},
        ChainRow{"shortcut_own_icon",
                 [](IconEnv &env) {
                     const QString lnk = env.file(QStringLiteral("Editor.lnk"));
                     // A picture that the shell has for the link itself wins over the icon of the
                     // link's target.
                     env.shell->set_item_image(lnk, bitmap_of(6));
                     return lnk;
                 },
                 EXPECT_ICON("image:6")},
        ChainRow{"shortcut_target_icon",
                 [](IconEnv &env) {
                     const QString lnk = env.file(QStringLiteral("Editor.LNK"));
                     // No picture is scripted for the link, so the lookup goes on to its target.
                     // The target file really exists, which the lookup requires, and the
                     // upper-case extension must still count as a shortcut.
                     env.object->targets.insert(lnk, env.file(QStringLiteral("editor.exe")));
                     return lnk;
                 },
                 [](IconEnv &env) { return QStringLiteral("file:") + env.folder + QStringLiteral("/editor.exe"); }},
        ChainRow{"shortcut_target_missing",
                 [](IconEnv &env) {
                     const QString lnk = env.file(QStringLiteral("Gone.lnk"));
                     // The target is named but not created, so the lookup returns to the link
                     // file's own icon.
                     env.object->targets.insert(lnk, env.file(QStringLiteral("gone.exe"), false));
                     return lnk;
                 },
                 [](IconEnv &env) { return QStringLiteral("file:") + env.folder + QStringLiteral("/Gone.lnk"); }},
        ChainRow{"shortcut_to_network_target_not_probed",
                 [](IconEnv &env) {
                     const QString lnk = env.file(QStringLiteral("Share.lnk"));
                     // The target lies on a network share. Checking whether it exists could block
                     // on an unreachable server, so the link's own icon is expected.
                     env.object->targets.insert(lnk, QStringLiteral("\\\\server\\share\\tool.exe"));
                     return lnk;
                 },
                 [](IconEnv &env) { return QStringLiteral("file:") + env.folder + QStringLiteral("/Share.lnk"); }},
        ChainRow{"missing_shortcut", [](IconEnv &env) { return env.file(QStringLiteral("Missing.lnk"), false); },
                 EXPECT_ICON("stock:file")},
        ChainRow{"existing_file", [](IconEnv &env) { return env.file(QStringLiteral("notes.txt")); },
                 [](IconEnv &env) { return QStringLiteral("file:") + env.folder + QStringLiteral("/notes.txt"); }},
        ChainRow{"existing_file_null_icon",
                 [](IconEnv &env) {
                     const QString path = env.file(QStringLiteral("odd.bin"));
                     // The file exists but the provider has no icon for it, which has to end in
                     // the stock file icon instead of a null one.
                     null_icon_paths().append(path);
                     return path;
                 },
                 EXPECT_ICON("stock:file")},
        ChainRow{"missing_file", [](IconEnv &env) { return env.file(QStringLiteral("absent.txt"), false); },
                 EXPECT_ICON("stock:file")},
        ChainRow{"web_address", TARGET("https://example.com/page"), EXPECT_ICON("stock:file")}),
    [](const auto &info) { return std::string(info.param.name); });

#undef TARGET
#undef EXPECT_ICON

TEST(IconForTarget, NetworkTargetIsNeverProbed)
{
    IconEnv env;
    // The names are chosen to fit the shortcut and tool rules. On a share neither rule may apply,
    // so just two stock requests are recorded and the shell is not asked.
    env.icon(QStringLiteral("\\\\server\\share\\Tool.lnk"));
    env.icon(QStringLiteral("\\\\server\\share\\calc.exe"));
    EXPECT_EQ(provider_requests(), QStringList({QStringLiteral("stock:file"), QStringLiteral("stock:file")}));
    EXPECT_TRUE(env.shell->requests().isEmpty());
}

TEST(IconForTarget, StoreIdKeepsLetterCaseWithoutBlanksAndQuotes)
{
    IconEnv env;
    // The prefix is matched in any letter case and the blanks and quotes are removed, but the id
    // itself must reach the shell with its letters unchanged.
    env.icon(QStringLiteral("Shell:AppsFolder\\  \"Contoso.Notes_8wekyb3d8bbwe!App\" "));
    EXPECT_EQ(env.shell->requests(),
              QStringList{QStringLiteral("image shell:AppsFolder\\Contoso.Notes_8wekyb3d8bbwe!App@128/5")});
}

TEST(IconForTarget, SettingsGlyphIsAskedInItsColourAndSize)
{
    IconEnv env;
    env.icon(QStringLiteral("ms-settings:network"));
    EXPECT_EQ(IconEnv::glyph_requests(), QStringList{QStringLiteral("settings #60A5FA 48")});
}

TEST(IconCache, TrimmedTargetsShareAnEntryCaseAndSlashesDoNot)
{
    IconEnv env;
    const QString path = env.file(QStringLiteral("notes.txt"));
    env.icon(QStringLiteral("  ") + path + QStringLiteral("\t"));
    env.icon(path);
    // The first lookup had blanks and a tab around the path; the second one is answered from its
    // entry.
    EXPECT_EQ(provider_requests().size(), 1);
    const QStringList separate{QStringLiteral("SHELL:Downloads"), QStringLiteral("shell:Downloads"),
                               QStringLiteral("shell:Downloads/Sub"), QStringLiteral("shell:Downloads\\Sub"),
                               QStringLiteral("C:\\Tools\\calc.exe"), QStringLiteral("c:\\tools\\CALC.EXE")};
    for (int round = 0; round < 2; ++round) {
        for (const QString &target : separate)
            env.icon(target);
    }
    // One request for the file above plus one for each of the six spellings. The second round adds
    // none, so spellings that differ in case or slashes are separate entries, each kept.
    EXPECT_EQ(provider_requests().size(), 7);
}

TEST(IconCache, FoundIconsAndFallbacksOfExistingTargetsAreKept)
{
    IconEnv env;
    const QString odd = env.file(QStringLiteral("odd.bin"));
    null_icon_paths().append(odd);
    for (int i = 0; i < 3; ++i) {
        env.icon(QStringLiteral("ms-settings:"));
        env.icon(odd);
        env.icon(QStringLiteral("\\\\server\\share"));
    }
    EXPECT_EQ(IconEnv::glyph_requests().size(), 1);
    EXPECT_EQ(provider_requests().count(QStringLiteral("file:") + odd), 1);
    // Three rounds but two requests: one for the file without an icon and one for the network
    // path. Fallbacks are therefore cached as long as the target is not a missing local file.
    EXPECT_EQ(provider_requests().count(QStringLiteral("stock:file")), 2);
}

TEST(IconCache, MissingTargetGetsItsOwnIconOnceItReturns)
{
    IconEnv env;
    const QString path = env.file(QStringLiteral("report.txt"), false);
    // This fallback must not be kept, or the file would go on showing the stock icon after it
    // appears.
    EXPECT_EQ(env.icon(path), QStringLiteral("stock:file"));
    test::writeFile(path, QByteArray("back"));
    EXPECT_EQ(env.icon(path), QStringLiteral("file:") + path);
    QFile::remove(path);
    // The file is gone again, yet the icon found while it existed is still served from the cache.
    EXPECT_EQ(env.icon(path), QStringLiteral("file:") + path);
}

TEST(IconCache, EachObjectKeepsItsOwn)
{
    IconEnv env;
    const QString path = env.file(QStringLiteral("notes.txt"));
    env.icon(path);
    ScriptedShortcuts other;
    other.get_icon_for_file(path);
    // One request for each object: the second has a cache of its own and cannot use the first
    // one's entry.
    EXPECT_EQ(provider_requests().count(QStringLiteral("file:") + path), 2);
}

TEST(ShellIcon, ExtractedIconReleasesItsHandle)
{
    IconEnv env;
    // The index is part of the key, so the lookup below has to ask for icon 3 of the same module.
    env.shell->set_resource_icon(QStringLiteral("C:\\Tools\\pack.dll"), 3, square(4));
    EXPECT_EQ(name_of(env.object->_extract_shell_icon(QStringLiteral("C:\\Tools\\pack.dll"), 3)),
              QStringLiteral("image:4"));
    // Checks that the handle went through the icon release call; the next line adds that nothing
    // else is left open.
    EXPECT_EQ(env.gdi->destroyed_icons().size(), 1);
    EXPECT_TRUE(env.gdi->live_handles().isEmpty());
}

TEST(ShellIcon, FailedConversionStillReleasesTheHandle)
{
    IconEnv env;
    // The module does hold an icon at this index, but its picture is null, so a handle exists by
    // the time the conversion fails.
    env.shell->set_resource_icon(QStringLiteral("C:\\Tools\\pack.dll"), 0, QImage());
    EXPECT_TRUE(env.object->_extract_shell_icon(QStringLiteral("C:\\Tools\\pack.dll"), 0).isNull());
    EXPECT_EQ(env.gdi->destroyed_icons().size(), 1);
    EXPECT_TRUE(env.gdi->live_handles().isEmpty());
}

// Captures the platform module's debug lines while it lives.
class DebugLines
{
public:
    DebugLines()
    {
        // Debug output of these categories may be off by default, and without this rule an empty
        // list would prove nothing.
        QLoggingCategory::setFilterRules(QStringLiteral("kestrune.platform.*.debug=true"));
        lines().clear();
        // Qt takes a plain function pointer here, so the lambda cannot capture this object and
        // writes to the static list. Two of these alive at once would share that list.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            lines().append(m);
        });
    }
    // Puts back the handler that was active before, so later messages no longer go into the list.
    ~DebugLines() { qInstallMessageHandler(m_previous); }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }

private:
    QtMessageHandler m_previous = nullptr;
};

TEST(ShellIcon, MissingIndexGivesNothingAndNoLogLine)
{
    IconEnv env;
    // Created after the environment, so messages from the set-up are not captured.
    const DebugLines log;
    EXPECT_TRUE(env.object->_extract_shell_icon(QStringLiteral("C:\\Tools\\pack.dll"), 9).isNull());
    // An index that the module does not have is an ordinary answer, unlike an error, so it must
    // stay silent.
    EXPECT_TRUE(DebugLines::lines().isEmpty());
}

TEST(ShellIcon, ErrorIsLoggedAtDebugLevel)
{
    IconEnv env;
    env.shell->set_resource_icon(QStringLiteral("C:\\Tools\\pack.dll"), 2, square(4));
    // The icon itself is scripted, so the failure comes from GDI and not from a missing index.
    env.gdi->set_unreachable(true);
    const DebugLines log;
    EXPECT_TRUE(env.object->_extract_shell_icon(QStringLiteral("C:\\Tools\\pack.dll"), 2).isNull());
    ASSERT_EQ(DebugLines::lines().size(), 1);
    // The line names the module and the index as path#index, followed by the text of the caught
    // error.
    EXPECT_EQ(DebugLines::lines().front(),
              QStringLiteral("Failed to extract shell icon C:\\Tools\\pack.dll#2: gdi32 cannot be reached"));
}

TEST(ShellIcon, NetworkModuleIsNotOpened)
{
    IconEnv env;
    EXPECT_TRUE(env.object->_extract_shell_icon(QStringLiteral("\\\\server\\icons.dll"), 0).isNull());
    // Turned away before the shell layer, because opening a module on a share would mean
    // contacting its server.
    EXPECT_TRUE(env.shell->requests().isEmpty());
}

TEST(ShellIcon, OtherSystemsAskNothing)
{
    IconEnv env;
    // Both pictures are scripted so that there would be something to find; the null results then
    // come from the profile and not from missing icons.
    env.shell->set_resource_icon(QStringLiteral("C:\\Tools\\pack.dll"), 0, square(4));
    env.shell->set_item_image(QStringLiteral("shell:AppsFolder\\A!b"), bitmap_of(2));
    // Overrides the environment's windows profile until the end of the test. The two static
    // functions have to check the profile themselves, since they are called without any platform
    // object.
    const ScopedProfile mac(PlatformProfile::mac);
    platform::MacIntegration object;
    EXPECT_TRUE(object._extract_shell_icon(QStringLiteral("C:\\Tools\\pack.dll"), 0).isNull());
    EXPECT_TRUE(WindowsIntegration::_extract_appsfolder_icon(QStringLiteral("A!b")).isNull());
    EXPECT_TRUE(WindowsIntegration::_extract_no_overlay_shell_icon(env.file(QStringLiteral("x.lnk"))).isNull());
    EXPECT_TRUE(env.shell->requests().isEmpty());
}

TEST(ShellItemIcons, BitmapIsDeletedAfterConversion)
{
    IconEnv env;
    const QString lnk = env.file(QStringLiteral("Editor.lnk"));
    env.shell->set_item_image(lnk, bitmap_of(8));
    EXPECT_EQ(name_of(WindowsIntegration::_extract_no_overlay_shell_icon(lnk)), QStringLiteral("image:8"));
    // Shell item pictures arrive as bitmaps, so they are released as GDI objects and not as icons.
    EXPECT_EQ(env.gdi->deleted_objects().size(), 1);
    EXPECT_TRUE(env.gdi->live_handles().isEmpty());
    EXPECT_EQ(env.shell->requests(), QStringList{QStringLiteral("image ") + lnk + QStringLiteral("@128/5")});
}

TEST(ShellItemIcons, FailuresGiveNothing)
{
    IconEnv env;
    env.shell->set_item_image(QStringLiteral("shell:AppsFolder\\A!b"), bitmap_of(2));
    // The picture is there but the call reports failure, and the result code has to decide.
    env.shell->set_item_image_result(native::kE_FAIL);
    EXPECT_TRUE(WindowsIntegration::_extract_appsfolder_icon(QStringLiteral("A!b")).isNull());
    EXPECT_TRUE(WindowsIntegration::_extract_appsfolder_icon(QStringLiteral("  ")).isNull());
    EXPECT_TRUE(WindowsIntegration::_extract_no_overlay_shell_icon(QStringLiteral("//server/x.lnk")).isNull());
    // Just the first call got as far as the shell; the blank id and the network path were refused
    // before it.
    EXPECT_EQ(env.shell->requests().size(), 1);
}

TEST(DesktopIcon, DesktopFolderFirstAndKeptByTheObject)
{
    IconEnv env;
    const QString desktop = QDir::home().filePath(QStringLiteral("Desktop"));
    // The desktop icon depends on a real folder in the home directory, so the test creates it in
    // case it is absent.
    QDir().mkpath(desktop);
    EXPECT_EQ(name_of(env.object->get_desktop_icon()), QStringLiteral("file:") + desktop);
    EXPECT_EQ(name_of(env.object->get_desktop_icon()), QStringLiteral("file:") + desktop);
    // The second call was answered by the object itself, without asking the provider again.
    EXPECT_EQ(provider_requests().size(), 1);
    ScriptedShortcuts other;
    other.get_desktop_icon();
    EXPECT_EQ(provider_requests().size(), 2);
}

TEST(DesktopIcon, StockIconWithoutDesktopFolder)
{
    IconEnv env;
    // Other tests create this folder, so it is removed here to make the result independent of the
    // order in which tests run.
    QDir(QDir::home().filePath(QStringLiteral("Desktop"))).removeRecursively();
    env.shell->set_stock_icon(native::kSIID_DESKTOPPC, square(9));
    EXPECT_EQ(name_of(env.object->get_desktop_icon()), QStringLiteral("image:9"));
    EXPECT_EQ(env.shell->requests(), QStringList{QStringLiteral("stock 34/256")});
    EXPECT_TRUE(env.gdi->live_handles().isEmpty());
    env.object->get_desktop_icon();
    // Still one request after the second call: an icon taken from the shell is kept just like one
    // from the folder.
    EXPECT_EQ(env.shell->requests().size(), 1);
}

TEST(DesktopIcon, StockIconWhenTheFolderHasNoIcon)
{
    IconEnv env;
    const QString desktop = QDir::home().filePath(QStringLiteral("Desktop"));
    QDir().mkpath(desktop);
    // The folder exists but yields a null icon, so its existence alone must not end the search.
    null_icon_paths().append(desktop);
    env.shell->set_stock_icon(native::kSIID_DESKTOPPC, square(9));
    EXPECT_EQ(name_of(env.object->get_desktop_icon()), QStringLiteral("image:9"));
}

TEST(DesktopIcon, ComputerIconWhenEverythingFails)
{
    // Covers both ways the shell can let the lookup down: the call itself fails, or it succeeds
    // with an icon that cannot be converted.
    for (const bool conversion_fails : {false, true}) {
        IconEnv env;
        QDir(QDir::home().filePath(QStringLiteral("Desktop"))).removeRecursively();
        if (conversion_fails)
            env.shell->set_stock_icon(native::kSIID_DESKTOPPC, QImage());
        else
            env.shell->set_stock_icon_result(native::kE_FAIL);
        EXPECT_EQ(name_of(env.object->get_desktop_icon()), QStringLiteral("stock:computer"));
        // Matters most in the second round, where a handle was handed out before the conversion
        // failed.
        EXPECT_TRUE(env.gdi->live_handles().isEmpty());
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
