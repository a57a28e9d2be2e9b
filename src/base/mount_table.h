#pragma once

// Which paths of this machine lie on a file system that reaches another
// one (an NFS or SMB share, sshfs, gvfs and the like), told from the mount
// table alone: the kernel's list of mounts in /proc/self/mountinfo, read
// once and again only when it changes. The path itself is never looked at:
// a stat on a share whose server went away can block for minutes.
//
// Asked by the network-path test before anything touches a target, so it
// stays cheap: a clock check and, only where such mounts exist, a match of
// a few mount points.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace kestrune::core {

struct MountEntry
{
    QString point; // where it is mounted, its escapes decoded
    QString type;  // the file system's type as the kernel names it ("nfs4", "fuse.sshfs")
};

// The mounts of a mountinfo text in its order; a line that does not parse
// is left out.
QList<MountEntry> parse_mount_info(const QByteArray &text);

// Whether a file-system type (as mountinfo names it) keeps its files on
// another machine.
bool is_network_fs_name(QStringView type);

// The mounts that decide for paths below a network file system: those
// mounts and every mount inside one, longest mount point first. A path
// under none of them is local.
class NetworkMounts
{
public:
    explicit NetworkMounts(const QList<MountEntry> &mounts);

    bool any() const { return !m_points.empty(); }
    // `path` absolute and clean ("/" separators, no "." or ".." parts).
    bool holds(QStringView path) const;

private:
    struct Point
    {
        QString point;
        bool network = false;
    };
    std::vector<Point> m_points;
};

// Whether a text names an absolute path of this machine below a network
// mount. False for relative paths and anything that is not a path.
bool is_below_network_mount(QStringView path);

// The mount table is read from `path` from now on, and looked at for a
// change at most every `recheck_ms` (tests; at every question unless
// said); an empty path goes back to the kernel's own table.
void use_mount_info_file(const QString &path, int recheck_ms = 0);

// Reads the table from a file for the lifetime of the object (tests).
class ScopedMountInfo
{
public:
    explicit ScopedMountInfo(const QString &path, int recheck_ms = 0) { use_mount_info_file(path, recheck_ms); }
    ~ScopedMountInfo() { use_mount_info_file(QString()); }
    ScopedMountInfo(const ScopedMountInfo &) = delete;
    ScopedMountInfo &operator=(const ScopedMountInfo &) = delete;
};

} // namespace kestrune::core
