// Adding outside paths to a workspace as desktop items, one at a time or
// in a batch, and the coalesced hand-over of targets to target sync.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "core/netpath.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

using namespace kestrune;

namespace {

// Shown for three seconds.
constexpr int kDuplicateToastMs = 3000;

// Absolute, with symbolic links followed when the path exists.
QString resolved_path(const QString &path)
{
    const QFileInfo info(path);
    // canonicalFilePath() is empty for a path that does not exist, so that case falls back to the
    // cleaned absolute form: from /home/u, "a/../b.txt" becomes /home/u/b.txt.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool same_path(const QString &a, const QString &b)
{
    // Compares text only, so both sides must have gone through resolved_path() first.
    const auto cs = platform::paths_case_insensitive() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return a.compare(b, cs) == 0;
}

} // namespace

// Returns the stored item, or nothing when the path is blank, remote, missing or already in the
// workspace.
std::optional<core::DesktopItem> KestruneCanvas::add_external_item_to_workspace(qint64 workspace_id,
                                                                                const QString &target_path,
                                                                                bool skip_dna_check)
{
    // Nothing touches a path on another machine, not even to resolve it.
    if (target_path.trimmed().isEmpty() || core::is_network_path(target_path))
        return std::nullopt;
    // The resolved form is what gets compared and stored, so a symbolic link ends up as an item
    // for the file it points to.
    const QString target = resolved_path(target_path);
    if (!QFileInfo::exists(target))
        return std::nullopt;

    // Offering a matching missing item for relinking (unless skip_dna_check)
    // belongs to the relink workflow; every existing path is added anew.
    Q_UNUSED(skip_dna_check);

    // One read serves both the duplicate search and the list of taken places below.
    const QList<core::DesktopItem> items = m_engine->get_desktop_items(workspace_id);
    // A root such as "/" has no file name, so its whole path becomes the item's name.
    const QString name = QFileInfo(target).fileName().isEmpty() ? target : QFileInfo(target).fileName();
    for (const core::DesktopItem &item : items) {
        if (item.item_type == QLatin1String("LINK") || item.target_path.trimmed().isEmpty()
            || core::is_network_path(item.target_path))
            continue;
        // Stored targets are resolved again here, so an item saved through a link or under another
        // spelling still counts as the same file. Remote ones were passed over above, because
        // resolving them would reach out to the other machine.
        if (same_path(resolved_path(item.target_path), target)) {
            qCInfo(lcCanvas).noquote()
                << QStringLiteral("Item '%1' already exists in workspace %2").arg(target).arg(workspace_id);
            const auto workspace = m_engine->get_workspace(workspace_id);
            const QString ws_name = workspace ? workspace->name : QStringLiteral("Workspace %1").arg(workspace_id);
            ui::desktop::ShowToastOptions options;
            options.timeout_ms = kDuplicateToastMs;
            // Both texts go in through one arg() call, so a file name that itself contains "%2" is
            // not filled in with the workspace name.
            show_toast(QStringLiteral("Already Exists"), QStringLiteral("'%1' is already on '%2'.").arg(name, ws_name),
                       options);
            return std::nullopt;
        }
    }

    Positions occupied;
    for (const core::DesktopItem &item : items)
        occupied.emplace(int(item.pos_x), int(item.pos_y));
    const auto [x, y] = find_next_free_slot(occupied);

    core::DesktopItem added =
        m_engine->add_desktop_item(workspace_id, platform::paths::classify_path(target), name, target, x, y);
    // Only the workspace on screen has icons to rebuild; for another one the stored item is
    // enough.
    if (m_active_workspace.id && *m_active_workspace.id == workspace_id)
        load_workspace_icons();
    _schedule_watcher_sync();
    return added;
}

void KestruneCanvas::_schedule_watcher_sync(int delay_ms)
{
    // A request made before the watcher has started is dropped, not kept for later.
    if (!m_watcher_started)
        return;
    // Starting a running QTimer begins its interval again, so adds that follow each other within
    // delay_ms end in one hand-over.
    m_watcher_sync_timer->start(delay_ms);
}

QList<core::DesktopItem> KestruneCanvas::add_external_items_to_workspace(qint64 workspace_id,
                                                                         const QStringList &target_paths,
                                                                         bool skip_dna_check)
{
    QList<core::DesktopItem> added;
    // Each path reads the workspace's items afresh, so a path listed twice is added once and
    // reported as a duplicate the second time. Refused paths leave no gap: the result may be
    // shorter than target_paths, and positions in the two lists need not match.
    for (const QString &path : target_paths) {
        if (auto item = add_external_item_to_workspace(workspace_id, path, skip_dna_check))
            added << std::move(*item);
    }
    return added;
}
