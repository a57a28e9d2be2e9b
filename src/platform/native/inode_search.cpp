#include "platform/native/inode_search.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace kestrune::platform::native {

namespace {

struct Search
{
    std::uint64_t device;
    std::uint64_t inode;
    int remaining;
};

bool matches(const struct stat &info, const Search &search)
{
    return static_cast<std::uint64_t>(info.st_dev) == search.device
        && static_cast<std::uint64_t>(info.st_ino) == search.inode;
}

std::optional<InodeMatch> walk(const std::string &root, Search &search)
{
    struct stat rootInfo {};
    if (::lstat(root.c_str(), &rootInfo) != 0)
        return std::nullopt;
    if (matches(rootInfo, search))
        return InodeMatch{QFile::decodeName(root.c_str()), S_ISDIR(rootInfo.st_mode)};
    if (!S_ISDIR(rootInfo.st_mode) || static_cast<std::uint64_t>(rootInfo.st_dev) != search.device)
        return std::nullopt;

    // Breadth-first with an explicit queue: no recursion depth to worry about.
    std::vector<std::string> pending{root};
    for (std::size_t next = 0; next < pending.size(); ++next) {
        const std::string folder = pending[next];
        DIR *dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            if (--search.remaining < 0) {
                ::closedir(dir);
                return std::nullopt;
            }
            // Relative to the open folder: no walk down the whole path per entry.
            struct stat info {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const bool descend = S_ISDIR(info.st_mode) && static_cast<std::uint64_t>(info.st_dev) == search.device;
            if (!matches(info, search) && !descend)
                continue;
            const std::string child = folder.back() == '/' ? folder + name : folder + '/' + name;
            if (matches(info, search)) {
                ::closedir(dir);
                return InodeMatch{QFile::decodeName(child.c_str()), S_ISDIR(info.st_mode)};
            }
            pending.push_back(child);
        }
        ::closedir(dir);
    }
    return std::nullopt;
}

} // namespace

std::optional<InodeMatch> find_by_inode(const QStringList &roots, std::uint64_t device,
                                        std::uint64_t inode, int entry_limit)
{
    Search search{device, inode, entry_limit};
    for (const QString &root : roots) {
        if (root.isEmpty())
            continue;
        if (auto found = walk(QFile::encodeName(root).toStdString(), search))
            return found;
        if (search.remaining < 0)
            break;
    }
    return std::nullopt;
}

} // namespace kestrune::platform::native
