#include "base/config.h"
#include "platform/linux/file_identity.h"
#include "platform/linux/identity_walk.h"
#include "platform/native/shell/com_runtime_standin.h"
#include "platform/native/shell/shell_links_standin.h"
#include "platform/native/win32/win32_files_standin.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;
namespace native = platform::native;
namespace win = platform::windows;

namespace {

// In canonical form: lower-case, hyphenated, 36 characters. The refusal tables below derive their
// bad inputs from it, so a value without any letters would make the upper-case rows equal to the
// valid text.
const QString kUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Builds the expected path by hand instead of asking get_tracking_links_dir, which creates the
// folder. Tests can therefore use it to check that the links folder does not exist.
QString linksDirPath()
{
    return config::get_app_data_dir() + QStringLiteral("/links");
}

// A capture of warnings written while it lives.
class LogCapture
{
public:
    // The list is emptied before the handler goes in, so lines left by an earlier capture are not
    // counted. It has to be static because Qt takes a plain function pointer, which carries no
    // object; captures therefore share one list.
    LogCapture() { s_lines.clear(); m_previous = qInstallMessageHandler(&LogCapture::handler); }
    // Puts back the handler that was active before, so captures have to end in the reverse order
    // of their start.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList &lines() const { return s_lines; }

private:
    // The message type is ignored, so a debug line counts just as a warning does. Nothing is
    // passed on to the previous handler, which keeps captured lines out of the test output.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        s_lines.append(message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// The windows profile with stand-ins for drives and shell links: drive E is
// a fixed drive whose root is a temporary folder.
struct WindowsStandIns
{
    WindowsStandIns()
        : profile(PlatformProfile::windows)
        , driveRoot(test::makeTempDir(QStringLiteral("drive-e")))
        , files(std::make_shared<native::StandInWin32FileApi>())
        , links(std::make_shared<native::StandInShellLinkApi>())
    {
        files->set_drive(u'E', {native::drive_type::fixed, kSerial, driveRoot, true});
        native::set_win32_file_api(files);
        // Resolving a moved target searches below these roots, so a test has to move its files
        // within driveRoot to have them found again.
        links->set_search_roots({driveRoot});
        native::set_shell_link_api(links);
        native::set_com_runtime_api(std::make_shared<native::StandInComRuntime>());
    }

