#pragma once

// Finding a tracked target again after it was moved or renamed while nobody
// was watching, the Windows way: by the volume serial and file index of the
// object, and through a tracking shortcut per item that the system's link
// tracking keeps pointing at the object. Under the linux profile the
// identity is the device and inode of the path (identity_walk.h finds them
// again); the shortcut operations answer absent there. Under the mac
// profile the identity and shortcut operations answer absent (false for
// create_tracking_lnk) and touch nothing; the links folder, the deletion of
// a shortcut and the prefix rule behave the same everywhere.
//
// Nothing here throws except get_tracking_links_dir (the folder cannot be
// created) and the internal helpers documented as throwing.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kestrune::platform::native {
class Win32FileApi;
}

namespace kestrune::platform::windows {

// The pair stored in the `vol_serial` and `file_index` columns.
struct FileId
{
    std::uint32_t vol_serial = 0;
    std::uint64_t file_index = 0;
    bool operator==(const FileId &) const = default;
};

// Time-outs the callers pass to resolve_tracking_lnk.
inline constexpr int TRACKING_LNK_TIMEOUT_DELETION_MS = 2000;   // unpaired deletion
inline constexpr int TRACKING_LNK_TIMEOUT_RECONCILE_MS = 3000;  // start-up reconcile
inline constexpr int TRACKING_LNK_TIMEOUT_QUICK_LOOKUP_MS = 2500; // quick look-up
inline constexpr int TRACKING_LNK_DEFAULT_TIMEOUT_MS = TRACKING_LNK_TIMEOUT_RECONCILE_MS;

// Wide characters in the buffer a shortcut's path is read into: the longest
// path Windows allows plus its NUL.
inline constexpr int LNK_PATH_BUFFER_CHARS = 32768;

// <data folder>/links, created with its parents on every call. Throws
// std::filesystem::filesystem_error when it cannot be created.
QString get_tracking_links_dir();

// <links folder>/<uuid>.lnk for a uuid that, trimmed of blanks, is canonical
// uuid text (lower-case 8-4-4-4-12); absent for anything else, and then the
// links folder is not created. Callers build shortcut paths with this.
std::optional<QString> tracking_lnk_path(const std::optional<QString> &item_uuid);

// Deletes the tracking shortcut of an item. A blank or non-canonical uuid
// does nothing and does not create the links folder; a missing or
// undeletable file leaves everything as it was. Never throws.
void delete_tracking_lnk(const std::optional<QString> &item_uuid);

// The file identity of an existing local file or folder; absent when it
// cannot be opened or read, for network paths and under the mac profile.
// Under linux: the folded device and the inode of the path itself, so a
// target that is a symbolic link is tracked as the link.
std::optional<FileId> get_file_id(const QString &path);

// The current path of the object with this identity on a volume whose serial
// is `vol_serial`, trying `hint_drive` ("E:", "e:\") first. With
// `expected_is_dir` only a folder (true) or only a file (false) answers. The
// integers are the stored column values; `file_index` is taken as the bit
// pattern of the 64-bit index. Absent when nothing is found. Under linux a
// bounded walk of the home's user folders (resolve_file_ids with a lookup
// of this identity and no old path); it may take up to that walk's limit.
std::optional<QString> resolve_by_file_id(std::int64_t vol_serial, std::int64_t file_index,
                                          const std::optional<QString> &hint_drive = std::nullopt,
                                          std::optional<bool> expected_is_dir = std::nullopt);

// Writes a tracking shortcut to `target_path` at `lnk_path`, replacing what
// is there. Only a path named <canonical uuid>.lnk directly inside the links
// folder is written, and only for a local target. True when written.
bool create_tracking_lnk(const QString &target_path, const QString &lnk_path);

// Lets the shell resolve a tracking shortcut, without a window and within
// `timeout_ms`, with link tracking taking part. The resolved target when it
// exists (and is of the expected kind); otherwise absent, also for a missing
// shortcut file and for every failure.
std::optional<QString> resolve_tracking_lnk(const QString &lnk_path,
                                            std::optional<bool> expected_is_dir = std::nullopt,
                                            int timeout_ms = TRACKING_LNK_DEFAULT_TIMEOUT_MS);

// The target a shortcut names, as stored in it, without resolving it; absent
// when the shortcut cannot be read, names no file-system object, or lies on
// another machine.
std::optional<QString> resolve_lnk_target_strict(const QString &lnk_path);

// Test hook: the next failure of the link-tracking client is logged again,
// as in a new run.
void _forget_logged_tracking_failure();

// ---- Building blocks of the operations above --------------------------------

// The identity calls in use (built by the native layer on first use).
std::shared_ptr<native::Win32FileApi> _setup_win32_file_id_apis();

// "\\?\UNC\server\share" -> "\\server\share", "\\?\C:\x" -> "C:\x"; the
// prefixes match exactly, with case; other text is returned unchanged.
QString _strip_win32_extended_prefix(const QString &path_str);

// Drive roots ("C:\") whose volume carries `vol_serial`, in search order:
// the hinted drive first, then A to Z. Only removable, fixed and RAM drives
// are searched. Errors of the identity calls' set-up propagate.
QStringList _find_drive_roots_by_serial(std::int64_t vol_serial,
                                        const std::optional<QString> &hint_drive = std::nullopt);

// The Resolve flags: SLR_NO_UI | SLR_UPDATE | SLR_NOSEARCH | SLR_NOLINKINFO
// (0x55) with the time-out in milliseconds in the high 16 bits. The time-out
// is clamped to 0..65535 so it cannot spill into or out of that word.
std::uint32_t lnk_resolve_flags(int timeout_ms);

// Loads and resolves a shortcut through the shell-link object. Absent when
// the shortcut cannot be loaded or has no file-system path; the empty text
// for an empty target. After a resolution the shortcut is saved back unless
// `should_save` says no. Throws native::NativeError when the shell-link
// object cannot be created or Resolve fails
// ("IShellLinkW::Resolve failed: hr=<hr>").
std::optional<QString> _com_resolve_lnk(const QString &lnk_path, int timeout_ms,
                                        const std::function<bool(const QString &)> &should_save = {});

} // namespace kestrune::platform::windows
