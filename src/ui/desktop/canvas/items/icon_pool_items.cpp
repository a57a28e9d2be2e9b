// The item list of the canvas's icons and its selection. Everything that
// walks the workspace (select-all, the band, removal, drags, the keyboard)
// walks this list, never the widgets: most items of a large workspace have
// none. A widget shows its item's selection; an icon's own click reports
// back here, so the item keeps its selection when its widget goes to
// another item.

#include "ui/desktop/canvas/items/icon_pool.h"

#include "base/entry_guard.h"
#include "core/storage/item_schemes.h"
#include "platform/paths.h"
#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/icon/desktop_icon.h"

#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace kestrune::ui::desktop {

namespace {

using Icon = DraggableDesktopIcon;

// The folder a folder reference shows: 0 for a reference whose id does not
// read as a number (it matches no folder).
std::optional<qint64> referenced_folder(const core::DesktopItem &item)
{
    if (item.item_type != QLatin1String("VIRTUAL_FOLDER") || !item.target_path.startsWith(core::VIRTUAL_PREFIX))
        return std::nullopt;
    return parse_item_id(QStringView(item.target_path).mid(core::VIRTUAL_PREFIX.size())).value_or(0);
}

} // namespace

// ---- the items -------------------------------------------------------------------

std::optional<qsizetype> IconPool::index_of(qint64 item_id) const
{
    const auto found = m_index.constFind(item_id);
    if (found == m_index.cend())
        return std::nullopt;
    return *found;
}

bool IconPool::add(const core::DesktopItem &item)
{
    if (item.id) {
        if (m_index.contains(*item.id))
            return false;
        m_index.insert(*item.id, m_items.size());
    }
    std::optional<bool> missing;
    if (m_items.size() < MAX_WIDGETS)
        missing = platform::paths::is_target_missing(item.item_type, item.target_path);
    m_items << IconItem{item.id, int(item.pos_x), int(item.pos_y), false, missing};
    if (!missing) {
        // Items added one by one (a batch of drops) are looked for together.
        m_missing_unasked << item;
        if (m_missing_unasked.size() == 1)
            QTimer::singleShot(0, &m_canvas, core::guard_entry(lcCanvas(), "missing targets of added items", [this] {
                                   count_missing_later(std::exchange(m_missing_unasked, {}));
                               }));
    }
    return on_area(m_items.constLast().tile());
}

void IconPool::note_moved(qint64 item_id, int x, int y)
{
    if (const std::optional<qsizetype> index = index_of(item_id)) {
        m_items[*index].x = x;
        m_items[*index].y = y;
    }
    // A widget taken for the drag may be off the area again.
    refit_later();
}

QList<DraggableDesktopIcon *> IconPool::clear()
{
    m_items.clear();
    m_index.clear();
    m_missing_children.clear();
    m_missing_unasked.clear();
    m_off_screen = 0;
    QList<Icon *> icons = std::exchange(m_shown, {});
    icons << take_pooled();
    return icons;
}

int IconPool::missing_count() const
{
    // A widget tells what its item was when it was made; the list what the
    // others were when they were listed.
    int count = 0;
    QSet<qint64> with_widget;
    for (const Icon *icon : std::as_const(m_shown)) {
        count += icon->_is_missing() ? 1 : 0;
        if (icon->item().id)
            with_widget.insert(*icon->item().id);
    }
    for (const IconItem &entry : m_items) {
        if (entry.id && with_widget.contains(*entry.id))
            continue;
        count += entry.missing.value_or(false) ? 1 : 0;
    }
    return count;
}

void IconPool::count_missing_children(const QList<core::DesktopItem> &records)
{
    // Counting a folder's missing entries tests each on the disk: only the
    // folders that get a widget are counted, once per reload.
    QSet<qint64> folders;
    for (const core::DesktopItem &record : records) {
        if (const std::optional<qint64> folder = referenced_folder(record);
            folder && *folder > 0 && !m_missing_children.contains(*folder))
            folders.insert(*folder);
    }
    if (folders.isEmpty())
        return;
    const QMap<qint64, qint64> counts = m_host.missing_child_counts(folders);
    for (const qint64 folder : std::as_const(folders))
        m_missing_children.insert(folder, counts.value(folder, 0));
}

