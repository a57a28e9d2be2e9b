// Target sync's record of the program's own file changes, and the quick
// look-up of a missing target's new place.

#include "core/sync/target_sync.h"

#include "core/sync/identity_match.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/linux/file_identity.h"
#include "platform/paths.h"

#include <QFileInfo>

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

namespace {

std::optional<QString> non_empty(const std::optional<QString> &path)
{
    return path && !path->isEmpty() ? path : std::nullopt;
}

// A letter and a colon at the start, or nothing.
QString drive_component(const QString &path)
{
    if (path.size() >= 2 && path.at(0).unicode() < 128 && path.at(0).isLetter() && path.at(1) == u':')
        return path.left(2);
    return QString();
}

} // namespace

std::optional<QString> TargetSyncService::try_quick_resolve_item(const QString &target_path,
                                                                 const QuickResolveQuery &query)
{
    namespace win = platform::windows;
    if (m_quick_resolver)
        return m_quick_resolver(target_path, query);
    // A program is found again only through the shortcut it was added
    // from: its identity would name the removed installation.
    if (platform::paths::is_uninstalled_program_target(query.item_type, target_path)) {
        QString source = query.source_lnk_path.value_or(QString());
        if (source.isEmpty() && target_path.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive))
            source = target_path;
        source = source.trimmed();
        if (source.isEmpty())
            return std::nullopt;
        return non_empty(win::resolve_lnk_target_strict(source));
    }
    const bool expect_dir = query.item_type.toUpper() == QStringLiteral("FOLDER");
    // The click that asks runs on the GUI thread, and under linux an identity
    // is only found by a walk that may take its whole time limit: the canvas
    // would stand still meanwhile. The start-up comparison and the watcher's
    // deletions look for it on their workers instead.
    if (query.vol_serial && *query.vol_serial != 0 && query.file_index && !finds_identity_by_walk()) {
        if (auto found = non_empty(
                win::resolve_by_file_id(*query.vol_serial, *query.file_index, drive_component(target_path), expect_dir)))
            return found;
    }
    if (!query.item_uuid.isEmpty()) {
        const QString shortcut = win::get_tracking_links_dir() + QLatin1Char('/') + query.item_uuid + QStringLiteral(".lnk");
        if (QFileInfo::exists(shortcut))
            return non_empty(
                win::resolve_tracking_lnk(shortcut, expect_dir, win::TRACKING_LNK_TIMEOUT_QUICK_LOOKUP_MS));
    }
    return std::nullopt;
}

} // namespace kestrune::core
