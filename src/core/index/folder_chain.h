#pragma once

// FolderChain: the folders from a root down to the one a walk stands in,
// each opened by name inside the one above it with O_NOFOLLOW, so no link
// below the root is ever followed and no path longer than the system takes
// is ever built for a call.
//
// Only the deepest few levels (and the root) keep a descriptor open, so a
// chain of any depth holds a bounded number. A level whose descriptor was
// let go is found again through ".." of the nearest open level below it,
// else by name from the nearest open level above it; either way each folder
// met must be the one the chain entered (same device and inode), or the
// level counts as lost. Walking back up a chain of n levels costs n steps
// in all, not n for each level.

#include <QByteArray>

#include <sys/types.h>

#include <vector>

namespace kestrune::core {

class FolderChain
{
public:
    // Levels below the deepest whose descriptors stay open.
    static constexpr int kOpenLevels = 32;

    FolderChain() = default;
    ~FolderChain();
    FolderChain(const FolderChain &) = delete;
    FolderChain &operator=(const FolderChain &) = delete;

    // Opens the root as level 0 (`follow_links`: links in its own path are
    // followed, else its last component must be no link); false and
    // `error` when it cannot be opened.
    bool open_root(const QByteArray &path, bool follow_links, int &error);

    // The deepest level: 0 for the root alone, -1 before open_root.
    int depth() const { return int(m_levels.size()) - 1; }
    const QByteArray &name(int level) const { return m_levels[size_t(level)].name; }
    // The deepest level's descriptor; always open.
    int fd() const { return m_levels.back().fd; }

    // Makes `level` the deepest (later levels go) and returns its open
    // descriptor; -1 and `error` when that folder cannot be found again, in
    // which case it stays in the chain as lost and every later call for it
    // fails at once.
    int cut_to(int level, int &error);

    // Opens the folder `name` inside the deepest level as the next level;
    // false and `error` (ENOTDIR or ELOOP for a link) when it cannot be
    // opened.
    bool enter(const QByteArray &name, int &error);

private:
    struct Level
    {
        int fd = -1;
        QByteArray name;
        dev_t device = 0;
        ino_t inode = 0;
        int lostError = 0;
    };

    int reopen(int level, int &error);
    int climb_to(int level, int &error);
    int descend_to(int level, int &error);
    bool same_folder(int fd, const Level &level, int &error) const;
    void keep_open(int level, int fd);

    std::vector<Level> m_levels;
};

} // namespace kestrune::core
