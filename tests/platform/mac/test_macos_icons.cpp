// Icons of item targets, the desktop icon and the system-icon catalogue of
// the macOS platform object, under the mac rules (system icon files in a
// fake root tree) and on the Linux desktop (desktop entries, XDG folders).
// The file icon provider tags its icons, so the source of every icon shows.

#include "platform/icon_sources.h"
#include "platform/macos.h"
#include "base/profile.h"
#include "support/doubles/tagged_icons.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "support/worlds/xdg_applications.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::MacIntegration;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::SystemIconDescriptor;
using test::name_of;
using test::provider_requests;

namespace {

// The four system icon files, each a picture of its own size so the test
// can tell which one was loaded.
const std::pair<const char *, int> kIconFiles[] = {
    {"FullTrashIcon.icns", 16}, {"TrashIcon.icns", 24}, {"GenericNetworkIcon.icns", 32}, {"DesktopFolderIcon.icns", 48}};

// The world of one test: a platform profile, a fake system root, a folder for targets, the tagging
// icon provider and the object under test. A new one starts with an empty request log and an
// object that has loaded nothing yet, so counts and cache checks depend on nothing that ran
// earlier.
struct IconEnv
{
    // Members are initialised in the order they are declared, not the order written here, so root
    // is ready when system_root takes it. The targets folder is made canonical because expected
    // names such as "file:<folder>/notes.txt" are compared as plain text, and a temporary folder
    // reached through a symlink would be spelled differently.
    explicit IconEnv(PlatformProfile p = PlatformProfile::mac)
        : profile(p)
        , root(test::makeTempDir(QStringLiteral("root")))
        , system_root(root)
        , folder(QFileInfo(test::makeTempDir(QStringLiteral("targets"))).canonicalFilePath())
    {
        // The request log is shared by the tests of the process; without this, the counts of
        // file_requests() would include those of earlier tests.
        provider_requests().clear();
        // Set before the object is made, so that even an object that asks for its provider while
        // being constructed gets the tagging one.
        platform::set_file_icon_provider_factory([] { return std::make_unique<test::TaggedProvider>(); });
        object = std::make_unique<MacIntegration>();
    }
    ~IconEnv()
    {
        // A destructor body runs before the members are destroyed, so the object is dropped by
        // hand here. Otherwise it would still be alive when the factory is taken away.
        object.reset();
        platform::set_file_icon_provider_factory({});
    }

    // Tests that skip this call see the fallbacks instead: with the files the network target gives
    // "image:32", without them "stock:network".
    void install_icon_files() const
    {
        // The content is a square PNG in spite of the .icns name. Its side is what identifies it
        // later: 16 for the full trash, 24 for the empty one, 32 for the network and 48 for the
        // desktop folder.
        for (const auto &[name, side] : kIconFiles)
            test::writeFile(root + QLatin1String(platform::macos::CORE_TYPES) + QLatin1Char('/') + QLatin1String(name),
                            test::png_bytes(side, side));
    }

    // Creates a one-byte file in the targets folder and returns its absolute path, so the target
    // exists by the time the object sees it.
    QString file(const QString &name) const
    {
        const QString path = folder + QLatin1Char('/') + name;
        test::writeFile(path, "x");
        return path;
    }

    // Goes through the object and so through its cache; a repeated call may give a name without a
    // new entry in the provider's log.
    QString icon(const QString &target) { return name_of(object->get_icon_for_file(target)); }

    // How often the provider was asked for a file's own icon.
    static qsizetype file_requests()
    {
        // Stock icons are logged under "stock:" and are not counted, so a target answered with
        // "stock:network" leaves this number at 0.
        return std::count_if(provider_requests().cbegin(), provider_requests().cend(),
                             [](const QString &r) { return r.startsWith(QStringLiteral("file:")); });
    }

