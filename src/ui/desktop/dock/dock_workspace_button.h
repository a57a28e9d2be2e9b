#pragma once

// A workspace's button on the dock. A click asks the dock to switch to the
// workspace; a drag carries the workspace id so the dock can reorder; its
// menu asks the dock to edit, share or delete the workspace. The button
// never changes anything itself. While a drag over the dock would land on
// its workspace it paints a ring in the workspace's colour.

#include "base/models.h"
#include "ui/widgets/smooth_button.h"

#include <QPoint>

#include <functional>
#include <optional>

class QDrag;

namespace kestrune::ui {

class KestruneDock;
class SmoothMenu;

class DockWorkspaceButton : public SmoothButton
{
    Q_OBJECT

public:
    // Runs a drag the button started with the actions it offers and returns
    // how it ended. Tests put in their own; an empty runner puts back
    // QDrag::exec.
    using DragRunner = std::function<Qt::DropAction(QDrag &, Qt::DropActions)>;
    static void set_drag_runner(DragRunner runner);

    DockWorkspaceButton(const core::Workspace &workspace, bool is_active = false, bool icon_only = false,
                        QWidget *parent = nullptr);

    bool is_active() const { return m_is_active; }
    void set_active(bool active) { m_is_active = active; }
    bool icon_only() const { return m_icon_only; }
    void set_icon_only(bool icon_only) { m_icon_only = icon_only; }
    // Icon, text colour and look again from the workspace, the two flags,
    // the active theme and what lies behind the dock.
    void update_style();

    // The workspace colour when it is "#RRGGBB" or "#AARRGGBB" text, else
    // the default blue.
    QString workspace_color() const;
    // 20 px in the compact form, 18 px otherwise.
    int workspace_icon_size() const { return m_icon_only ? 20 : 18; }

    // The dock among the button's ancestors, or null.
    KestruneDock *_find_top_dock() const;
    // The menu of Edit, Share / Export and Delete, a child of the button;
    // built anew for every request.
    SmoothMenu *_build_context_menu();
    // Shows that menu below the dock, or at `pos` (button coordinates)
    // outside a dock, and disposes of it afterwards.
    void _show_context_menu(const QPoint &pos);

    // Where a left press that may become a drag happened.
    std::optional<QPoint> _ws_drag_origin() const { return m_ws_drag_origin; }

Q_SIGNALS:
    void rename_requested(qint64 workspace_id);
    void delete_requested(qint64 workspace_id);

public:
    const core::Workspace &workspace() const { return m_workspace; }

    // The drop ring; repaints only when the state changes.
    void set_drop_hovered(bool hovered);
    bool drop_hovered() const { return m_drop_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void init_common();
    void apply_form();
    void start_workspace_drag(KestruneDock *dock);
    void paint_drop_ring();

    core::Workspace m_workspace;
    bool m_is_active = false;
    bool m_icon_only = false;
    bool m_drop_hovered = false;
    std::optional<QPoint> m_ws_drag_origin;
};

} // namespace kestrune::ui
