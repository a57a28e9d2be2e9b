// Paths below mounted shares count as on another machine under the linux
// profile, by a mount table read from a file made here in the kernel's
// mountinfo form: shares of every kind, local mounts around and inside
// them, a mount point with a blank in it, a point mounted twice.

#include "base/mount_table.h"
#include "base/netpath.h"
#include "base/profile.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;

namespace {

// The layout of a desktop with shares mounted the usual ways.
const QByteArray kDesktopMounts =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "23 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
    "24 22 0:5 / /tmp rw,nosuid,nodev shared:2 - tmpfs tmpfs rw\n"
    "30 22 0:40 / /mnt/share rw,relatime shared:5 - cifs //srv/share rw,vers=3.1.1\n"
    "31 22 0:41 / /mnt/nfs rw,relatime shared:6 - nfs4 srv:/export rw,vers=4.2\n"
    "32 22 0:42 / /home/u/remote rw,nosuid,nodev shared:7 - fuse.sshfs u@host:/home/u rw\n"
    "33 22 0:43 / /run/user/1000/gvfs rw,nosuid,nodev shared:8 - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "34 22 0:44 / /var/lib/docker/overlay2/x/merged rw,relatime - overlay overlay rw,lowerdir=/a\n"
    "35 22 0:45 / /media/My\\040Share rw,relatime shared:9 - smb3 //srv/s rw\n"
    "36 31 0:46 / /mnt/nfs/scratch rw,relatime shared:10 - tmpfs tmpfs rw\n"
    "37 36 0:47 / /mnt/nfs/scratch/deep rw,relatime shared:11 - nfs srv2:/x rw\n"
    "38 22 0:48 / /afs rw,relatime shared:13 - afs openafs rw\n"
    "39 22 0:49 / /mnt/ceph rw,relatime - ceph 10.0.0.1:/ rw\n"
    "40 22 0:50 / /mnt/host rw,relatime - 9p hostshare rw,trans=virtio\n"
    "41 22 0:51 / /mnt/over rw,relatime - nfs srv:/old rw\n"
    "42 41 8:2 / /mnt/over rw,relatime - ext4 /dev/sda2 rw\n"
    "43 22 0:52 / /mnt/tab\\011and\\134slash rw - cifs //srv/t rw\n";

// A diskless machine: the root itself is a share, the scratch space is not.
const QByteArray kNfsRoot = "20 1 0:30 / / rw,relatime - nfs srv:/roots/pc rw\n"
                            "21 20 0:5 / /tmp rw - tmpfs tmpfs rw\n";

struct PathRow
{
    const char *name;
    const QByteArray *table;
    QString path;
    bool remote;
};

void PrintTo(const PathRow &row, std::ostream *os)
{
    *os << row.name;
}

const PathRow kPathRows[] = {
    {"local file", &kDesktopMounts, QStringLiteral("/home/u/doc.txt"), false},
    {"tmpfs", &kDesktopMounts, QStringLiteral("/tmp/x.txt"), false},
    {"cifs", &kDesktopMounts, QStringLiteral("/mnt/share/a.txt"), true},
    {"cifs mount point itself", &kDesktopMounts, QStringLiteral("/mnt/share"), true},
    {"cifs with blanks around", &kDesktopMounts, QStringLiteral("  /mnt/share/a.txt \n"), true},
    {"same prefix, other folder", &kDesktopMounts, QStringLiteral("/mnt/shared/a.txt"), false},
    {"parent of a share", &kDesktopMounts, QStringLiteral("/mnt"), false},
    {"nfs4", &kDesktopMounts, QStringLiteral("/mnt/nfs/x/y.pdf"), true},
    {"local mount inside a share", &kDesktopMounts, QStringLiteral("/mnt/nfs/scratch/x"), false},
    {"share inside that", &kDesktopMounts, QStringLiteral("/mnt/nfs/scratch/deep/x"), true},
    {"sshfs", &kDesktopMounts, QStringLiteral("/home/u/remote/notes.md"), true},
    {"beside sshfs", &kDesktopMounts, QStringLiteral("/home/u/remotely.txt"), false},
    {"gvfs", &kDesktopMounts, QStringLiteral("/run/user/1000/gvfs/smb-share:server=s,share=x/f"), true},
    {"overlay", &kDesktopMounts, QStringLiteral("/var/lib/docker/overlay2/x/merged/etc/hosts"), false},
    {"blank in mount point", &kDesktopMounts, QStringLiteral("/media/My Share/f.txt"), true},
    {"escape read as text", &kDesktopMounts, QStringLiteral("/media/My\\040Share/f.txt"), false},
    {"tab and backslash in mount point", &kDesktopMounts, QStringLiteral("/mnt/tab\tand\\slash/f"), true},
    {"afs", &kDesktopMounts, QStringLiteral("/afs/cell/user"), true},
    {"ceph", &kDesktopMounts, QStringLiteral("/mnt/ceph/a"), true},
    {"9p", &kDesktopMounts, QStringLiteral("/mnt/host/a"), true},
    {"share mounted over", &kDesktopMounts, QStringLiteral("/mnt/over/a"), false},
    {"dot dot out of a share", &kDesktopMounts, QStringLiteral("/mnt/share/../x.txt"), false},
    {"dot dot into a share", &kDesktopMounts, QStringLiteral("/tmp/../mnt/share/x.txt"), true},
    {"doubled separator", &kDesktopMounts, QStringLiteral("/mnt//share/a"), true},
    {"trailing separator", &kDesktopMounts, QStringLiteral("/mnt/share/"), true},
    {"file url", &kDesktopMounts, QStringLiteral("file:///mnt/nfs/x"), true},
    {"file url localhost", &kDesktopMounts, QStringLiteral("file://localhost/mnt/share/a"), true},
    {"file url escaped blank", &kDesktopMounts, QStringLiteral("file:///media/My%20Share/f"), true},
    {"file url local", &kDesktopMounts, QStringLiteral("file:///home/u/a"), false},
    {"relative", &kDesktopMounts, QStringLiteral("mnt/share/a.txt"), false},
    {"web address", &kDesktopMounts, QStringLiteral("https://example.com/mnt/share"), false},
    {"nfs root", &kNfsRoot, QStringLiteral("/home/u/a.txt"), true},
    {"local tmp below an nfs root", &kNfsRoot, QStringLiteral("/tmp/a.txt"), false},
};

class MountTable : public ::testing::Test
{
protected:
    QString table_file(const QByteArray &text)
    {
        const QString path = QDir(test::makeTempDir(QStringLiteral("mounts"))).filePath(QStringLiteral("mountinfo"));
        EXPECT_TRUE(test::writeFile(path, text));
        return path;
    }
};

class MountPaths : public MountTable, public ::testing::WithParamInterface<PathRow>
{
};

TEST_P(MountPaths, TheMountThatHoldsThePathDecidesUnderLinuxOnly)
{
    const PathRow &row = GetParam();
    const core::ScopedMountInfo mounts(table_file(*row.table));
    {
        const platform::ScopedProfile linux(PlatformProfile::linux);
        EXPECT_EQ(core::is_network_path(row.path), row.remote);
        EXPECT_EQ(core::_is_unc_or_network_path(row.path), row.remote);
    }
    // The other profiles' rules are the text's alone.
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::windows}) {
        const platform::ScopedProfile other(profile);
        EXPECT_FALSE(core::is_network_path(row.path)) << platform::profile_name(profile).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MountPaths, ::testing::ValuesIn(kPathRows), [](const auto &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST_F(MountTable, LinesAreReadWithTheirEscapesAndBadOnesLeftOut)
{
    const QList<core::MountEntry> mounts = core::parse_mount_info(
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "garbage\n"
        "23 22 0:5 / /no/separator rw tmpfs tmpfs rw\n"
        "24 22 0:6 / relative rw - tmpfs tmpfs rw\n"
        "25 22 0:7 / /a\\040b\\012c rw shared:1 master:2 - fuse.sshfs h:/ rw\n"
        "\n"
        "26 22 0:8 / /trunc\\04 rw - nfs s:/ rw");
    ASSERT_EQ(mounts.size(), 3);
    EXPECT_EQ(mounts[0].point, QStringLiteral("/"));
    EXPECT_EQ(mounts[0].type, QStringLiteral("ext4"));
    EXPECT_EQ(mounts[1].point, QStringLiteral("/a b\nc"));
    EXPECT_EQ(mounts[1].type, QStringLiteral("fuse.sshfs"));
    EXPECT_EQ(mounts[2].point, QStringLiteral("/trunc\\04")) << "a cut escape stays as it is";
}

TEST_F(MountTable, NetworkTypesByName)
{
    for (const char *type : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "afs", "ceph", "9p", "sshfs", "fuse.sshfs",
                             "fuse.gvfsd-fuse", "fuse.rclone", "glusterfs"})
        EXPECT_TRUE(core::is_network_fs_name(QString::fromLatin1(type))) << type;
    for (const char *type : {"ext4", "btrfs", "xfs", "tmpfs", "overlay", "proc", "fuseblk", "fuse.portal",
                             "vfat", "squashfs", "autofs", "NFS", ""})
        EXPECT_FALSE(core::is_network_fs_name(QString::fromLatin1(type))) << type;
}

TEST_F(MountTable, AChangedTableIsReadAgain)
{
    const QString path = table_file("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    const core::ScopedMountInfo mounts(path);
    const platform::ScopedProfile linux(PlatformProfile::linux);
    const QString target = QStringLiteral("/mnt/share/a.txt");
    EXPECT_FALSE(core::is_network_path(target));

    // Replaced as a whole, as the kernel's table changes at a mount.
    const QString next = path + QStringLiteral(".next");
    ASSERT_TRUE(test::writeFile(next, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                      "30 22 0:40 / /mnt/share rw - cifs //srv/share rw\n"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(next, path));
    EXPECT_TRUE(core::is_network_path(target)) << "mounted";

    ASSERT_TRUE(test::writeFile(path, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"));
    EXPECT_FALSE(core::is_network_path(target)) << "unmounted";
}

TEST_F(MountTable, AMissingTableLeavesTheTextRules)
{
    const core::ScopedMountInfo mounts(QDir(test::makeTempDir()).filePath(QStringLiteral("none")));
    const platform::ScopedProfile linux(PlatformProfile::linux);
    EXPECT_FALSE(core::is_network_path(QStringLiteral("/mnt/share/a.txt")));
    EXPECT_TRUE(core::is_network_path(QStringLiteral("//srv/share/a.txt")));
}

// The kernel's own table, as this machine has it: whatever it mounts, the
// root of a machine that boots from its own disk is not a share.
TEST_F(MountTable, TheKernelsTableIsRead)
{
    const QList<core::MountEntry> mounts = [] {
        QFile file(QStringLiteral("/proc/self/mountinfo"));
        return file.open(QIODevice::ReadOnly) ? core::parse_mount_info(file.readAll()) : QList<core::MountEntry>();
    }();
    if (mounts.isEmpty())
        GTEST_SKIP() << "no /proc/self/mountinfo here";
    const auto root = std::find_if(mounts.crbegin(), mounts.crend(),
                                   [](const core::MountEntry &mount) { return mount.point == QStringLiteral("/"); });
    ASSERT_NE(root, mounts.crend());
    const platform::ScopedProfile linux(PlatformProfile::linux);
    EXPECT_EQ(core::is_network_path(QStringLiteral("/")), core::is_network_fs_name(root->type));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
