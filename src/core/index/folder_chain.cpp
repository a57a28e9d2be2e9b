/*
 * Keeps a stack of folder levels for a walk, which starts with open_root, goes down with enter and
 * back up with cut_to. When cut_to needs a level whose descriptor was let go, reopen tries
 * climb_to and then descend_to, and both compare what they find with the device and inode noted on
 * entry. keep_open stores regained and new descriptors and closes the one that leaves the window.
 * Apart from open_root and depth, the calls need a root that was opened.
 */
#include "core/index/folder_chain.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::core {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Resetting to -1 marks the level as let go and keeps a second call from closing a number the
// system has since given to something else.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

FolderChain::~FolderChain()
{
    for (Level &level : m_levels)
        closeFd(level.fd);
}

// The old chain is dropped before the new root is tried, so after a failure the chain is empty and
// depth() is -1.
bool FolderChain::open_root(const QByteArray &path, bool follow_links, int &error)
{
    for (Level &level : m_levels)
        closeFd(level.fd);
    m_levels.clear();
    const int fd = ::open(path.constData(), follow_links ? (kFolderFlags & ~O_NOFOLLOW) : kFolderFlags);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        error = errno;
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_levels.push_back(Level{fd, QByteArray(), info.st_dev, info.st_ino, 0});
    return true;
}

bool FolderChain::enter(const QByteArray &name, int &error)
{
    const int fd = ::openat(this->fd(), name.constData(), kFolderFlags);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        error = errno;
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_levels.push_back(Level{-1, name, info.st_dev, info.st_ino, 0});
    keep_open(depth(), fd);
    return true;
}

int FolderChain::cut_to(int level, int &error)
{
    Level &kept = m_levels[size_t(level)];
    // Must come before the deeper levels are closed, because climb_to starts from one of them.
    if (kept.fd < 0 && !kept.lostError) {
        const int fd = reopen(level, error);
        if (fd >= 0)
            keep_open(level, fd);
        else
            kept.lostError = error;
    }
    for (size_t i = size_t(level) + 1; i < m_levels.size(); ++i)
        closeFd(m_levels[i].fd);
    // Shrinking leaves the elements that remain in place, so `kept` is still valid below.
    m_levels.resize(size_t(level) + 1);
    if (kept.lostError) {
        error = kept.lostError;
        return -1;
    }
    return kept.fd;
}

// Holds `fd` for `level` and lets go of the level that falls out of the
// open window below the deepest; the root always stays.
void FolderChain::keep_open(int level, int fd)
{
    m_levels[size_t(level)].fd = fd;
    // With a window of 32, entering level 33 closes level 1 and entering level 40 closes level 8.
    // Level 32 gives 0, the root, which the test spares.
    const int old = level - kOpenLevels;
    if (old >= 1)
        closeFd(m_levels[size_t(old)].fd);
}

int FolderChain::reopen(int level, int &error)
{
    const int fd = climb_to(level, error);
    return fd >= 0 ? fd : descend_to(level, error);
}

bool FolderChain::same_folder(int fd, const Level &level, int &error) const
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
        return false;
    }
    if (info.st_dev == level.device && info.st_ino == level.inode)
        return true;
    // Moved or replaced since the walk went through it: it is not where
    // the chain found it.
    error = ENOENT;
    return false;
}

// Up through ".." from the nearest open level below `level`.
int FolderChain::climb_to(int level, int &error)
{
    int from = level + 1;
    while (from <= depth() && m_levels[size_t(from)].fd < 0)
        ++from;
    if (from > depth()) {
        error = ENOENT;
        return -1;
    }
    int fd = m_levels[size_t(from)].fd;
    bool own = false;
    for (int at = from - 1; at >= level; --at) {
        const int up = ::openat(fd, "..", kFolderFlags);
        // The first descriptor belongs to the chain and must stay open; those opened on the way
        // are closed here. From open level 7 to level 5, the one for 6 is closed after 5 has been
        // opened through it.
        if (own)
            ::close(fd);
        if (up < 0) {
            error = errno;
            return -1;
        }
        fd = up;
        own = true;
        // If a folder was moved, its ".." leads to another parent, and the climb must not go on
        // from there.
        if (!same_folder(fd, m_levels[size_t(at)], error)) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// Down by name from the nearest open level above `level`; the levels on
// the way are held again too.
int FolderChain::descend_to(int level, int &error)
{
    int from = level - 1;
    while (from > 0 && m_levels[size_t(from)].fd < 0)
        --from;
    if (m_levels[size_t(from)].fd < 0) {
        error = m_levels[size_t(from)].lostError ? m_levels[size_t(from)].lostError : ENOENT;
        return -1;
    }
    for (int at = from + 1; at <= level; ++at) {
        Level &step = m_levels[size_t(at)];
        const int fd = ::openat(m_levels[size_t(at - 1)].fd, step.name.constData(), kFolderFlags);
        if (fd < 0) {
            error = errno;
            return -1;
        }
        if (!same_folder(fd, step, error)) {
            ::close(fd);
            return -1;
        }
        // The target is handed back unstored; cut_to puts it into the chain. The steps before it
        // are stored, as the next openat starts from their descriptors.
        if (at == level)
            return fd;
        keep_open(at, fd);
    }
    return -1;
}

} // namespace kestrune::core
