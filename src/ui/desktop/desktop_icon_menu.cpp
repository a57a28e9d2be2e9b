// The icon's context menu, by kind of item and size of the selection.

#include "ui/desktop/desktop_icon.h"

#include <QMenu>

namespace kestrune::ui::desktop {

QMenu *DraggableDesktopIcon::_build_context_menu(const QPoint &)
{
    return nullptr;
}

void DraggableDesktopIcon::_show_context_menu(const QPoint &)
{
}

void DraggableDesktopIcon::_open_windows_native_menu(const QPoint &)
{
}

void DraggableDesktopIcon::_copy_path()
{
}

} // namespace kestrune::ui::desktop
