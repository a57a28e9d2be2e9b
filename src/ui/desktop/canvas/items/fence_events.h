#pragma once

// What the canvas does for its fences and icons beyond the fences
// themselves (those are the fence coordinator's): a folder opened or folded
// up as a fence, a moved item stored, and an entry moved out of its fence
// onto the desktop. The canvas connects each fence's and icon's requests
// here; the part sees only the objects it is given.

#include <QtGlobal>

class QString;

namespace kestrune::ui::desktop {

class EditingCanvas;
class FenceCoordinator;
class IconGrid;
class WorkspaceSorter;

class FenceEvents
{
public:
    // All of them must outlive the part.
    FenceEvents(EditingCanvas &canvas, const IconGrid &grid, FenceCoordinator &fences, const WorkspaceSorter &sorter)
        : m_canvas(canvas)
        , m_grid(grid)
        , m_fences(fences)
        , m_sorter(sorter)
    {}
    FenceEvents(const FenceEvents &) = delete;
    FenceEvents &operator=(const FenceEvents &) = delete;

    void _on_toggle_virtual_folder_fence(qint64 folder_id);
    void _on_fence_move_out(qint64 folder_id, qint64 file_id, const QString &name, const QString &original_path,
                            const QString &extension);
    void _on_item_moved(qint64 item_id, int pos_x, int pos_y);

private:
    EditingCanvas &m_canvas;
    const IconGrid &m_grid;
    FenceCoordinator &m_fences;
    const WorkspaceSorter &m_sorter;
};

} // namespace kestrune::ui::desktop
