#pragma once

// Whether a path lies on a removable or external volume that is not attached
// right now. A target on an unplugged disk is absent, yet the user has not
// lost it: clean-ups that remove items whose targets are gone ask here first
// and leave such items alone.
//
// What counts as an external volume follows the profile of the call:
//   linux:   folders below /media, /run/media and /mnt; the volume is
//            attached when its folder (one or two levels below the root,
//            e.g. /media/<user>/<label>, /media/<label>, /mnt/<name>) is a
//            mount point now;
//   mac:     /Volumes/<name>, attached when it is a mount point now (the
//            start-up disk's entry there is a link to "/", which counts);
//   windows: a drive ("E:\"), attached when the system reports a root for it.
// Mount points come from /proc/self/mountinfo; tests replace the table and
// the roots through VolumeSetup.

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QByteArray;

namespace kestrune::platform::volumes {

// The mount points listed in a mountinfo text (the fifth field of each line,
// with its octal escapes such as "\040" decoded). Malformed lines are skipped.
QSet<QString> parse_mountinfo(const QByteArray &text);

// Where external volumes are attached and how mount points are learnt.
struct VolumeSetup
{
    QStringList linux_roots{QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt")};
    QStringList mac_roots{QStringLiteral("/Volumes")};
    // The current mount points, or nothing when they cannot be read (each
    // candidate folder is then compared with its parent's device instead).
    // Empty: read /proc/self/mountinfo.
    std::function<std::optional<QSet<QString>>()> mount_points{};
};

// The set-up in use; set_volume_setup(std::nullopt) restores the default.
VolumeSetup volume_setup();
void set_volume_setup(std::optional<VolumeSetup> setup);

// Replaces the set-up for the lifetime of the object (tests).
class ScopedVolumeSetup
{
public:
    explicit ScopedVolumeSetup(VolumeSetup setup);
    ~ScopedVolumeSetup();
    ScopedVolumeSetup(const ScopedVolumeSetup &) = delete;
    ScopedVolumeSetup &operator=(const ScopedVolumeSetup &) = delete;

private:
    std::optional<VolumeSetup> m_previous;
};

// True when `path` (an absolute local path) lies on an external volume or
// drive that is not attached now. A path outside every external root, a
// blank path and a network path give false. A volume whose state cannot be
// told counts as absent, so nothing on it is taken for lost. Never throws.
bool is_on_absent_volume(const QString &path);

} // namespace kestrune::platform::volumes