    // The top bit is set on purpose of range: as a signed 32-bit number this serial would be
    // negative, so a look-up that narrowed it that way and widened it again would no longer match
    // the drive.
    static constexpr std::uint32_t kSerial = 0xA1B2C3D4u;
    ScopedProfile profile;
    QString driveRoot;
    std::shared_ptr<native::StandInWin32FileApi> files;
    std::shared_ptr<native::StandInShellLinkApi> links;
};

} // namespace

// ---- Extended-length prefix ------------------------------------------------

TEST(FileIdentity, StripExtendedPrefix)
{
    struct Row
    {
        const char *name;
        QString input;
        QString expected;
    };
    const Row rows[] = {
        {"extended unc", QStringLiteral("\\\\?\\UNC\\server\\share\\f.txt"), QStringLiteral("\\\\server\\share\\f.txt")},
        {"extended drive", QStringLiteral("\\\\?\\C:\\Users\\a.txt"), QStringLiteral("C:\\Users\\a.txt")},
        {"plain drive path", QStringLiteral("C:\\Users\\a.txt"), QStringLiteral("C:\\Users\\a.txt")},
        {"lower-case unc matches only the short prefix", QStringLiteral("\\\\?\\unc\\server\\share"),
         QStringLiteral("unc\\server\\share")},
        {"plain unc", QStringLiteral("\\\\server\\share"), QStringLiteral("\\\\server\\share")},
        {"prefix alone", QStringLiteral("\\\\?\\"), QString()},
        {"empty", QString(), QString()},
        {"forward slashes are not the prefix", QStringLiteral("//?/C:/a"), QStringLiteral("//?/C:/a")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(win::_strip_win32_extended_prefix(row.input), row.expected) << row.name;
}

// ---- Resolve flags ---------------------------------------------------------

TEST(FileIdentity, ResolveFlags)
{
    // The time-out in milliseconds fills the upper 16 bits and the lower half stays 0x55. For
    // example 2000 is 0x7D0, shifted by 16 it is 0x7D00000, and with the low half it gives
    // 0x7D00055. The field holds at most 65535, so 70000 is cut to 0xFFFF; unclamped, its excess
    // bit would be lost and a much shorter wait would result. Negative values become 0.
    struct Row
    {
        const char *name;
        int timeout;
        std::uint32_t flags;
    };
    const Row rows[] = {
        {"deletion look-up", 2000, 0x7D00055u},
        {"quick look-up", 2500, 0x9C40055u},
        {"reconcile", 3000, 0xBB80055u},
        {"no time-out", 0, 0x55u},
        {"largest time-out", 65535, 0xFFFF0055u},
        {"too long is clamped", 70000, 0xFFFF0055u},
        {"negative is clamped", -5, 0x55u},
    };
    for (const Row &row : rows)
        EXPECT_EQ(win::lnk_resolve_flags(row.timeout), row.flags) << row.name;
}

// ---- Drive roots by serial -------------------------------------------------

TEST(FileIdentity, DriveRootsBySerial)
{
    ScopedProfile windows(PlatformProfile::windows);
    // Seven of the eight drives carry this serial, so the drive type and the mask, not the serial,
    // decide which of them are found: fixed, removable and ramdisk count, while remote, cdrom and
    // unknown do not. G alone has another serial.
    constexpr std::uint32_t wanted = 0x1234ABCDu;
    auto api = std::make_shared<native::StandInWin32FileApi>();
    api->set_drive(u'C', {native::drive_type::fixed, wanted, {}, true});
    api->set_drive(u'D', {native::drive_type::removable, wanted, {}, true});
    api->set_drive(u'E', {native::drive_type::ramdisk, wanted, {}, true});
    api->set_drive(u'G', {native::drive_type::fixed, 0x99u, {}, true});
    api->set_drive(u'N', {native::drive_type::remote, wanted, {}, true});
    api->set_drive(u'R', {native::drive_type::cdrom, wanted, {}, true});
    api->set_drive(u'U', {native::drive_type::unknown, wanted, {}, true});
    api->set_drive(u'H', {native::drive_type::fixed, wanted, {}, false}); // hidden from the mask
    native::set_win32_file_api(api);

    struct Row
    {
        const char *name;
        std::optional<QString> hint;
        QStringList expected;
    };
    // The answer without a usable hint. H is not in it although its serial and type fit, because a
    // drive outside the mask is reached only when the hint names it.
    const QStringList alphabetical{"C:\\", "D:\\", "E:\\"};
    // A usable hint moves its drive to the front and the drive is not listed a second time. The
    // hint is accepted as a letter and a colon, in either case, with trailing slashes of either
    // kind; a longer path such as E:\photos is no drive hint and changes nothing. N shows that a
    // hinted drive still has to be of a searched type.
    const Row rows[] = {
        {"hint E with backslash", QStringLiteral("E:\\"), {"E:\\", "C:\\", "D:\\"}},
        {"hint lower-case d", QStringLiteral("d:"), {"D:\\", "C:\\", "E:\\"}},
        {"hint with slashes", QStringLiteral("E://"), {"E:\\", "C:\\", "D:\\"}},
        {"hint naming a folder", QStringLiteral("E:\\photos"), alphabetical},
        {"no hint", std::nullopt, alphabetical},
        {"empty hint", QString(), alphabetical},
        {"network hint", QStringLiteral("N:"), alphabetical},
        {"hint missing from the mask is tried", QStringLiteral("H:"), {"H:\\", "C:\\", "D:\\", "E:\\"}},
        {"unknown hint letter is dropped", QStringLiteral("F:"), alphabetical},
        {"not a letter", QStringLiteral("1:"), alphabetical},
    };
    for (const Row &row : rows)
        EXPECT_EQ(win::_find_drive_roots_by_serial(wanted, row.hint), row.expected) << row.name;

    // Another serial picks another drive, so the list does depend on the number asked for.
    EXPECT_EQ(win::_find_drive_roots_by_serial(0x99u), QStringList{"G:\\"});
    // Serials are 32-bit but arrive as signed 64-bit numbers. Neither -1 nor the wanted serial
    // plus 2^32 may match; cut to 32 bits, the second, 0x11234ABCD, would turn into 0x1234ABCD and
    // wrongly find C, D and E.
    EXPECT_TRUE(win::_find_drive_roots_by_serial(-1).isEmpty());
    EXPECT_TRUE(win::_find_drive_roots_by_serial(std::int64_t(wanted) + (std::int64_t(1) << 32)).isEmpty());
}

TEST(FileIdentity, HintMissingFromTheMaskIsAskedThenDropped)
{
    ScopedProfile windows(PlatformProfile::windows);
    auto api = std::make_shared<native::StandInWin32FileApi>();
    api->set_drive(u'C', {native::drive_type::fixed, 7u, {}, true});
    native::set_win32_file_api(api);

    EXPECT_EQ(win::_find_drive_roots_by_serial(7, QStringLiteral("f:\\")), QStringList{"C:\\"});
    EXPECT_EQ(api->drive_type_queries(), (QStringList{"F:\\", "C:\\"}));
}

// ---- Links folder and deletion ---------------------------------------------

TEST(FileIdentity, LinksFolderIsStableAndCreatedOnEveryProfile)
{
    // The folder is made under the non-Windows profiles too. Calling twice covers both the
    // creating call and the one that finds the folder already there.
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::windows, PlatformProfile::linux}) {
        ScopedProfile scoped(profile);
        const QString first = win::get_tracking_links_dir();
        EXPECT_EQ(first, linksDirPath());
        EXPECT_EQ(win::get_tracking_links_dir(), first);
        EXPECT_TRUE(QFileInfo(first).isDir());
    }
}

TEST(FileIdentity, LinksFolderBlockedByAFileThrows)
{
    // A plain file takes the folder's place, so creating the folder must fail. The getter lets
    // that error out, but deletion has to stay quiet, since a caller that tidies up a shortcut has
    // nothing to gain from the exception.
    ASSERT_TRUE(test::writeFile(linksDirPath(), "in the way"));
    EXPECT_THROW(win::get_tracking_links_dir(), std::filesystem::filesystem_error);
    EXPECT_NO_THROW(win::delete_tracking_lnk(kUuid));
}

TEST(FileIdentity, DeleteRefusesAnythingButCanonicalUuidText)
{
    // Bait files that a path built from the raw text would reach.
    const QString dataDir = config::get_app_data_dir();
    // Where the raw text would lead: "../victim" below the links folder with ".lnk" added is this
    // very file, and so is the absolute-path row once the suffix is added. Deleting by unchecked
    // text would remove it.
    const QString outside = dataDir + QStringLiteral("/victim.lnk");
    const QString upper = kUuid.toUpper();
    struct Row
    {
        const char *name;
        std::optional<QString> uuid;
    };
    // Whitespace around a uuid is trimmed before the check, so the row of blanks, which includes a
    // no-break space, ends up like the empty one. The other rows keep a difference that trimming
    // does not remove.
    const Row rows[] = {
        {"absent", std::nullopt},
        {"empty", QString()},
        {"blanks", QStringLiteral(" \t\u00a0")},
        {"parent folder", QStringLiteral("../victim")},
        {"separator", QStringLiteral("sub/") + kUuid},
        {"backslash", QStringLiteral("..\\victim")},
        {"absolute path", dataDir + QStringLiteral("/victim")},
        {"upper-case", upper},
        {"braces", QStringLiteral("{") + kUuid + QStringLiteral("}")},
        {"without hyphens", QString(kUuid).remove(u'-')},
        {"one short", kUuid.chopped(1)},
        {"suffix already there", kUuid + QStringLiteral(".lnk")},
    };
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::windows}) {
        ScopedProfile scoped(profile);
        for (const Row &row : rows) {
            // The bait is written anew for each row, so a row that removed it fails alone and does
            // not make the following rows fail as well.
            ASSERT_TRUE(test::writeFile(outside, "bait"));
            ASSERT_TRUE(test::writeFile(dataDir + "/" + upper + ".lnk", "bait"));
            win::delete_tracking_lnk(row.uuid);
            EXPECT_TRUE(QFileInfo::exists(outside)) << row.name;
            EXPECT_TRUE(QFileInfo::exists(dataDir + "/" + upper + ".lnk")) << row.name;
            // A refused text must stop before the links folder is touched. This check holds only
            // as long as no earlier step of the test asks for the folder through its getter.
            EXPECT_FALSE(QFileInfo::exists(linksDirPath())) << row.name << ": links folder created";
            EXPECT_EQ(win::tracking_lnk_path(row.uuid), std::nullopt) << row.name;
        }
    }
}

