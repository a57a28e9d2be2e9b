#pragma once

// The pure rules of the dock's menu: the check mark of a switch, the text of
// the update entry and where the menu opens across the screen.

#include <QRect>
#include <QString>
#include <QVariant>

#include <optional>

namespace kestrune::ui {

// Distance the dock's menu keeps from the left and right edges of the area.
inline constexpr int DOCK_MENU_SCREEN_MARGIN = 8;

// The entry's text with "✓ " before it while the switch is on.
QString dock_menu_entry_text(const QString &text, bool checked);

// The update entry's text. A Store-managed build names a found Store update
// (`store_result`: a map with "update_available" and "latest_version"; a
// missing field counts as no update, or an empty version); any other build
// names the version the silent check found. Else "Check for Updates...".
QString dock_update_entry_text(bool store_managed, const QVariant &store_result,
                               const std::optional<QString> &update_version);

// The menu's left edge: the click's x (right to left, the menu ends at the
// click and opens towards the left), moved in so the menu ends the margin
// inside the area's right edge, then so it starts the margin inside the left
// edge. Without an area the click's x, or the menu's width before it.
int dock_menu_x(int click_x, int menu_width, const std::optional<QRect> &available,
                Qt::LayoutDirection direction = Qt::LeftToRight);

} // namespace kestrune::ui
