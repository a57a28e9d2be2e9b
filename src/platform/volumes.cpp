#include "platform/volumes.h"

#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/native/win32/win32_files.h"
#include "platform/path_rules.h"
#include "base/profile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <mutex>

#include <sys/stat.h>

namespace kestrune::platform::volumes {

namespace {

std::mutex &setupMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<VolumeSetup> &installedSetup()
{
    static std::optional<VolumeSetup> setup;
    return setup;
}

// "\040" and friends: mountinfo writes space, tab, line feed and backslash
// in a mount point as a backslash and three octal digits.
QByteArray decodeOctalEscapes(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = true;
            for (const char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

std::optional<QSet<QString>> readProcMountinfo()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse_mountinfo(file.readAll());
}

std::optional<QSet<QString>> currentMountPoints(const VolumeSetup &setup)
{
    return setup.mount_points ? setup.mount_points() : readProcMountinfo();
}

// Without a mount table: a folder on another device than its parent is a
// mount point. A folder that cannot be examined is not one.
bool differsFromParentDevice(const QString &folder)
{
    struct stat own {};
    struct stat parent {};
    const QByteArray name = QFile::encodeName(folder);
    const QByteArray parentName = QFile::encodeName(QFileInfo(folder).absolutePath());
    if (::stat(name.constData(), &own) != 0 || ::stat(parentName.constData(), &parent) != 0)
        return false;
    return own.st_dev != parent.st_dev;
}

bool isMountPoint(const QString &folder, const std::optional<QSet<QString>> &table)
{
    if (!table)
        return differsFromParentDevice(folder);
    if (table->contains(folder))
        return true;
    // A link to a mounted folder (macOS lists the start-up disk in /Volumes
    // as a link to "/") stands for that mount.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && table->contains(canonical);
}

// The folders one and two levels below the external root that holds `path`,
// or nothing when no root holds it.
std::optional<QStringList> volumeFolderCandidates(const QString &path, const QStringList &roots,
                                                  PlatformProfile profile)
{
    const QString normalised = path_rules::normalise(path, profile);
    const bool foldCase = paths_case_insensitive(profile);
    const auto key = [foldCase](const QString &text) { return foldCase ? textnum::lower(text) : text; };
    for (const QString &rootText : roots) {
        const QString root = path_rules::normalise(rootText, profile);
        const QString prefix = root.endsWith(u'/') ? root : root + u'/';
        if (!key(normalised).startsWith(key(prefix)))
            continue;
        const QStringList below = normalised.mid(prefix.size()).split(u'/', Qt::SkipEmptyParts);
        if (below.isEmpty())
            return std::nullopt;
        QStringList candidates{prefix + below.at(0)};
        if (below.size() > 1)
            candidates.append(candidates.first() + u'/' + below.at(1));
        return candidates;
    }
    return std::nullopt;
}

bool posixVolumeAbsent(const QString &path, const QStringList &roots, const VolumeSetup &setup,
                       PlatformProfile profile)
{
    const std::optional<QStringList> candidates = volumeFolderCandidates(path, roots, profile);
    if (!candidates)
        return false;
    const std::optional<QSet<QString>> table = currentMountPoints(setup);
    for (const QString &folder : *candidates) {
        if (isMountPoint(folder, table))
            return false;
    }
    return true;
}

// A drive letter's root ("E:\") is attached when the system reports a
// type for it; "no root" and "cannot tell" both count as absent.
bool windowsDriveAbsent(const QString &path)
{
    if (path.size() < 2 || path.at(1) != u':')
        return false;
    const QChar letter = path.at(0).toUpper();
    if (letter < u'A' || letter > u'Z')
        return false;
    const QString root = QString(letter) + QStringLiteral(":\\");
    try {
        switch (native::win32_file_api()->get_drive_type(root)) {
        case native::drive_type::removable:
        case native::drive_type::fixed:
        case native::drive_type::remote:
        case native::drive_type::cdrom:
        case native::drive_type::ramdisk:
            return false;
        default:
            return true;
        }
    } catch (...) {
        return true;
    }
}

} // namespace

QSet<QString> parse_mountinfo(const QByteArray &text)
{
    QSet<QString> points;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5 || fields.at(4).isEmpty())
            continue;
        points.insert(QFile::decodeName(decodeOctalEscapes(fields.at(4))));
    }
    return points;
}

VolumeSetup volume_setup()
{
    const std::lock_guard lock(setupMutex());
    return installedSetup().value_or(VolumeSetup{});
}

void set_volume_setup(std::optional<VolumeSetup> setup)
{
    const std::lock_guard lock(setupMutex());
    installedSetup() = std::move(setup);
}

ScopedVolumeSetup::ScopedVolumeSetup(VolumeSetup setup)
{
    const std::lock_guard lock(setupMutex());
    m_previous = installedSetup();
    installedSetup() = std::move(setup);
}

ScopedVolumeSetup::~ScopedVolumeSetup()
{
    set_volume_setup(std::move(m_previous));
}

bool is_on_absent_volume(const QString &path)
{
    const QString target = textnum::strip(path);
    if (target.isEmpty() || core::is_network_path(target))
        return false;
    const PlatformProfile profile = current_profile();
    if (profile == PlatformProfile::windows)
        return windowsDriveAbsent(target);
    if (!path_rules::is_absolute(target, profile))
        return false;
    const VolumeSetup setup = volume_setup();
    const QStringList &roots = profile == PlatformProfile::mac ? setup.mac_roots : setup.linux_roots;
    return posixVolumeAbsent(target, roots, setup, profile);
}

} // namespace kestrune::platform::volumes
