#include "ui/window_native_id.h"

#include <QWidget>

namespace kestrune::ui {

quintptr native_window_id(QWidget *widget)
{
    if (!widget)
        return 0;
    QWidget *window = widget->window();
    // Makes the window's own native window only: no mark, so neither its
    // parent's children nor its own become native.
    if (!window->internalWinId())
        window->createWinId();
    return quintptr(window->internalWinId());
}

} // namespace kestrune::ui
