// Adding outside paths to a workspace as desktop items, one at a time or
// in a batch, and the coalesced hand-over of targets to target sync.

#include "ui/desktop/canvas/adding/outside_items.h"

#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/items/icon_grid.h"
#include "ui/desktop/canvas/items/workspace_reload.h"
#include "ui/desktop/canvas/shared/canvas_file_changes.h"

#include "core/workspace/canonical_path.h"
#include "core/engine/engine.h"
#include "base/textnum.h"
#include "platform/linux/desktop_entries.h"
#include "platform/paths.h"
#include "ui/desktop/drops/drop_prepare.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <tuple>
#include <utility>

using namespace kestrune;

namespace {

const QString kAlreadyExists = QStringLiteral("Already Exists");

bool is_web_link(const core::DesktopItem &item)
{
    return item.item_type.compare(QLatin1String("LINK"), Qt::CaseInsensitive) == 0;
}

// An outside path as the batch adds it: canonical and existing, else
// nothing. A path on another machine is refused before anything resolves
// or stats it; a malformed path or one the system cannot look at is
// passed over like a missing one.
std::optional<QString> existing_canonical(const QString &path)
{
    try {
        const std::optional<QString> canonical = core::canonical_path(path);
        if (!canonical || !QFileInfo::exists(*canonical))
            return std::nullopt;
        return canonical;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The final component of a canonical path; the root names itself.
QString final_component(const QString &canonical)
{
    const QString name = QFileInfo(canonical).fileName();
    return name.isEmpty() ? canonical : name;
}

// The type and label of a new item: a launcher of the Linux desktop is the
// program its entry names, anything else goes by its kind and file name.
std::pair<QString, QString> added_item_kind(const QString &canonical)
{
    if (std::optional<platform::desktop::LauncherItem> launcher = platform::desktop::launcher_item(canonical))
        return {launcher->item_type, launcher->name};
    return {platform::paths::classify_path(canonical), final_component(canonical)};
}

} // namespace

namespace kestrune::ui::desktop {

QString OutsideItems::workspace_label(qint64 workspace_id) const
{
    const std::optional<Workspace> workspace = m_wiring.canvas.engine()->get_workspace(workspace_id);
    return workspace ? workspace->name : QStringLiteral("Workspace %1").arg(workspace_id);
}

bool OutsideItems::shows_workspace(qint64 workspace_id) const
{
    return m_wiring.canvas.active_workspace().id && *m_wiring.canvas.active_workspace().id == workspace_id;
}

bool OutsideItems::offer_unclaimed_match(const QString &candidate, const QList<RelinkMatch> &matches,
                                         QSet<QString> &relinked)
{
    for (const RelinkMatch &match : matches) {
        if (relinked.contains(match.missing_target))
            continue;
        const bool done = m_wiring.changes._offer_relink_match(candidate, match);
        if (done)
            relinked.insert(match.missing_target);
        return done;
    }
    return false;
}

std::optional<core::DesktopItem>
OutsideItems::add_external_item_to_workspace(qint64 workspace_id, const QString &target_path, bool skip_dna_check)
{
    // A path on another machine has no canonical form: it is refused here,
    // untouched. A NUL character or a loop of links reaches the caller.
    const std::optional<QString> canonical = core::canonical_path(target_path);
    if (!canonical || !QFileInfo::exists(*canonical))
        return std::nullopt;

    // The offer comes before the duplicate test, so a path that is already
    // here can still take the place of a missing item.
    if (!skip_dna_check) {
        const QPointer<QWidget> self(&m_wiring.window);
        const bool relinked = m_wiring.changes._maybe_offer_dna_relink(*canonical);
        if (!self || relinked)
            return std::nullopt;
    }

    const QList<DesktopItem> items = m_wiring.canvas.engine()->get_desktop_items(workspace_id);
    for (const DesktopItem &item : items) {
        if (item.target_path.isEmpty() || is_web_link(item))
            continue;
        const std::optional<QString> stored = core::canonical_path_or_none(item.target_path);
        if (!stored || !core::same_path(*stored, *canonical))
            continue;
        qCInfo(lcCanvas).noquote()
            << QStringLiteral("Item '%1' already exists in workspace %2").arg(*canonical).arg(workspace_id);
        m_wiring.canvas.show_toast(kAlreadyExists, QStringLiteral("'%1' is already on '%2'.")
                                                .arg(final_component(*canonical), workspace_label(workspace_id)));
        return item;
    }

    Positions occupied;
    for (const DesktopItem &item : items)
        occupied.emplace(int(item.pos_x), int(item.pos_y));
    const auto [x, y] = m_wiring.grid.find_next_free_slot(occupied, workspace_id);

    const auto [type, name] = added_item_kind(*canonical);
    DesktopItem added = m_wiring.canvas.engine()->add_desktop_item(workspace_id, type, name, *canonical, x, y);
    if (shows_workspace(workspace_id)) {
        m_wiring.canvas.load_workspace_icons();
    } else {
        // Nothing reloads for a workspace that is not shown; the new target
        // is watched from the next hand-over all the same.
        _schedule_watcher_sync();
    }
    return added;
}

void OutsideItems::_schedule_watcher_sync(int delay_ms)
{
    // Before the first start there is nothing to hand over: the start
    // itself synchronises.
    QTimer *timer = m_wiring.changes._watcher_sync_timer();
    if (!m_wiring.changes._watcher_started() || !timer)
        return;
    // Restarting a running single shot moves its time-out, so a burst of
    // requests ends in one hand-over after the last of them.
    timer->start(std::max(0, delay_ms));
}

QList<core::DesktopItem> OutsideItems::add_external_items_to_workspace(qint64 workspace_id,
                                                                       const QStringList &target_paths,
                                                                       bool skip_dna_check)
{
    if (target_paths.isEmpty())
        return {};

    // The workspace is read and its targets made canonical once per call,
    // not once per path. A stored target is known both as written and as
    // its canonical form, so another spelling of it is still found.
    const QList<DesktopItem> items = m_wiring.canvas.engine()->get_desktop_items(workspace_id);
    QSet<QString> known_targets;
    Positions occupied;
    for (const DesktopItem &item : items) {
        occupied.emplace(int(item.pos_x), int(item.pos_y));
        if (item.target_path.isEmpty() || is_web_link(item))
            continue;
        known_targets.insert(core::duplicate_key(textnum::strip(item.target_path)));
        if (const std::optional<QString> stored = core::canonical_path_or_none(item.target_path))
            known_targets.insert(core::duplicate_key(*stored));
    }

    // Read once for the whole batch: without a missing fingerprinted item
    // no path is offered.
    const QList<core::MissingTrackedItem> missing =
        skip_dna_check ? QList<core::MissingTrackedItem>() : m_wiring.canvas.engine()->get_missing_items_with_dna();
    QSet<QString> relinked;

    const QPointer<QWidget> self(&m_wiring.window);
    QStringList duplicates;
    QList<core::DesktopItemSpec> records;
    for (const QString &path : target_paths) {
        const std::optional<QString> canonical = existing_canonical(path);
        if (!canonical)
            continue;
        const QString key = core::duplicate_key(*canonical);
        if (known_targets.contains(key)) {
            duplicates << final_component(*canonical);
            continue;
        }
        if (!missing.isEmpty()) {
            // The missing items are read once per batch, not once per path.
            const bool taken_over =
                offer_unclaimed_match(*canonical, relink_matches(missing, *canonical), relinked);
            if (!self)
                return {};
            if (taken_over)
                continue;
        }
        // The set is read where it stands, not copied for every path.
        const auto [x, y] = m_wiring.grid.find_next_free_slot(occupied);
        occupied.emplace(x, y);
        known_targets.insert(key);

        core::DesktopItemSpec record;
        record.workspace_id = workspace_id;
        std::tie(record.item_type, record.name) = added_item_kind(*canonical);
        record.target_path = *canonical;
        record.pos_x = x;
        record.pos_y = y;
        records << std::move(record);
    }

    QList<DesktopItem> added;
    if (!records.isEmpty())
        added = m_wiring.canvas.engine()->add_desktop_items_batch(records, /*defer_metadata=*/true);

    if (!added.isEmpty()) {
        // The new icons only, without rebuilding the others, and one
        // hand-over for the burst.
        if (shows_workspace(workspace_id))
            m_wiring.reload.show_added_items(added);
        _schedule_watcher_sync();
    } else if (!duplicates.isEmpty()) {
        const QString workspace = workspace_label(workspace_id);
        m_wiring.canvas.show_toast(kAlreadyExists,
                            duplicates.size() == 1
                                ? QStringLiteral("'%1' is already on '%2'.").arg(duplicates.constFirst(), workspace)
                                : QStringLiteral("%1 items are already on '%2'.").arg(duplicates.size()).arg(workspace));
    }
    return added;
}

} // namespace kestrune::ui::desktop
