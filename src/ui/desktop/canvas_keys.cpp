// The canvas's own keys: rename of the selected icon and key presses that
// no shortcut took.

#include "ui/desktop/canvas.h"

#include "ui/desktop/desktop_icon.h"

#include <QKeyEvent>

#include <algorithm>

using namespace kestrune;

void KestruneCanvas::_rename_selected_icon()
{
    QList<DraggableDesktopIcon *> icons = get_selected_icons();
    if (icons.isEmpty()) {
        const auto focused = std::find_if(m_icon_widgets.cbegin(), m_icon_widgets.cend(),
                                          [](const DraggableDesktopIcon *icon) { return icon->hasFocus(); });
        if (focused != m_icon_widgets.cend())
            icons << *focused;
    }
    if (icons.size() == 1)
        icons.constFirst()->_rename_item();
}

void KestruneCanvas::keyPressEvent(QKeyEvent *event)
{
    // Arrow-key selection arrives with the icon feature.
    QWidget::keyPressEvent(event);
}
