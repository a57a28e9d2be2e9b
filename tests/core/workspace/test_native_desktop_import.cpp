// The scan of the system's desktop folders: which folders are read, which
// entries each profile's rules take and how, and what is passed over as
// known, on real folders with links, web shortcuts and a folder that
// cannot be read.

#include "base/models.h"
#include "core/workspace/native_desktop_import.h"
#include "platform/linux/xdg_folders.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "support/binary_plists.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace kestrune::core {
// Has to stand in the entry's own namespace, because GoogleTest finds it through
// argument-dependent lookup. Failed comparisons then show type, name and target as text.
inline void PrintTo(const NativeDesktopEntry &entry, std::ostream *os)
{
    *os << entry.item_type.toStdString() << " '" << entry.name.toStdString() << "' -> "
        << entry.target.toStdString();
}
} // namespace kestrune::core

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::NativeDesktopEntry;
using core::NativeDesktopScanner;
using platform::PlatformProfile;
using platform::ScopedProfile;

namespace {

// The address goes in as it is, so it must hold no character that XML wants escaped, such as an
// ampersand.
QByteArray xml_webloc(const QByteArray &url)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n\t<key>URL</key>\n\t<string>"
        + url + "</string>\n</dict>\n</plist>\n";
}

// A dictionary of one entry, "URL" -> the address (under 256 bytes).
QByteArray binary_webloc(const QByteArray &url)
{
    // Each object's start is noted before its bytes are appended, since finish_binary_plist takes
    // these offsets. They come out as 8 for the dictionary after the eight header bytes, 11 for
    // the key and 15 for the address. Adding anything in between without noting it first would
    // make them point at the wrong bytes.
    QByteArray out = "bplist00";
    QList<int> offsets;
    offsets << out.size();
    out.append(char(0xD1));
    out.append(char(1));
    out.append(char(2));
    offsets << out.size();
    out.append(char(0x53));
    out.append("URL");
    offsets << out.size();
    out.append(char(0x5F));
    out.append(char(0x10));
    // The length is written as one byte, which is where the limit on the address comes from.
    out.append(char(url.size()));
    out.append(url);
    return test::finish_binary_plist(out, offsets);
}

// Parents are created too, and a folder that exists already is no failure. The assertion leaves
// this helper alone: the calling test is marked as failed but runs on.
void make_dir(const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

// Target first and link second, as QFile::link takes them. The target's path is stored as given,
// so pass an absolute one.
void make_link(const QString &target, const QString &link)
{
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
}

// The scan's resolver: the platform object of the profile in force.
core::ShortcutResolver platform_resolver()
{
    // The profile is read at this moment, so a test must set its ScopedProfile before it calls
    // this function.
    std::shared_ptr<platform::WindowsIntegration> win = platform::create_platform_integration();
    // The lambda holds its own share of the platform object and keeps it alive as long as the
    // resolver or a copy of it exists.
    return [win](const QString &path) { return win->resolve_shortcut(path); };
}

// name -> entry, since the listing order is the directory's own.
std::map<QString, NativeDesktopEntry> by_name(const QList<NativeDesktopEntry> &entries)
{
    // emplace keeps the first entry of a name and drops later ones, so a caller that cares about
    // repeats has to check the size of the list as well.
    std::map<QString, NativeDesktopEntry> out;
    for (const NativeDesktopEntry &entry : entries)
        out.emplace(entry.name, entry);
    return out;
}

// Builds an item the workspace is taken to hold already. A target may start with @, which the test
// replaces with its own folder.
core::DesktopItem item(const QString &name, const QString &target)
{
    core::DesktopItem out;
    out.item_type = QStringLiteral("FILE");
    out.name = name;
    out.target_path = target;
    return out;
}

} // namespace

// ---- the folders that are read ---------------------------------------------------

struct FoldersRow
{
    const char *name;
    PlatformProfile profile;
    // Without a value the row runs with the variable unset.
    std::optional<QByteArray> public_value; // "@" stands for an absolute folder of the test
    // True when the public Desktop is expected as the second folder; false means the user's
    // desktop alone.
    bool public_read;
};

class NativeDesktopFolders : public ::testing::TestWithParam<FoldersRow>
{
};

