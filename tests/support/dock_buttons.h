#pragma once

// Finds the dock's button of a workspace by the name it shows.

#include "ui/desktop/dock/dock_workspace_button.h"

#include <QString>
#include <QWidget>

namespace kestrune::test {

inline ui::DockWorkspaceButton *workspace_button(const QWidget &dock, const QString &name)
{
    for (ui::DockWorkspaceButton *button : dock.findChildren<ui::DockWorkspaceButton *>()) {
        if (button->workspace().name == name)
            return button;
    }
    return nullptr;
}

} // namespace kestrune::test