TEST(FileIdentity, DeleteRemovesTheTrimmedUuidsShortcut)
{
    // Deleting is not tied to the windows profile: the shortcut file goes under mac as well,
    // although that profile never writes one.
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::windows}) {
        ScopedProfile scoped(profile);
        const QString lnk = linksDirPath() + "/" + kUuid + ".lnk";
        // A second valid uuid shows that only the named shortcut is removed, not the folder's
        // contents.
        const QString other = linksDirPath() + "/" + QStringLiteral("1b4e28ba-2fa1-41d2-883f-0016d3cca427.lnk");
        ASSERT_TRUE(test::writeFile(lnk, "x"));
        ASSERT_TRUE(test::writeFile(other, "y"));
        win::delete_tracking_lnk(QStringLiteral("  ") + kUuid + QStringLiteral("\n"));
        EXPECT_FALSE(QFileInfo::exists(lnk));
        EXPECT_TRUE(QFileInfo::exists(other));
        EXPECT_NO_THROW(win::delete_tracking_lnk(kUuid)); // already gone
        EXPECT_EQ(win::tracking_lnk_path(QStringLiteral(" ") + kUuid), lnk);
    }
}

TEST(FileIdentity, DeleteLeavesAFolderOfThatName)
{
    // A folder with exactly the shortcut's name must survive, as only a file is ever deleted under
    // that path.
    const QString lnk = linksDirPath() + "/" + kUuid + ".lnk";
    ASSERT_TRUE(QDir().mkpath(lnk));
    win::delete_tracking_lnk(kUuid);
    EXPECT_TRUE(QFileInfo(lnk).isDir());
}