int IconPool::missing_children_of(const core::DesktopItem &record) const
{
    const std::optional<qint64> folder = referenced_folder(record);
    if (!folder)
        return 0;
    return int(std::clamp<qint64>(m_missing_children.value(*folder, 0), 0, std::numeric_limits<int>::max()));
}

// ---- the selection -------------------------------------------------------------------

void IconPool::set_selected(qint64 item_id, bool selected)
{
    if (const std::optional<qsizetype> index = index_of(item_id))
        m_items[*index].selected = selected;
    if (Icon *icon = widget_of(item_id))
        icon->_show_selected(selected);
}

void IconPool::note_selected(const DraggableDesktopIcon &icon)
{
    if (!icon.item().id)
        return;
    if (const std::optional<qsizetype> index = index_of(*icon.item().id))
        m_items[*index].selected = icon._is_selected();
}

void IconPool::select_by(const std::function<bool(const QRect &tile, bool selected)> &rule)
{
    for (IconItem &entry : m_items)
        entry.selected = rule(entry.tile(), entry.selected);
    for (Icon *icon : std::as_const(m_shown)) {
        const std::optional<qint64> id = icon->item().id;
        const std::optional<qsizetype> index = id ? index_of(*id) : std::nullopt;
        icon->_show_selected(index ? m_items[*index].selected : rule(icon->geometry(), icon->_is_selected()));
    }
}

void IconPool::select_all()
{
    // Items without a widget too: the selection is that of the workspace.
    select_by([](const QRect &, bool) { return true; });
}

void IconPool::deselect_all(std::optional<qint64> except)
{
    for (IconItem &entry : m_items)
        entry.selected = entry.selected && except && entry.id == except;
    for (Icon *icon : std::as_const(m_shown)) {
        if (!(except && icon->item().id == except))
            icon->_show_selected(false);
    }
}

QList<qint64> IconPool::selected_ids() const
{
    QList<qint64> ids;
    for (const IconItem &entry : m_items) {
        if (entry.selected && entry.id)
            ids << *entry.id;
    }
    return ids;
}

QList<core::DesktopItem> IconPool::selected_items() const
{
    QHash<qint64, const Icon *> shown;
    for (const Icon *icon : std::as_const(m_shown)) {
        if (icon->item().id)
            shown.insert(*icon->item().id, icon);
    }
    QList<core::DesktopItem> selected;
    for (const qint64 id : selected_ids()) {
        if (const Icon *icon = shown.value(id)) {
            selected << icon->item();
        } else if (std::optional<core::DesktopItem> record = m_host.item_record(id)) {
            // An item already gone from the store is no longer selectable.
            selected << std::move(*record);
        }
    }
    // A widget made for no listed item answers for its own.
    for (const Icon *icon : std::as_const(m_shown)) {
        const std::optional<qint64> id = icon->item().id;
        if (icon->_is_selected() && !(id && m_index.contains(*id)))
            selected << icon->item();
    }
    return selected;
}

qsizetype IconPool::selected_count() const
{
    qsizetype count = selected_ids().size();
    for (const Icon *icon : std::as_const(m_shown)) {
        const std::optional<qint64> id = icon->item().id;
        if (icon->_is_selected() && !(id && m_index.contains(*id)))
            ++count;
    }
    return count;
}

QList<DraggableDesktopIcon *> IconPool::selected_icons() const
{
    QList<Icon *> selected;
    for (Icon *icon : std::as_const(m_shown)) {
        if (icon->_is_selected())
            selected << icon;
    }
    return selected;
}

} // namespace kestrune::ui::desktop
