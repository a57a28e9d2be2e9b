#pragma once

// A workspace's button on the dock. It carries the workspace it stands for,
// so a desktop icon dragged over it knows where a drop would copy to, and
// shows a drop-hover look while it is that drop's target.

#include "core/models.h"
#include "ui/smooth_button.h"

namespace kestrune::ui {

class DockWorkspaceButton : public SmoothButton
{
    Q_OBJECT

public:
    explicit DockWorkspaceButton(QWidget *parent = nullptr);

    const core::Workspace &workspace() const { return m_workspace; }
    void set_workspace(const core::Workspace &workspace);

    // Repaints only when the state changes.
    void set_drop_hovered(bool hovered);
    bool drop_hovered() const { return m_drop_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    core::Workspace m_workspace;
    bool m_drop_hovered = false;
};

} // namespace kestrune::ui