// ---- Outside Windows -------------------------------------------------------

// Under linux the identity is the path's own device and inode (the walk's
// tests cover it); everything that needs a shortcut answers nothing there too.
TEST(FileIdentity, MacAndLinuxAnswerNothingAndWriteNothing)
{
    WindowsStandIns standIns; // even with working stand-ins installed
    const QString target = standIns.driveRoot + QStringLiteral("/a.txt");
    ASSERT_TRUE(test::writeFile(target, "hello"));
    const QString lnk = linksDirPath() + "/" + kUuid + ".lnk";

    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        ScopedProfile scoped(profile);
        if (profile == PlatformProfile::mac) {
            EXPECT_EQ(win::get_file_id(target), std::nullopt);
        } else {
            // The one call that has an answer here: linux gets the same identity that the walk's
            // own function computes, while mac gets none.
            EXPECT_EQ(win::get_file_id(target), platform::posix_file_id(target));
        }
        EXPECT_FALSE(win::create_tracking_lnk(target, lnk));
        EXPECT_FALSE(QFileInfo::exists(lnk));
        // Creating a shortcut is refused before the links folder is made, so even the empty folder
        // must not appear.
        EXPECT_FALSE(QFileInfo::exists(linksDirPath()));
        EXPECT_EQ(win::resolve_by_file_id(WindowsStandIns::kSerial, 1, QStringLiteral("E:"), false), std::nullopt);
        EXPECT_EQ(win::resolve_tracking_lnk(lnk, false, 2000), std::nullopt);
        EXPECT_EQ(win::resolve_lnk_target_strict(lnk), std::nullopt);
    }
}

