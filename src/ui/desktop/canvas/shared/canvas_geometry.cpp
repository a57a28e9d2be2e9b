// Module functions of the canvas: the Windows canvas rectangle.

#include "ui/desktop/canvas/shared/window_fit.h"

#include <QRect>

namespace kestrune::ui::desktop {

std::optional<int> win32_get_taskbar_autohide_edge()
{
    // The windows profile's stand-in knows of no auto-hiding taskbar; the
    // question goes to the shell once the Windows integration asks it.
    return std::nullopt;
}

QRect compute_win32_canvas_geometry(const QRect &avail, const QRect &full, std::optional<int> autohide_edge)
{
    QRect result = avail;
    if (result.width() <= 2 || result.height() <= 2)
        return result;
    if (!autohide_edge && result != full)
        return result;
    const int edge = autohide_edge && *autohide_edge >= 0 && *autohide_edge <= 3 ? *autohide_edge : 3;
    switch (edge) {
    case 0:
        if (result.left() <= full.left())
            result.setLeft(result.left() + 1);
        break;
    case 1:
        if (result.top() <= full.top())
            result.setTop(result.top() + 1);
        break;
    case 2:
        if (result.right() >= full.right())
            result.setWidth(result.width() - 1);
        break;
    default:
        if (result.bottom() >= full.bottom())
            result.setHeight(result.height() - 1);
        break;
    }
    return result;
}

} // namespace kestrune::ui::desktop
