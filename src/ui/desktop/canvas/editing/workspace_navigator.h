#pragma once

// Navigation between workspaces from the canvas: by id, by place in the
// list (the digit shortcuts) and one step back or on (wrapping).
//
// Every switch goes through the dock like a click on its button: the dock
// stores the active workspace and announces it, and the canvas follows that
// announcement. Only a canvas without a dock switches by itself, and then
// the stored active workspace stays as it was.

#include <QtGlobal>

namespace kestrune::ui::desktop {

class EditingCanvas;

class WorkspaceNavigator
{
public:
    explicit WorkspaceNavigator(EditingCanvas &canvas) : m_canvas(canvas) {}

    void _switch_to_workspace(qint64 ws_id);
    // Nothing for a place past either end of the list.
    void _switch_to_workspace_by_index(int index);
    void _cycle_workspace_prev();
    void _cycle_workspace_next();

private:
    // Through the dock when there is one, as a click on its button.
    void select_workspace(qint64 workspace_id);
    // The workspace `step` places from the active one, wrapping at both ends.
    void cycle_workspace(int step);

    EditingCanvas &m_canvas;
};

} // namespace kestrune::ui::desktop