TEST(FileIdentity, DefaultNativeLayerFindsNothingUnderWindows)
{
    ScopedProfile windows(PlatformProfile::windows);
    const QString target = test::makeTempDir() + QStringLiteral("/a.txt");
    ASSERT_TRUE(test::writeFile(target, "hello"));
    // The optional can be dereferenced unchecked because the uuid is canonical; only refused text
    // gives an absent path.
    const QString lnk = *win::tracking_lnk_path(kUuid);
    EXPECT_EQ(win::get_file_id(target), std::nullopt);
    EXPECT_FALSE(win::create_tracking_lnk(target, lnk));
    EXPECT_FALSE(QFileInfo::exists(lnk));
    EXPECT_EQ(win::resolve_by_file_id(1, 1, QStringLiteral("C:")), std::nullopt);
    EXPECT_EQ(win::resolve_lnk_target_strict(lnk), std::nullopt);
    // The COM resolve raises when the native layer cannot do its work, whereas the calls above
    // turn the same lack into absent or false.
    EXPECT_THROW(win::_com_resolve_lnk(lnk, 2000), native::NativeError);
}

// ---- Windows with the stand-ins --------------------------------------------

TEST(FileIdentity, IdentityFollowsAMoveOnItsDrive)
{
    WindowsStandIns standIns;
    const QString original = standIns.driveRoot + QStringLiteral("/report.txt");
    const QString folder = standIns.driveRoot + QStringLiteral("/projects");
    ASSERT_TRUE(test::writeFile(original, "data"));
    ASSERT_TRUE(QDir().mkpath(folder));

    const auto fileId = win::get_file_id(original);
    ASSERT_TRUE(fileId);
    EXPECT_EQ(fileId->vol_serial, WindowsStandIns::kSerial);
    const auto folderId = win::get_file_id(folder);
    ASSERT_TRUE(folderId);
    EXPECT_NE(folderId->file_index, fileId->file_index);

    const QString moved = folder + QStringLiteral("/renamed.txt");
    // A rename on one file system keeps the file's identity, so the serial and index read before
    // the move still have to lead to the file, now under another folder and name.
    ASSERT_TRUE(QFile::rename(original, moved));

    const auto serial = static_cast<std::int64_t>(fileId->vol_serial);
    const auto index = static_cast<std::int64_t>(fileId->file_index);
    // The last argument is the wanted kind: false for a file, true for a folder, absent for
    // either. The hint only sets where the search begins, so the wrong drive C still ends at E;
    // the wrong kind or a serial no drive has gives nothing.
    EXPECT_EQ(win::resolve_by_file_id(serial, index, QStringLiteral("E:"), false), moved);
    EXPECT_EQ(win::resolve_by_file_id(serial, index), moved);
    EXPECT_EQ(win::resolve_by_file_id(serial, index, QStringLiteral("C:"), std::nullopt), moved);
    EXPECT_EQ(win::resolve_by_file_id(serial, index, QStringLiteral("E:"), true), std::nullopt);
    EXPECT_EQ(win::resolve_by_file_id(serial, static_cast<std::int64_t>(folderId->file_index), {}, true), folder);
    EXPECT_EQ(win::resolve_by_file_id(serial + 1, index), std::nullopt);

    QFile::remove(moved);
    EXPECT_EQ(win::resolve_by_file_id(serial, index), std::nullopt);
}

TEST(FileIdentity, GetFileIdAnswersAbsentForWhatCannotBeOpened)
{
    WindowsStandIns standIns;
    EXPECT_EQ(win::get_file_id(standIns.driveRoot + QStringLiteral("/missing.txt")), std::nullopt);
    EXPECT_EQ(win::get_file_id(QString()), std::nullopt);
    EXPECT_EQ(win::get_file_id(QStringLiteral("\\\\server\\share\\f.txt")), std::nullopt);
    // The folder exists, and Linux treats repeated slashes as one, so opening this text would
    // work. It is absent only because a path that starts with two slashes reads as a network path.
    EXPECT_EQ(win::get_file_id(QStringLiteral("//") + standIns.driveRoot), std::nullopt);
}

