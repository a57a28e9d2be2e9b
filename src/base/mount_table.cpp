#include "base/mount_table.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::core {

namespace {

const QString kKernelMountInfo = QStringLiteral("/proc/self/mountinfo");
// The kernel's table is asked whether it changed at most this often: a
// mount that appears is seen within a moment, and a question costs a look
// at the clock in between.
constexpr std::chrono::milliseconds kKernelRecheck{200};
// A table larger than this is cut there (a machine with that many mounts
// still has its first ones read).
constexpr qsizetype kMostTableBytes = 8 * 1024 * 1024;

// "\040" and its kin: the kernel writes blanks, tabs, line breaks and
// backslashes of a mount point as three octal digits.
QByteArray decode_octal_escapes(const QByteArray &field)
{
    if (!field.contains('\\'))
        return field;
    QByteArray decoded;
    decoded.reserve(field.size());
    for (qsizetype at = 0; at < field.size(); ++at) {
        const auto octal = [&](qsizetype i) { return i < field.size() && field[i] >= '0' && field[i] <= '7'; };
        if (field[at] == '\\' && octal(at + 1) && octal(at + 2) && octal(at + 3)) {
            decoded += char(((field[at + 1] - '0') << 6) | ((field[at + 2] - '0') << 3) | (field[at + 3] - '0'));
            at += 3;
        } else {
            decoded += field[at];
        }
    }
    return decoded;
}

std::optional<MountEntry> parse_line(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split(' ');
    // id, parent, device, root, mount point, options, optional fields, "-",
    // type, source, super options.
    if (fields.size() < 8)
        return std::nullopt;
    const qsizetype dash = fields.indexOf(QByteArrayLiteral("-"), 6);
    if (dash < 0 || dash + 1 >= fields.size() || fields[4].isEmpty())
        return std::nullopt;
    MountEntry entry;
    entry.point = QFile::decodeName(decode_octal_escapes(fields[4]));
    entry.type = QString::fromUtf8(decode_octal_escapes(fields[dash + 1]));
    if (!entry.point.startsWith(QLatin1Char('/')) || entry.type.isEmpty())
        return std::nullopt;
    return entry;
}

bool is_under(QStringView path, const QString &point)
{
    if (point.size() == 1)
        return true; // "/"
    return path.startsWith(point) && (path.size() == point.size() || path[point.size()] == QLatin1Char('/'));
}

// The text as an absolute path to match: "file:" addresses of this machine
// give their path; "." and ".." parts and doubled separators are cut by
// the text alone. Empty when it is no absolute path.
QString absolute_path_of(QStringView text)
{
    QString path;
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        QStringView rest = text.sliced(5);
        if (rest.startsWith(QLatin1String("//"))) {
            rest = rest.sliced(2);
            const qsizetype host_end = rest.indexOf(QLatin1Char('/'));
            if (host_end < 0)
                return QString();
            rest = rest.sliced(host_end);
        }
        path = QFile::decodeName(QByteArray::fromPercentEncoding(rest.toUtf8()));
    } else {
        path = text.toString();
    }
    if (!path.startsWith(QLatin1Char('/')))
        return QString();
    const bool clean = !path.contains(QLatin1String("//")) && !path.contains(QLatin1String("/./"))
                       && !path.contains(QLatin1String("/../")) && !path.endsWith(QLatin1String("/."))
                       && !path.endsWith(QLatin1String("/..")) && (path.size() == 1 || !path.endsWith(QLatin1Char('/')));
    return clean ? path : QDir::cleanPath(path);
}

// The monotonic clock as the kernel last ticked it: a few milliseconds
// coarse, and read for a fraction of the cost of the exact one.
qint64 coarse_now_ns()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The table as last read, and how to tell that it changed.
class MountSource
{
public:
    // The table's network mounts; null when it has none.
    std::shared_ptr<const NetworkMounts> current()
    {
        // Most machines mount no share: until the next look for a change
        // they are answered without the lock.
        const qint64 now = coarse_now_ns();
        if (now < m_quiet_until.load(std::memory_order_acquire))
            return nullptr;
        const std::lock_guard lock(m_lock);
        if (!m_table || now >= m_next_check) {
            if (!m_table || changed())
                m_table = std::make_shared<const NetworkMounts>(parse_mount_info(read_table()));
            m_next_check = now + std::chrono::nanoseconds(m_recheck).count();
        }
        m_quiet_until.store(m_table->any() ? 0 : m_next_check, std::memory_order_release);
        return m_table->any() ? m_table : nullptr;
    }

    void use(const QString &path, std::chrono::milliseconds recheck)
    {
        const std::lock_guard lock(m_lock);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_injected = !path.isEmpty();
        m_path = m_injected ? path : kKernelMountInfo;
        m_recheck = m_injected ? recheck : kKernelRecheck;
        m_stamp = {};
        m_table.reset();
        m_quiet_until.store(0, std::memory_order_release);
    }

private:
    struct Stamp
    {
        ino_t inode = 0;
        off_t size = -1;
        qint64 mtime_ns = -1;
        bool operator==(const Stamp &) const = default;
    };

