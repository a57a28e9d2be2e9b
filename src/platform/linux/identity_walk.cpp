/*
 * Searches folders breadth first for objects whose device and inode match a batch of lookups. The
 * roots are gathered in order of likelihood, then a single walk object goes through them one after
 * another, sharing its index of wanted identities, its set of entered folders and its entry and
 * time budget across them all. Each directory entry is counted, read by lstat rules, offered to
 * the lookups that want its identity and queued if it is a folder worth entering. The walk ends
 * when no lookup is open, a limit is reached or the roots run out.
 */
#include "platform/linux/identity_walk.h"

#include "platform/linux/xdg_folders.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <atomic>
#include <deque>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kestrune::platform {

namespace {

std::atomic<std::uint64_t> s_identityWalks{0};

// The time is read once per this many entries: a clock read per entry
// would cost more than the entry itself on a slow machine.
constexpr int kWalkClockStride = 64;

const char *const kWalkUserFolderKeys[] = {"desktop", "documents", "downloads", "music", "pictures", "videos"};

struct WalkKey
{
    std::uint32_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const WalkKey &) const = default;
};

// Lives in the namespace of WalkKey so that QHash and QSet find it by argument-dependent lookup.
// It must cover the same fields as operator==, or equal keys could hash apart.
size_t qHash(const WalkKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.device, key.inode);
}

// Folds the device just as posix_file_id() does; a raw st_dev here could fail to match the stored
// identities.
WalkKey walkKeyOf(const struct stat &info)
{
    return {fold_device(static_cast<std::uint64_t>(info.st_dev)), static_cast<std::uint64_t>(info.st_ino)};
}

// "/a/b" gives "/a", "/a" gives "/", and both "/" and a name without a slash give an empty string,
// which ends a climb.
QString walkParentOf(const QString &path)
{
    const qsizetype cut = path.lastIndexOf(u'/');
    if (cut <= 0)
        return cut == 0 && path.size() > 1 ? QStringLiteral("/") : QString();
    return path.left(cut);
}

std::optional<struct stat> lstatAt(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// A link that names a folder counts as one for an item whose target is the
// link: that item was stored as a folder.
bool isFolderAt(const QString &path, const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return true;
    if (!S_ISLNK(info.st_mode))
        return false;
    // Only here is a link followed, and only to learn its kind. A dangling link fails the stat and
    // counts as no folder.
    struct stat followed {};
    return ::stat(QFile::encodeName(path).constData(), &followed) == 0 && S_ISDIR(followed.st_mode);
}

// Old folders first, then their parents level by level: the nearer a
// folder is to where the file was, the likelier it is where it went.
QStringList ancestorWalkRoots(const QList<IdentityLookup> &lookups, const QString &home)
{
    QStringList level;
    for (const IdentityLookup &lookup : lookups) {
        const QString folder = walkParentOf(QDir::cleanPath(lookup.old_path));
        if (!folder.isEmpty())
            level.append(folder);
    }
    QStringList roots;
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString &folder : std::as_const(level)) {
            // The old folder itself is added without the depth test below, so a file lost from
            // "/tmp" still has "/tmp" searched.
            roots.append(folder);
            // Under the home folder the climb ends at the home; elsewhere two
            // levels below the top ("/srv/data", "/mnt/usb"): "/", "/tmp" or
            // "/home" would spend the whole budget on the system's or other
            // people's files, where nobody moves a document.
            const QString parent = walkParentOf(folder);
            // For "/mnt/usb/a/b.txt" the roots are "/mnt/usb/a" and then "/mnt/usb", whose parent
            // "/mnt" has one slash and stops the climb.
            const bool at_end = folder == home || parent.isEmpty() || parent.count(u'/') < 2;
            if (!at_end)
                next.append(parent);
        }
        next.removeAll(QString());
        next.removeDuplicates();
        level = next;
    }
    return roots;
}

