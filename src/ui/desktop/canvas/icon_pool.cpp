// The canvas's icon widgets across reloads: which items get a widget, and
// which widget each gets.
//
// A workspace of more items than a bound gets widgets only for the items
// on the canvas's area, up to that bound: the canvas is one screen, and a
// workspace of a hundred thousand imported items must not cost a hundred
// thousand widgets. A smaller one keeps a widget for every item. A reload compares by item id: an
// item that stays keeps its widget, updated in place; a widget whose item
// went serves a new item without being hidden or shown (so without the
// window system's pointer query that each show and hide of a child under
// the pointer costs); what is left over waits hidden in a pool for the next
// reload, and only what is still missing is made.
//
// An icon that is handling an event (a click, a key, its menu) is never
// changed or reused: it is retired as before, deleted once control is back
// in the main loop, and while one is busy no widget is handed from one item
// to another either, since a method on the stack may still hold it for its
// old item. Inside a nested loop every icon is retired and made anew.

#include "ui/desktop/canvas/icon_pool.h"

#include "ui/desktop/screens.h"
#include "ui/desktop/icon/desktop_icon.h"

#include <QHash>
#include <QSet>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace kestrune::ui::desktop {

namespace {

using Icon = DraggableDesktopIcon;

// Hidden widgets kept for later reloads; the rest are deleted.
constexpr qsizetype kMaxPooledIcons = 600;

QRect icon_tile_at(const core::DesktopItem &item)
{
    return {int(item.pos_x), int(item.pos_y), Icon::TILE_WIDTH, Icon::TILE_HEIGHT};
}

} // namespace

IconPool::IconPool(QWidget &canvas, IconPoolHost &host, QList<DraggableDesktopIcon *> &shown)
    : m_canvas(canvas)
    , m_host(host)
    , m_shown(shown)
{
}

QList<core::DesktopItem> IconPool::on_screen(QList<core::DesktopItem> items,
                                             const std::shared_ptr<CanvasScreens> &screens)
{
    // The canvas's own area; before it is fitted to its screen, that
    // screen's, so a first load already makes what will be seen.
    QRect area = m_canvas.rect();
    if (screens) {
        if (QObject *primary = screens->primary())
            area = area.united(QRect(QPoint(0, 0), screens->geometry(primary).size()));
    }
    m_area = area.size();
    // A workspace within the bound keeps a widget for every item, so
    // nothing placed past the screen's edge is lost to keyboard or tests
    // that walk the list; past the bound only what is on the area counts.
    if (items.size() <= MAX_WIDGETS) {
        m_off_screen = 0;
        return items;
    }
    QList<core::DesktopItem> shown;
    shown.reserve(MAX_WIDGETS);
    for (core::DesktopItem &item : items) {
        if (shown.size() < MAX_WIDGETS && icon_tile_at(item).intersects(area))
            shown << std::move(item);
    }
    m_off_screen = int(items.size() - shown.size());
    return shown;
}

void IconPool::sync(const QList<core::DesktopItem> &items, const QList<int> &missing_counts)
{
    // Inside a nested loop (a menu, a dialog, a drag) any icon may have a
    // method waiting on the stack: every icon is then retired and made
    // anew, as reloads always did. Otherwise only an icon busy with an
    // event, or one that cannot be matched, is.
    const bool nested = QThread::currentThread()->loopLevel() > 1;
    QList<QWidget *> retiring;
    QHash<qint64, Icon *> by_id;
    bool any_busy = nested;
    // A busy icon's drag moves its group with it: they go together.
    QSet<const Icon *> busy;
    for (const Icon *icon : std::as_const(m_shown)) {
        if (!icon->_is_busy())
            continue;
        busy.insert(icon);
        for (const auto &[peer, start] : icon->_initial_positions())
            busy.insert(peer.data());
    }
    for (Icon *icon : std::as_const(m_shown)) {
        const std::optional<qint64> id = icon->item().id;
        if (nested || busy.contains(icon)) {
            any_busy = true;
            retiring << icon;
        } else if (!id || by_id.contains(*id)) {
            retiring << icon;
        } else {
            by_id.insert(*id, icon);
        }
    }
    // Icons of this canvas made outside the lists go the same way; the
    // lists are looked up by set, not walked once per child.
    QSet<const Icon *> listed(m_shown.cbegin(), m_shown.cend());
    for (const Icon *icon : std::as_const(m_pool))
        listed.insert(icon);
    for (Icon *icon : m_canvas.findChildren<Icon *>(Qt::FindDirectChildrenOnly)) {
        if (!listed.contains(icon))
            retiring << icon;
    }
    const bool may_hand_over = !any_busy;

    QList<Icon *> next(items.size(), nullptr);
    QList<qsizetype> unmatched;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const core::DesktopItem &item = items[index];
        if (Icon *kept = item.id ? by_id.take(*item.id) : nullptr) {
            // A reload starts with nothing selected, as it always has.
            kept->set_selected(false);
            kept->set_item(item, missing_counts.value(index));
            next[index] = kept;
        } else {
            unmatched << index;
        }
    }
    // The icons whose items went, in their old order.
    QList<Icon *> spare;
    for (Icon *icon : std::as_const(m_shown)) {
        if (icon->item().id && by_id.value(*icon->item().id) == icon)
            spare << icon;
    }
    if (!may_hand_over) {
        for (Icon *icon : std::as_const(spare))
            retiring << icon;
        spare.clear();
    }
    std::reverse(spare.begin(), spare.end());

    m_shown.clear();
    m_host.retire_widgets(retiring);
    for (const qsizetype index : std::as_const(unmatched)) {
        if (!spare.isEmpty()) {
            next[index] = spare.takeLast();
            next[index]->set_item(items[index], missing_counts.value(index));
        } else {
            next[index] = take(items[index], missing_counts.value(index));
        }
    }
    pool(spare);
    m_shown = next;
}

DraggableDesktopIcon *IconPool::take(const core::DesktopItem &item, int missing_child_count)
{
    Icon *icon = nullptr;
    if (!m_pool.isEmpty()) {
        icon = m_pool.takeLast();
        icon->set_item(item, missing_child_count);
    } else {
        icon = m_host.make_icon_widget(item, missing_child_count);
    }
    icon->show();
    return icon;
}

void IconPool::pool(const QList<DraggableDesktopIcon *> &icons)
{
    QList<QWidget *> surplus;
    for (Icon *icon : icons) {
        if (m_pool.size() >= kMaxPooledIcons) {
            surplus << icon;
            continue;
        }
        icon->hide();
        icon->set_selected(false);
        m_pool << icon;
    }
    m_host.retire_widgets(surplus);
}

bool IconPool::more_would_show() const
{
    // Only a canvas that left icons without a widget, and only when the
    // area grows past the one they were chosen for.
    return m_off_screen > 0 && (m_canvas.width() > m_area.width() || m_canvas.height() > m_area.height());
}

QList<DraggableDesktopIcon *> IconPool::take_pooled()
{
    return std::exchange(m_pool, {});
}

void IconPool::forget(const DraggableDesktopIcon *icon)
{
    m_shown.removeAll(icon);
    m_pool.removeAll(icon);
}

} // namespace kestrune::ui::desktop
