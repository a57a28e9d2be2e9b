// Renaming from the canvas: virtual folders, workspace shortcuts and web
// links by name, files and folders on disk from the system's own menu.

#include "ui/desktop/desktop_icon.h"

namespace kestrune::ui::desktop {

void DraggableDesktopIcon::_rename_virtual_folder()
{
}

void DraggableDesktopIcon::_handle_native_rename(const QString &)
{
}

void DraggableDesktopIcon::_rename_link_item()
{
}

void DraggableDesktopIcon::_rename_item()
{
}

} // namespace kestrune::ui::desktop