// The walk over every root, stopping at its limits or when every lookup
// has its answer.
class IdentityWalk
{
public:
    IdentityWalk(const QList<IdentityLookup> &lookups, const IdentityWalkLimits &limits)
        : m_lookups(lookups)
        , m_limits(limits)
        , m_answers(lookups.size())
    {
        for (qsizetype i = 0; i < lookups.size(); ++i) {
            // A multi-hash, because several lookups may ask for the same identity; each keeps its
            // own index and gets its own answer.
            m_wanted.insert(WalkKey{lookups[i].id.vol_serial, lookups[i].id.file_index}, i);
            m_devices.insert(lookups[i].id.vol_serial);
        }
        m_open = lookups.size();
        m_start = now();
    }

    void run(const QStringList &roots)
    {
        for (const QString &root : roots) {
            if (stopped())
                return;
            walkRoot(root);
        }
    }

    QList<std::optional<QString>> answers() const { return m_answers; }
    const IdentityWalkReport &report() const { return m_report; }

private:
    std::chrono::steady_clock::time_point now() const
    {
        return m_limits.clock ? m_limits.clock() : std::chrono::steady_clock::now();
    }

    bool stopped() const { return m_open == 0 || m_report.entry_limit_reached || m_report.time_limit_reached; }

    void checkTime()
    {
        // Once set, the flag stays set, so stopped() holds for the remaining roots too.
        if (now() - m_start >= m_limits.max_time)
            m_report.time_limit_reached = true;
    }

    // Counts one entry against the limits; false when the walk must stop.
    bool countEntry()
    {
        // Tested before counting: with a limit of 50000 the flag is raised by entry 50001, so a
        // walk that meets exactly 50000 entries does not report the limit as reached.
        if (m_report.entries >= m_limits.max_entries) {
            m_report.entry_limit_reached = true;
            return false;
        }
        ++m_report.entries;
        if (m_report.entries % kWalkClockStride == 0)
            checkTime();
        return !m_report.time_limit_reached;
    }

    // Gives the path to every open lookup with this identity. A lookup that refuses it by kind or
    // through accept stays open, so another hard link to the same inode can still answer it; the
    // first path accepted is final.
    void offer(const QString &path, const struct stat &info)
    {
        const WalkKey key = walkKeyOf(info);
        auto it = m_wanted.constFind(key);
        if (it == m_wanted.cend())
            return;
        // Filled at most once per call, and only if a lookup asks for the kind, as a link costs an
        // extra stat.
        std::optional<bool> is_dir;
        for (; it != m_wanted.cend() && it.key() == key; ++it) {
            const qsizetype index = it.value();
            if (m_answers[index])
                continue;
            const IdentityLookup &lookup = m_lookups[index];
            if (lookup.expected_is_dir) {
                if (!is_dir)
                    is_dir = isFolderAt(path, info);
                if (*is_dir != *lookup.expected_is_dir)
                    continue;
            }
            if (lookup.accept && !lookup.accept(path))
                continue;
            m_answers[index] = path;
            --m_open;
        }
    }

    // A folder is entered once, and only on a file system some lookup lives on.
    bool enters(const struct stat &info)
    {
        // The device test keeps the walk out of mount points whose file system no lookup names.
        if (!S_ISDIR(info.st_mode) || !m_devices.contains(fold_device(static_cast<std::uint64_t>(info.st_dev))))
            return false;
        const WalkKey key = walkKeyOf(info);
        // Roots overlap, as a parent comes after its child. Remembering folders by identity spares
        // reading the child's tree again when the parent is walked.
        if (m_entered.contains(key))
            return false;
        m_entered.insert(key);
        return true;
    }

    void walkRoot(const QString &root)
    {
        const std::optional<struct stat> info = lstatAt(root);
        if (!info || !enters(*info))
            return;
        // Children are offered while their folder is read, but a root may have no such reading, so
        // it is offered here.
        offer(root, *info);
        std::deque<QString> queue{root};
        while (!queue.empty() && !stopped()) {
            const QString folder = std::move(queue.front());
            queue.pop_front();
            readFolder(folder, queue);
            // Small folders may take long to open yet add few entries, so the clock is also read
            // after each folder, not just at every 64th entry.
            checkTime();
        }
    }

