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
    DockWorkspaceButton(const core::Workspace &workspace, bool is_active = false, bool icon_only = false,
                        QWidget *parent = nullptr);

    bool is_active() const { return m_is_active; }
    void set_active(bool active) { m_is_active = active; }
    bool icon_only() const { return m_icon_only; }
    void set_icon_only(bool icon_only) { m_icon_only = icon_only; }
    // Icon, text colour and look again from the workspace, the two flags,
    // the active theme and what lies behind the dock.
    void update_style();

Q_SIGNALS:
    void rename_requested(qint64 workspace_id);
    void delete_requested(qint64 workspace_id);

public:

    const core::Workspace &workspace() const { return m_workspace; }
    void set_workspace(const core::Workspace &workspace);

    // Repaints only when the state changes.
    void set_drop_hovered(bool hovered);
    bool drop_hovered() const { return m_drop_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    core::Workspace m_workspace;
    bool m_is_active = false;
    bool m_icon_only = false;
    bool m_drop_hovered = false;
};

} // namespace kestrune::ui
