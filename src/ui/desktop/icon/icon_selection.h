#pragma once

// What an icon asks of the canvas about the icons as a group: which are
// selected, narrowing or widening the selection, removing it, and putting
// the layers back in order after the icon raised itself. The selection
// belongs to the canvas's items, not all of which have a widget: an icon
// tells the canvas of its own changes, and a drag takes widgets for the
// selected items it carries. The canvas's icon services implement it; an
// icon finds them through its parent widget (DraggableDesktopIcon::selection()).

#include <QList>

namespace kestrune::ui::desktop {

class DraggableDesktopIcon;

class IconSelection
{
public:
    virtual ~IconSelection() = default;

    // The widgets of the selected items that have one.
    virtual QList<DraggableDesktopIcon *> get_selected_icons() const = 0;
    // The ids of every selected item, with a widget or without, and how
    // many items are selected.
    virtual QList<qint64> get_selected_item_ids() const = 0;
    virtual qsizetype selected_item_count() const = 0;
    // The icon's selection changed by its own hand (a click).
    virtual void _icon_selection_changed(const DraggableDesktopIcon &icon) = 0;
    // The widget of an item of the canvas, taken for it when it has none
    // (a dragged item comes onto the canvas); null for an unknown item.
    virtual DraggableDesktopIcon *take_icon_for_item(qint64 item_id) = 0;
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
