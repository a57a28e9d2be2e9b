#include "ui/common.h"

#include "ui/glass/liquid_glass.h"
#include "ui/widgets/smooth_corners.h"

#include <QIcon>
#include <QWidget>

namespace kestrune::ui {

void apply_window_theme(QWidget *widget, const QIcon &title_icon)
{
    if (!widget)
        return;
    ensure_messagebox_polish_installed();
    widget->setWindowIcon(title_icon.isNull() ? get_app_icon() : title_icon);
    set_dark_title_bar(widget);

    // The tooltip sheet brings the light message-box rules with it, so a box
    // parented to this window looks like every other box.
    const QString sheet = widget->styleSheet();
    if (!sheet.contains(TOOLTIP_SHEET_MARKER))
        widget->setStyleSheet(sheet + QLatin1Char('\n') + FLUENT_TOOLTIP_STYLESHEET);

    install_smooth_corners(widget);
    install_window_glass(widget);
}

void apply_window_theme(QWidget *widget)
{
    apply_window_theme(widget, QIcon());
}

} // namespace kestrune::ui
