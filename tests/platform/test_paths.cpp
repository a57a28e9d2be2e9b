/*
 * Checks how a target's text is judged under three platform profiles on one POSIX host: whether it
 * is a program, a store application, a shell location, a local path or something missing. The
 * functions under test take the profile from a setting outside their arguments, so the tests wrap
 * the calls in a ScopedProfile, mostly through underEveryProfile. Rows give their answers per
 * profile in a PerProfile value. Tests that need the disk build a temporary folder first, and
 * those that depend on environment variables or the store interface set that shared state
 * themselves.
 */
#include "platform/native/store/store_apps.h"
#include "platform/native/store/store_apps_standin.h"
#include "platform/paths.h"
#include "platform/linux/protected_paths.h"
#include "base/config.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <array>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::platform;
using namespace kestrune::platform::paths;

namespace {

// Every row states its answer under each profile; rows that do not branch
// simply repeat it. linux takes the macOS branch except where it compares
// stored paths as spelled.
constexpr std::array<PlatformProfile, 3> kProfiles{PlatformProfile::mac, PlatformProfile::windows,
                                                   PlatformProfile::linux};

// Holds one expected answer per profile. Rows fill it by position in the order mac, windows,
// linux, so {true, false, true} means false under windows alone; swapping two fields would
// silently change the meaning of the rows.
template<typename T>
struct PerProfile
{
    T mac;
    T windows;
    T linux;

