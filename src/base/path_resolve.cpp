/*
 * Resolves a path by walking it from the root one name at a time, asking the file system about
 * each name and recursing into the target of a link it meets. The text becomes native bytes first
 * and is decoded at the end, so the walk itself works on bytes. One map of links lives for a
 * single call and is shared by the nested walks, which lets them reuse a known target and notice a
 * loop.
 */
#include "base/path_resolve.h"

#include "base/fsname.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::core {

namespace {

// What has been learnt about each link on the way: still being resolved
// (nullopt, so meeting it again is a loop) or where it leads.
using SeenLinks = std::map<std::string, std::optional<std::string>>;

std::string joined(const std::string &base, const std::string &name)
{
    if (base.empty())
        return name;
    return base.back() == '/' ? base + name : base + '/' + name;
}

std::string parent_of(const std::string &path)
{
    const auto cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return std::string();
    // "/a" has "/" as its parent, and so has "/" itself, so ".." at the root stays there.
    if (cut == 0)
        return "/";
    return path.substr(0, cut);
}

std::optional<std::string> read_link(const std::string &path)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return std::nullopt;
        // readlink() cuts a long target off without an error, so a completely filled buffer may
        // hold only part of it; the size is doubled and the link read again until room is left
        // over.
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

[[noreturn]] void loop_error(const std::string &link)
{
    throw std::filesystem::filesystem_error("symbolic link loop", std::filesystem::path(link),
                                            std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

// Walks `rest` step by step on top of the already resolved `path`.
std::string walk(std::string path, const std::string &rest, SeenLinks &seen)
{
    std::string remaining = rest;
    if (!remaining.empty() && remaining.front() == '/') {
        path.assign(1, '/'); // (not = "/": GCC 12 warns falsely on that)
        remaining.erase(0, 1);
    }
    size_t pos = 0;
    while (pos <= remaining.size()) {
        const size_t end = std::min(remaining.find('/', pos), remaining.size());
        const std::string name = remaining.substr(pos, end - pos);
        pos = end + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            path = path.empty() ? std::string("..") : parent_of(path);
            continue;
        }
        const std::string next = joined(path, name);
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            path = next; // not there (kept as written) or not a link
            continue;
        }
        const auto known = seen.find(next);
        if (known != seen.end()) {
            if (!known->second)
                loop_error(next);
            path = *known->second;
            continue;
        }
        const auto target = read_link(next);
        if (!target) {
            path = next;
            continue;
        }
        // Marked before the recursion, so that a walk which comes back to this link finds nullopt
        // and throws instead of recursing forever.
        seen[next] = std::nullopt;
        // path is still the folder holding the link, so a relative target starts from there: /a/l
        // leading to ../b gives /b.
        path = walk(path, *target, seen);
        seen[next] = path;
    }
    return path;
}

} // namespace

QString resolve_path_lenient(const QString &path)
{
    std::string native = encode_fs_name(path);
    if (native.empty() || native.front() != '/') {
        std::error_code ignored;
        native = joined(std::filesystem::current_path(ignored).native(), native);
    }
    SeenLinks seen;
    return decode_fs_name(walk("/", native, seen));
}

} // namespace kestrune::core