TEST(FileIdentity, TrackingShortcutRoundTrip)
{
    WindowsStandIns standIns;
    const QString original = standIns.driveRoot + QStringLiteral("/notes.txt");
    ASSERT_TRUE(test::writeFile(original, "data"));
    const QString lnk = *win::tracking_lnk_path(kUuid);

    // The order of the steps below matters: the shortcut is first resolved with its target in
    // place, then the target moves, and only a resolve that finds the right kind may change what
    // the file stores.
    ASSERT_TRUE(win::create_tracking_lnk(original, lnk));
    ASSERT_TRUE(QFileInfo::exists(lnk));
    EXPECT_EQ(win::resolve_lnk_target_strict(lnk), original);
    EXPECT_EQ(win::resolve_tracking_lnk(lnk, false, 2000), original);
    EXPECT_EQ(standIns.links->last_resolve_flags(), 0x7D00055u);

    // Folder and name both change, so looking in the old folder or for the old name would not find
    // the file.
    const QString moved = standIns.driveRoot + QStringLiteral("/archive/notes-2024.txt");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).absolutePath()));
    ASSERT_TRUE(QFile::rename(original, moved));

    EXPECT_EQ(win::resolve_lnk_target_strict(lnk), original); // read as stored, not resolved
    EXPECT_EQ(win::resolve_tracking_lnk(lnk, true), std::nullopt); // wrong kind: nothing saved
    EXPECT_EQ(win::resolve_lnk_target_strict(lnk), original);
    EXPECT_EQ(win::resolve_tracking_lnk(lnk, std::nullopt, 2500), moved);
    EXPECT_EQ(standIns.links->last_resolve_flags(), 0x9C40055u);
    // The strict read never searches, so it can give the new path only if the resolve before it
    // wrote that path into the shortcut.
    EXPECT_EQ(win::resolve_lnk_target_strict(lnk), moved); // the resolution was saved

    // Retargeting replaces the shortcut.
    const QString other = standIns.driveRoot + QStringLiteral("/other.txt");
    ASSERT_TRUE(test::writeFile(other, "x"));
    ASSERT_TRUE(win::create_tracking_lnk(other, lnk));
    EXPECT_EQ(win::resolve_lnk_target_strict(lnk), other);

    QFile::remove(other);
    EXPECT_EQ(win::resolve_tracking_lnk(lnk), std::nullopt); // gone for good
}

TEST(FileIdentity, TrackingShortcutToAFolder)
{
    WindowsStandIns standIns;
    const QString folder = standIns.driveRoot + QStringLiteral("/photos");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString lnk = *win::tracking_lnk_path(kUuid);
    ASSERT_TRUE(win::create_tracking_lnk(folder, lnk));
    const QString moved = standIns.driveRoot + QStringLiteral("/pictures");
    ASSERT_TRUE(QDir().rename(folder, moved));
    // The wrong kind is asked first on purpose: that refusal must leave the shortcut usable for
    // the matching question that follows.
    EXPECT_EQ(win::resolve_tracking_lnk(lnk, false), std::nullopt);
    EXPECT_EQ(win::resolve_tracking_lnk(lnk, true), moved);
}

