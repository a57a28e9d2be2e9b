// Target sync's record of the program's own file changes, and the quick
// look-up of a missing target's new place.

#include "core/target_sync.h"

#include "core/netpath.h"
#include "core/textnum.h"
#include "core/tracked_path_match.h"

#include <algorithm>

namespace kestrune::core {

namespace {

// The form in which marks are kept and compared: trimmed, without trailing
// separators (a folder and its path with a slash are one mark).
QString mark_key(const QString &path)
{
    QString key = textnum::strip(path);
    qsizetype end = key.size();
    while (end > 1 && (key.at(end - 1) == u'/' || key.at(end - 1) == u'\\'))
        --end;
    key.truncate(end);
    return key;
}

} // namespace

void TargetSyncService::_set_self_change_clock(SteadyNow now)
{
    const std::lock_guard lock(m_self_change_mutex);
    m_self_change_now = std::move(now);
}

void TargetSyncService::mark_self_change(const QString &path, double ttl_sec)
{
    const QString key = mark_key(path);
    if (key.isEmpty() || is_network_path(key))
        return;
    const auto ttl = std::chrono::duration<double>(std::max(MIN_SELF_CHANGE_TTL_SEC, ttl_sec));
    const std::lock_guard lock(m_self_change_mutex);
    const auto now = m_self_change_now ? m_self_change_now() : std::chrono::steady_clock::now();
    // Expired marks go here, so the map stays as small as the live marks.
    std::erase_if(m_self_changes, [now](const auto &entry) { return entry.second <= now; });
    const auto until = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(ttl);
    auto &stored = m_self_changes[key];
    stored = std::max(stored, until);
}

bool TargetSyncService::is_self_change(const QString &path) const
{
    const QString key = mark_key(path);
    if (key.isEmpty())
        return false;
    const TrackedPathMatch match;
    const QString subtree = match.subtree_key(key);
    const std::lock_guard lock(m_self_change_mutex);
    const auto now = m_self_change_now ? m_self_change_now() : std::chrono::steady_clock::now();
    for (const auto &[marked, until] : m_self_changes) {
        if (until <= now)
            continue;
        if (match.same_path(marked, key) || subtree.startsWith(match.folder_prefix_key(marked)))
            return true;
    }
    return false;
}

std::optional<QString> TargetSyncService::try_quick_resolve_item(const QString &target_path,
                                                                 const QuickResolveQuery &query)
{
    if (m_quick_resolver)
        return m_quick_resolver(target_path, query);
    // The source shortcut, the volume serial and file index and the
    // tracking shortcut are Windows look-ups; here none of them finds
    // anything.
    return std::nullopt;
}

} // namespace kestrune::core