    void readFolder(const QString &folder, std::deque<QString> &queue)
    {
        // O_NOFOLLOW makes the open fail if the folder was replaced by a symbolic link after it
        // was queued.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            // On success the stream owns the descriptor and closedir() closes it; only this
            // failure path closes it by hand.
            return;
        }
        const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (!countEntry())
                break;
            struct stat info {};
            // Looked up relative to the open folder, so no full path is needed until an entry
            // proves wanted or enterable. An entry that vanished since readdir() is skipped,
            // though already counted.
            if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const bool wanted = m_wanted.contains(walkKeyOf(info));
            // Has a side effect: a true result marks the folder as entered, so it must be queued
            // below or it would never be read.
            const bool folderToEnter = enters(info);
            if (!wanted && !folderToEnter)
                continue;
            const QString path = prefix + QFile::decodeName(name);
            if (wanted)
                offer(path, info);
            if (folderToEnter)
                queue.push_back(path);
            if (stopped())
                break;
        }
        ::closedir(dir);
    }

    // Both are references, so the caller's lookups and limits must outlive the walk.
    const QList<IdentityLookup> &m_lookups;
    const IdentityWalkLimits &m_limits;
    QMultiHash<WalkKey, qsizetype> m_wanted;
    QSet<std::uint32_t> m_devices;
    QSet<WalkKey> m_entered;
    QList<std::optional<QString>> m_answers;
    qsizetype m_open = 0;
    std::chrono::steady_clock::time_point m_start{};
    IdentityWalkReport m_report;
};

} // namespace

std::uint32_t fold_device(std::uint64_t st_dev)
{
    // Major 8 and minor 1 give 0x00800001. Stored identities hold this form, so changing the
    // layout would stop them from matching.
    const auto major_part = static_cast<std::uint32_t>(major(st_dev)) & 0xFFFu;
    const auto minor_part = static_cast<std::uint32_t>(minor(st_dev)) & 0xFFFFFu;
    return (major_part << 20) | minor_part;
}

std::optional<windows::FileId> posix_file_id(const QString &path)
{
    const std::optional<struct stat> info = lstatAt(path);
    if (!info)
        return std::nullopt;
    return windows::FileId{fold_device(static_cast<std::uint64_t>(info->st_dev)),
                           static_cast<std::uint64_t>(info->st_ino)};
}

QStringList identity_walk_roots(const QList<IdentityLookup> &lookups, const QStringList &extra_roots)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    QStringList roots = ancestorWalkRoots(lookups, home);
    for (const char *key : kWalkUserFolderKeys) {
        if (const std::optional<QString> folder = xdg::known_user_folder(QLatin1String(key)))
            roots.append(QDir::cleanPath(*folder));
    }
    for (const QString &extra : extra_roots) {
        if (!extra.isEmpty())
            roots.append(QDir::cleanPath(extra));
    }
    // Compares text and keeps the first occurrence, so the order of likelihood survives. The
    // cleaned paths let "/a/" and "/a" count as one.
    roots.removeDuplicates();
    return roots;
}

QList<std::optional<QString>> resolve_file_ids(const QList<IdentityLookup> &lookups, const QStringList &extra_roots,
                                               const IdentityWalkLimits &limits, IdentityWalkReport *report)
{
    if (lookups.isEmpty()) {
        if (report)
            *report = {};
        return {};
    }
    // Relaxed order is enough, as the counter guards no other data. An empty batch returned above
    // is not counted.
    s_identityWalks.fetch_add(1, std::memory_order_relaxed);
    IdentityWalk walk(lookups, limits);
    walk.run(identity_walk_roots(lookups, extra_roots));
    if (report)
        *report = walk.report();
    return walk.answers();
}

std::uint64_t identity_walks_started()
{
    return s_identityWalks.load(std::memory_order_relaxed);
}

} // namespace kestrune::platform