TEST_P(NativeDesktopFolders, UserDesktopFirstThenPublicOnlyWhenAbsoluteAndLocal)
{
    const FoldersRow &row = GetParam();
    const ScopedProfile profile(row.profile);
    const QString absolute = test::makeTempDir(QStringLiteral("public"));
    // A copy, because the placeholder is replaced below and the row itself is const.
    std::optional<QByteArray> value = row.public_value;
    if (value && *value == "@")
        value = QFile::encodeName(absolute);
    // Lives to the end of the test and must come before the call below, which depends on the
    // variable.
    const test::ScopedEnv env("PUBLIC", value);

    const QStringList folders = core::native_desktop_folders();

    // at(0) needs a list that is not empty, so a shorter one ends the test here.
    ASSERT_GE(folders.size(), 1);
    EXPECT_EQ(folders.at(0), QDir::homePath() + QStringLiteral("/Desktop"));
    if (row.public_read) {
        ASSERT_EQ(folders.size(), 2);
        EXPECT_EQ(folders.at(1), absolute + QStringLiteral("/Desktop"));
    } else {
        EXPECT_EQ(folders.size(), 1) << folders.join(QLatin1Char(' ')).toStdString();
    }
}

// A public folder is taken when its path is absolute and local. C:\Users\Public fails the first
// condition under mac, and //server/share fails the second although it begins with a slash. With
// the variable unset the mac and windows rows expect no public folder.
INSTANTIATE_TEST_SUITE_P(
    Profiles, NativeDesktopFolders,
    ::testing::Values(FoldersRow{"mac_unset_default_is_relative_here", PlatformProfile::mac, std::nullopt, false},
                      FoldersRow{"mac_relative", PlatformProfile::mac, QByteArray("Public"), false},
                      FoldersRow{"mac_windows_form", PlatformProfile::mac, QByteArray("C:\\Users\\Public"), false},
                      FoldersRow{"mac_absolute", PlatformProfile::mac, QByteArray("@"), true},
                      FoldersRow{"mac_network", PlatformProfile::mac, QByteArray("//server/share"), false},
                      FoldersRow{"linux_relative", PlatformProfile::linux, QByteArray("Public"), false},
                      FoldersRow{"linux_absolute", PlatformProfile::linux, QByteArray("@"), true},
                      FoldersRow{"linux_network", PlatformProfile::linux, QByteArray("//server/share"), false},
                      FoldersRow{"windows_unset", PlatformProfile::windows, std::nullopt, false},
                      FoldersRow{"windows_absolute", PlatformProfile::windows, QByteArray("@"), true}),
    [](const ::testing::TestParamInfo<FoldersRow> &info) { return std::string(info.param.name); });