TEST(FileIdentity, CreateWritesOnlyUuidShortcutsInTheLinksFolder)
{
    WindowsStandIns standIns;
    const QString target = standIns.driveRoot + QStringLiteral("/a.txt");
    ASSERT_TRUE(test::writeFile(target, "x"));
    // Asking for the folder creates it, so the paths with "/../" and "/sub/" start from a real
    // folder and no row is refused just because the links folder is absent.
    const QString links = win::get_tracking_links_dir();
    const QString dataDir = config::get_app_data_dir();

    struct Row
    {
        const char *name;
        QString target;
        QString lnk;
    };
    // The shortcut path must be a direct child of the links folder, named by a canonical uuid and
    // ".lnk", and the target must be neither blank nor on the network. Each row breaks one of
    // these rules and keeps the rest.
    const Row rows[] = {
        {"escape by parent folder", target, links + "/../" + kUuid + ".lnk"},
        {"other folder", target, standIns.driveRoot + "/" + kUuid + ".lnk"},
        {"sub-folder", target, links + "/sub/" + kUuid + ".lnk"},
        {"not a uuid", target, links + "/startup.lnk"},
        {"upper-case uuid", target, links + "/" + kUuid.toUpper() + ".lnk"},
        {"other suffix", target, links + "/" + kUuid + ".url"},
        {"links folder itself", target, links},
        {"network target", QStringLiteral("\\\\server\\share\\a.txt"), links + "/" + kUuid + ".lnk"},
        {"blank target", QStringLiteral("  "), links + "/" + kUuid + ".lnk"},
    };
    for (const Row &row : rows) {
        EXPECT_FALSE(win::create_tracking_lnk(row.target, row.lnk)) << row.name;
        // Tests for a file, not for mere existence, because the row that names the links folder
        // itself points at a folder that is there.
        EXPECT_FALSE(QFileInfo(row.lnk).isFile()) << row.name;
    }
    EXPECT_FALSE(QFileInfo::exists(dataDir + "/" + kUuid + ".lnk"));
    // A harmless "/./" is accepted, so the folder comparison works on the normalised path and not
    // on the raw text.
    EXPECT_TRUE(win::create_tracking_lnk(target, links + "/./" + kUuid + ".lnk"));
}

TEST(FileIdentity, ResolveTrackingLnkReportsEveryFailureAsAbsent)
{
    WindowsStandIns standIns;
    const QString target = standIns.driveRoot + QStringLiteral("/a.txt");
    ASSERT_TRUE(test::writeFile(target, "x"));
    const QString lnk = *win::tracking_lnk_path(kUuid);

    EXPECT_EQ(win::resolve_tracking_lnk(lnk), std::nullopt); // no shortcut file
    ASSERT_TRUE(test::writeFile(lnk, "not a shortcut"));
    EXPECT_EQ(win::resolve_tracking_lnk(lnk), std::nullopt);

    ASSERT_TRUE(win::create_tracking_lnk(target, lnk));
    standIns.links->set_forced_resolve_result(native::kE_FAIL);
    {
        // The capture covers both calls: the first failure writes the line, the second has to stay
        // silent while still answering absent.
        LogCapture capture;
        EXPECT_EQ(win::resolve_tracking_lnk(lnk), std::nullopt);
        EXPECT_EQ(win::resolve_tracking_lnk(lnk), std::nullopt);
        ASSERT_EQ(capture.lines().size(), 1); // logged once per run
        // The result code is printed as a signed 32-bit number: E_FAIL is 0x80004005, and
        // 0x100000000 minus that is 0x7FFFBFFB, hence the minus sign and the digits.
        EXPECT_TRUE(capture.lines().first().contains("IShellLinkW::Resolve failed: hr=-0x7fffbffb"))
            << capture.lines().first().toStdString();
    }
    // The forced Resolve result is cleared first, so the next two failures can come only from the
    // object that cannot be created.
    standIns.links->set_forced_resolve_result(std::nullopt);
    standIns.links->set_creation_failure(native::kREGDB_E_CLASSNOTREG);
    EXPECT_EQ(win::resolve_tracking_lnk(lnk), std::nullopt);
    EXPECT_FALSE(win::create_tracking_lnk(target, lnk)); // the shell-link object cannot be made
}

