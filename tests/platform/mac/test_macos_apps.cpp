// Installed applications and known folders of the macOS platform object,
// under the mac rules (application bundles in a fake root tree) and on the
// Linux desktop (desktop entries in temporary XDG folders).

#include "platform/macos.h"
#include "base/profile.h"
#include "support/logs/category_log.h"
#include "support/test_env.h"
#include "support/worlds/xdg_applications.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <functional>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::ApplicationEntry;
using platform::InstalledApplicationsOptions;
using platform::MacIntegration;
using platform::PlatformProfile;
using platform::ScopedProfile;

using test::app_entry;
using test::DesktopFolders;

namespace {

// "<name> <- <path relative to the fake root or to HOME as ~>" per entry.
QStringList described(const QList<ApplicationEntry> &apps, const QString &root)
{
    QStringList out;
    for (const ApplicationEntry &app : apps) {
        QString path = app.second;
        // The slash after the root keeps a neighbour such as /tmp/root2 from being cut as if it
        // lay below /tmp/root. The check for an empty root is needed too: "/" would then match
        // each absolute path, and the home folder would not be shortened to "~". The cut leaves
        // the leading slash in place.
        if (!root.isEmpty() && path.startsWith(root + QLatin1Char('/')))
            path = path.mid(root.size());
        else if (path.startsWith(QDir::homePath() + QLatin1Char('/')))
            path = QLatin1Char('~') + path.mid(QDir::homePath().size());
        out.append(app.first + QStringLiteral(" <- ") + path);
    }
    return out;
}

// Makes folders: "~/..." in the home folder, "/..." below the fake root.
// A name ending in "/" is an empty folder; bundles are folders too.
void make_tree(const QString &root, const QStringList &paths)
{
    for (const QString &path : paths) {
        // Dropping only the "~" keeps the slash behind it, so "~/Applications" joins the home path
        // without a second separator.
        const QString full = path.startsWith(QLatin1Char('~')) ? QDir::homePath() + path.mid(1) : root + path;
        // A failure ends this helper but not the calling test, which goes on with an incomplete
        // tree.
        ASSERT_TRUE(QDir().mkpath(full)) << full.toStdString();
    }
}

// The superuser reads folders whatever their permission bits say, so tests that lock a folder ask
// this first. The effective user is the one the system checks.
bool running_as_root()
{
    return ::geteuid() == 0;
}

// ---- application bundles ------------------------------------------------------

struct BundleRow
{
    // Also becomes the last part of the test's name, so it has to be unique among the rows and
    // made of letters and digits.
    const char *name;
    QStringList tree;
    // In the order of the listing, since the lists are compared element by element.
    QStringList expected;
};

class BundleScan : public ::testing::TestWithParam<BundleRow>
{
};

TEST_P(BundleScan, ListsTheBundlesOfTheApplicationFolders)
{
    const ScopedProfile profile(PlatformProfile::mac);
    const QString root = test::makeTempDir(QStringLiteral("root"));
    // Has to stay alive until the scan is done; the system folders are looked up below this root
    // only while it exists.
    const platform::macos::ScopedSystemRoot system_root(root);
    make_tree(root, GetParam().tree);

    MacIntegration object;
    EXPECT_EQ(described(object.get_installed_applications(), root), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BundleScan,
    ::testing::Values(
        BundleRow{"NoFolders", {}, {}},
        BundleRow{"SameNameFirstRootWins",
                  {"/Applications/Safari.app", "~/Applications/Safari.app", "/System/Applications/Mail.app"},
                  {"Mail <- /System/Applications/Mail.app", "Safari <- /Applications/Safari.app"}},
        BundleRow{"UninstallersAndHelpersDropped",
                  {"/Applications/Foo Helper.app", "/Applications/Uninstall Foo.app", "/Applications/HelperTool.app",
                   "/Applications/Foo.app"},
                  {"Foo <- /Applications/Foo.app"}},
        BundleRow{"OneLevelOfGroupFolders",
                  {"/Applications/Office/Word.app", "/Applications/Office/Deep/Excel.app"},
                  {"Word <- /Applications/Office/Word.app"}},
        BundleRow{"DotFoldersSkippedDotBundlesListed",
                  {"/Applications/.hidden/Secret.app", "/Applications/.Dot.app"},
                  {".Dot <- /Applications/.Dot.app"}},
        BundleRow{"UtilitiesGroupIsNotSearchedButUtilitiesRootIs",
                  {"~/Applications/Utilities/Tool.app", "~/Applications/utilities/Other.app",
                   "/Applications/Utilities/Console.app"},
                  {"Console <- /Applications/Utilities/Console.app", "Other <- ~/Applications/utilities/Other.app"}},
        BundleRow{"UpperCaseSuffix", {"/Applications/Loud.APP"}, {"Loud <- /Applications/Loud.APP"}},
        BundleRow{"CaseDuplicatesFirstMetWins",
                  {"/Applications/Zed.app", "/Applications/zed.app"},
                  {"Zed <- /Applications/Zed.app"}},
        BundleRow{"SortedWithoutRegardToCase",
                  {"/Applications/Beta.app", "/Applications/alpha.app", "/Applications/Gamma.app"},
                  {"alpha <- /Applications/alpha.app", "Beta <- /Applications/Beta.app",
                   "Gamma <- /Applications/Gamma.app"}},
        BundleRow{"BundleIsNeverSearchedInside",
                  {"/Applications/Outer.app/Contents/Inner.app"},
                  {"Outer <- /Applications/Outer.app"}},
        BundleRow{"FilesWithoutSuffixIgnored", {"/Applications/README/"}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BundleScanOptions, StoreFlagsChangeNothing)
{
    const ScopedProfile profile(PlatformProfile::mac);
    const QString root = test::makeTempDir(QStringLiteral("root"));
    const platform::macos::ScopedSystemRoot system_root(root);
    make_tree(root, {"/Applications/One.app", "/Applications/Group/Two.app"});

    MacIntegration object;
    const QList<ApplicationEntry> plain = object.get_installed_applications();
    // Without the size check, two empty lists would be equal and the comparisons below would prove
    // nothing.
    ASSERT_EQ(plain.size(), 2);
    EXPECT_EQ(object.get_installed_applications(InstalledApplicationsOptions{false, true}), plain);
    EXPECT_EQ(object.get_installed_applications(InstalledApplicationsOptions{true, true}), plain);
}

TEST(BundleScanOptions, UnreadableFoldersSkipOnlyThemselves)
{
    if (running_as_root())
        GTEST_SKIP() << "permissions do not bind the superuser";
    const ScopedProfile profile(PlatformProfile::mac);
    const QString root = test::makeTempDir(QStringLiteral("root"));
    const platform::macos::ScopedSystemRoot system_root(root);
    make_tree(root, {"/Applications/Locked/Hidden.app", "/Applications/Open/Shown.app", "/System/Applications/Mail.app",
                     "~/Applications/Mine.app"});
    const QString locked_group = root + QStringLiteral("/Applications/Locked");
    const QString locked_root = root + QStringLiteral("/System/Applications");
    // Two kinds of folder are locked: a group inside a root, and a root itself. Either must cost
    // only its own bundles.
    QFile::setPermissions(locked_group, QFileDevice::Permissions());
    QFile::setPermissions(locked_root, QFileDevice::Permissions());

    MacIntegration object;
    const QStringList apps = described(object.get_installed_applications(), root);
    // Permissions come back before the result is checked, so the folders can be entered and
    // removed again whatever the outcome.
    QFile::setPermissions(locked_group, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(locked_root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Hidden and Mail are lost with their locked folders. Shown, which lies beside the locked
    // group, and Mine, in another root, are still listed.
    EXPECT_EQ(apps, (QStringList{"Mine <- ~/Applications/Mine.app", "Shown <- /Applications/Open/Shown.app"}));
}

// ---- desktop entries ----------------------------------------------------------

struct EntryRow
{
    const char *name;
    // The first part of each path picks the folder: "u" is searched before "1", and "1" before
    // "2".
    std::vector<std::pair<const char *, QByteArray>> files;
    QStringList expected;
    // The number of log lines expected. A row that leaves it out also asserts that its entries are
    // passed over in silence.
    int warnings = 0;
};

class DesktopEntryScan : public ::testing::TestWithParam<EntryRow>
{
};

TEST_P(DesktopEntryScan, ListsTheApplicationsOfTheXdgFolders)
{
    const DesktopFolders folders;
    for (const auto &[where, bytes] : GetParam().files)
        folders.put(QString::fromLatin1(where), bytes);
    // Listens from here on, so that only the scan can add lines.
    const test::CategoryLog log("kestrune.platform.macos");
    EXPECT_EQ(folders.listed(), GetParam().expected);
    // The captured lines are printed on a mismatch, since the count alone does not tell which
    // entry was at fault.
    EXPECT_EQ(log.captured().size(), GetParam().warnings) << log.captured().join('\n').toStdString();
}

// An entry's id is its path below the folder with dashes for slashes: kde/tool.desktop becomes
// kde-tool.desktop and so hides the file of that name in folder 2. A hidden entry still claims its
// id, which is how the user's Game removes the system's one. Leaving out hidden entries and other
// types is normal and logs nothing. The last row has five broken files, one warning each: no
// group, no name, another group first, bytes that are not UTF-8, and an empty file.
INSTANTIATE_TEST_SUITE_P(
    Rows, DesktopEntryScan,
    ::testing::Values(
        EntryRow{"NoEntries", {}, {}},
        EntryRow{"SortedByNameAcrossFolders",
                 {{"1/zeta.desktop", app_entry("Zeta")},
                  {"u/mine.desktop", app_entry("mine")},
                  {"2/Alpha.desktop", app_entry("Alpha")}},
                 {"Alpha <- 2/Alpha.desktop", "mine <- u/mine.desktop", "Zeta <- 1/zeta.desktop"}},
        EntryRow{"HiddenNoDisplayAndOtherTypesSkipped",
                 {{"1/a.desktop", app_entry("Shown")},
                  {"1/b.desktop", app_entry("Quiet", "NoDisplay=true\n")},
                  {"1/c.desktop", app_entry("Gone", "Hidden=true\n")},
                  {"1/d.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.org\n"},
                  {"1/e.desktop", "[Desktop Entry]\nType=Directory\nName=Group\n"},
                  {"1/f.desktop", app_entry("Visible", "NoDisplay=false\n")}},
                 {"Shown <- 1/a.desktop", "Visible <- 1/f.desktop"}},
        EntryRow{"FirstOccurrenceOfAnIdWins",
                 {{"u/editor.desktop", app_entry("My Editor")},
                  {"1/editor.desktop", app_entry("Editor")},
                  {"2/editor.desktop", app_entry("Old Editor")},
                  {"2/viewer.desktop", app_entry("Viewer")}},
                 {"My Editor <- u/editor.desktop", "Viewer <- 2/viewer.desktop"}},
        EntryRow{"HiddenUserEntryMasksTheSystemOne",
                 {{"u/game.desktop", app_entry("Game", "Hidden=true\n")}, {"1/game.desktop", app_entry("Game")}},
                 {}},
        EntryRow{"SubfolderEntriesHaveDashedIds",
                 {{"1/kde/tool.desktop", app_entry("Tool")}, {"2/kde-tool.desktop", app_entry("Other Tool")}},
                 {"Tool <- 1/kde/tool.desktop"}},
        EntryRow{"PlainNameWithEscapesAndBlanksAroundEquals",
                 {{"1/x.desktop", "# comment\n\n[Desktop Entry]\nName[de]=Rechner\nName = Big\\sCalc\nType=Application\n"
                                  "[Desktop Action new]\nName=New Window\n"}},
                 {"Big Calc <- 1/x.desktop"}},
        EntryRow{"OnlyDesktopFilesAreRead",
                 {{"1/notes.txt", app_entry("Notes")}, {"1/real.desktop", app_entry("Real")}},
                 {"Real <- 1/real.desktop"}},
        EntryRow{"MalformedEntriesAreSkippedAndLogged",
                 {{"1/nogroup.desktop", "Type=Application\nName=Loose\n"},
                  {"1/noname.desktop", "[Desktop Entry]\nType=Application\n"},
                  {"1/wrongfirst.desktop", "[Other]\nName=X\n[Desktop Entry]\nType=Application\nName=Y\n"},
                  {"1/binary.desktop", QByteArray("[Desktop Entry]\nType=Application\nName=\xff\xfe\n")},
                  {"1/empty.desktop", ""},
                  {"1/good.desktop", app_entry("Good")}},
                 {"Good <- 1/good.desktop"},
                 5}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DesktopEntryScanErrors, UnreadableEntryIsSkippedLoggedAndTheScanGoesOn)
{
    const DesktopFolders folders;
    // A link to nothing cannot be opened, whoever runs the test.
    const QString locked = folders.first + QStringLiteral("/applications/locked.desktop");
    folders.put(QStringLiteral("1/open.desktop"), app_entry("Open"));
    folders.put(QStringLiteral("2/later.desktop"), app_entry("Later"));
    // The link carries the right suffix, so the scan picks it up and fails only when opening it.
    ASSERT_TRUE(QFile::link(folders.first + QStringLiteral("/nowhere.desktop"), locked));

    const test::CategoryLog log("kestrune.platform.macos");
    // Entries from the same folder and from a later one are both still there, so the failure ended
    // neither loop.
    EXPECT_EQ(folders.listed(), (QStringList{"Later <- 2/later.desktop", "Open <- 1/open.desktop"}));
    // Stops the test when nothing was logged, because front() needs a line to return.
    ASSERT_EQ(log.captured().size(), 1);
    EXPECT_TRUE(log.captured().front().startsWith(QStringLiteral("Skipped unreadable desktop entry ") + locked))
        << log.captured().front().toStdString();
}

TEST(DesktopEntryScanErrors, LoggedPathsKeepLineBreaksEscaped)
{
    const DesktopFolders folders;
    // Line breaks are legal in Linux file names. The content is broken on purpose, so that the
    // path gets logged.
    folders.put(QStringLiteral("1/bad\nline.desktop"), "not an entry");
    const test::CategoryLog log("kestrune.platform.macos");
    EXPECT_TRUE(folders.listed().isEmpty());
    ASSERT_EQ(log.captured().size(), 1);
    EXPECT_FALSE(log.captured().front().contains(QLatin1Char('\n')));
    // The logged text holds a backslash followed by the letter n, two characters, which keeps one
    // message on one line.
    EXPECT_TRUE(log.captured().front().contains(QStringLiteral("bad\\nline.desktop")));
}

// ---- known folders ----------------------------------------------------------

struct FolderRow
{
    const char *name;
    PlatformProfile profile;
    const char *key;
    // Rows on the mac profile may set this too, to show that the file is ignored there.
    QByteArray user_dirs; // written to user-dirs.dirs when not empty
    QString expected;     // "~" stands for the home folder
};

class KnownFolders : public ::testing::TestWithParam<FolderRow>
{
};

TEST_P(KnownFolders, MapsKeysToFolders)
{
    const FolderRow &row = GetParam();
    const ScopedProfile profile(row.profile);
    // Rows without content write no file at all, which tests the defaults for a missing file and
    // not for an empty one.
    if (!row.user_dirs.isEmpty()) {
        ASSERT_TRUE(test::writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"),
                                    row.user_dirs));
    }
    QString expected = row.expected;
    if (expected.startsWith(QLatin1Char('~')))
        expected = QDir::homePath() + expected.mid(1);

    MacIntegration object;
    EXPECT_EQ(object.get_known_folder_path(QString::fromUtf8(row.key)), expected);
    // The free function and the object's method must give the same answer.
    EXPECT_EQ(platform::macos::known_folder_path(QString::fromUtf8(row.key)), expected);
}

// Holds one case per line: values below the home folder, an absolute path, a relative path, an
// escaped quote inside the value, and a key given twice.
const QByteArray kUserDirs = "# written by xdg-user-dirs-update\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                             "XDG_DOWNLOAD_DIR=\"/srv/incoming\"\n"
                             "XDG_MUSIC_DIR=\"music\"\n"
                             "XDG_PICTURES_DIR=\"$HOME/My\\\"Pics\"\n"
                             "XDG_VIDEOS_DIR=\"$HOME/Old\"\n"
                             "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n";

// Keys are trimmed and lowered to find a known folder, so "  Documents " finds documents. A key
// that is not known is appended in its own spelling, which is why Projects keeps its capital. On
// Linux the relative music value is refused and the default ~/Music answers. Of the two video
// lines the later one counts, giving ~/Filme and not ~/Old. An empty key gives the home folder on
// both profiles.
INSTANTIATE_TEST_SUITE_P(
    Rows, KnownFolders,
    ::testing::Values(
        FolderRow{"MacVideosAreMovies", PlatformProfile::mac, "videos", {}, "~/Movies"},
        FolderRow{"MacKeyTrimmedAndLowered", PlatformProfile::mac, "  Documents ", {}, "~/Documents"},
        FolderRow{"MacPictures", PlatformProfile::mac, "pictures", {}, "~/Pictures"},
        FolderRow{"MacMusic", PlatformProfile::mac, "music", {}, "~/Music"},
        FolderRow{"MacDownloads", PlatformProfile::mac, "DOWNLOADS", {}, "~/Downloads"},
        FolderRow{"MacOtherKeyAsGiven", PlatformProfile::mac, "Desktop", {}, "~/Desktop"},
        FolderRow{"MacEmptyKeyIsHome", PlatformProfile::mac, "", {}, "~"},
        FolderRow{"MacIgnoresUserDirs", PlatformProfile::mac, "documents", kUserDirs, "~/Documents"},
        FolderRow{"LinuxDefaultsWithoutUserDirs", PlatformProfile::linux, "videos", {}, "~/Videos"},
        FolderRow{"LinuxDefaultDocuments", PlatformProfile::linux, " Documents", {}, "~/Documents"},
        FolderRow{"LinuxHomeExpanded", PlatformProfile::linux, "documents", kUserDirs, "~/Dokumente"},
        FolderRow{"LinuxAbsoluteValue", PlatformProfile::linux, "downloads", kUserDirs, "/srv/incoming"},
        FolderRow{"LinuxRelativeValueRefused", PlatformProfile::linux, "music", kUserDirs, "~/Music"},
        FolderRow{"LinuxEscapedQuote", PlatformProfile::linux, "pictures", kUserDirs, "~/My\"Pics"},
        FolderRow{"LinuxLaterLineWins", PlatformProfile::linux, "videos", kUserDirs, "~/Filme"},
        FolderRow{"LinuxDesktop", PlatformProfile::linux, "desktop", kUserDirs, "~/Schreibtisch"},
        FolderRow{"LinuxOtherKeyAsGiven", PlatformProfile::linux, "Projects", kUserDirs, "~/Projects"},
        FolderRow{"LinuxEmptyKeyIsHome", PlatformProfile::linux, "", kUserDirs, "~"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
