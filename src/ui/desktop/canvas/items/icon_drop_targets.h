#pragma once

// Where dragged desktop icons land: the fence or virtual-folder icon under
// the grabbed icon, its drop border, the move into that folder, and the
// repair of an icon dropped onto another or onto a fence, which moves it to
// the nearest free place of the grid (icon_grid.h).

#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>

class QWidget;

namespace kestrune::ui::desktop {

class DraggableDesktopIcon;
class EditingCanvas;
class FenceCoordinator;
class IconGrid;

class IconDropTargets
{
public:
    // `widget` is the canvas whose direct children the icons are.
    IconDropTargets(QWidget &widget, EditingCanvas &canvas, FenceCoordinator &fences, const IconGrid &grid)
        : m_widget(widget), m_canvas(canvas), m_fences(fences), m_grid(grid)
    {
    }

    void highlight_fence_drop_target(const QPoint &pos, const QList<DraggableDesktopIcon *> &dragged_icons);
    void clear_fence_drop_highlights();
    DraggableDesktopIcon *_find_virtual_folder_at(const QPoint &pos,
                                                  const QSet<DraggableDesktopIcon *> *exclude_icons = nullptr) const;
    bool try_drop_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons,
                                            DraggableDesktopIcon *primary_icon);
    void adjust_icon_if_overlapping(DraggableDesktopIcon *moved_icon);

private:
    bool _move_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons, qint64 vf_id,
                                         const QString &folder_name);

    QWidget &m_widget;
    EditingCanvas &m_canvas;
    FenceCoordinator &m_fences;
    const IconGrid &m_grid;
};

} // namespace kestrune::ui::desktop
