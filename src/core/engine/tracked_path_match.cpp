/*
 * Turns one platform profile into a path comparison rule, given out both as an SQL fragment and as
 * keys compared in memory. Keys can be compared only when matchers of the same profile made both
 * sides.
 */
#include "core/engine/tracked_path_match.h"

#include "base/textnum.h"

namespace kestrune::core {

TrackedPathMatch::TrackedPathMatch()
    : TrackedPathMatch(platform::current_profile())
{
}

TrackedPathMatch::TrackedPathMatch(platform::PlatformProfile profile)
    : m_profile(profile)
    , m_ignoreCase(platform::paths_case_insensitive(profile))
{
}

QString TrackedPathMatch::sql_equals() const
{
    return m_ignoreCase ? QStringLiteral("= ? COLLATE NOCASE") : QStringLiteral("= ?");
}

bool TrackedPathMatch::same_path(const QString &a, const QString &b) const
{
    return m_ignoreCase ? textnum::lower(a) == textnum::lower(b) : a == b;
}

QString TrackedPathMatch::subtree_key(const QString &path) const
{
    if (!m_ignoreCase)
        return path;
    QString key = textnum::lower(path);
    if (m_profile == platform::PlatformProfile::windows)
        key.replace(u'/', u'\\');
    return key;
}

QString TrackedPathMatch::folder_prefix_key(const QString &path) const
{
    // Trailing separators of either kind go first, so the key ends in exactly one: under Windows
    // "C:/Docs//" gives "c:\docs\", which is no prefix of "c:\docs2". A bare "/" shrinks to
    // nothing and gets its separator back.
    qsizetype end = path.size();
    while (end > 0 && (path.at(end - 1) == u'/' || path.at(end - 1) == u'\\'))
        --end;
    const QChar separator = m_profile == platform::PlatformProfile::windows ? u'\\' : u'/';
    return subtree_key(path.left(end)) + separator;
}

} // namespace kestrune::core
