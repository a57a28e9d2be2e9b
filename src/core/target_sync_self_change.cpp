// Target sync's record of the program's own file changes, and the quick
// look-up of a missing target's new place.

#include "core/target_sync.h"

#include "core/netpath.h"
#include "core/textnum.h"

#include <algorithm>
#include <exception>

namespace kestrune::core {

void TargetSyncService::mark_self_change(const QString &path, double ttl_sec)
{
    const QString text = textnum::strip(path);
    if (text.isEmpty() || is_network_path(text))
        return;
    QString norm;
    try {
        norm = _norm_fs_path(text);
    } catch (const std::exception &) {
        return;
    }
    const double until = _monotonic() + std::max(MIN_SELF_CHANGE_TTL_SEC, ttl_sec);
    const std::lock_guard lock(m_lock);
    // A new mark replaces the deadline, also with an earlier one.
    m_self_changes.insert(norm, until);
}

bool TargetSyncService::_is_self_change(const QString &norm_path) const
{
    const double now = _monotonic();
    const std::lock_guard lock(m_lock);
    // Expired marks go only here (a deadline equal to now still counts).
    m_self_changes.removeIf([now](const auto &mark) { return mark.value() < now; });
    for (auto it = m_self_changes.cbegin(); it != m_self_changes.cend(); ++it) {
        const QString &marked = it.key();
        if (marked == norm_path || _is_below(marked, norm_path) || _is_below(norm_path, marked))
            return true;
    }
    return false;
}

bool TargetSyncService::is_self_change(const QString &path) const
{
    const QString text = textnum::strip(path);
    if (text.isEmpty())
        return false;
    try {
        return _is_self_change(_norm_fs_path(text));
    } catch (const std::exception &) {
        return false;
    }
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
