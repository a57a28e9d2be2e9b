#include "core/sync/mount_kind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace kestrune::core {

namespace {

// The statfs magic numbers of linux/magic.h and the file systems' own
// headers; spelled out so nothing depends on which kernel headers exist.
constexpr std::array<unsigned long, 13> kNetworkFsTypes{
    0x6969UL,     // NFS
    0x517BUL,     // SMB
    0xFF534D42UL, // CIFS
    0xFE534D42UL, // SMB2
    0x5346414FUL, // AFS (OpenAFS)
    0x6B414653UL, // AFS (kAFS)
    0x73757245UL, // Coda
    0x564CUL,     // NCP
    0x01021997UL, // 9P
    0x00C36400UL, // Ceph
    0x0BD00BD0UL, // Lustre
    0x01161970UL, // GFS2
    0x65735546UL, // FUSE and fuseblk
};

QString read_flag(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.read(16)).trimmed();
}

// The nearest ancestor of `path` (itself included) that exists.
QString existing_ancestor(const QString &path)
{
    QString current = QDir::cleanPath(path);
    while (!QFileInfo::exists(current)) {
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            return QString();
        current = parent;
    }
    return current;
}

} // namespace

bool is_network_fs_type(unsigned long fs_type)
{
    // f_type is a signed word on some targets: compare the low 32 bits.
    const unsigned long type = fs_type & 0xFFFFFFFFUL;
    for (unsigned long known : kNetworkFsTypes) {
        if (type == known)
            return true;
    }
    return false;
}

bool is_removable_block_device(unsigned major, unsigned minor, const QString &sys_root)
{
    const QString link = QStringLiteral("%1/dev/block/%2:%3").arg(sys_root).arg(major).arg(minor);
    QString device = QFileInfo(link).canonicalFilePath();
    if (device.isEmpty())
        return false;
    // A partition's flags are its disk's, one folder up.
    if (QFileInfo::exists(device + QStringLiteral("/partition")))
        device = QFileInfo(device).path();
    if (read_flag(device + QStringLiteral("/removable")) == QLatin1String("1"))
        return true;
    const QString relative = QDir(sys_root).relativeFilePath(device);
    for (const QString &part : relative.split(QLatin1Char('/'))) {
        if (part.startsWith(QLatin1String("usb")))
            return true;
    }
    return false;
}

bool is_on_network_or_removable_mount(const QString &path)
{
    if (!QDir::isAbsolutePath(path))
        return false;
    const QString existing = existing_ancestor(path);
    if (existing.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(existing);
    struct statfs fs = {};
    if (::statfs(native.constData(), &fs) == 0 && is_network_fs_type(static_cast<unsigned long>(fs.f_type)))
        return true;
    struct stat st = {};
    if (::stat(native.constData(), &st) != 0)
        return false;
    return is_removable_block_device(major(st.st_dev), minor(st.st_dev));
}

} // namespace kestrune::core
