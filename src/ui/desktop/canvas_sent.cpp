// Paths another launch hands to the running instance with
// --send-to-workspace. Each is stored while its sender waits, so the answer
// can say it is there; the canvas then adds the one icon, after the answer
// has gone out, instead of rebuilding every icon of a large workspace for
// each send of a burst.

#include "ui/desktop/canvas.h"

#include "core/canonical_path.h"
#include "core/engine.h"
#include "core/entry_guard.h"
#include "platform/paths.h"
#include "ui/desktop/desktop_icon.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

using namespace kestrune;

namespace {

// The item among `items` whose file target is `canonical`, in any spelling.
std::optional<core::DesktopItem> holding(const QList<core::DesktopItem> &items, const QString &canonical)
{
    for (const core::DesktopItem &item : items) {
        if (item.target_path.isEmpty() || item.item_type.compare(QLatin1String("LINK"), Qt::CaseInsensitive) == 0)
            continue;
        const std::optional<QString> stored = core::canonical_path_or_none(item.target_path);
        if (stored && core::same_path(*stored, canonical))
            return item;
    }
    return std::nullopt;
}

QString final_component(const QString &canonical)
{
    const QString name = QFileInfo(canonical).fileName();
    return name.isEmpty() ? canonical : name;
}

} // namespace

KestruneCanvas::SentItem KestruneCanvas::add_sent_item(qint64 workspace_id, const QString &target_path)
{
    // A path on another machine has no canonical form and is refused here.
    const std::optional<QString> canonical = core::canonical_path(target_path);
    if (!canonical || !QFileInfo::exists(*canonical))
        return {};
    // As for any outside path: a missing item may take it over instead.
    const QPointer<KestruneCanvas> self(this);
    const bool relinked = _maybe_offer_dna_relink(*canonical);
    if (!self || relinked)
        return {};

    const QList<DesktopItem> items = m_engine->get_desktop_items(workspace_id);
    if (const std::optional<DesktopItem> there = holding(items, *canonical)) {
        qCInfo(lcCanvas).noquote()
            << QStringLiteral("Item '%1' already exists in workspace %2").arg(*canonical).arg(workspace_id);
        show_toast(QStringLiteral("Already Exists"), QStringLiteral("'%1' is already on '%2'.")
                                                         .arg(final_component(*canonical), workspace_label(workspace_id)));
        return {there, false};
    }
    Positions occupied;
    for (const DesktopItem &item : items)
        occupied.emplace(int(item.pos_x), int(item.pos_y));
    const auto [x, y] = find_next_free_slot(occupied, workspace_id);
    const DesktopItem added = m_engine->add_desktop_item(workspace_id, platform::paths::classify_path(*canonical),
                                                         final_component(*canonical), *canonical, x, y);

    if (shows_workspace(workspace_id)) {
        QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "showing a sent item", [this, added] {
                               show_sent_item(added);
                           }));
    }
    // The new target is watched from the next hand-over, which a burst of
    // sends shares.
    _schedule_watcher_sync();
    return {added, true};
}

void KestruneCanvas::show_sent_item(const DesktopItem &item)
{
    // The workspace may have been switched, or reloaded with the item in
    // it, since the item was stored.
    if (!item.id || !shows_workspace(item.workspace_id))
        return;
    for (const DraggableDesktopIcon *icon : std::as_const(m_icon_widgets)) {
        if (icon->item().id == item.id)
            return;
    }
    if (is_workspace_auto_sort_enabled(item.workspace_id)) {
        load_workspace_icons(false);
        return;
    }
    // Stored on a free slot, so it covers no icon; a sent path is never a
    // folder reference, so it is an icon and not a fence.
    _create_icon_widget(item);
}
