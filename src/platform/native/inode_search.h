#pragma once

// A bounded search of folder trees for the object with a given device and
// inode number. The stand-ins use it where Windows finds an object by its
// identity (OpenFileById, the link-tracking service).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kestrune::platform::native {

struct InodeMatch
{
    QString path;
    bool is_directory = false;
};

// The default number of entries one search looks at before it gives up, so a
// search over a large tree stays cheap.
inline constexpr int kDefaultInodeSearchLimit = 200000;

// Walks each root in turn (the root itself included), without following
// symbolic links and without crossing into other devices, and returns the
// first object whose device and inode match. Unreadable folders are skipped.
std::optional<InodeMatch> find_by_inode(const QStringList &roots, std::uint64_t device,
                                        std::uint64_t inode,
                                        int entry_limit = kDefaultInodeSearchLimit);

} // namespace kestrune::platform::native
