#pragma once

// What an icon asks of the canvas about the icons as a group: which are
// selected, narrowing or widening the selection, removing it, and putting
// the layers back in order after the icon raised itself. The canvas's icon
// services implement it; an icon finds them through its parent widget
// (DraggableDesktopIcon::selection()).

#include <QList>

namespace kestrune::ui::desktop {

class DraggableDesktopIcon;

class IconSelection
{
public:
    virtual ~IconSelection() = default;

    virtual QList<DraggableDesktopIcon *> get_selected_icons() const = 0;
    virtual void deselect_all_icons(DraggableDesktopIcon *except_icon) = 0;
    virtual void select_all_icons() = 0;
    virtual void delete_selected_icons() = 0;
    virtual void _restack_canvas_layers() = 0;

protected:
    IconSelection() = default;
    IconSelection(const IconSelection &) = default;
    IconSelection &operator=(const IconSelection &) = default;
};

} // namespace kestrune::ui::desktop