TEST(FileIdentity, ComResolve)
{
    WindowsStandIns standIns;
    const QString target = standIns.driveRoot + QStringLiteral("/a.txt");
    ASSERT_TRUE(test::writeFile(target, "x"));
    const QString folder = test::makeTempDir();

    // Not a shortcut: absent, no exception.
    const QString notLnk = folder + QStringLiteral("/plain.lnk");
    ASSERT_TRUE(test::writeFile(notLnk, "plain text"));
    EXPECT_EQ(win::_com_resolve_lnk(notLnk, 2000), std::nullopt);
    EXPECT_EQ(win::_com_resolve_lnk(folder + QStringLiteral("/missing.lnk"), 2000), std::nullopt);

    // A shortcut to a Control Panel item has no file-system path.
    const QString panel = folder + QStringLiteral("/panel.lnk");
    ASSERT_TRUE(test::writeFile(panel, R"({"target":""})"));
    EXPECT_EQ(win::_com_resolve_lnk(panel, 2000), std::nullopt);
    EXPECT_EQ(win::resolve_lnk_target_strict(panel), std::nullopt);

    // should_save answering false keeps the file's bytes.
    const QString lnk = folder + QStringLiteral("/keep.lnk");
    // The blanks around the colon and the braces are there so that a rewritten file would differ
    // byte for byte, even with the same target. Both the unchanged check and the changed check
    // below rely on that.
    const QByteArray bytes = R"({ "target" : ")" + QFile::encodeName(target) + R"(" })";
    ASSERT_TRUE(test::writeFile(lnk, bytes));
    QStringList asked;
    // Keeps each path it is asked about. The answer false stops the save only; the resolved target
    // is still returned, and the list shows that the question came exactly once.
    const auto refuse = [&asked](const QString &t) { asked.append(t); return false; };
    EXPECT_EQ(win::_com_resolve_lnk(lnk, 2000, refuse), target);
    EXPECT_EQ(asked, QStringList{target});
    EXPECT_EQ(test::readFile(lnk), bytes);
    EXPECT_EQ(standIns.links->last_resolve_flags(), 0x7D00055u);

    // Without a predicate the shortcut is saved back.
    EXPECT_EQ(win::_com_resolve_lnk(lnk, 3000), target);
    EXPECT_NE(test::readFile(lnk), bytes);

    // A failed Resolve raises with the signed result.
    standIns.links->set_forced_resolve_result(native::kE_FAIL);
    try {
        win::_com_resolve_lnk(lnk, 2000);
        ADD_FAILURE() << "no error raised";
    } catch (const native::NativeError &error) {
        EXPECT_STREQ(error.what(), "IShellLinkW::Resolve failed: hr=-0x7fffbffb");
    }
    // A positive (success) result other than S_OK is no failure.
    standIns.links->set_forced_resolve_result(native::kS_FALSE);
    EXPECT_EQ(win::_com_resolve_lnk(lnk, 2000), target);

    standIns.links->set_creation_failure(native::kREGDB_E_CLASSNOTREG);
    try {
        win::_com_resolve_lnk(lnk, 2000);
        ADD_FAILURE() << "no error raised";
    } catch (const native::NativeError &error) {
        // The same signed form as before: 0x80040154 taken from 0x100000000 leaves 0x7FFBFEAC. The
        // text names the step that failed, so creation and Resolve can be told apart.
        EXPECT_STREQ(error.what(), "CoCreateInstance(CLSID_ShellLink) failed: hr=-0x7ffbfeac");
    }
}

TEST(FileIdentity, StrictTargetReadsAnyShortcutButNotFromAnotherMachine)
{
    WindowsStandIns standIns;
    const QString folder = test::makeTempDir(QStringLiteral("start-menu"));
    const QString lnk = folder + QStringLiteral("/App.lnk");
    // The target is stored with the extended-length prefix and comes back without it. No such file
    // exists here, so the strict read does not check that the target is there.
    ASSERT_TRUE(test::writeFile(lnk, R"({"target":"\\\\?\\C:\\Program Files\\App\\app.exe"})"));
    EXPECT_EQ(win::resolve_lnk_target_strict(QStringLiteral("  ") + lnk + QStringLiteral(" ")),
              QStringLiteral("C:\\Program Files\\App\\app.exe"));
    EXPECT_EQ(win::resolve_lnk_target_strict(QStringLiteral("\\\\server\\share\\App.lnk")), std::nullopt);
    EXPECT_EQ(win::resolve_lnk_target_strict(QString()), std::nullopt);
}

} // namespace KESTRUNE_TEST_FILE
