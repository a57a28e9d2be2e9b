#pragma once

// Finding files again by their identity on a Linux file system, where no
// call opens an object by its inode: one bounded breadth-first walk over
// the folders a moved file most likely went to serves every identity of a
// batch at once, so a thousand missing items cost one walk, not a thousand.
//
// The walk reads only names and metadata, never follows a symbolic link and
// never crosses into another file system (an inode number means nothing
// there). It is bounded by a count of entries and a time; it may block for
// that long and must run on a worker thread.

#include "platform/linux/file_identity.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace kestrune::platform {

// One identity to find: the stored device and inode, the kind the object
// must have, and the path it had (its folder and the folders above it are
// searched first). `accept` is asked about every candidate of the right
// identity and kind; an empty one accepts them all.
struct IdentityLookup
{
    windows::FileId id{};
    std::optional<bool> expected_is_dir{};
    QString old_path{};
    std::function<bool(const QString &path)> accept{};
};

inline constexpr int IDENTITY_WALK_MAX_ENTRIES = 50000;
inline constexpr std::chrono::milliseconds IDENTITY_WALK_MAX_TIME{300};

using WalkClock = std::function<std::chrono::steady_clock::time_point()>;

struct IdentityWalkLimits
{
    int max_entries = IDENTITY_WALK_MAX_ENTRIES;
    std::chrono::milliseconds max_time = IDENTITY_WALK_MAX_TIME;
    WalkClock clock{}; // the steady clock when empty
};

// What one walk did.
struct IdentityWalkReport
{
    int entries = 0;
    bool entry_limit_reached = false;
    bool time_limit_reached = false;
};

// The device number folded into the 32 bits of the stored volume serial:
// the kernel's own encoding, 12 bits of major above 20 bits of minor, which
// holds every device number the kernel hands out without loss.
std::uint32_t fold_device(std::uint64_t st_dev);

// The identity of the object at `path` itself (a symbolic link is its own
// object); absent when it cannot be read.
std::optional<windows::FileId> posix_file_id(const QString &path);

// The folders one walk searches, in order: every lookup's old folder, then
// their parents level by level up to the home folder (for a path outside
// it, up to two levels below "/"), then the home's user folders
// (Desktop, Documents, Downloads, Music, Pictures, Videos, as user-dirs.dirs
// names them), then `extra_roots`. Duplicates are dropped.
QStringList identity_walk_roots(const QList<IdentityLookup> &lookups, const QStringList &extra_roots);

// The current path of each lookup's object, in the lookups' order; absent
// where the walk did not find it within its limits. An empty batch walks
// nothing.
QList<std::optional<QString>> resolve_file_ids(const QList<IdentityLookup> &lookups,
                                               const QStringList &extra_roots = {},
                                               const IdentityWalkLimits &limits = {},
                                               IdentityWalkReport *report = nullptr);

// Walks started in this process (tests count them).
std::uint64_t identity_walks_started();

} // namespace kestrune::platform
