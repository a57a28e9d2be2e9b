// The icon's own painting: the state the labels do not show.

#include "ui/desktop/desktop_icon.h"

#include <QPaintEvent>

namespace kestrune::ui::desktop {

void DraggableDesktopIcon::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
}

} // namespace kestrune::ui::desktop