    const T &under(PlatformProfile profile) const
    {
        switch (profile) {
        case PlatformProfile::mac:
            return mac;
        case PlatformProfile::windows:
            return windows;
        // linux leaves the switch and is returned after it, so the function has a result on every
        // path. With no default label, a compiler can warn when a new profile has no case here.
        case PlatformProfile::linux:
            break;
        }
        return linux;
    }
};

// For answers that do not depend on the profile. A string literal decays to a pointer here, so
// everywhere("FILE") fits a PerProfile<const char *> field.
template<typename T>
PerProfile<T> everywhere(T value)
{
    return {value, value, value};
}

// Runs `check` once per profile with the profile switched on and the row's
// name and profile in every failure message.
template<typename Check>
void underEveryProfile(const char *rowName, Check check)
{
    // The guard and the trace end with each pass, so check runs under one profile at a time and a
    // failure names that one.
    for (PlatformProfile profile : kProfiles) {
        ScopedProfile scoped(profile);
        SCOPED_TRACE(std::string(rowName) + " [" + profile_name(profile).toStdString() + "]");
        check(profile);
    }
}

// "@" in a row stands for the row's temporary folder.
QString at(const QString &root, const char *text)
{
    // Replaces each "@" it finds, so a target that needs a real one, such as a mail address, must
    // not go through here. Text without one comes back unchanged, as the drive path rows do.
    return QString::fromUtf8(text).replace(QLatin1Char('@'), root);
}

// A failed ASSERT leaves only this helper: the calling test is marked as failed but goes on.
// Missing parents are created too, and a folder that already exists is no failure.
void makeDir(const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

// The target is stored as written and need not exist, which is how the dangling and looping links
// below are made. The call fails if something already stands at link.
void makeSymlink(const QString &target, const QString &link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// One name of 300 characters exceeds the 255 bytes that POSIX file systems commonly allow. Asking
// the disk then fails because of the length, which does not prove that the file is absent.
const QString kLongName = QString(300, QLatin1Char('n'));

// ---------------------------------------------------------------------------

struct BoolRow
{
    const char *name;
    const char *text;
    PerProfile<bool> expected;
};

TEST(ProgramPath, SuffixOfEitherPlatform)
{
    // Suffixes of both platforms count under the three profiles: SETUP.EXE is a program on mac,
    // and run.command is one on windows. The row that differs is C:\Foo.app\, where windows drops
    // the last separator and sees .app, while mac and linux take the backslash as part of the name
    // and see a suffix that matches nothing.
    const BoolRow rows[] = {
        {"exe in capitals", "C:\\Tools\\SETUP.EXE", everywhere(true)},
        {"name that is only a suffix", ".app", everywhere(false)},
        {"bundle with trailing separator", "/Applications/Safari.app/", everywhere(true)},
        {"other platform's script", "/Users/a/run.command", everywhere(true)},
        {"no suffix", "/usr/bin/ls", everywhere(false)},
        {"dot at the end", "/Users/a/name.", everywhere(false)},
        {"plain document", "/Users/a/report.pdf", everywhere(false)},
        {"empty", "", everywhere(false)},
        {"backslash after bundle is a character on mac", "C:\\Foo.app\\", {false, true, false}},
        {"drive-relative program", "C:setup.msi", everywhere(true)},
    };
    for (const BoolRow &row : rows)
        underEveryProfile(row.name, [&](PlatformProfile p) {
            EXPECT_EQ(is_program_path(QString::fromUtf8(row.text)), row.expected.under(p));
        });
}

TEST(AppSuffixes, FollowTheProfileOfTheMoment)
{
    {
        ScopedProfile mac(PlatformProfile::mac);
        // Compares addresses, not contents: APP_SUFFIXES must return a reference to one of the
        // standing lists, chosen at the time of the call. A returned copy, or a choice kept from
        // the first call, would fail this test.
        EXPECT_EQ(&APP_SUFFIXES(), &MAC_APP_SUFFIXES);
    }
    {
        ScopedProfile windows(PlatformProfile::windows);
        EXPECT_EQ(&APP_SUFFIXES(), &WINDOWS_APP_SUFFIXES);
    }
    {
        ScopedProfile linux(PlatformProfile::linux);
        EXPECT_EQ(&APP_SUFFIXES(), &MAC_APP_SUFFIXES);
    }
    // Pins the ascending order of the combined list, so a suffix added out of place fails here.
    EXPECT_TRUE(std::is_sorted(ALL_PROGRAM_SUFFIXES.begin(), ALL_PROGRAM_SUFFIXES.end()));
}

// ---------------------------------------------------------------------------

TEST(ClassifyPath, AppFolderOrFile)
{
    const QString root = kestrune::test::makeTempDir(QStringLiteral("classify"));
    makeDir(root + "/Safari.app");
    makeDir(root + "/Plain Folder");
    // A folder with a windows program's name. The suffix wins over the kind of entry on disk, so
    // windows expects APP, while mac, where .exe is no program suffix, expects FOLDER.
    makeDir(root + "/Setup.exe");
    ASSERT_TRUE(kestrune::test::writeFile(root + "/notes.txt", "x"));
    ASSERT_TRUE(kestrune::test::writeFile(root + "/build.command", "x"));
    makeSymlink(root + "/Plain Folder", root + "/link to folder");

    struct Row
    {
        const char *name;
        QString path;
        PerProfile<const char *> expected;
    };
    // FILE is also the answer for what cannot be placed, such as a missing path, a web address or
    // an overlong name. With a full path the suffix must belong to the current profile, unlike in
    // is_program_path: calc.exe in its folder is APP on windows and FILE on mac, while a bare
    // notepad.exe is APP under all three.
    const Row rows[] = {
        {"existing bundle folder", at(root, "@/Safari.app"), {"APP", "FOLDER", "APP"}},
        {"existing folder named like a windows program", at(root, "@/Setup.exe"), {"FOLDER", "APP", "FOLDER"}},
        {"plain folder", at(root, "@/Plain Folder"), everywhere("FOLDER")},
        {"link to a folder", at(root, "@/link to folder"), everywhere("FOLDER")},
        {"plain file", at(root, "@/notes.txt"), everywhere("FILE")},
        {"mac script file", at(root, "@/build.command"), {"APP", "FILE", "APP"}},
        {"missing path", at(root, "@/gone"), everywhere("FILE")},
        {"bare system tool", QStringLiteral("notepad.exe"), everywhere("APP")},
        {"full windows path to a program", QStringLiteral("C:\\Windows\\System32\\calc.exe"), {"FILE", "APP", "FILE"}},
        {"store application", QStringLiteral("shell:AppsFolder\\Microsoft.Calc_8wek!App"), everywhere("APP")},
        {"shell location", QStringLiteral("shell:Downloads"), everywhere("APP")},
        {"safe explorer command", QStringLiteral("explorer.exe shell:Downloads"), everywhere("APP")},
        {"web address", QStringLiteral("https://example.com/"), everywhere("FILE")},
        {"name too long for a folder test", root + "/" + kLongName, everywhere("FILE")},
    };
    for (const Row &row : rows)
        underEveryProfile(row.name, [&](PlatformProfile p) {
            EXPECT_EQ(classify_path(row.path), QString::fromLatin1(row.expected.under(p)));
        });
}

// ---------------------------------------------------------------------------

TEST(RecycleBinPath, BothSeparatorsAnyCase)
{
    // Whole path components are compared, in either case and with either separator, so
    // $Recycle.Bin.old and .Trashcan do not match. The two trash folders differ: .Trash counts by
    // itself, but .Trashes counts only with something below it, as in .Trashes/501/f.txt.
    const BoolRow rows[] = {
        {"file in a drive's recycle bin, forward slashes", "c:/$Recycle.Bin/S-1-5-21/$RAB12.txt", everywhere(true)},
        {"recycle bin folder itself", "D:\\$RECYCLE.BIN", everywhere(true)},
        {"look-alike folder", "D:\\$Recycle.Bin.old\\x", everywhere(false)},
        {"ends at a trash folder", "/Users/a/.Trash", everywhere(true)},
        {"inside a trash folder", "/Users/a/.Trash/old.txt", everywhere(true)},
        {"ends at a volume's trashes folder", "/Volumes/USB/.Trashes", everywhere(false)},
        {"inside a volume's trashes folder", "/Volumes/USB/.Trashes/501/f.txt", everywhere(true)},
        {"trash written with backslashes", "\\Users\\a\\.TRASH\\f", everywhere(true)},
        {"look-alike trash folder", "/home/a/.Trashcan/x", everywhere(false)},
        {"blanks only", " \t ", everywhere(false)},
        {"ordinary path", "/Users/a/Documents/f.txt", everywhere(false)},
    };
    for (const BoolRow &row : rows)
        underEveryProfile(row.name, [&](PlatformProfile p) {
            EXPECT_EQ(is_recycle_bin_path(QString::fromUtf8(row.text)), row.expected.under(p));
        });
}

// ---------------------------------------------------------------------------

TEST(StoreAppAumid, AcceptedAndRefusedForms)
{
    struct Row
    {
        const char *name;
        const char *target;
        // Also holds the answer for is_store_app_target: a value means yes and nullopt means no,
        // so both functions are held to one column.
        std::optional<QString> aumid;
    };
    // The fixed words match in capitals too, but the id keeps its spelling, as Foo!MixedCase
    // shows. Blanks around the text are dropped, yet a tab after explorer.exe or a blank just
    // inside the quote refuses the target. The control characters 1f and 1c count as leading
    // blanks although QChar::isSpace does not include them, so QString::trimmed alone would not
    // pass that row.
    const Row rows[] = {
        {"plain store target", "shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App",
         QStringLiteral("Microsoft.WindowsCalculator_8wekyb3d8bbwe!App")},
        {"explorer with quoted target", "explorer.exe \"shell:AppsFolder\\Foo.Bar_abc!App\"",
         QStringLiteral("Foo.Bar_abc!App")},
        {"fixed words in capitals, extra blanks", "  EXPLORER.EXE   SHELL:APPSFOLDER\\Foo!MixedCase  ",
         QStringLiteral("Foo!MixedCase")},
        {"prefix with nothing after it", "shell:AppsFolder\\", std::nullopt},
        {"prefix followed by blanks", "shell:AppsFolder\\   ", std::nullopt},
        {"forward slash instead of backslash", "shell:AppsFolder/Foo!App", std::nullopt},
        {"tab after explorer", "explorer.exe\tshell:AppsFolder\\Foo!App", std::nullopt},
        {"other command word", "cmd.exe shell:AppsFolder\\Foo!App", std::nullopt},
        {"blank inside the opening quote", "explorer.exe \" shell:AppsFolder\\Foo!App\"", std::nullopt},
        {"plain path", "/Applications/Calculator.app", std::nullopt},
        {"web address", "https://example.com/shell:AppsFolder\\Foo!App", std::nullopt},
        {"control blank before the prefix", "\x1f\x1cshell:AppsFolder\\Foo!App", QStringLiteral("Foo!App")},
        {"empty", "", std::nullopt},
    };
    for (const Row &row : rows)
        underEveryProfile(row.name, [&](PlatformProfile) {
            const QString target = QString::fromUtf8(row.target);
            EXPECT_EQ(extract_store_app_aumid(target), row.aumid);
            EXPECT_EQ(is_store_app_target(target), row.aumid.has_value());
        });
}

// ---------------------------------------------------------------------------

TEST(VirtualShellTarget, ShellThingsAndSafeExplorerCommands)
{
    const BoolRow rows[] = {
        {"bare tool in capitals", "EXPLORER.EXE", everywhere(true)},
        {"several shell arguments in any case", "explorer.exe shell:Downloads SHELL:Personal", everywhere(true)},
        {"selection with nothing after the comma", "explorer.exe /select,", everywhere(true)},
        {"selection of a local path", "explorer.exe /SELECT,C:\\Users\\a.txt", everywhere(true)},
        {"selection of a network path", "explorer.exe /select,\\\\server\\share\\a.txt", everywhere(false)},
        {"selection of a quoted network path", "explorer.exe /select,\"\\\\server\\share\"", everywhere(false)},
        {"selection of a path with a blank", "explorer.exe /select,C:\\My Files\\a.txt", everywhere(false)},
        {"plain folder argument", "explorer.exe C:\\Users", everywhere(false)},
        {"settings page as argument", "explorer.exe ms-settings:display", everywhere(false)},
        {"other switch", "explorer.exe shell:Downloads /e,C:\\", everywhere(false)},
        {"unclosed quote", "explorer.exe \"shell:Downloads", everywhere(false)},
        {"quoted shell argument", "explorer.exe \"shell:Downloads\"", everywhere(false)},
        {"single-quoted shell argument", "explorer.exe 'shell:Downloads'", everywhere(false)},
        {"tab after explorer", "explorer.exe\tshell:Downloads", everywhere(false)},
        {"settings page alone", "ms-settings:display", everywhere(true)},
        {"class id", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", everywhere(true)},
        {"mac special target", "MAC:Trash", everywhere(true)},
        {"store application", "explorer.exe shell:AppsFolder\\Foo!App", everywhere(true)},
        {"bare tool", "notepad.exe", everywhere(true)},
        {"tool with an argument", "notepad.exe C:\\a.txt", everywhere(false)},
        {"tool with a folder", "C:\\Windows\\notepad.exe", everywhere(false)},
        {"unc path", "\\\\server\\share", everywhere(false)},
        {"network path that looks like a shell target", "//server/shell:Downloads", everywhere(false)},
        {"web address", "https://example.com", everywhere(false)},
        {"local path", "/Users/a/Desktop", everywhere(false)},
        {"empty", "", everywhere(false)},
    };
    for (const BoolRow &row : rows)
        underEveryProfile(row.name, [&](PlatformProfile p) {
            EXPECT_EQ(is_virtual_shell_target(QString::fromUtf8(row.text)), row.expected.under(p));
        });
}

TEST(VirtualShellTarget, EmbeddedNulIsRefused)
{
    // The NUL is added as a QChar because QString::fromUtf8 on a const char * stops at the first
    // NUL. As a table row this text would end at shell:Downloads, and the refusal would go
    // untested.
    const QString target = QStringLiteral("shell:Downloads") + QChar(u'\0') + QStringLiteral("x");
    for (PlatformProfile profile : kProfiles) {
        ScopedProfile scoped(profile);
        EXPECT_FALSE(is_virtual_shell_target(target));
    }
}

// ---------------------------------------------------------------------------

struct FolderRow
{
    const char *name;
    // Empty text is a case of its own beside unset: the variable exists but names no folder, and a
    // Programs folder must not match on its account.
    std::optional<const char *> localAppData; // absent: unset
    const char *path;
    PerProfile<bool> expected;
};

TEST(ProgramFolderPath, InstallationFolders)
{
    // Whole components are compared after dot-dot is resolved, so /ApplicationsX and
    // /Applications/../Users/a are both refused. For /Applications mac ignores case and linux does
    // not. The per-user folder is LOCALAPPDATA with Programs below it, and there mac keeps to the
    // spelling too: /Users/a/local/programs/x matches on windows alone. The separators matter as
    // well: C:/Program Files (x86)/x.exe matches under all three profiles, but C:\Program Files
    // with backslashes matches only under windows.
    const FolderRow rows[] = {
        {"applications itself", std::nullopt, "/Applications", {true, false, true}},
        {"below applications", std::nullopt, "/Applications/Safari.app/Contents", {true, false, true}},
        {"below system applications", std::nullopt, "/System/Applications/Utilities/Terminal.app",
         {true, false, true}},
        {"applications in other case", std::nullopt, "/applications/Foo.app", {true, false, false}},
        {"system applications in capitals", std::nullopt, "/SYSTEM/APPLICATIONS/x.app", {true, false, false}},
        {"sibling folder ApplicationsX", std::nullopt, "/ApplicationsX/Foo.app", everywhere(false)},
        {"dot-dot leaves applications", std::nullopt, "/Applications/../Users/a", everywhere(false)},
        {"program files with backslashes", std::nullopt, "C:\\Program Files\\App\\app.exe", {false, true, false}},
        {"program files x86 with forward slashes", std::nullopt, "C:/Program Files (x86)/x.exe", everywhere(true)},
        {"program files in capitals", std::nullopt, "C:\\PROGRAM FILES\\x.exe", {false, true, false}},
        {"dot-dot leaves program files", std::nullopt, "C:\\Program Files\\..\\Users\\a.exe", everywhere(false)},
        {"windowsapps component", std::nullopt, "C:\\Users\\a\\AppData\\Local\\Microsoft\\WindowsApps\\x.exe",
         {false, true, false}},
        {"user folder", std::nullopt, "C:\\Users\\a\\Downloads\\app.exe", everywhere(false)},
        {"per-user programs", "C:\\Users\\a\\AppData\\Local", "C:\\Users\\a\\AppData\\Local\\Programs\\Foo\\foo.exe",
         {false, true, false}},
        {"per-user programs itself, other case and slashes", "C:\\Users\\a\\AppData\\Local",
         "c:/users/A/appdata/local/programs", {false, true, false}},
        {"sibling folder ProgramsX", "C:\\Users\\a\\AppData\\Local", "C:\\Users\\a\\AppData\\Local\\ProgramsX\\f.exe",
         everywhere(false)},
        {"per-user programs with LOCALAPPDATA unset", std::nullopt,
         "C:\\Users\\a\\AppData\\Local\\Programs\\Foo\\foo.exe", everywhere(false)},
        {"per-user programs with LOCALAPPDATA empty", "", "C:\\Users\\a\\AppData\\Local\\Programs\\Foo\\foo.exe",
         everywhere(false)},
        {"posix per-user programs", "/Users/a/Local/", "/Users/a/Local/Programs/x.app", everywhere(true)},
        {"per-user programs in other case", "/Users/a/Local", "/Users/a/local/programs/x", {false, true, false}},
        {"empty", std::nullopt, "", everywhere(false)},
        {"blanks only", std::nullopt, "   ", everywhere(false)},
    };
    for (const FolderRow &row : rows) {
        // The variable is set before the profiles are run, so a row's three answers are given in
        // the same environment.
        if (row.localAppData)
            qputenv("LOCALAPPDATA", *row.localAppData);
        else
            qunsetenv("LOCALAPPDATA");
        underEveryProfile(row.name, [&](PlatformProfile p) {
            EXPECT_EQ(is_program_folder_path(QString::fromUtf8(row.path)), row.expected.under(p));
        });
    }
    // Keeps the last row's value from reaching tests that run later in this process.
    qunsetenv("LOCALAPPDATA");
}

// ---------------------------------------------------------------------------

struct TypedRow
{
    const char *name;
    // Passed on as written: rows with app or virtual_folder in lower case check that the functions
    // ignore case themselves.
    const char *itemType;
    const char *target;
    PerProfile<bool> expected;
};

TEST(UninstalledProgramTarget, ProgramsGoneRatherThanFilesMoved)
{
    // A value inherited from the machine could turn one of the user folders below into a program
    // folder.
    qunsetenv("LOCALAPPDATA");
    // For an APP item the program suffix is enough, wherever the path lies: /Users/a/Tools/x.exe
    // is true even on mac. A FILE item must also lie in a program folder of the current profile,
    // so app.exe is false in Downloads and true in Program Files on windows alone. A store target
    // is true even for a LINK item, while shortcuts to web pages and documents are false even for
    // an APP item.
    const TypedRow rows[] = {
        {"app pointing at an internet shortcut", "APP", "C:\\Users\\a\\Links\\site.url", everywhere(false)},
        {"app pointing at a web location file", "APP", "/Users/a/site.webloc", everywhere(false)},
        {"file item, program under program files", "FILE", "C:\\Program Files\\App\\app.exe", {false, true, false}},
        {"file item, program in user folders", "FILE", "C:\\Users\\a\\Downloads\\app.exe", everywhere(false)},
        {"store application of any item type", "LINK", "shell:AppsFolder\\Foo!App", everywhere(true)},
        {"item type in lower case", "app", "/Users/a/Tools/x.exe", everywhere(true)},
        {"bundle under applications", "FILE", "/Applications/Foo.app", {true, false, true}},
        {"app pointing at a document", "APP", "/Users/a/notes.txt", everywhere(false)},
        {"empty target", "APP", "", everywhere(false)},
        {"blank target", "APP", "  ", everywhere(false)},
    };
    for (const TypedRow &row : rows)
        underEveryProfile(row.name, [&](PlatformProfile p) {
            EXPECT_EQ(is_uninstalled_program_target(QString::fromUtf8(row.itemType), QString::fromUtf8(row.target)),
                      row.expected.under(p));
        });
}

// ---------------------------------------------------------------------------

TEST(LocalFsTarget, AbsolutePathsOnThisMachine)
{
    // LINK, VIRTUAL_FOLDER and WORKSPACE items are refused although their paths would do.
    // Otherwise the path must be absolute under the current profile, so C:\Users\a.txt is local on
    // windows alone. Shares are refused in both spellings, even on POSIX. Blanks around a path are
    // tolerated here, whereas is_local_target_missing answers false for an absent file written
    // with them. The path /calc/x checks that a folder is not mistaken for the tool of that name.
    const TypedRow rows[] = {
        {"link item", "LINK", "/Users/a/f.txt", everywhere(false)},
        {"virtual folder in lower case", "virtual_folder", "/Users/a", everywhere(false)},
        {"workspace alias", "WORKSPACE", "/Users/a", everywhere(false)},
        {"posix path with blanks around", "FILE", "  /Users/a/f.txt \t", {true, false, true}},
        {"relative path", "FILE", "docs/a.txt", everywhere(false)},
        {"tilde path", "FILE", "~/a.txt", everywhere(false)},
        {"mail address", "FILE", "mailto:a@example.com", everywhere(false)},
        {"www address", "FILE", "www.example.com", everywhere(false)},
        {"web address", "APP", "https://example.com/x", everywhere(false)},
        {"windows drive path", "FILE", "C:\\Users\\a.txt", {false, true, false}},
        {"windows drive path, forward slashes", "FOLDER", "D:/Data", {false, true, false}},
        {"drive-relative path", "FILE", "C:notes.txt", everywhere(false)},
        {"rooted path without drive on windows", "FILE", "\\Windows", everywhere(false)},
        {"unc path", "FILE", "\\\\server\\share\\x", everywhere(false)},
        {"unc path, forward slashes", "FILE", "//server/share", everywhere(false)},
        {"store application", "APP", "shell:AppsFolder\\Foo!App", everywhere(false)},
        {"absolute path that starts like a prefix word", "FILE", "/calc/x", {true, false, true}},
        {"bare tool", "APP", "calc.exe", everywhere(false)},
        {"empty", "FILE", "", everywhere(false)},
    };
    for (const TypedRow &row : rows)
        underEveryProfile(row.name, [&](PlatformProfile p) {
            EXPECT_EQ(is_local_fs_target(QString::fromUtf8(row.itemType), QString::fromUtf8(row.target)),
                      row.expected.under(p));
        });
}

// ---------------------------------------------------------------------------

TEST(LocalTargetMissing, OnlyAbsenceCounts)
{
    const QString root = kestrune::test::makeTempDir(QStringLiteral("missing"));
    ASSERT_TRUE(kestrune::test::writeFile(root + "/here.txt", "x"));
    makeDir(root + "/folder");
    // Both links exist as entries but cannot be followed: this one leads to an absent name, the
    // next one back to itself. A check of the link entry alone would find them present.
    makeSymlink(root + "/nowhere", root + "/dangling");
    makeSymlink(root + "/loop", root + "/loop");

    struct Row
    {
        const char *name;
        const char *itemType;
        QString target;
        PerProfile<bool> expected;
    };
    // True means the disk gave a definite no; false covers both "it is there" and "it cannot be
    // told". A child of here.txt is gone because a file holds no children, but an overlong name
    // proves nothing. Known windows tools are not reported even by full path: notepad.exe is false
    // where tool.exe in the same folder is true on mac. A POSIX path is not local under windows,
    // so there only the drive path is missing.
    const Row rows[] = {
        {"existing file", "FILE", at(root, "@/here.txt"), everywhere(false)},
        {"existing folder", "FOLDER", at(root, "@/folder"), everywhere(false)},
        {"absent file", "FILE", at(root, "@/gone.txt"), {true, false, true}},
        {"link whose destination is gone", "FILE", at(root, "@/dangling"), {true, false, true}},
        {"link loop", "FILE", at(root, "@/loop"), {true, false, true}},
        {"below a file", "FILE", at(root, "@/here.txt/child"), {true, false, true}},
        {"absent file with trailing blank", "FILE", at(root, "@/gone.txt "), everywhere(false)},
        {"absent file with leading blank", "FILE", at(root, " @/gone.txt"), everywhere(false)},
        {"absent windows tool by full path", "APP", at(root, "@/notepad.exe"), everywhere(false)},
        {"absent ordinary program", "APP", at(root, "@/tool.exe"), {true, false, true}},
        {"name too long to test", "FILE", root + "/" + kLongName, everywhere(false)},
        {"link item", "LINK", at(root, "@/gone.txt"), everywhere(false)},
        {"absent windows drive path", "FILE", at(root, "C:\\Users\\nobody\\gone.txt"), {false, true, false}},
        {"web address", "FILE", QStringLiteral("https://example.com/"), everywhere(false)},
        {"network path", "FILE", QStringLiteral("//server/share/gone.txt"), everywhere(false)},
        {"relative path", "FILE", QStringLiteral("gone.txt"), everywhere(false)},
    };
    for (const Row &row : rows)
        underEveryProfile(row.name, [&](PlatformProfile p) {
            const QString type = QString::fromUtf8(row.itemType);
            EXPECT_EQ(is_local_target_missing(type, row.target), row.expected.under(p));
            // Without a Store target the general test is the local one.
            EXPECT_EQ(is_target_missing(type, row.target), row.expected.under(p));
        });
}

// A target the user may not look into is not reported missing. The test
// process may run as root, which no permission stops, so the check runs in a
// child that has given up its rights.
TEST(LocalTargetMissing, AccessDeniedIsNotMissing)
{
    const QString root = kestrune::test::makeTempDir(QStringLiteral("denied"));
    makeDir(root + "/locked");
    const QString target = root + "/locked/gone.txt";
    // Without rights on the folder its names cannot be looked up, so the absence of gone.txt
    // cannot be known. The rights are given back at the end of the test, so that the folder can be
    // entered again.
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/locked").constData(), 0), 0);

    // windows is left out because a POSIX path is not local there: the answer would be false
    // whatever the disk says.
    for (PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        ScopedProfile scoped(profile);
        // Each profile gets its own child, because a process that has given up root this way
        // cannot take it back. The child inherits the profile set just above.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first, since after setuid the process may no longer change it. A
            // child that is not root keeps its ids, as permissions bind it already. _exit leaves
            // without running the exit handlers or flushing the output buffers copied from the
            // parent.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            // Confirms that the system answers EACCES to this process, so that a pass cannot have
            // another cause.
            struct stat info {};
            if (::stat(QFile::encodeName(target).constData(), &info) == 0 || errno != EACCES)
                ::_exit(4); // the setting does not deny access; nothing to show
            ::_exit(is_local_target_missing(QStringLiteral("FILE"), target) ? 1 : 0);
        }
        // Exit code 0 means the target was not reported missing, 1 that it was, 3 that the rights
        // could not be given up, and 4 that stat did not end in EACCES. Anything but 0 fails the
        // test. WEXITSTATUS has a meaning only after a normal exit, hence the check of WIFEXITED
        // first.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << profile_name(profile).toStdString();
    }
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0700);
}

// ---------------------------------------------------------------------------
// Plain absolute POSIX paths are answered without the general rules; every
// text near the edge of what counts as plain must get the rules' answer.

struct PlainRow
{
    const char *name;
    const char *itemType;
    // A QString rather than C text, because some rows hold an embedded NUL, which would cut C text
    // short.
    QString target;
    PerProfile<bool> missing;
};

// Compares the three public answers with the _by_rules functions under whatever profile the caller
// has set, so it belongs inside a ScopedProfile. It proves agreement, not correctness: two equally
// wrong answers pass, which is why the tables also state the expected result.
void expectAsTheGeneralRules(const QString &type, const QString &target)
{
    EXPECT_EQ(is_local_fs_target(type, target), _is_local_fs_target_by_rules(type, target));
    EXPECT_EQ(is_local_target_missing(type, target), _is_local_target_missing_by_rules(type, target));
    // No Store target among them: the general test is the local one.
    EXPECT_EQ(is_target_missing(type, target), _is_local_target_missing_by_rules(type, target));
}

TEST(PlainPathShortcut, AnswersAsTheGeneralRules)
{
    const QString root = kestrune::test::makeTempDir(QStringLiteral("plain"));
    ASSERT_TRUE(kestrune::test::writeFile(root + "/here.txt", "x"));
    // The name mixes a letter beyond ASCII with a character beyond the basic plane. The latter
    // takes two UTF-16 units in a QString but one sequence of four bytes in UTF-8, so converting
    // unit by unit would miss the file.
    ASSERT_TRUE(kestrune::test::writeFile(root + QStringLiteral("/na\u00efve \U0001F600.txt"), "x"));
    makeSymlink(root + "/nowhere", root + "/dangling");
    // A POSIX path is local under mac and linux, so its absence shows there and not under windows.
    // The value kept means "not reported missing", whether the file exists or cannot be judged.
    const PerProfile<bool> gone{true, false, true};
    const PerProfile<bool> kept = everywhere(false);
    const PlainRow rows[] = {
        {"absent file", "FILE", at(root, "@/gone.txt"), gone},
        {"existing file", "FILE", at(root, "@/here.txt"), kept},
        {"the root alone", "FOLDER", QStringLiteral("/"), kept},
        {"dangling link", "FILE", at(root, "@/dangling"), gone},
        {"below a file", "FILE", at(root, "@/here.txt/child"), gone},
        {"a file written as a folder", "FILE", at(root, "@/here.txt/"), gone},
        {"name too long to test", "FILE", root + "/" + kLongName, kept},
        {"embedded NUL", "FILE", at(root, "@/gone") + QChar(u'\0') + QStringLiteral(".txt"), kept},
        {"two leading slashes: a share", "FILE", at(root, "/@/gone.txt"), kept},
        {"slash and backslash: a share", "FILE", QStringLiteral("/\\server\\share\\gone.txt"), kept},
        {"device namespace", "FILE", at(root, "/?" "?@/gone.txt"), kept},
        {"question mark after the root", "FILE", at(root, "/?@/gone.txt"), gone},
        {"trailing tab", "FILE", at(root, "@/gone.txt\t"), kept},
        {"trailing unit separator", "FILE", at(root, "@/gone.txt\x1f"), kept},
        {"trailing no-break space", "FILE", at(root, "@/gone.txt\u00a0"), kept},
        {"trailing ideographic space", "FILE", at(root, "@/gone.txt\u3000"), kept},
        {"absent name beyond ASCII", "FILE", at(root, "@/caf\u00e9.txt"), gone},
        {"absent name beyond the basic plane", "FILE", at(root, "@/\U0001F600.txt"), gone},
        {"existing name beyond ASCII", "FILE", at(root, "@/na\u00efve \U0001F600.txt"), kept},
        {"embedded NUL after a name beyond ASCII", "FILE", at(root, "@/na\u00efve") + QChar(u'\0'), kept},
        {"network panel", "APP", at(root, "@/NCPA.CPL"), kept},
        {"network panel inside", "FILE", at(root, "@/ncpa.cpl/gone.txt"), kept},
        {"windows tool", "APP", at(root, "@/NotePad.EXE"), kept},
        {"windows tool after a backslash", "APP", at(root, "@\\calc.exe"), kept},
        {"control panel after a backslash", "APP", at(root, "@\\control.exe"), kept},
        {"control panel after a slash", "APP", at(root, "@/control.exe"), gone},
        {"ordinary program", "APP", at(root, "@/tool.exe"), gone},
        {"tool name inside a longer name", "FILE", at(root, "@/calc.exe.txt"), gone},
        {"shell folder inside", "FILE", at(root, "@/SHELL:RecycleBinFolder"), kept},
        {"colon in a name", "FILE", at(root, "@/a:b.txt"), gone},
        {"link item", "link", at(root, "@/gone.txt"), kept},
        {"link item, dotless i", "l\u0131nk", at(root, "@/gone.txt"), kept},
        {"workspace item, long s", "WORK\u017fPACE", at(root, "@/gone.txt"), kept},
        {"virtual folder in mixed case", "Virtual_Folder", at(root, "@/gone.txt"), kept},
        {"file item beyond ASCII", "F\u0131LE", at(root, "@/gone.txt"), gone},
        {"no item type", "", at(root, "@/gone.txt"), gone},
    };
    for (const PlainRow &row : rows)
        underEveryProfile(row.name, [&](PlatformProfile p) {
            const QString type = QString::fromUtf8(row.itemType);
            EXPECT_EQ(is_target_missing(type, row.target), row.missing.under(p));
            expectAsTheGeneralRules(type, row.target);
        });
}

// Every mix of the edge pieces above, held against the general rules.
TEST(PlainPathShortcut, AgreesWithTheGeneralRulesOnEveryMix)
{
    const QString root = kestrune::test::makeTempDir(QStringLiteral("plainmix"));
    ASSERT_TRUE(kestrune::test::writeFile(root + "/here", "x"));
    const QStringList starts{QStringLiteral("/"), QStringLiteral("//"), QStringLiteral("/\\"), QStringLiteral("/?"),
                             QStringLiteral("/?" "?/"), QStringLiteral(" /"), QStringLiteral("~/"), QString()};
    // mid(1) takes off the folder's leading slash, since the start supplies it: "/" restores the
    // real path, "//" makes it a share, and an empty start makes it relative.
    const QStringList middles{root.mid(1) + QStringLiteral("/here"), root.mid(1) + QStringLiteral("/gone"),
                              QStringLiteral("a"), QStringLiteral("shell:mycomputerfolder"),
                              QStringLiteral("Ncpa.cpl"), QStringLiteral("caf\u00e9"), QStringLiteral("x\\y")};
    // The blank, U+000D, U+0085 and U+2029 are white space to QChar, so they probe trimming in
    // ASCII and beyond it. The tool names try both separators and mixed case.
    const QStringList ends{QString(),
                           QStringLiteral("/"),
                           QStringLiteral(".exe"),
                           QStringLiteral("/cmd.EXE"),
                           QStringLiteral("\\control.exe"),
                           QStringLiteral("/pwsh.exe"),
                           QStringLiteral(" "),
                           QStringLiteral("\r"),
                           QStringLiteral("\u0085"),
                           QStringLiteral("\u2029"),
                           QStringLiteral(":")};
    const QStringList types{QStringLiteral("FILE"), QStringLiteral("folder"), QStringLiteral("APP"),
                            QStringLiteral("LINK"), QStringLiteral("Workspace"), QStringLiteral("l\u0131nk"),
                            QString()};
    // 8 starts, 7 middles, 11 ends and 7 types make 4312 cases per profile and 12936 in all, with
    // three comparisons in each. One more end would add 8 * 7 * 7 * 3 = 1176 cases, so the lists
    // are best kept short.
    for (PlatformProfile profile : kProfiles) {
        ScopedProfile scoped(profile);
        for (const QString &start : starts)
            for (const QString &middle : middles)
                for (const QString &end : ends)
                    for (const QString &type : types) {
                        const QString target = start + middle + end;
                        // The trace takes the place of a row name. The form of arg with several
                        // arguments fills its places in one pass, so a percent sign in the target
                        // would not be filled in again.
                        SCOPED_TRACE(QStringLiteral("%1 %2 [%3]").arg(type, target, profile_name(profile)).toStdString());
                        expectAsTheGeneralRules(type, target);
                    }
    }
}

// The disk is asked with the path as written: dot segments, doubled and
// trailing slashes are the system's to resolve (a ".." after an absent
// folder is absent however the rest reads), in ASCII and beyond it alike.
// Windows paths are answered only under the windows profile, where this
// host finds no such file.
TEST(PlainPathShortcut, PathShapesReachTheDiskAsWritten)
{
    const QString root = kestrune::test::makeTempDir(QStringLiteral("plainshape"));
    ASSERT_TRUE(kestrune::test::writeFile(root + "/here.txt", "x"));
    makeDir(root + "/sub");
    makeDir(root + QStringLiteral("/d\u00e9j\u00e0"));
    const PerProfile<bool> gone{true, false, true};
    const PerProfile<bool> kept = everywhere(false);
    const PerProfile<bool> goneOnWindows{false, true, false};
    // Folding the text first would give wrong answers here: nosub/../here.txt folds to here.txt,
    // which exists, but the system already fails at nosub. In the same way here.txt/../here.txt is
    // gone because a file cannot be passed through. The path that begins with /.. is kept, since
    // the parent of the root is the root itself.
    const PlainRow rows[] = {
        {"dot segment", "FILE", at(root, "@/./here.txt"), kept},
        {"dot segment to an absent name", "FILE", at(root, "@/./gone.txt"), gone},
        {"the folder by a final dot", "FOLDER", at(root, "@/."), kept},
        {"parent segment back to a file", "FILE", at(root, "@/sub/../here.txt"), kept},
        {"parent segment through an absent folder", "FILE", at(root, "@/nosub/../here.txt"), gone},
        {"parent segment through a file", "FILE", at(root, "@/here.txt/../here.txt"), gone},
        {"parent segment above the root", "FILE", QStringLiteral("/..") + root + QStringLiteral("/here.txt"), kept},
        {"final parent segment", "FOLDER", at(root, "@/sub/.."), kept},
        {"doubled slash inside", "FILE", at(root, "@//here.txt"), kept},
        {"doubled slash to an absent name", "FILE", at(root, "@//gone.txt"), gone},
        {"trailing slash on a folder", "FOLDER", at(root, "@/sub/"), kept},
        {"trailing slashes on a folder", "FOLDER", at(root, "@/sub//"), kept},
        {"trailing slash on an absent folder", "FOLDER", at(root, "@/nosub/"), gone},
        {"parent segment out of a folder beyond ASCII", "FILE", at(root, "@/d\u00e9j\u00e0/../here.txt"), kept},
        {"absent name in a folder beyond ASCII", "FILE", at(root, "@/d\u00e9j\u00e0//gone.txt"), gone},
        {"folder beyond ASCII with a trailing slash", "FOLDER", at(root, "@/d\u00e9j\u00e0/"), kept},
        {"empty", "FILE", QString(), kept},
        {"slash and blank", "FILE", QStringLiteral("/ "), kept},
        {"drive path", "FILE", QStringLiteral("C:\\Users\\a\\gone.txt"), goneOnWindows},
        {"drive path with slashes", "FILE", QStringLiteral("C:/Users/a/gone.txt"), goneOnWindows},
        {"drive path with a dot segment", "FILE", QStringLiteral("C:\\Users\\..\\gone.txt"), goneOnWindows},
        {"share", "FILE", QStringLiteral("\\\\server\\share\\gone.txt"), kept},
    };
    for (const PlainRow &row : rows)
        underEveryProfile(row.name, [&](PlatformProfile p) {
            const QString type = QString::fromUtf8(row.itemType);
            EXPECT_EQ(is_target_missing(type, row.target), row.missing.under(p));
            expectAsTheGeneralRules(type, row.target);
        });
}

// ---------------------------------------------------------------------------

class TargetMissingWithStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_store = std::make_shared<native::StandInStoreAppsApi>();
        native::set_store_apps_api(m_store);
    }
    void TearDown() override { native::set_store_apps_api(nullptr); }