    // Declared first and therefore destroyed last: the profile stays in force while the other
    // members are made and torn down.
    ScopedProfile profile;
    QString root;
    // Built from root, so it has to stay declared after it.
    platform::macos::ScopedSystemRoot system_root;
    QString folder;
    std::unique_ptr<MacIntegration> object;
};

// ---- one target through the chain ----------------------------------------------

struct ChainRow
{
    const char *name;
    PlatformProfile profile;
    // Whether the four picture files are put under the fake root. Rows with the Linux profile set
    // it too, to show that the files have no effect there.
    bool icon_files;
    // Runs after the environment exists, and may create files and folders before it returns the
    // text to ask for.
    std::function<QString(IconEnv &)> arrange; // returns the target
    // A function and not a string because several names contain the temporary folder, which is
    // known only once the environment has been made.
    std::function<QString(IconEnv &)> expected;
};

// For rows that need no set-up or whose name is constant. The lambda keeps only the pointer and
// runs long after the table was built, so the text must be a string literal or live as long.
std::function<QString(IconEnv &)> fixed(const char *text)
{
    return [text](IconEnv &) { return QString::fromUtf8(text); };
}

// One file in the folder is enough to make the trash full, which selects the 16 pixel picture
// instead of the 24 pixel one.
QString home_trash_with_item(IconEnv &)
{
    test::writeFile(QDir::homePath() + QStringLiteral("/.Trash/old.txt"), "x");
    return QStringLiteral("mac:trash");
}

// The folder exists but holds nothing. The row with no trash folder at all is a separate case with
// the same result, "image:24".
QString empty_home_trash(IconEnv &)
{
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.Trash"));
    return QStringLiteral("mac:trash");
}

class MacIconChain : public ::testing::TestWithParam<ChainRow>
{
};

// The order matters: picture files first, then the target, then the request, since the object may
// keep what it finds at the first request. The provider's log is printed on failure to show which
// sources were tried.
TEST_P(MacIconChain, GivesTheIconOfEachKindOfTarget)
{
    const ChainRow &row = GetParam();
    IconEnv env(row.profile);
    if (row.icon_files)
        env.install_icon_files();
    const QString target = row.arrange(env);
    EXPECT_EQ(env.icon(target), row.expected(env)) << provider_requests().join(' ').toStdString();
}

// The prefix of a name tells the source: "image:N" is a picture of N pixels read from a file,
// "stock:x" a generic provider icon and "file:path" the provider's icon for that path. For example
// "mac:computer" gives "file:/", so it takes the icon of the root folder, while the upper-case
// spelling is treated as an ordinary target that does not exist and ends at "stock:file".
INSTANTIATE_TEST_SUITE_P(
    Rows, MacIconChain,
    ::testing::Values(
        ChainRow{"ComputerIsTheRootFolder", PlatformProfile::mac, false, fixed("mac:computer"), fixed("file:/")},
        ChainRow{"ComputerClassIdIsTranslated", PlatformProfile::mac, false,
                 fixed("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"), fixed("file:/")},
        ChainRow{"UpperCaseComputerIsNoSpecialTarget", PlatformProfile::mac, false, fixed("MAC:COMPUTER"),
                 fixed("stock:file")},
        ChainRow{"FullTrashIconFile", PlatformProfile::mac, true, home_trash_with_item, fixed("image:16")},
        ChainRow{"EmptyTrashIconFile", PlatformProfile::mac, true, empty_home_trash, fixed("image:24")},
        ChainRow{"MissingTrashCountsAsEmpty", PlatformProfile::mac, true, fixed("mac:trash"), fixed("image:24")},
        ChainRow{"TrashWithoutIconFiles", PlatformProfile::mac, false, home_trash_with_item, fixed("stock:trashcan")},
        ChainRow{"RecycleBinIsTheTrash", PlatformProfile::mac, true, fixed("explorer.exe shell:RecycleBinFolder"),
                 fixed("image:24")},
        ChainRow{"NetworkIconFile", PlatformProfile::mac, true, fixed("mac:network"), fixed("image:32")},
        ChainRow{"NetworkWithoutIconFile", PlatformProfile::mac, false, fixed("mac:network"), fixed("stock:network")},
        ChainRow{"SmbAddress", PlatformProfile::mac, true, fixed("smb://server/share/doc.txt"), fixed("stock:network")},
        ChainRow{"UncPath", PlatformProfile::mac, false, fixed("\\\\server\\share\\doc.txt"), fixed("stock:network")},
        ChainRow{"FileUrlWithHost", PlatformProfile::mac, false, fixed("file://server/share"), fixed("stock:network")},
        ChainRow{"ExistingFile", PlatformProfile::mac, false,
                 [](IconEnv &env) { return env.file(QStringLiteral("notes.txt")); },
                 [](IconEnv &env) { return QStringLiteral("file:") + env.folder + QStringLiteral("/notes.txt"); }},
        ChainRow{"HomeRelativeFolder", PlatformProfile::mac, false,
                 [](IconEnv &) {
                     // The folder has to exist, otherwise the answer would be the generic
                     // "stock:file" of a target that is not there.
                     QDir().mkpath(QDir::homePath() + QStringLiteral("/Projects"));
                     return QStringLiteral("~/Projects");
                 },
                 [](IconEnv &) {
                     // The home folder is made canonical here because the name reported for a "~"
                     // target carries the resolved path.
                     return QStringLiteral("file:") + QFileInfo(QDir::homePath()).canonicalFilePath()
                         + QStringLiteral("/Projects");
                 }},
        ChainRow{"MissingFile", PlatformProfile::mac, false,
                 [](IconEnv &env) { return env.folder + QStringLiteral("/gone.pdf"); }, fixed("stock:file")},
        ChainRow{"RelativeTargetGetsNoProbe", PlatformProfile::mac, false,
                 [](IconEnv &env) {
                     // The file is created and its folder made the current one, so a lookup
                     // relative to the current folder would succeed. Getting "stock:file" all the
                     // same proves that no such lookup takes place.
                     env.file(QStringLiteral("here.txt"));
                     QDir::setCurrent(env.folder);
                     return QStringLiteral("here.txt");
                 },
                 fixed("stock:file")},
        ChainRow{"RefusedExplorerArguments", PlatformProfile::mac, false, fixed("explorer.exe /select,C:\\x"),
                 fixed("stock:file")},
        ChainRow{"EmptyText", PlatformProfile::mac, false, fixed(""), fixed("stock:file")},
        ChainRow{"LinuxTrashIsTheXdgTrash", PlatformProfile::linux, true,
                 [](IconEnv &) {
                     // The item lies in the XDG trash and the mac picture files are installed as
                     // well. The stock trash can shows that neither "image:16" nor "image:24" is
                     // used under this profile.
                     test::writeFile(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/a"), "x");
                     return QStringLiteral("mac:trash");
                 },
                 fixed("stock:trashcan")},
        ChainRow{"LinuxNeverReadsMacIconFiles", PlatformProfile::linux, true, fixed("mac:network"),
                 fixed("stock:network")},
        ChainRow{"LinuxEntryIconByPath", PlatformProfile::linux, false,
                 [](IconEnv &env) {
                     // The picture is 20 pixels wide, a size none of the four system icon files
                     // has, so "image:20" can come only from the path in the entry.
                     const QString picture = env.folder + QStringLiteral("/tool.png");
                     test::writeFile(picture, test::png_bytes(20, 20));
                     const QString entry = env.folder + QStringLiteral("/tool.desktop");
                     // The entry text ends in an open "Icon=" line, which the path and the line
                     // break then complete.
                     test::writeFile(entry, test::app_entry("Tool", "Icon=") + picture.toUtf8() + "\n");
                     return entry;
                 },
                 fixed("image:20")},
        ChainRow{"LinuxEntryIconMissingGivesTheFileIcon", PlatformProfile::linux, false,
                 [](IconEnv &env) {
                     // The entry names a picture that does not exist. The result is then the icon
                     // of the .desktop file itself, not the generic stock icon.
                     const QString entry = env.folder + QStringLiteral("/tool.desktop");
                     test::writeFile(entry, test::app_entry("Tool", "Icon=/nowhere/tool.png\n"));
                     return entry;
                 },
                 [](IconEnv &env) { return QStringLiteral("file:") + env.folder + QStringLiteral("/tool.desktop"); }},
        ChainRow{"LinuxEntryIconOnAnotherMachineIsNotRead", PlatformProfile::linux, false,
                 [](IconEnv &env) {
                     // The picture path begins with two slashes and so names another machine. The
                     // entry falls back to its own file icon, just as with a picture that is not
                     // there.
                     const QString entry = env.folder + QStringLiteral("/tool.desktop");
                     test::writeFile(entry, test::app_entry("Tool", "Icon=//server/share/tool.png\n"));
                     return entry;
                 },
                 [](IconEnv &env) { return QStringLiteral("file:") + env.folder + QStringLiteral("/tool.desktop"); }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the per-object cache ----------------------------------------------------

// ---- icon type keys -----------------------------------------------------------

// Targets whose icons the providers pick by kind and type share a key; the
// ones with an icon of their own have none.
TEST(MacIconTypeKey, FilesOfOneTypeShareAKeyAndOwnIconsHaveNone)
{
    // Uses the Linux profile, under which a .desktop file can name its own picture and therefore
    // must not share a key with others of its type.
    IconEnv env(PlatformProfile::linux);
    const std::optional<QString> notes = env.object->icon_type_key(env.file(QStringLiteral("notes.txt")));
    // Must hold before the comparisons below: two empty optionals are equal, so without it the
    // checks for a shared key could pass with no key at all.
    ASSERT_TRUE(notes.has_value());
    EXPECT_EQ(env.object->icon_type_key(env.file(QStringLiteral("other notes.txt"))), notes);
    // Blanks around the target do not count, but the one inside "other notes.txt" above is part of
    // the name.
    EXPECT_EQ(env.object->icon_type_key(QStringLiteral("  ") + env.folder + QStringLiteral("/notes.txt ")), notes);
    const std::optional<QString> pdf = env.object->icon_type_key(env.file(QStringLiteral("paper.pdf")));
    // An empty optional also differs from the key of the notes, so the inequality alone would not
    // prove that a PDF has a key.
    ASSERT_TRUE(pdf.has_value());
    EXPECT_NE(pdf, notes);
    QDir().mkpath(env.folder + QStringLiteral("/sub"));
    // The folder ends in ".txt" on purpose: a key taken from the suffix alone would put it
    // together with the text files.
    QDir().mkpath(env.folder + QStringLiteral("/sub.txt"));
    const std::optional<QString> sub = env.object->icon_type_key(env.folder + QStringLiteral("/sub"));
    ASSERT_TRUE(sub.has_value());
    EXPECT_NE(sub, notes);
    EXPECT_NE(env.object->icon_type_key(env.folder + QStringLiteral("/sub.txt")), notes) << "a folder named like a file";

    // Targets that must give no key. The editor entry is created while this table is built,
    // whereas gone.txt is never written, so it stands for a target that does not exist although
    // its suffix is known.
    const struct
    {
        const char *name;
        QString target;
    } own[] = {
        {"missing", env.folder + QStringLiteral("/gone.txt")},
        {"desktop_entry", env.file(QStringLiteral("editor.desktop"))},
        {"home", QDir::homePath()},
        {"root", QStringLiteral("/")},
        {"network", QStringLiteral("//server/share/notes.txt")},
        {"special", QStringLiteral("mac:trash")},
        {"blank", QStringLiteral("  ")},
    };
    for (const auto &row : own)
        EXPECT_EQ(env.object->icon_type_key(row.target), std::nullopt) << row.name;
    // Asking reads no icon.
    EXPECT_EQ(IconEnv::file_requests(), 0);
}

// The cache key is the trimmed text: the padded and the plain spelling give the same name, and the
// provider is asked for the file once.
TEST(MacIconCache, SurroundingBlanksShareOneEntry)
{
    IconEnv env;
    const QString path = env.file(QStringLiteral("a.txt"));
    EXPECT_EQ(env.icon(QStringLiteral("  ") + path + QStringLiteral("\t")), QStringLiteral("file:") + path);
    EXPECT_EQ(env.icon(path), QStringLiteral("file:") + path);
    EXPECT_EQ(IconEnv::file_requests(), 1);
}

// The cache goes by the text asked for, not by what it is translated to. Three requests with two
// spellings reach the provider twice: once for the explorer text, once for "mac:trash", and the
// third is answered from the cache.
TEST(MacIconCache, TranslatedAndSpecialTrashAreTwoEntries)
{
    // No picture files are installed, so a request that misses the cache shows up in the log as
    // "stock:trashcan" and can be counted.
    IconEnv env;
    env.icon(QStringLiteral("explorer.exe shell:RecycleBinFolder"));
    env.icon(QStringLiteral("mac:trash"));
    env.icon(QStringLiteral("mac:trash"));
    EXPECT_EQ(provider_requests().count(QStringLiteral("stock:trashcan")), 2);
}

// The full or empty state is read when the icon is first asked for and then stays with the cached
// icon for that object.
TEST(MacIconCache, TrashKeepsItsStateOfTheFirstRequest)
{
    IconEnv env;
    env.install_icon_files();
    EXPECT_EQ(env.icon(QStringLiteral("mac:trash")), QStringLiteral("image:24"));
    // The trash is now full, but the object above still answers with the 24 pixel picture of the
    // empty one.
    test::writeFile(QDir::homePath() + QStringLiteral("/.Trash/new.txt"), "x");
    EXPECT_EQ(env.icon(QStringLiteral("mac:trash")), QStringLiteral("image:24"));
    // A second object under the same profile and root starts with a cache of its own and sees the
    // new item, hence "image:16". This shows that the change on disk was real and that the cache
    // is not shared.
    MacIntegration other;
    EXPECT_EQ(name_of(other.get_icon_for_file(QStringLiteral("mac:trash"))), QStringLiteral("image:16"));
}

// The stock icon for a target that does not exist is not kept. If it were, a file that appears
// later would show the generic icon for the life of the object.
TEST(MacIconCache, MissingTargetIsAskedAgainOnceItExists)
{
    IconEnv env;
    const QString path = env.folder + QStringLiteral("/later.txt");
    EXPECT_EQ(env.icon(path), QStringLiteral("stock:file"));
    test::writeFile(path, "x");
    EXPECT_EQ(env.icon(path), QStringLiteral("file:") + path);
}

TEST(MacIconCache, NetworkTargetsNeverTouchTheFileSystem)
{
    IconEnv env;
    // Covers URL schemes in lower and upper case and host paths with backslashes or slashes; all
    // must be recognised from the text alone.
    for (const char *target : {"smb://host/share", "\\\\host\\share\\x", "AFP://host/vol", "//host/share/x"})
        EXPECT_EQ(env.icon(QString::fromUtf8(target)), QStringLiteral("stock:network")) << target;
    EXPECT_EQ(IconEnv::file_requests(), 0);
}

// The counterpart of the test above: an icon found for an existing file is kept, so removing the
// file changes neither the name nor the single provider request.
TEST(MacIconCache, ExistingTargetKeepsItsIconAfterDeletion)
{
    IconEnv env;
    const QString path = env.file(QStringLiteral("kept.txt"));
    EXPECT_EQ(env.icon(path), QStringLiteral("file:") + path);
    QFile::remove(path);
    EXPECT_EQ(env.icon(path), QStringLiteral("file:") + path);
    EXPECT_EQ(IconEnv::file_requests(), 1);
}

// ---- the desktop icon -----------------------------------------------------------

struct DesktopRow
{
    const char *name;
    PlatformProfile profile;
    bool icon_files;
    // Content of user-dirs.dirs; when empty, the file is not written at all.
    QByteArray user_dirs;
    const char *desktop_folder; // made below the home folder when set
    QString expected;           // "~" is the canonical home folder
};

class MacDesktopIcon : public ::testing::TestWithParam<DesktopRow>
{
};

// Asks twice. The second answer must have the same name and add nothing to the provider's log,
// which shows that the icon was kept.
TEST_P(MacDesktopIcon, ComesFromTheBestSourceOnceAndIsKept)
{
    const DesktopRow &row = GetParam();
    IconEnv env(row.profile);
    if (row.icon_files)
        env.install_icon_files();
    // Written before the first request, as the desktop folder may be looked up in it and the
    // result is kept from then on.
    if (!row.user_dirs.isEmpty())
        test::writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"), row.user_dirs);
    if (row.desktop_folder)
        QDir().mkpath(QDir::homePath() + QLatin1Char('/') + QLatin1String(row.desktop_folder));
    QString expected = row.expected;
    // Names without "~", such as "stock:computer", pass through unchanged.
    expected.replace(QLatin1Char('~'), QDir::homePath());

    EXPECT_EQ(name_of(env.object->get_desktop_icon()), expected);
    // The size is noted and not compared with a fixed number, because how often the provider is
    // asked the first time depends on the source the row leads to.
    const qsizetype asked = provider_requests().size();
    EXPECT_EQ(name_of(env.object->get_desktop_icon()), expected);
    EXPECT_EQ(provider_requests().size(), asked);
}

// On the mac the picture file wins over the Desktop folder, and the stock computer is used when
// there is neither. The Linux rows install the picture files too and must not get "image:48";
// there the folder comes from the XDG setting, so "$HOME/Bureau" gives "file:~/Bureau".
INSTANTIATE_TEST_SUITE_P(
    Rows, MacDesktopIcon,
    ::testing::Values(DesktopRow{"MacIconFile", PlatformProfile::mac, true, {}, "Desktop", "image:48"},
                      DesktopRow{"MacDesktopFolder", PlatformProfile::mac, false, {}, "Desktop", "file:~/Desktop"},
                      DesktopRow{"MacComputer", PlatformProfile::mac, false, {}, nullptr, "stock:computer"},
                      DesktopRow{"LinuxXdgDesktopFolder", PlatformProfile::linux, true,
                                 "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "Bureau", "file:~/Bureau"},
                      DesktopRow{"LinuxWithoutDesktopFolder", PlatformProfile::linux, true, {}, nullptr,
                                 "stock:computer"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the system-icon catalogue ------------------------------------------------

QStringList rows_of(const QList<SystemIconDescriptor> &catalogue, const std::function<QString(QString)> &shorten)
{
    // Turns each descriptor into one line so that a mismatch is easy to read and the order is
    // checked along with the content. Only the target is shortened, as it is the field that holds
    // machine-dependent paths.
    QStringList out;
    for (const SystemIconDescriptor &d : catalogue)
        out.append(QStringList{d.id, d.name, shorten(d.target), d.icon_type, d.category}.join(QStringLiteral(" | ")));
    return out;
}

// Requires the whole home path or a slash after it. With the home "/home/u", "/home/u/Music"
// becomes "~/Music", but "/home/u2/Music" stays as it is.
QString home_as_tilde(QString path)
{
    if (path == QDir::homePath() || path.startsWith(QDir::homePath() + QLatin1Char('/')))
        path = QLatin1Char('~') + path.mid(QDir::homePath().size());
    return path;
}

// Compares the whole list, so an entry added, dropped or moved fails here.
TEST(MacSystemIconCatalogue, MacListsAllFourteenEntriesInOrder)
{
    const ScopedProfile profile(PlatformProfile::mac);
    MacIntegration object;
    // None of the applications exists on this machine: their paths stand
    // all the same.
    EXPECT_EQ(rows_of(object.get_windows_system_icons(), home_as_tilde),
              (QStringList{
                  "this_pc | Computer | mac:computer | Computer | System",
                  "mac_finder | Finder | /System/Library/CoreServices/Finder.app | App | System",
                  "mac_applications | Applications | /Applications | Folder | System",
                  "recycle_bin | Trash | mac:trash | Trash | System",
                  "mac_settings | System Settings | /System/Applications/System Settings.app | Settings | System",
                  "user_files | Home | ~ | Folder | Personal",
                  "mac_documents | Documents | ~/Documents | Folder | Personal",
                  "mac_pictures | Pictures | ~/Pictures | Folder | Personal",
                  "mac_music | Music | ~/Music | Folder | Personal",
                  "mac_videos | Movies | ~/Movies | Folder | Personal",
                  "mac_downloads | Downloads | ~/Downloads | Folder | Personal",
                  "mac_activity | Activity Monitor | /System/Applications/Utilities/Activity Monitor.app | App | Admin",
                  "mac_terminal | Terminal | /System/Applications/Utilities/Terminal.app | App | Admin",
                  "mac_calculator | Calculator | /System/Applications/Calculator.app | App | Tools",
              }));
}

// The caller may change a returned list without affecting the next one, and an id never occurs
// twice in a list, under either profile.
TEST(MacSystemIconCatalogue, EveryCallGivesANewListWithUniqueIds)
{
    for (const PlatformProfile p : {PlatformProfile::mac, PlatformProfile::linux}) {
        const ScopedProfile profile(p);
        MacIntegration object;
        QList<SystemIconDescriptor> first = object.get_windows_system_icons();
        ASSERT_FALSE(first.isEmpty());
        // Changes an entry in the caller's list; if the object handed out its own data, the next
        // call would return "changed" instead of "Computer".
        first.front().name = QStringLiteral("changed");
        const QList<SystemIconDescriptor> second = object.get_windows_system_icons();
        ASSERT_FALSE(second.isEmpty());
        EXPECT_EQ(second.front().name, QStringLiteral("Computer"));
        QSet<QString> ids;
        for (const SystemIconDescriptor &d : second)
            ids.insert(d.id);
        // A set drops duplicates, so a repeated id would make it smaller than the list.
        EXPECT_EQ(ids.size(), second.size());
    }
}

struct LinuxCatalogueRow
{
    const char *name;
    // Pairs of a place and the bytes of a desktop entry. The place is a short folder name and the
    // file name, such as "2/xterm.desktop", the same form in which the expected targets are
    // written.
    std::vector<std::pair<const char *, QByteArray>> entries;
    QByteArray user_dirs;
    QStringList expected;
};

class LinuxSystemIconCatalogue : public ::testing::TestWithParam<LinuxCatalogueRow>
{
};

// Entries and user folders are written before the object is made and asked, so the list is built
// from the finished set-up.
TEST_P(LinuxSystemIconCatalogue, MapsEntriesToTheDesktopEntriesThatExist)
{
    const test::DesktopFolders folders;
    for (const auto &[where, bytes] : GetParam().entries)
        folders.put(QString::fromLatin1(where), bytes);
    if (!GetParam().user_dirs.isEmpty())
        test::writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"),
                        GetParam().user_dirs);
    MacIntegration object;
    // Application paths are first cut to their short form, as in "1/galculator.desktop", and then
    // home paths to "~". The result no longer depends on where the temporary folders are.
    EXPECT_EQ(rows_of(object.get_windows_system_icons(),
                      [&folders](const QString &t) { return home_as_tilde(folders.short_path(t)); }),
              GetParam().expected);
}

// The places when no user-dirs.dirs is written. The id mac_videos is the same as on the mac, but
// the name and folder are Videos, not Movies.
const QStringList kLinuxPlaces = {
    "user_files | Home | ~ | Folder | Personal",
    "mac_documents | Documents | ~/Documents | Folder | Personal",
    "mac_pictures | Pictures | ~/Pictures | Folder | Personal",
    "mac_music | Music | ~/Music | Folder | Personal",
    "mac_videos | Videos | ~/Videos | Folder | Personal",
    "mac_downloads | Downloads | ~/Downloads | Folder | Personal",
};

// The computer row comes first in each expected list. Finder, trash and settings go before the
// places, terminal and calculator after them, so a row states only what differs.
QStringList linux_rows(const QStringList &before_places, const QStringList &places, const QStringList &after)
{
    return QStringList{"this_pc | Computer | mac:computer | Computer | System"} + before_places + places + after;
}

// In the second row the hidden Terminal entry in "u" also masks the one of the same name in "1",
// so the terminal becomes XTerm. The settings entry with NoDisplay is passed over for the next
// candidate, and the system monitor entry, which has nothing but a name, yields no row. Names come
// from the entries, so mac_finder is called Files. In the third row only two folders are
// configured: Documents moves to "~/Dokumente" and Videos to "/media/films", which lies outside
// the home and keeps its full path, while the others keep their defaults.
INSTANTIATE_TEST_SUITE_P(
    Rows, LinuxSystemIconCatalogue,
    ::testing::Values(
        LinuxCatalogueRow{"NoApplicationsLeavesThemOut",
                          {},
                          {},
                          linux_rows({"recycle_bin | Trash | mac:trash | Trash | System"}, kLinuxPlaces, {})},
        LinuxCatalogueRow{
            "FirstExistingCandidateUnderItsOwnName",
            {{"1/org.gnome.Nautilus.desktop", test::app_entry("Files")},
             {"2/thunar.desktop", test::app_entry("Thunar")},
             {"u/org.gnome.Terminal.desktop", test::app_entry("Terminal", "Hidden=true\n")},
             {"1/org.gnome.Terminal.desktop", test::app_entry("Terminal")},
             {"2/xterm.desktop", test::app_entry("XTerm")},
             {"1/org.kde.systemsettings.desktop", test::app_entry("KDE Settings", "NoDisplay=true\n")},
             {"2/systemsettings.desktop", test::app_entry("System Settings")},
             {"1/galculator.desktop", test::app_entry("Galculator")},
             {"2/gnome-system-monitor.desktop", "[Desktop Entry]\nName=Broken\n"}},
            {},
            linux_rows({"mac_finder | Files | 1/org.gnome.Nautilus.desktop | App | System",
                        "recycle_bin | Trash | mac:trash | Trash | System",
                        "mac_settings | System Settings | 2/systemsettings.desktop | Settings | System"},
                       kLinuxPlaces,
                       {"mac_terminal | XTerm | 2/xterm.desktop | App | Admin",
                        "mac_calculator | Galculator | 1/galculator.desktop | App | Tools"})},
        LinuxCatalogueRow{"PlacesAreTheXdgUserFolders",
                          {},
                          "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_VIDEOS_DIR=\"/media/films\"\n",
                          linux_rows({"recycle_bin | Trash | mac:trash | Trash | System"},
                                     {"user_files | Home | ~ | Folder | Personal",
                                      "mac_documents | Documents | ~/Dokumente | Folder | Personal",
                                      "mac_pictures | Pictures | ~/Pictures | Folder | Personal",
                                      "mac_music | Music | ~/Music | Folder | Personal",
                                      "mac_videos | Videos | /media/films | Folder | Personal",
                                      "mac_downloads | Downloads | ~/Downloads | Folder | Personal"},
                                     {})}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