TEST(NativeDesktopFoldersLinux, ReadsTheXdgDesktopFolder)
{
    const ScopedProfile profile(PlatformProfile::linux);
    // Keeps a public folder out of the list, so that exactly one folder is expected.
    const test::ScopedEnv env("PUBLIC", std::nullopt);
    // The file holds $HOME literally and the reader has to expand it: the expected folder is the
    // home path followed by /Schreibtisch. The test does not create that folder, and it is listed
    // all the same.
    ASSERT_TRUE(test::writeFile(platform::xdg::config_home() + QStringLiteral("/user-dirs.dirs"),
                                "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));

    const QStringList folders = core::native_desktop_folders();

    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders.at(0), QDir::homePath() + QStringLiteral("/Schreibtisch"));

    // The mac profile reads home/Desktop literally, whatever XDG says.
    const ScopedProfile mac(PlatformProfile::mac);
    // Both profile objects are alive here, and the one made last decides.
    EXPECT_EQ(core::native_desktop_folders(), QStringList{QDir::homePath() + QStringLiteral("/Desktop")});
}

// ---- macOS rules (the linux profile takes them too) -------------------------

class NativeDesktopMacRules : public ::testing::TestWithParam<PlatformProfile>
{
protected:
    // Runs before the test body sets its profile. Files that links point at go to the elsewhere
    // folder, outside the scanned one, so a scan can meet them through their links alone.
    void SetUp() override
    {
        m_root = test::makeTempDir(QStringLiteral("desktop"));
        m_desk = m_root + QStringLiteral("/Desktop");
        m_elsewhere = m_root + QStringLiteral("/elsewhere");
        make_dir(m_desk);
        make_dir(m_elsewhere);
    }

    QString m_root;
    QString m_desk;
    QString m_elsewhere;
};

TEST_P(NativeDesktopMacRules, EachKindOfEntry)
{
    const ScopedProfile profile(GetParam());
    // Passed over: hidden entries, the custom-icon file, the recycle bin and
    // the Windows files, in any letter case.
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/.DS_Store"), "x"));
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/.localized"), "x"));
    make_dir(m_desk + QStringLiteral("/.hidden folder"));
    // The carriage return is part of the file's name, so a comparison with plain Icon would miss
    // it.
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/Icon\r"), "x"));
    make_dir(m_desk + QStringLiteral("/$RECYCLE.BIN"));
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/Desktop.ini"), "x"));
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/THUMBS.DB"), "x"));
    // Taken.
    make_dir(m_desk + QStringLiteral("/Notes.app/Contents"));
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/report.pdf"), "%PDF"));
    make_dir(m_desk + QStringLiteral("/Projects"));
    // One address in the XML form and one in the binary form, the second under a suffix in
    // capitals. Both must come as LINK with the address as target.
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/News.webloc"), xml_webloc("https://news.example/today")));
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/Shop.WEBLOC"), binary_webloc("http://shop.example/")));
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/Share.webloc"), xml_webloc("smb://server/share")));
    ASSERT_TRUE(test::writeFile(m_elsewhere + QStringLiteral("/notes.txt"), "n"));
    make_link(m_elsewhere + QStringLiteral("/notes.txt"), m_desk + QStringLiteral("/notes-link"));

    // Starts with no known items, so nothing is passed over for being in the workspace already.
    NativeDesktopScanner scanner({}, platform_resolver());
    const NativeDesktopScanner::FolderScan scan = scanner.scan_folder(m_desk);

    EXPECT_TRUE(scan.error.isEmpty());
    const std::map<QString, NativeDesktopEntry> expected{
        {"Notes", {"APP", "Notes", m_desk + "/Notes.app"}},
        {"report.pdf", {"FILE", "report.pdf", m_desk + "/report.pdf"}},
        {"Projects", {"FOLDER", "Projects", m_desk + "/Projects"}},
        {"News", {"LINK", "News", "https://news.example/today"}},
        {"Shop", {"LINK", "Shop", "http://shop.example/"}},
        // An address that is no web address is not taken from the file: the
        // file itself is the target, a program by its suffix.
        {"Share", {"APP", "Share", m_desk + "/Share.webloc"}},
        // A link keeps its own name and brings what it points at.
        {"notes-link", {"FILE", "notes-link", m_elsewhere + "/notes.txt"}},
    };
    // Compares type, name and target together. The order is left to the next test, as the map
    // sorts by name.
    EXPECT_EQ(by_name(scan.entries), expected);
    // A repeated name would vanish in the map, so the raw list is counted too: seven entries are
    // expected.
    EXPECT_EQ(scan.entries.size(), qsizetype(expected.size())) << "an entry came twice";
}

// The listing's own order, never sorted.
TEST_P(NativeDesktopMacRules, KeepsTheDirectoryListingOrder)
{
    const ScopedProfile profile(GetParam());
    // 7 and 24 have no common factor, so each number from 0 to 23 comes once, but in the order 0,
    // 7, 14, 21, 4 and so on. Files are thus created neither in numeric nor in alphabetical order.
    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/file %1.txt").arg((i * 7) % 24), "x"));
    QStringList listed;
    DIR *dir = ::opendir(QFile::encodeName(m_desk).constData());
    ASSERT_NE(dir, nullptr);
    // Reads the folder directly to learn the order to compare with. Nothing may be created or
    // removed between this and the scan, or the two listings could differ.
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            listed << name;
    }
    ::closedir(dir);

    NativeDesktopScanner scanner({}, platform_resolver());
    QStringList scanned;
    for (const NativeDesktopEntry &entry : scanner.scan_folder(m_desk).entries)
        scanned << entry.name;

    EXPECT_EQ(scanned, listed);
}

// A missing folder is told apart from an unreadable one: here the error stays empty, whereas a
// folder that denies access must report one.
TEST_P(NativeDesktopMacRules, MissingFolderGivesNothingAndNoError)
{
    const ScopedProfile profile(GetParam());
    NativeDesktopScanner scanner({}, platform_resolver());
    const NativeDesktopScanner::FolderScan scan = scanner.scan_folder(m_root + QStringLiteral("/none"));
    EXPECT_TRUE(scan.entries.isEmpty());
    EXPECT_TRUE(scan.error.isEmpty());
}

