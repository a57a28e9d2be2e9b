#include "ui/desktop/dock_menu_placement.h"

namespace kestrune::ui {

QString dock_menu_entry_text(const QString &text, bool checked)
{
    return checked ? QStringLiteral("\u2713 ") + text : text;
}

int dock_menu_x(int click_x, int menu_width, const std::optional<QRect> &available)
{
    if (!available)
        return click_x;
    int x = click_x;
    if (x + menu_width > available->right() - DOCK_MENU_SCREEN_MARGIN)
        x = available->right() - menu_width - DOCK_MENU_SCREEN_MARGIN;
    // For a menu wider than the area the left margin wins.
    if (x < available->left() + DOCK_MENU_SCREEN_MARGIN)
        x = available->left() + DOCK_MENU_SCREEN_MARGIN;
    return x;
}

} // namespace kestrune::ui
