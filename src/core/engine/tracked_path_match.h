#pragma once

// How the tracking and removal operations compare a given path with the
// paths stored in the database. macOS and Windows file systems ignore
// letter case, so there one path matches another with SQLite's NOCASE
// collation (ASCII letters only) and a deleted folder's subtree is found by
// lower-casing both sides in full; Linux file systems do not, so there paths
// match only as spelled, and a rename or deletion of "Report.txt" never
// touches the items of a sibling "report.txt". Under Windows "/" is read as
// "\" in subtree tests, because watchers report Windows paths with
// backslashes while users may store either form. The profile is read once
// when a matcher is made, so one operation never mixes two rules.

#include "base/profile.h"

#include <QString>

namespace kestrune::core {

class TrackedPathMatch
{
public:
    TrackedPathMatch();
    explicit TrackedPathMatch(platform::PlatformProfile profile);

    // The comparison of a stored path column with one bound parameter:
    // "= ? COLLATE NOCASE" or "= ?".
    QString sql_equals() const;

    // Whether two path texts name the same target under this profile (full
    // lower-casing where case is ignored).
    bool same_path(const QString &a, const QString &b) const;

    // The form of a path in which subtree tests compare it.
    QString subtree_key(const QString &path) const;

    // The subtree key of a folder: its key without trailing separators,
    // followed by this profile's separator.
    QString folder_prefix_key(const QString &path) const;

    platform::PlatformProfile profile() const { return m_profile; }

private:
    platform::PlatformProfile m_profile;
    bool m_ignoreCase;
};

} // namespace kestrune::core
