// The dock as a drop target for desktop icons dragged from the canvas: the
// icon asks which workspace button lies under the pointer and marks it.
// The mark lives on the buttons themselves, so a button removed by a
// refresh takes its mark with it.

#include "ui/desktop/dock.h"

#include "ui/desktop/dock_workspace_button.h"

namespace kestrune::ui {

DockWorkspaceButton *KestruneDock::_workspace_button_at(const QPoint &pos) const
{
    for (QWidget *widget = childAt(pos); widget && widget != this; widget = widget->parentWidget()) {
        if (auto *button = qobject_cast<DockWorkspaceButton *>(widget))
            return button;
    }
    return nullptr;
}

DockWorkspaceButton *KestruneDock::_drop_target() const
{
    for (DockWorkspaceButton *button : findChildren<DockWorkspaceButton *>()) {
        if (button->drop_hovered())
            return button;
    }
    return nullptr;
}

void KestruneDock::_set_drop_target(DockWorkspaceButton *btn)
{
    DockWorkspaceButton *previous = _drop_target();
    if (previous == btn)
        return;
    if (previous)
        previous->set_drop_hovered(false);
    if (btn)
        btn->set_drop_hovered(true);
}

} // namespace kestrune::ui
