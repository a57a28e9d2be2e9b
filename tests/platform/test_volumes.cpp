#include "platform/native/win32/win32_files.h"
#include "platform/native/win32/win32_files_standin.h"
#include "base/profile.h"
#include "platform/volumes.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace KESTRUNE_TEST_FILE {

namespace volumes = kestrune::platform::volumes;
namespace native = kestrune::platform::native;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;

namespace {

// A drive of the stand-in that answers only its type.
native::StandInDrive driveOf(unsigned type)
{
    native::StandInDrive drive;
    drive.type = type;
    return drive;
}

// The mount point is the fifth field of a mountinfo line, and the kernel writes special characters
// in it as a backslash and three octal digits. So \040 (32) comes back as a space and \134 (92) as
// a backslash; the doubled backslashes here are C++ escaping. The line with too few fields and the
// empty line are passed over without spoiling the rest.
TEST(Volumes, MountinfoGivesDecodedMountPoints)
{
    const QByteArray text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "40 22 8:17 / /media/ann/My\\040Disk rw,nosuid - vfat /dev/sdb1 rw\n"
                            "41 22 0:5 / /mnt/back\\134slash rw - tmpfs tmpfs rw\n"
                            "broken line\n"
                            "\n";
    EXPECT_EQ(volumes::parse_mountinfo(text),
              (QSet<QString>{QStringLiteral("/"), QStringLiteral("/media/ann/My Disk"),
                             QStringLiteral("/mnt/back\\slash")}));
}

// Builds the setup for a known mount table, with every root moved below base so that the real
// folders of the machine play no part. The lambda captures the set by value because it is called
// long after this function has returned, when a reference to the argument would dangle.
volumes::VolumeSetup setupWith(const QString &base, const QSet<QString> &mounted)
{
    volumes::VolumeSetup setup;
    setup.linux_roots = {base + QStringLiteral("/media"), base + QStringLiteral("/run/media"),
                         base + QStringLiteral("/mnt")};
    setup.mac_roots = {base + QStringLiteral("/Volumes")};
    setup.mount_points = [mounted]() -> std::optional<QSet<QString>> { return mounted; };
    return setup;
}

// The folders under /ext need not exist, since the answer comes from comparing the path with the
// set of mount points. A mount can sit one level below a media root (/media/stick) or two
// (/media/ann/USB), and both count.
TEST(Volumes, ExternalVolumesAreAbsentUnlessMounted)
{
    const QString base = QStringLiteral("/ext");
    const volumes::ScopedVolumeSetup scoped(setupWith(
        base, {QStringLiteral("/"), base + QStringLiteral("/media/ann/USB"), base + QStringLiteral("/mnt/data"),
               base + QStringLiteral("/media/stick"), base + QStringLiteral("/Volumes/Backup")}));
    struct Row
    {
        const char *label;
        PlatformProfile profile;
        QString path;
        bool absent;
    };
    // Absent needs two things: the path goes below a root of the current profile, and no mount
    // point covers it. The root alone names no volume, so it is not absent; /mediafiles shows that
    // roots match by whole folder names, not by leading text. Under the Mac profile /volumes
    // matches the root /Volumes in spite of its case.
    const Row rows[] = {
        {"user volume mounted", PlatformProfile::linux, base + QStringLiteral("/media/ann/USB/a.txt"), false},
        {"user volume unplugged", PlatformProfile::linux, base + QStringLiteral("/media/ann/Other/a.txt"), true},
        {"volume folder itself unplugged", PlatformProfile::linux, base + QStringLiteral("/media/ann/Other"), true},
        {"volume directly below media", PlatformProfile::linux, base + QStringLiteral("/media/stick/x/y"), false},
        {"run media unplugged", PlatformProfile::linux, base + QStringLiteral("/run/media/ann/Disk/f"), true},
        {"mnt mounted", PlatformProfile::linux, base + QStringLiteral("/mnt/data/f"), false},
        {"mnt unplugged", PlatformProfile::linux, base + QStringLiteral("/mnt/usb/f"), true},
        {"doubled separators", PlatformProfile::linux, base + QStringLiteral("//media//ann/./USB/a"), false},
        {"media root alone", PlatformProfile::linux, base + QStringLiteral("/media"), false},
        {"outside every root", PlatformProfile::linux, QStringLiteral("/home/ann/a.txt"), false},
        {"look-alike root", PlatformProfile::linux, base + QStringLiteral("/mediafiles/x/y"), false},
        {"mac volumes are not linux roots", PlatformProfile::linux, base + QStringLiteral("/Volumes/Gone/f"), false},
        {"mac volume mounted", PlatformProfile::mac, base + QStringLiteral("/Volumes/Backup/f"), false},
        {"mac volume unplugged", PlatformProfile::mac, base + QStringLiteral("/Volumes/Gone/f"), true},
        {"mac root in other case", PlatformProfile::mac, base + QStringLiteral("/volumes/Gone/f"), true},
        {"mac media is no root", PlatformProfile::mac, base + QStringLiteral("/media/ann/Other/a"), false},
        {"blank", PlatformProfile::linux, QStringLiteral("  "), false},
        {"network path", PlatformProfile::linux, QStringLiteral("//server/share/media/x"), false},
        {"relative", PlatformProfile::linux, QStringLiteral("media/ann/x"), false},
    };
    for (const Row &row : rows) {
        // Made anew for each row, so the profile of one row is gone before the next row sets its
        // own.
        const ScopedProfile profile(row.profile);
        EXPECT_EQ(volumes::is_on_absent_volume(row.path), row.absent) << row.label;
    }
}

// The mount set holds the target folder and not the link, so /Volumes/Start counts as mounted only
// if the link is followed first. The file below it is never created: the volume is what is asked
// about, not the file.
TEST(Volumes, LinkToAMountedFolderCountsAsMounted)
{
    const QString base = kestrune::test::makeTempDir(QStringLiteral("vol"));
    QDir().mkpath(base + QStringLiteral("/Volumes"));
    QDir().mkpath(base + QStringLiteral("/root"));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/root"), base + QStringLiteral("/Volumes/Start")));
    const volumes::ScopedVolumeSetup scoped(setupWith(base, {base + QStringLiteral("/root")}));
    const ScopedProfile mac(PlatformProfile::mac);
    EXPECT_FALSE(volumes::is_on_absent_volume(base + QStringLiteral("/Volumes/Start/Users/a.txt")));
    EXPECT_TRUE(volumes::is_on_absent_volume(base + QStringLiteral("/Volumes/Other/a.txt")));
}

TEST(Volumes, WithoutAMountTableTheDeviceDecides)
{
    const QString base = kestrune::test::makeTempDir(QStringLiteral("dev"));
    QDir().mkpath(base + QStringLiteral("/media/plain"));
    volumes::VolumeSetup setup;
    // The file system root is listed as a root too, which makes /proc a candidate volume directly
    // below it.
    setup.linux_roots = {base + QStringLiteral("/media"), QStringLiteral("/")};
    // An empty optional means that the table could not be read, which differs from an empty set, a
    // table with no mounts. It sends the check to the devices: media/plain exists but shares its
    // parent's device, so it counts as absent.
    setup.mount_points = []() -> std::optional<QSet<QString>> { return std::nullopt; };
    const volumes::ScopedVolumeSetup scoped(setup);
    const ScopedProfile onLinux(PlatformProfile::linux);
    EXPECT_TRUE(volumes::is_on_absent_volume(base + QStringLiteral("/media/plain/a.txt")))
        << "a folder on its parent's device is no mount point";
    EXPECT_TRUE(volumes::is_on_absent_volume(base + QStringLiteral("/media/none/a.txt")));
    EXPECT_FALSE(volumes::is_on_absent_volume(QStringLiteral("/proc/self/status")))
        << "/proc lies on a file system of its own";
}

// No ScopedVolumeSetup here, so the default roots and the mount table of the running system are
// used. The test therefore needs a Linux system with nothing mounted under the made-up name;
// /usr/share passes because it lies below no default root.
TEST(Volumes, DefaultReadsTheSystemMountTable)
{
    const ScopedProfile onLinux(PlatformProfile::linux);
    EXPECT_TRUE(volumes::is_on_absent_volume(QStringLiteral("/mnt/kestrune-no-such-volume/a.txt")));
    EXPECT_FALSE(volumes::is_on_absent_volume(QStringLiteral("/usr/share/a.txt")));
}

TEST(Volumes, WindowsDrivesAreAbsentWithoutARoot)
{
    const auto standIn = std::make_shared<native::StandInWin32FileApi>();
    standIn->set_drive(u'C', driveOf(native::drive_type::fixed));
    standIn->set_drive(u'E', driveOf(native::drive_type::removable));
    standIn->set_drive(u'Z', driveOf(native::drive_type::remote));
    native::set_win32_file_api(standIn);
    const ScopedProfile onWindows(PlatformProfile::windows);
    struct Row
    {
        QString path;
        bool absent;
    };
    const Row rows[] = {
        {QStringLiteral("C:\\Users\\a.txt"), false}, {QStringLiteral("e:/photos/b.jpg"), false},
        {QStringLiteral("Z:\\share\\c"), false},     {QStringLiteral("F:\\gone\\d"), true},
        {QStringLiteral("\\\\server\\share\\e"), false}, {QStringLiteral("relative\\f"), false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(volumes::is_on_absent_volume(row.path), row.absent) << row.path.toStdString();
    native::set_win32_file_api(nullptr);
    EXPECT_TRUE(volumes::is_on_absent_volume(QStringLiteral("C:\\x"))) << "a drive nobody can describe is absent";
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