// Two links to one file, and a file of the second folder named like one of
// the first: only the first of each comes; a second scan finds nothing new.
TEST_P(NativeDesktopMacRules, DuplicatesWithinOneRunAndAcrossRuns)
{
    const ScopedProfile profile(GetParam());
    const QString second = m_root + QStringLiteral("/Public/Desktop");
    make_dir(second);
    ASSERT_TRUE(test::writeFile(m_elsewhere + QStringLiteral("/a.txt"), "a"));
    make_link(m_elsewhere + QStringLiteral("/a.txt"), m_desk + QStringLiteral("/one"));
    make_link(m_elsewhere + QStringLiteral("/a.txt"), m_desk + QStringLiteral("/two"));
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/plan.txt"), "p"));
    ASSERT_TRUE(test::writeFile(second + QStringLiteral("/plan.txt"), "p"));
    ASSERT_TRUE(test::writeFile(second + QStringLiteral("/extra.txt"), "e"));

    // One scanner serves all four scans, because it remembers what it has taken. The order matters
    // as well: with the second folder first, plan.txt would come from there.
    NativeDesktopScanner scanner({}, platform_resolver());
    const QList<NativeDesktopEntry> first = scanner.scan_folder(m_desk).entries;
    const QList<NativeDesktopEntry> public_entries = scanner.scan_folder(second).entries;

    // Three entries on the desktop give two: plan.txt and one of the two links.
    ASSERT_EQ(first.size(), 2);
    // Counted by target, since the listing order decides whether the surviving link is the one
    // called one or two.
    EXPECT_EQ(std::count_if(first.begin(), first.end(),
                            [&](const NativeDesktopEntry &e) { return e.target == m_elsewhere + "/a.txt"; }),
              1);
    // plan.txt lies at another path here but is passed over for its name, which leaves extra.txt.
    ASSERT_EQ(public_entries.size(), 1);
    EXPECT_EQ(public_entries.at(0).name, QStringLiteral("extra.txt"));

    // Nothing changed on disk, so whatever was taken before is now known, in both folders.
    EXPECT_TRUE(scanner.scan_folder(m_desk).entries.isEmpty());
    EXPECT_TRUE(scanner.scan_folder(second).entries.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Profiles, NativeDesktopMacRules,
                         ::testing::Values(PlatformProfile::mac, PlatformProfile::linux),
                         [](const ::testing::TestParamInfo<PlatformProfile> &info) {
                             // GoogleTest accepts letters, digits and underscores in a case name,
                             // so the profile's name has to keep to these.
                             return platform::profile_name(info.param).toStdString();
                         });

// A target on another machine is never classified (which would reach out
// to it): the entry is passed over.
TEST(NativeDesktopNetwork, TargetOnAnotherMachineIsPassedOver)
{
    for (const PlatformProfile p : {PlatformProfile::mac, PlatformProfile::linux, PlatformProfile::windows}) {
        const ScopedProfile profile(p);
        const QString desk = test::makeTempDir(QStringLiteral("netdesk"));
        ASSERT_TRUE(test::writeFile(desk + QStringLiteral("/Share.lnk"), "L"));
        // Answers any path with a target on a network share and never opens the shortcut, so the
        // single letter written to it does not matter.
        NativeDesktopScanner scanner({}, [](const QString &) {
            return std::pair(QStringLiteral("//server/share/doc.txt"), QStringLiteral("Share"));
        });
        // An entry of any kind fails this, including one that falls back to the .lnk file itself.
        EXPECT_TRUE(scanner.scan_folder(desk).entries.isEmpty()) << platform::profile_name(p).toStdString();
    }
}

// ---- what the workspace shows already -----------------------------------------------

struct KnownRow
{
    const char *name;
    PlatformProfile profile;
    // The rows are built before the test's folder exists, which is why the target can carry a
    // placeholder for it.
    core::DesktopItem existing; // the desktop holds "Report.txt"
    bool passed_over;
};

class NativeDesktopKnown : public ::testing::TestWithParam<KnownRow>
{
};

TEST_P(NativeDesktopKnown, NameInAnyCaseOrSameTarget)
{
    const KnownRow &row = GetParam();
    const ScopedProfile profile(row.profile);
    const QString desk = test::makeTempDir(QStringLiteral("known"));
    ASSERT_TRUE(test::writeFile(desk + QStringLiteral("/Report.txt"), "r"));
    core::DesktopItem existing = row.existing;
    // Turns @/Report.txt into the full path of the file in the scanned folder. A target without
    // the sign, such as /x/y, stays as it is.
    existing.target_path.replace(QStringLiteral("@"), desk);

    NativeDesktopScanner scanner({existing}, platform_resolver());
    // The folder holds a single file, so an empty list means that it was recognised as known.
    EXPECT_EQ(scanner.scan_folder(desk).entries.isEmpty(), row.passed_over);
}

// Either match is enough. REPORT.TXT with the target /x/y is known by its name, and names are
// compared without case even on linux. Mine with @/Report.txt is known by its target, where letter
// case counts on linux but not on mac.
INSTANTIATE_TEST_SUITE_P(
    Rows, NativeDesktopKnown,
    ::testing::Values(
        KnownRow{"same_name_other_case_other_target", PlatformProfile::mac, item("REPORT.TXT", "/x/y"), true},
        KnownRow{"same_name_linux", PlatformProfile::linux, item("report.txt", "/x/y"), true},
        KnownRow{"same_target_other_name", PlatformProfile::mac, item("Mine", "@/Report.txt"), true},
        KnownRow{"target_other_case_mac", PlatformProfile::mac, item("Mine", "@/REPORT.TXT"), true},
        // Linux file systems tell the two spellings apart.
        KnownRow{"target_other_case_linux", PlatformProfile::linux, item("Mine", "@/REPORT.TXT"), false},
        KnownRow{"unrelated", PlatformProfile::mac, item("Other", "/x/other.txt"), false}),
    [](const ::testing::TestParamInfo<KnownRow> &info) { return std::string(info.param.name); });

// ---- Windows rules ---------------------------------------------------------------------

TEST(NativeDesktopWindowsRules, OnlyShortcutFilesAlwaysAsPrograms)
{
    const ScopedProfile profile(PlatformProfile::windows);
    const QString desk = test::makeTempDir(QStringLiteral("windesk"));
    ASSERT_TRUE(test::writeFile(desk + QStringLiteral("/Editor.lnk"), "L"));
    ASSERT_TRUE(test::writeFile(desk + QStringLiteral("/My.Site.URL"), "[InternetShortcut]\nURL=https://a.example\n"));
    ASSERT_TRUE(test::writeFile(desk + QStringLiteral("/desktop.ini"), "x"));
    ASSERT_TRUE(test::writeFile(desk + QStringLiteral("/notes.txt"), "x"));
    make_dir(desk + QStringLiteral("/Folder"));
    // Here .lnk stands in the middle of a folder's name, so neither the kind of entry nor its
    // suffix makes it a shortcut.
    make_dir(desk + QStringLiteral("/Folder.lnk.d"));
    QStringList resolved;
    // Writes into resolved by reference, so that list is declared first and outlives the resolver
    // and the scanner.
    const core::ShortcutResolver resolver = [&resolved](const QString &path) {
        resolved << path;
        return std::pair<QString, QString>(QStringLiteral("C:\\Tools\\editor.exe"), QStringLiteral("Editor"));
    };

    NativeDesktopScanner scanner({}, resolver);
    const NativeDesktopScanner::FolderScan scan = scanner.scan_folder(desk);

    const std::map<QString, NativeDesktopEntry> expected{
        {"Editor", {"APP", "Editor", "C:\\Tools\\editor.exe"}},
        // The ".url" file itself is the target; only its last extension goes.
        {"My.Site", {"APP", "My.Site", desk + "/My.Site.URL"}},
    };
    // The text file, desktop.ini and both folders have no place in the map, so taking any of them
    // under these rules fails here.
    EXPECT_EQ(by_name(scan.entries), expected);
    // Exactly one call, for the .lnk file: the .URL file was taken without asking the resolver.
    EXPECT_EQ(resolved, QStringList{desk + QStringLiteral("/Editor.lnk")});
}

// The shortcut is resolved at the path its link leads to.
TEST(NativeDesktopWindowsRules, ShortcutPathFollowsLinks)
{
    const ScopedProfile profile(PlatformProfile::windows);
    const QString root = test::makeTempDir(QStringLiteral("winlinks"));
    make_dir(root + QStringLiteral("/desk"));
    ASSERT_TRUE(test::writeFile(root + QStringLiteral("/real.url"), "[InternetShortcut]\nURL=https://a.example\n"));
    make_link(root + QStringLiteral("/real.url"), root + QStringLiteral("/desk/Alias.url"));

    // Hands back the path it is given, so an answer from here cannot hide whether the link was
    // followed.
    NativeDesktopScanner scanner({}, [](const QString &path) { return std::pair(path, QString()); });
    const QList<NativeDesktopEntry> entries = scanner.scan_folder(root + QStringLiteral("/desk")).entries;

    ASSERT_EQ(entries.size(), 1);
    // The name comes from the link and the target from the file behind it: Alias, not real.
    EXPECT_EQ(entries.at(0), (NativeDesktopEntry{"APP", "Alias", root + "/real.url"}));
}

// ---- a folder that cannot be read --------------------------------------------------

// The process may run as the superuser, whom no permission stops, so the
// scan runs in a child that has given up its rights. The child reaches the
// folders by relative paths from their parent, which it may enter.
TEST(NativeDesktopUnreadable, EndsThatFolderOnlyAndSaysWhy)
{
    const ScopedProfile profile(PlatformProfile::mac);
    const QString root = test::makeTempDir(QStringLiteral("unreadable"));
    make_dir(root + QStringLiteral("/locked"));
    make_dir(root + QStringLiteral("/open"));
    ASSERT_TRUE(test::writeFile(root + QStringLiteral("/locked/hidden.txt"), "h"));
    ASSERT_TRUE(test::writeFile(root + QStringLiteral("/open/shown.txt"), "s"));
    // The child may run as another user, so root and open have to let others in and shown.txt has
    // to be readable for them, whatever modes they were created with.
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/open").constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/open/shown.txt").constData(), 0644), 0);
    // Closed last, after hidden.txt has been written into it, because an ordinary user could not
    // add the file any more.
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/locked").constData(), 0), 0);
    // Built before the fork, so the child gets it ready-made and need not create it after giving
    // up its rights.
    const core::ShortcutResolver resolver = platform_resolver();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Comes before the change of user: the folders above root may be closed to the user the
        // child becomes, and afterwards it could not get here.
        if (::chdir(QFile::encodeName(root).constData()) != 0)
            ::_exit(10);
        // The group goes first, since a process that has given up the superuser may no longer
        // change it. A child that is not the superuser skips both calls.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(11);
        // Tries the folder directly before the scanner does, so that a system where mode 0 stops
        // nobody is not mistaken for a scanner that ignores errors.
        if (::opendir("locked") != nullptr)
            ::_exit(12); // nothing denies access here: nothing to show
        // Shared by both folders, so the second scan shows that a failure in the first does not
        // carry over.
        NativeDesktopScanner scanner({}, resolver);
        const NativeDesktopScanner::FolderScan locked = scanner.scan_folder(QStringLiteral("locked"));
        const NativeDesktopScanner::FolderScan open = scanner.scan_folder(QStringLiteral("open"));
        // Each failure has its own exit code, because a GoogleTest check made in the child would
        // not reach the parent: 1 for entries from the locked folder, 2 for a missing error text,
        // 3 for a wrong result from the open one, 10 and 11 for a failed preparation. _exit ends
        // the child without running the exit handlers it shares with the parent.
        if (!locked.entries.isEmpty())
            ::_exit(1);
        if (locked.error.isEmpty())
            ::_exit(2);
        if (open.entries.size() != 1 || open.entries.at(0).name != QLatin1String("shown.txt") || !open.error.isEmpty())
            ::_exit(3);
        ::_exit(0);
    }
    int status = 0;
    // Has to finish before the permissions are given back below, or the child might find the
    // locked folder open. They are given back so that the folder can be entered and removed again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0700);
    // False when a signal ended the child, so a crash in the scan fails here; the exit code read
    // below would mean nothing then.
    ASSERT_TRUE(WIFEXITED(status));
    // Checked before the comparison with 0, which would report a failure where there was nothing
    // to test.
    if (WEXITSTATUS(status) == 12)
        GTEST_SKIP() << "permissions do not deny access here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace KESTRUNE_TEST_FILE
