// Opening an item by its type, and the manual relink of a missing target.

#include "ui/desktop/desktop_icon.h"

namespace kestrune::ui::desktop {

void DraggableDesktopIcon::_launch_item()
{
}

void DraggableDesktopIcon::_locate_missing_item()
{
}

} // namespace kestrune::ui::desktop
