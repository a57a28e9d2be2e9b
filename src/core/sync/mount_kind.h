#pragma once

// Whether a local path lies on a network file system or on a removable
// disk, asked before a folder is watched for a while. A watch on a share
// keeps its server busy and stalls when the server goes away; one on a
// stick keeps the stick from being unmounted. The path is only stat'ed: a
// path that names another machine must be refused before it gets here
// (is_network_path).

#include <QString>

namespace kestrune::core {

// Whether the statfs() type of a file system is one that lives on another
// machine (NFS, SMB/CIFS, AFS, Coda, 9P, Ceph, Lustre) or in a user-space
// driver (FUSE: sshfs, gvfs and the like, which may sit on a network too).
bool is_network_fs_type(unsigned long fs_type);

// Whether the block device major:minor is a removable disk or a partition
// of one, as the kernel's device tree under `sys_root` tells it: the disk's
// "removable" flag is set, or the disk hangs off a USB bus (external disks
// report themselves fixed). A device with no entry there (tmpfs, overlay,
// btrfs subvolumes) is not removable.
bool is_removable_block_device(unsigned major, unsigned minor, const QString &sys_root = QStringLiteral("/sys"));

// Both tests for an absolute local path, or for its nearest existing
// ancestor when it does not exist. False when nothing can be learnt.
bool is_on_network_or_removable_mount(const QString &path);

} // namespace kestrune::core
