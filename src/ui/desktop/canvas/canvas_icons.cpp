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

#include "ui/desktop/canvas/canvas.h"

#include "base/entry_guard.h"
#include "ui/desktop/canvas/canvas_screens.h"
#include "ui/desktop/icon/desktop_icon.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>

using namespace kestrune;

namespace {

using Icon = ui::desktop::DraggableDesktopIcon;

// More widgets than a large screen holds; items past it stay without one.
constexpr qsizetype kMaxIconWidgets = 1500;
// Hidden widgets kept for later reloads; the rest are deleted.
constexpr qsizetype kMaxPooledIcons = 600;
// Added items get their widgets for this long per pass of the event loop,
// so a drop of a thousand files never holds the screen for a frame.
constexpr qint64 kAddSliceNs = 4'000'000;
// So many are made in any slice however long they take: a small drop or
// add shows all its icons at once, as a reload did.
constexpr int kIconsInAnySlice = 16;

QRect tile_at(const core::DesktopItem &item)
{
    return {int(item.pos_x), int(item.pos_y), Icon::TILE_WIDTH, Icon::TILE_HEIGHT};
}

} // namespace

QList<KestruneCanvas::DesktopItem> KestruneCanvas::icons_on_screen(QList<DesktopItem> items)
{
    // The canvas's own area; before it is fitted to its screen, that
    // screen's, so a first load already makes what will be seen.
    QRect area = rect();
    const std::shared_ptr<ui::desktop::CanvasScreens> screens = m_screens ? m_screens : ui::desktop::canvas_screens();
    if (screens) {
        if (QObject *primary = screens->primary())
            area = area.united(QRect(QPoint(0, 0), screens->geometry(primary).size()));
    }
    m_icons_area = area.size();
    // A workspace within the bound keeps a widget for every item, so
    // nothing placed past the screen's edge is lost to keyboard or tests
    // that walk the list; past the bound only what is on the area counts.
    if (items.size() <= kMaxIconWidgets) {
        m_icons_off_screen = 0;
        return items;
    }
    QList<DesktopItem> shown;
    shown.reserve(kMaxIconWidgets);
    for (DesktopItem &item : items) {
        if (shown.size() < kMaxIconWidgets && tile_at(item).intersects(area))
            shown << std::move(item);
    }
    m_icons_off_screen = int(items.size() - shown.size());
    return shown;
}

void KestruneCanvas::sync_icon_widgets(const QList<DesktopItem> &items, const QList<int> &missing_counts)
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
    for (const Icon *icon : std::as_const(m_icon_widgets)) {
        if (!icon->_is_busy())
            continue;
        busy.insert(icon);
        for (const auto &[peer, start] : icon->_initial_positions())
            busy.insert(peer.data());
    }
    for (Icon *icon : std::as_const(m_icon_widgets)) {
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
    QSet<const Icon *> listed(m_icon_widgets.cbegin(), m_icon_widgets.cend());
    for (const Icon *icon : std::as_const(m_icon_pool))
        listed.insert(icon);
    for (Icon *icon : findChildren<Icon *>(Qt::FindDirectChildrenOnly)) {
        if (!listed.contains(icon))
            retiring << icon;
    }
    const bool may_hand_over = !any_busy;

    QList<Icon *> next(items.size(), nullptr);
    QList<qsizetype> unmatched;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const DesktopItem &item = items[index];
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
    for (Icon *icon : std::as_const(m_icon_widgets)) {
        if (icon->item().id && by_id.value(*icon->item().id) == icon)
            spare << icon;
    }
    if (!may_hand_over) {
        for (Icon *icon : std::as_const(spare))
            retiring << icon;
        spare.clear();
    }
    std::reverse(spare.begin(), spare.end());

    m_icon_widgets.clear();
    retire_widgets(retiring);
    for (const qsizetype index : std::as_const(unmatched)) {
        if (!spare.isEmpty()) {
            next[index] = spare.takeLast();
            next[index]->set_item(items[index], missing_counts.value(index));
        } else {
            next[index] = take_icon_widget(items[index], missing_counts.value(index));
        }
    }
    pool_icon_widgets(spare);
    m_icon_widgets = next;
}

KestruneCanvas::DraggableDesktopIcon *KestruneCanvas::take_icon_widget(const DesktopItem &item,
                                                                      int missing_child_count)
{
    Icon *icon = nullptr;
    if (!m_icon_pool.isEmpty()) {
        icon = m_icon_pool.takeLast();
        icon->set_item(item, missing_child_count);
    } else {
        icon = make_icon_widget(item, missing_child_count);
    }
    icon->show();
    return icon;
}

void KestruneCanvas::pool_icon_widgets(const QList<DraggableDesktopIcon *> &icons)
{
    QList<QWidget *> surplus;
    for (Icon *icon : icons) {
        if (m_icon_pool.size() >= kMaxPooledIcons) {
            surplus << icon;
            continue;
        }
        icon->hide();
        icon->set_selected(false);
        m_icon_pool << icon;
    }
    retire_widgets(surplus);
}

void KestruneCanvas::reload_if_more_shows()
{
    // Only a canvas that left icons without a widget, and only when the
    // area grows past the one they were chosen for.
    if (m_icons_off_screen <= 0 || m_icons_reload_pending)
        return;
    if (width() <= m_icons_area.width() && height() <= m_icons_area.height())
        return;
    m_icons_reload_pending = true;
    QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "icons of a bigger canvas", [this] {
                           m_icons_reload_pending = false;
                           load_workspace_icons(false);
                       }));
}

void KestruneCanvas::show_added_items(const QList<DesktopItem> &items)
{
    if (items.isEmpty() || !m_active_workspace.id)
        return;
    // Sorting may move every icon, and past the bound only the items on the
    // canvas's area get a widget: both are the reload's to decide.
    const qsizetype wanted = m_icon_widgets.size() + m_added_items_to_show.size() + items.size();
    if (is_workspace_auto_sort_enabled(*m_active_workspace.id) || wanted > kMaxIconWidgets) {
        load_workspace_icons(false);
        return;
    }
    m_added_items_to_show << items;
    show_next_added_items();
}

void KestruneCanvas::show_next_added_items()
{
    QElapsedTimer spent;
    spent.start();
    QSet<qint64> shown;
    for (const Icon *icon : std::as_const(m_icon_widgets)) {
        if (icon->item().id)
            shown.insert(*icon->item().id);
    }
    qsizetype taken = 0;
    int made = 0;
    while (taken < m_added_items_to_show.size() && (made < kIconsInAnySlice || spent.nsecsElapsed() < kAddSliceNs)) {
        const DesktopItem &item = m_added_items_to_show[taken++];
        // Stored on free slots, so they cover no icon; a new file, link or
        // program is never a folder reference, so it is an icon.
        if (!item.id || !shows_workspace(item.workspace_id) || shown.contains(*item.id))
            continue;
        shown.insert(*item.id);
        m_icon_widgets << take_icon_widget(item, 0);
        ++made;
    }
    m_added_items_to_show.remove(0, taken);
    // A new icon never covers a fence.
    if (made > 0 && !m_fences.widgets().isEmpty())
        _restack_canvas_layers();
    if (m_added_items_to_show.isEmpty() || m_added_items_pending)
        return;
    m_added_items_pending = true;
    QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "showing added items", [this] {
                           m_added_items_pending = false;
                           show_next_added_items();
                       }));
}
