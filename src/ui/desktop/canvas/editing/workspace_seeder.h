#pragma once

// The starter items of a workspace's first load. It holds nothing between
// calls: the reload makes one for the pass that may seed.

#include "base/models.h"

#include <QList>

namespace kestrune::ui::desktop {

class EditingCanvas;

class WorkspaceSeeder
{
public:
    explicit WorkspaceSeeder(EditingCanvas &canvas) : m_canvas(canvas) {}

    // Stores the starter items of the active workspace and returns them.
    QList<core::DesktopItem> _seed_initial_workspace_items();
    // The first-load rule around it, for the reload: `items` are the active
    // workspace's items as read; when there are none and the workspace was
    // never shown (ws_seeded_<id> is not exactly "true"), the starter items
    // are added and returned instead. A workspace not shown before is then
    // marked as shown, whether or not it got starter items.
    QList<core::DesktopItem> _seed_on_first_load(const QList<core::DesktopItem> &items);

private:
    EditingCanvas &m_canvas;
};

} // namespace kestrune::ui::desktop
