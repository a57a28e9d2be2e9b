#pragma once

// The pure rules of the dock's menu: the check mark of a switch and where
// the menu opens across the screen.

#include <QRect>
#include <QString>

#include <optional>

namespace kestrune::ui {

// Distance the dock's menu keeps from the left and right edges of the area.
inline constexpr int DOCK_MENU_SCREEN_MARGIN = 8;

// The entry's text with "✓ " before it while the switch is on.
QString dock_menu_entry_text(const QString &text, bool checked);

// The menu's left edge: the click's x, moved in so the menu ends the margin
// inside the area's right edge, then so it starts the margin inside the left
// edge. Without an area the click's x.
int dock_menu_x(int click_x, int menu_width, const std::optional<QRect> &available);

} // namespace kestrune::ui
