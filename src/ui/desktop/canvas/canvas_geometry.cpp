// Module functions of the canvas: the Windows canvas rectangle and the
// icon pixmap fitting.

#include "ui/desktop/canvas/canvas.h"

#include "base/textnum.h"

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

bool _needs_fit(const QPixmap &pm, int size)
{
    // Fractional sizes from odd ratios (87 px at 2.0 is 43.5) round half to
    // even, so they count as already fitting.
    const QSizeF logical = pm.deviceIndependentSize();
    return textnum::round_half_even_to_int(logical.width()) != size
           || textnum::round_half_even_to_int(logical.height()) != size;
}

QPixmap _fit_icon(const QPixmap &pm, int size)
{
    // A ratio below 1 would shrink the image below its logical size.
    const qreal ratio = qMax(1.0, pm.devicePixelRatio());
    const int edge = int(textnum::round_half_even_to_int(size * ratio));
    QPixmap fitted = pm.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    return fitted;
}

} // namespace kestrune::ui::desktop
