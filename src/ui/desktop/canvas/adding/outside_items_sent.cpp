// Paths another launch hands to the running instance with
// --send-to-workspace. Each is stored while its sender waits, so the answer
// can say it is there; the canvas then adds the one icon, after the answer
// has gone out, instead of rebuilding every icon of a large workspace for
// each send of a burst.

#include "ui/desktop/canvas/adding/outside_items.h"

#include "ui/desktop/canvas/items/icon_pool.h"

#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/items/icon_grid.h"
#include "ui/desktop/canvas/items/workspace_reload.h"
#include "ui/desktop/canvas/editing/workspace_sorter.h"
#include "ui/desktop/canvas/shared/canvas_file_changes.h"

#include "core/workspace/canonical_path.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "core/workspace/same_target.h"
#include "platform/linux/desktop_entries.h"
#include "platform/paths.h"
#include "ui/desktop/icon/desktop_icon.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

using namespace kestrune;

namespace {

// The id of the first of `places` whose file target is `canonical`, in any
// spelling.
std::optional<qint64> holding(const QList<core::DesktopItemPlace> &places, const QString &canonical)
{
    core::SameTargetTest test(canonical);
    for (const core::DesktopItemPlace &place : places) {
        if (place.target_path.isEmpty() || place.item_type.compare(QLatin1String("LINK"), Qt::CaseInsensitive) == 0)
            continue;
        if (test.leads_there(place.target_path))
            return place.id;
    }
    return std::nullopt;
}

// The name a sent path is stored under: its final component; the root
// names itself.
QString sent_item_name(const QString &canonical)
{
    const QString name = QFileInfo(canonical).fileName();
    return name.isEmpty() ? canonical : name;
}

} // namespace

namespace kestrune::ui::desktop {

OutsideItems::SentItem OutsideItems::add_sent_item(qint64 workspace_id, const QString &target_path)
{
    // A path on another machine has no canonical form and is refused here.
    const std::optional<QString> canonical = core::canonical_path(target_path);
    if (!canonical || !QFileInfo::exists(*canonical))
        return {};
    // As for any outside path: a missing item may take it over instead.
    const QPointer<QWidget> self(&m_wiring.window);
    const bool relinked = m_wiring.changes._maybe_offer_dna_relink(*canonical);
    if (!self || relinked)
        return {};

    // Only what the tests need of every item: a large workspace is not read
    // whole for one send.
    const QList<core::DesktopItemPlace> places = m_wiring.canvas.engine()->get_desktop_item_places(workspace_id);
    if (const std::optional<qint64> there = holding(places, *canonical)) {
        qCInfo(lcCanvas).noquote()
            << QStringLiteral("Item '%1' already exists in workspace %2").arg(*canonical).arg(workspace_id);
        m_wiring.canvas.show_toast(QStringLiteral("Already Exists"),
                            QStringLiteral("'%1' is already on '%2'.")
                                .arg(sent_item_name(*canonical), workspace_label(workspace_id)));
        return {m_wiring.canvas.engine()->get_desktop_item_by_id(*there), false};
    }
    Positions occupied;
    for (const core::DesktopItemPlace &place : places)
        occupied.emplace(int(place.pos_x), int(place.pos_y));
    const auto [x, y] = m_wiring.grid.find_next_free_slot(occupied);
    // A launcher is the program its entry names, as from every other road.
    const std::optional<platform::desktop::LauncherItem> launcher = platform::desktop::launcher_item(*canonical);
    const DesktopItem added = m_wiring.canvas.engine()->add_desktop_item(
        workspace_id, launcher ? launcher->item_type : platform::paths::classify_path(*canonical),
        launcher ? launcher->name : sent_item_name(*canonical), *canonical, x, y);

    if (shows_workspace(workspace_id)) {
        QTimer::singleShot(0, &m_wiring.window, core::guard_entry(lcCanvas(), "showing a sent item", [this, added] {
                               show_sent_item(added);
                           }));
    }
    // The new target is watched from the next hand-over, which a burst of
    // sends shares.
    _schedule_watcher_sync();
    return {added, true};
}

void OutsideItems::show_sent_item(const DesktopItem &item)
{
    // The workspace may have been switched, or reloaded with the item in
    // it, since the item was stored.
    if (!item.id || !shows_workspace(item.workspace_id))
        return;
    // Listed already: with a widget, or off the canvas's area.
    if (m_wiring.canvas.icon_pool().index_of(*item.id))
        return;
    if (m_wiring.sorter.is_workspace_auto_sort_enabled(item.workspace_id)) {
        m_wiring.canvas.load_workspace_icons(false);
        return;
    }
    // Stored on a free slot, so it covers no icon; a sent path is never a
    // folder reference, so it is an icon and not a fence.
    m_wiring.reload._create_icon_widget(item);
}

} // namespace kestrune::ui::desktop
