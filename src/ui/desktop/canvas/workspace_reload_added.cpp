// The icons of added items, shown a slice at a time after the add, and the
// reload a canvas grown past its icons' area needs. Which widget each item
// gets across reloads is the icon pool's (icon_pool.cpp).

#include "ui/desktop/canvas/workspace_reload.h"

#include "ui/desktop/canvas/editing_canvas.h"
#include "ui/desktop/canvas/fence_canvas.h"
#include "ui/desktop/canvas/fence_coordinator.h"
#include "ui/desktop/canvas/icon_pool.h"
#include "ui/desktop/canvas/outside_items.h"
#include "ui/desktop/canvas/workspace_sorter.h"

#include "base/entry_guard.h"
#include "ui/desktop/icon/desktop_icon.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

using namespace kestrune;

namespace {

// Added items get their widgets for this long per pass of the event loop,
// so a drop of a thousand files never holds the screen for a frame.
constexpr qint64 kAddSliceNs = 4'000'000;
// So many are made in any slice however long they take: a small drop or
// add shows all its icons at once, as a reload did.
constexpr int kIconsInAnySlice = 16;

} // namespace

namespace kestrune::ui::desktop {

void WorkspaceReload::reload_if_more_shows()
{
    if (m_icons_reload_pending || !m_pool.more_would_show())
        return;
    m_icons_reload_pending = true;
    QTimer::singleShot(0, &m_wiring.window, core::guard_entry(lcCanvas(), "icons of a bigger canvas", [this] {
                           m_icons_reload_pending = false;
                           load_workspace_icons(false);
                       }));
}

void WorkspaceReload::show_added_items(const QList<core::DesktopItem> &items)
{
    if (items.isEmpty() || !m_workspace.id)
        return;
    // Sorting may move every icon, and past the bound only the items on the
    // canvas's area get a widget: both are the reload's to decide.
    const qsizetype wanted = m_icons.size() + m_added_items_to_show.size() + items.size();
    if (m_wiring.sorter.is_workspace_auto_sort_enabled(*m_workspace.id) || wanted > IconPool::MAX_WIDGETS) {
        load_workspace_icons(false);
        return;
    }
    m_added_items_to_show << items;
    show_next_added_items();
}

void WorkspaceReload::show_next_added_items()
{
    QElapsedTimer spent;
    spent.start();
    QSet<qint64> shown;
    for (const DraggableDesktopIcon *icon : std::as_const(m_icons)) {
        if (icon->item().id)
            shown.insert(*icon->item().id);
    }
    qsizetype taken = 0;
    int made = 0;
    while (taken < m_added_items_to_show.size() && (made < kIconsInAnySlice || spent.nsecsElapsed() < kAddSliceNs)) {
        const core::DesktopItem &item = m_added_items_to_show[taken++];
        // Stored on free slots, so they cover no icon; a new file, link or
        // program is never a folder reference, so it is an icon.
        if (!item.id || !m_wiring.outside_items.shows_workspace(item.workspace_id) || shown.contains(*item.id))
            continue;
        shown.insert(*item.id);
        m_icons << m_pool.take(item, 0);
        ++made;
    }
    m_added_items_to_show.remove(0, taken);
    // A new icon never covers a fence.
    if (made > 0 && !m_wiring.fences.widgets().isEmpty())
        m_wiring.layers._restack_canvas_layers();
    if (m_added_items_to_show.isEmpty() || m_added_items_pending)
        return;
    m_added_items_pending = true;
    QTimer::singleShot(0, &m_wiring.window, core::guard_entry(lcCanvas(), "showing added items", [this] {
                           m_added_items_pending = false;
                           show_next_added_items();
                       }));
}

} // namespace kestrune::ui::desktop
