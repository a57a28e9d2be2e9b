#pragma once

// The dock button a dragged icon would be copied to: another workspace's
// button under the pointer. The visible dock is told its drop target on
// every step (it ignores a repeat); a missing or hidden dock is not asked.

#include <QtGlobal>

#include <optional>

class QPoint;

namespace kestrune::ui {
class KestruneDock;
} // namespace kestrune::ui

namespace kestrune::ui::desktop {

// The workspace of that button, or none.
std::optional<qint64> point_dock_drop_target(kestrune::ui::KestruneDock *dock, const QPoint &global,
                                             std::optional<qint64> active_workspace_id);

// The dock lights no button as a drop target any more.
void clear_dock_drop_target(kestrune::ui::KestruneDock *dock);

} // namespace kestrune::ui::desktop
