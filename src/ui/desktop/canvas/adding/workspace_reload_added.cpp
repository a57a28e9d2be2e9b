// The icons of added items, shown a slice at a time after the add, and the
// widgets a canvas that grew or shrank needs. Which widget each item gets
// across reloads is the icon pool's (icon_pool.cpp).

#include "ui/desktop/canvas/items/workspace_reload.h"

#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/shared/fence_canvas.h"
#include "ui/desktop/canvas/items/fence_coordinator.h"
#include "ui/desktop/canvas/items/icon_pool.h"
#include "ui/desktop/canvas/adding/outside_items.h"
#include "ui/desktop/canvas/editing/workspace_sorter.h"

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

void WorkspaceReload::refit_icons_to_area()
{
    m_pool.refit_later();
}

void WorkspaceReload::show_added_items(const QList<core::DesktopItem> &items)
{
    if (items.isEmpty() || !m_workspace.id)
        return;
    // Sorting may move every icon: that is the reload's to decide.
    if (m_wiring.sorter.is_workspace_auto_sort_enabled(*m_workspace.id)) {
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
    qsizetype taken = 0;
    int made = 0;
    while (taken < m_added_items_to_show.size() && (made < kIconsInAnySlice || spent.nsecsElapsed() < kAddSliceNs)) {
        const core::DesktopItem &item = m_added_items_to_show[taken++];
        // Stored on free slots, so they cover no icon; a new file, link or
        // program is never a folder reference, so it is an icon. An item
        // already listed is passed over; one off the area joins the list
        // without a widget.
        if (!item.id || !m_wiring.outside_items.shows_workspace(item.workspace_id) || !m_pool.add(item))
            continue;
        m_pool.take_for(*item.id);
        ++made;
    }
    m_added_items_to_show.remove(0, taken);
    if (m_added_items_to_show.isEmpty() || m_added_items_pending)
        return;
    m_added_items_pending = true;
    QTimer::singleShot(0, &m_wiring.window, core::guard_entry(lcCanvas(), "showing added items", [this] {
                           m_added_items_pending = false;
                           show_next_added_items();
                       }));
}

} // namespace kestrune::ui::desktop
