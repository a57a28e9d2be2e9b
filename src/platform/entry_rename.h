#pragma once

// Renaming one file-system entry without ever replacing another.
//
// POSIX rename() silently replaces an existing file at the new name, so a
// "does the name exist?" check followed by rename() can destroy a file that
// appears in between, or one that a case-insensitive comparison took for
// the entry itself. Everything here asks the kernel for a rename that fails
// with EEXIST instead: renameat2(RENAME_NOREPLACE), and where the file
// system refuses that flag, a hard link to the new name (which cannot
// replace anything either) followed by the removal of the old name.
//
// Paths are local file-system paths; nothing here throws.

#include <QString>

#include <optional>

namespace kestrune::platform {

struct EntryRenameResult
{
    bool ok = false;
    // errno of the failed step; 0 on success. EEXIST means the new name is
    // taken and nothing was changed.
    int error = 0;
    // The system's description of `error`; empty on success.
    QString message{};

    bool exists_error() const;
};

// Renames `from` to `to`; fails with EEXIST when any entry (a dangling
// symbolic link included) is already at `to`.
EntryRenameResult rename_entry_no_replace(const QString &from, const QString &to);

// The fallback of rename_entry_no_replace for file systems without
// RENAME_NOREPLACE: link `to` to the entry of `from`, then remove `from`.
// Files and symbolic links only; a directory cannot be linked and fails
// with EISDIR without any change.
EntryRenameResult rename_entry_by_link(const QString &from, const QString &to);

// Changes the spelling of an entry's name where `from` and `to` name the
// same entry (a change of letter case on a file system that matches names
// without regard to case): through a temporary name beside it, since the
// no-replace rename sees the new spelling as taken. When `to` turns out to
// be another entry after all (a second hard link), the entry goes back to
// `from` and the result is EEXIST.
EntryRenameResult rename_entry_respelled(const QString &from, const QString &to);

// Whether an entry of any kind is at `path`, symbolic links not followed.
bool entry_exists(const QString &path);

// Whether the two paths name the same entry on disk (same device and
// inode, symbolic links not followed); nothing when either cannot be read.
// This is how a change of letter case alone is told apart from a different
// file on a case-sensitive file system.
std::optional<bool> same_entry(const QString &a, const QString &b);

} // namespace kestrune::platform
