// Which mounts a folder watch keeps away from: network file systems by their
// statfs type, removable disks by the kernel's device tree (a fake one in
// the sandbox here, laid out as /sys lays it out).

#include "core/sync/mount_kind.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

struct FsTypeRow
{
    const char *name;
    // As wide as a machine word, so on 64-bit Linux it can hold the sign-extended value among the
    // rows.
    unsigned long type;
    bool network;
};

// GoogleTest finds this overload through the namespace of the row type and prints the name in a
// failure instead of the raw bytes.
void PrintTo(const FsTypeRow &row, std::ostream *os)
{
    *os << row.name;
}

class FsTypes : public ::testing::TestWithParam<FsTypeRow>
{
};

TEST_P(FsTypes, NetworkOrNot)
{
    EXPECT_EQ(core::is_network_fs_type(GetParam().type), GetParam().network);
}

// 0xFF534D42 has its top bit set, so read as a signed 32-bit word and widened to 64 bits it
// becomes 0xFFFFFFFFFF534D42. Both forms must give the same answer, which a plain comparison with
// the short one would miss.
INSTANTIATE_TEST_SUITE_P(Rows, FsTypes,
                         ::testing::Values(FsTypeRow{"nfs", 0x6969UL, true}, FsTypeRow{"smb2", 0xFE534D42UL, true},
                                           FsTypeRow{"cifs", 0xFF534D42UL, true},
                                           // f_type read as a sign-extended word on some targets
                                           FsTypeRow{"cifs_sign_extended", 0xFFFFFFFFFF534D42UL, true},
                                           FsTypeRow{"fuse", 0x65735546UL, true}, FsTypeRow{"ext4", 0xEF53UL, false},
                                           FsTypeRow{"btrfs", 0x9123683EUL, false},
                                           FsTypeRow{"tmpfs", 0x01021994UL, false},
                                           FsTypeRow{"overlay", 0x794C7630UL, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A device tree with an internal SATA disk (8:0, partition 8:1), a USB
// stick that calls itself fixed (8:16, partition 8:17) and a card reader
// disk flagged removable (8:32).
class RemovableDevices : public ::testing::Test
{
protected:
    // The directories matter as much as the files: sdb is known as a USB disk only by the usb2
    // part of its path, and each partition lies inside its disk's directory, where the flag is
    // found.
    void SetUp() override
    {
        m_sys = test::makeTempDir(QStringLiteral("sys"));
        disk(QStringLiteral("devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda"), "0", 8, 0);
        partition(QStringLiteral("devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1"), 8,
                  1);
        disk(QStringLiteral("devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb"),
             "0", 8, 16);
        partition(
            QStringLiteral("devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1"),
            8, 17);
        disk(QStringLiteral("devices/platform/reader/block/sdc"), "1", 8, 32);
    }

    // Writes the flag as text with a line end, "0\n" or "1\n", so a reader has to cope with the
    // newline.
    void disk(const QString &relative, const char *removable, unsigned major, unsigned minor)
    {
        ASSERT_TRUE(test::writeFile(m_sys + QLatin1Char('/') + relative + QStringLiteral("/removable"),
                                    QByteArray(removable) + '\n'));
        link(relative, major, minor);
    }

    // A partition gets a "partition" file but no "removable" one, so the answer for it has to come
    // from the disk above it.
    void partition(const QString &relative, unsigned major, unsigned minor)
    {
        ASSERT_TRUE(test::writeFile(m_sys + QLatin1Char('/') + relative + QStringLiteral("/partition"), "1\n"));
        link(relative, major, minor);
    }

    // The target is relative to dev/block, hence two steps up to reach m_sys: dev/block/8:17 leads
    // to the sdb1 directory. mkpath also succeeds when the folder exists, so each device can call
    // this.
    void link(const QString &relative, unsigned major, unsigned minor)
    {
        ASSERT_TRUE(QDir().mkpath(m_sys + QStringLiteral("/dev/block")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../../") + relative,
                                m_sys + QStringLiteral("/dev/block/%1:%2").arg(major).arg(minor)));
    }

    QString m_sys;
};

// Each of the two signs is tested alone. 8:16 has the flag "0" and is removable by its bus, 8:32
// has no USB in its path and is removable by its flag. 0:45 was never linked and so counts as not
// removable.
TEST_F(RemovableDevices, ByTheDisksFlagOrItsBus)
{
    EXPECT_FALSE(core::is_removable_block_device(8, 0, m_sys)) << "internal disk";
    EXPECT_FALSE(core::is_removable_block_device(8, 1, m_sys)) << "partition of the internal disk";
    EXPECT_TRUE(core::is_removable_block_device(8, 16, m_sys)) << "USB disk that reports itself fixed";
    EXPECT_TRUE(core::is_removable_block_device(8, 17, m_sys)) << "partition of the USB disk";
    EXPECT_TRUE(core::is_removable_block_device(8, 32, m_sys)) << "disk flagged removable";
    EXPECT_FALSE(core::is_removable_block_device(0, 45, m_sys)) << "no device entry (tmpfs, overlay)";
}

// The first two checks need the temporary folder to be on a local, fixed disk; with it on a
// network share they would fail. A relative path gives false as well.
TEST(MountKind, TheSandboxIsLocalAndSoIsAMissingFolderInIt)
{
    const QString dir = test::makeTempDir(QStringLiteral("local"));
    EXPECT_FALSE(core::is_on_network_or_removable_mount(dir));
    EXPECT_FALSE(core::is_on_network_or_removable_mount(dir + QStringLiteral("/not/yet")));
    EXPECT_FALSE(core::is_on_network_or_removable_mount(QStringLiteral("relative/path")));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