    std::shared_ptr<native::StandInStoreAppsApi> m_store;
};

TEST_F(TargetMissingWithStore, OnlyAKnownUninstallCounts)
{
    struct Row
    {
        const char *name;
        bool available;
        QStringList installed;
        PerProfile<bool> expected;
    };
    // The first and last rows have the same empty list and differ only in availability: an absent
    // id counts as uninstalled only when the store can be asked. Even then it counts under windows
    // alone.
    const Row rows[] = {
        {"not installed", true, {}, {false, true, false}},
        {"installed", true, {QStringLiteral("Foo.Bar_abc!App")}, everywhere(false)},
        {"cannot be told", false, {}, everywhere(false)},
    };
    for (const Row &row : rows) {
        m_store->set_available(row.available);
        m_store->set_installed(row.installed);
        for (const char *target : {"shell:AppsFolder\\Foo.Bar_abc!App", "explorer.exe \"shell:AppsFolder\\Foo.Bar_abc!App\""})
            underEveryProfile(row.name, [&](PlatformProfile p) {
                EXPECT_EQ(is_target_missing(QStringLiteral("APP"), QString::fromUtf8(target)), row.expected.under(p))
                    << target;
            });
    }
}

TEST(ProtectedSystemPaths, PerProfile)
{
    // Both variables feed the expected sets: HOME gives the Library and .Trash entries, and
    // XDG_DATA_HOME gives /home/tester/.data/Trash on linux.
    kestrune::test::ScopedEnv home("HOME", QByteArray("/home/tester"));
    kestrune::test::ScopedEnv data("XDG_DATA_HOME", QByteArray("/home/tester/.data"));
    // Must come after the variables are set, so that the sets are built from them and not from an
    // earlier home folder.
    kestrune::config::_forget_protected_system_paths();
    const QSet<QString> mac{"/System", "/Library", "/usr", "/bin", "/sbin", "/Volumes/Recovery",
                            "/home/tester/Library", "/home/tester/.Trash"};
    struct Row
    {
        PlatformProfile profile;
        QSet<QString> expected;
    };
    // windows expects the mac set, and linux expects that set with five more entries. Nothing is
    // forgotten between rows, so switching the profile must be enough to change the answer. QSet
    // compares without regard to order.
    const Row rows[] = {
        {PlatformProfile::mac, mac},
        {PlatformProfile::windows, mac},
        {PlatformProfile::linux, mac + QSet<QString>{"/proc", "/sys", "/dev", "/run", "/home/tester/.data/Trash"}},
    };
    for (const Row &row : rows) {
        ScopedProfile profile{row.profile};
        EXPECT_EQ(PROTECTED_SYSTEM_PATHS(), row.expected) << int(row.profile);
    }
    // Runs while the two environment guards are still in scope, so that sets built for
    // /home/tester are not handed to later tests.
    kestrune::config::_forget_protected_system_paths();
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