    // The kernel marks its table's descriptor with POLLPRI after a mount
    // or an unmount (the poll clears the mark); a plain file of a test is
    // told by its inode, size and time.
    bool changed()
    {
        if (m_fd < 0)
            return true;
        pollfd watched{m_fd, POLLPRI, 0};
        if (::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLPRI | POLLERR)))
            return true;
        return m_injected && stamp() != m_stamp;
    }

    Stamp stamp() const
    {
        struct stat st = {};
        if (!m_injected || ::stat(QFile::encodeName(m_path).constData(), &st) != 0)
            return {};
        return {st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }

    QByteArray read_table()
    {
        if (m_fd >= 0 && m_injected) {
            // A test's file may have been replaced: read the new one.
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd < 0)
            m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
            return QByteArray();
        m_stamp = stamp();
        QByteArray text;
        char buffer[16384];
        while (text.size() < kMostTableBytes) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            text.append(buffer, got);
        }
        return text;
    }

    std::mutex m_lock;
    QString m_path = kKernelMountInfo;
    bool m_injected = false;
    std::chrono::milliseconds m_recheck = kKernelRecheck;
    int m_fd = -1;
    Stamp m_stamp;
    std::shared_ptr<const NetworkMounts> m_table;
    // On the coarse clock, in nanoseconds.
    qint64 m_next_check = 0;
    std::atomic<qint64> m_quiet_until{0};
};

// Made once and never destroyed: workers may ask while the program ends.
MountSource &mount_source()
{
    static auto *source = new MountSource;
    return *source;
}

} // namespace

QList<MountEntry> parse_mount_info(const QByteArray &text)
{
    QList<MountEntry> mounts;
    for (const QByteArray &line : text.split('\n')) {
        if (std::optional<MountEntry> entry = parse_line(line.trimmed()))
            mounts.append(std::move(*entry));
    }
    return mounts;
}

bool is_network_fs_name(QStringView type)
{
    // Kernel clients of network file systems, and the user-space ones that
    // reach a server (FUSE mounts are named "fuse.<program>").
    static const QSet<QString> kNetworkTypes{
        QStringLiteral("nfs"),           QStringLiteral("nfs4"),         QStringLiteral("cifs"),
        QStringLiteral("smb3"),          QStringLiteral("smbfs"),        QStringLiteral("smb"),
        QStringLiteral("ncpfs"),         QStringLiteral("ncp"),          QStringLiteral("afs"),
        QStringLiteral("coda"),          QStringLiteral("9p"),           QStringLiteral("ceph"),
        QStringLiteral("glusterfs"),     QStringLiteral("lustre"),       QStringLiteral("davfs"),
        QStringLiteral("orangefs"),      QStringLiteral("beegfs"),       QStringLiteral("sshfs"),
        QStringLiteral("fuse.sshfs"),    QStringLiteral("fuse.gvfsd-fuse"), QStringLiteral("fuse.gvfs-fuse-daemon"),
        QStringLiteral("fuse.rclone"),   QStringLiteral("fuse.s3fs"),    QStringLiteral("fuse.glusterfs"),
        QStringLiteral("fuse.ceph-fuse"), QStringLiteral("fuse.curlftpfs"), QStringLiteral("fuse.smbnetfs"),
        QStringLiteral("fuse.davfs"),    QStringLiteral("fuse.afpfs"),   QStringLiteral("fuse.kio-fuse"),
    };
    return kNetworkTypes.contains(type.toString());
}

NetworkMounts::NetworkMounts(const QList<MountEntry> &mounts)
{
    // A point mounted again hides what was there: the later line holds.
    QHash<QString, bool> network_of;
    for (const MountEntry &mount : mounts)
        network_of.insert(mount.point, is_network_fs_name(mount.type));
    QStringList network_points;
    for (auto it = network_of.cbegin(); it != network_of.cend(); ++it) {
        if (*it)
            network_points << it.key();
    }
    if (network_points.isEmpty())
        return;
    // Of two mount points that both hold a path, one holds the other: only
    // network mounts and the mounts inside them can be the longest.
    for (auto it = network_of.cbegin(); it != network_of.cend(); ++it) {
        const bool inside = std::any_of(network_points.cbegin(), network_points.cend(),
                                        [&](const QString &outer) { return is_under(it.key(), outer); });
        if (*it || inside)
            m_points.push_back({it.key(), *it});
    }
    std::sort(m_points.begin(), m_points.end(),
              [](const Point &a, const Point &b) { return a.point.size() > b.point.size(); });
}

bool NetworkMounts::holds(QStringView path) const
{
    for (const Point &point : m_points) {
        if (is_under(path, point.point))
            return point.network;
    }
    return false;
}

bool is_below_network_mount(QStringView text)
{
    const std::shared_ptr<const NetworkMounts> mounts = mount_source().current();
    if (!mounts)
        return false;
    const QString path = absolute_path_of(text);
    return !path.isEmpty() && mounts->holds(path);
}

void use_mount_info_file(const QString &path, int recheck_ms)
{
    mount_source().use(path, std::chrono::milliseconds(recheck_ms));
}

} // namespace kestrune::core
