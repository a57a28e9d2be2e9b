#include "platform/entry_rename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kestrune::platform {

namespace {

EntryRenameResult failure(int error)
{
    return {false, error, QString::fromStdString(std::generic_category().message(error))};
}

EntryRenameResult success()
{
    return {true, 0, QString()};
}

// The file system does not know the no-replace flag (some network and FUSE
// file systems, old kernels).
bool flag_refused(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

std::optional<struct stat> lstat_of(const QByteArray &path)
{
    struct stat info{};
    if (::lstat(path.constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// A directory cannot be hard-linked. rename() of a directory fails on a
// file (ENOTDIR) and on a directory with entries (ENOTEMPTY), so the only
// thing the check below could still miss in a race is an empty directory.
EntryRenameResult rename_directory_checked(const QByteArray &from, const QByteArray &to)
{
    if (lstat_of(to))
        return failure(EEXIST);
    if (::rename(from.constData(), to.constData()) != 0)
        return failure(errno);
    return success();
}

} // namespace

bool EntryRenameResult::exists_error() const
{
    return !ok && error == EEXIST;
}

EntryRenameResult rename_entry_no_replace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (source.isEmpty() || target.isEmpty())
        return failure(ENOENT);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return success();
    const int error = errno;
    if (!flag_refused(error))
        return failure(error);
    const std::optional<struct stat> info = lstat_of(source);
    if (!info)
        return failure(errno);
    if (S_ISDIR(info->st_mode))
        return rename_directory_checked(source, target);
    return rename_entry_by_link(from, to);
}

EntryRenameResult rename_entry_by_link(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const std::optional<struct stat> info = lstat_of(source);
    if (!info)
        return failure(errno);
    if (S_ISDIR(info->st_mode))
        return failure(EISDIR);
    // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself.
    if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 0) != 0)
        return failure(errno);
    if (::unlink(source.constData()) != 0) {
        const int error = errno;
        // Both names would otherwise stay; the old one is the one to keep.
        ::unlink(target.constData());
        return failure(error);
    }
    return success();
}

EntryRenameResult rename_entry_respelled(const QString &from, const QString &to)
{
    const QFileInfo info(to);
    const QString temporary = info.dir().filePath(QStringLiteral(".kestrune-rename-")
                                                  + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const EntryRenameResult aside = rename_entry_no_replace(from, temporary);
    if (!aside.ok)
        return aside;
    EntryRenameResult renamed = rename_entry_no_replace(temporary, to);
    if (!renamed.ok && !rename_entry_no_replace(temporary, from).ok) {
        // The user must be able to find the entry again.
        renamed.message += QStringLiteral(" (left as %1)").arg(temporary);
    }
    return renamed;
}

bool entry_exists(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return !name.isEmpty() && lstat_of(name).has_value();
}

std::optional<bool> same_entry(const QString &a, const QString &b)
{
    const std::optional<struct stat> first = lstat_of(QFile::encodeName(a));
    const std::optional<struct stat> second = lstat_of(QFile::encodeName(b));
    if (!first || !second)
        return std::nullopt;
    return first->st_dev == second->st_dev && first->st_ino == second->st_ino;
}

} // namespace kestrune::platform
