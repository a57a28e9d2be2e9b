/*
 * Maps a global pointer position to a workspace button of the dock, marks that button as drop
 * target and returns its workspace id; a second function takes the mark off.
 */
#include "ui/desktop/canvas/items/dock_drop_target.h"

#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/dock_workspace_button.h"

#include <QPoint>

namespace kestrune::ui::desktop {

std::optional<qint64> point_dock_drop_target(KestruneDock *dock, const QPoint &global,
                                             std::optional<qint64> active_workspace_id)
{
    if (!dock || !dock->isVisible())
        return std::nullopt;
    DockWorkspaceButton *target = nullptr;
    const QPoint in_dock = dock->mapFromGlobal(global);
    if (dock->rect().contains(in_dock)) {
        DockWorkspaceButton *button = dock->_workspace_button_at(in_dock);
        // With workspace 3 active, 3's own button leaves target null, so an earlier mark is
        // cleared below.
        if (button && button->workspace().id && button->workspace().id != active_workspace_id)
            target = button;
    }
    dock->_set_drop_target(target);
    return target ? target->workspace().id : std::nullopt;
}

void clear_dock_drop_target(KestruneDock *dock)
{
    if (dock)
        dock->_set_drop_target(nullptr);
}

} // namespace kestrune::ui::desktop
