/*
 * Inspects paths through the error_code forms of std::filesystem, so a file that vanishes between
 * two steps becomes a return value, not an exception. Where links matter, both sides are resolved
 * with canonical before they are compared, since the text of two paths does not tell whether they
 * meet. Nothing is remembered between calls.
 */
#include "core/wallpaper/wallpaper_paths.h"

#include "base/netpath.h"

#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kestrune::core::wallpaper_paths {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString &text)
{
    return fs::path(text.toStdString());
}

} // namespace

PathState local_path_state(const QString &path)
{
    if (path.isEmpty() || is_network_path(path))
        return PathState::missing;
    std::error_code error;
    const fs::file_status status = fs::status(toPath(path), error);
    if (!error)
        return fs::exists(status) ? PathState::present : PathState::missing;
    const int code = error.value();
    // ENOTDIR means a parent in the path is a plain file, ELOOP that links run in a circle. Other
    // errors, such as a refused permission, leave open whether the file exists.
    if (code == ENOENT || code == ENOTDIR || code == ELOOP)
        return PathState::missing;
    return PathState::unknown;
}

std::optional<QString> usable_file_inside(const QString &folder, const QString &name, qint64 minSize)
{
    std::error_code error;
    const fs::path candidate = toPath(folder) / toPath(name);
    if (!fs::is_regular_file(candidate, error) || error)
        return std::nullopt;
    const auto size = fs::file_size(candidate, error);
    // The limit itself is refused: with minSize 1024, a file of 1024 bytes fails and one of 1025
    // passes.
    if (error || size <= static_cast<std::uintmax_t>(minSize))
        return std::nullopt;
    const fs::path real = fs::canonical(candidate, error);
    if (error)
        return std::nullopt;
    const fs::path realFolder = fs::canonical(toPath(folder), error);
    if (error)
        return std::nullopt;
    // A link planted in the cache must not hand out a file from elsewhere.
    const auto relative = real.lexically_relative(realFolder);
    // For the folder /c/big, /c/big/a.jpg gives "a.jpg" and passes, while /c/other/a.jpg gives
    // "../other/a.jpg" and is refused.
    if (relative.empty() || relative.begin()->string() == ".." || relative.is_absolute())
        return std::nullopt;
    return QString::fromStdString(real.string());
}

bool same_existing_file(const QString &a, const QString &b)
{
    std::error_code error;
    const fs::path realA = fs::canonical(toPath(a), error);
    if (error)
        return false;
    const fs::path realB = fs::canonical(toPath(b), error);
    return !error && realA == realB;
}

} // namespace kestrune::core::wallpaper_paths
