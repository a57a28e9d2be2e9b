#pragma once

// A miniature of the dock's bar for the settings window: the capsule in one
// theme with the grip, one button per given workspace (the first shown as
// active) and the add button, all inert. Nothing is shared between calls.

#include "base/models.h"

#include <QList>
#include <QString>

namespace kestrune::ui {

class DockCapsuleFrame;

// A new parentless capsule the caller owns. It paints its own look, the
// glass one included (without a backdrop). Mouse presses, context menus and
// tool tips all pass through to whatever lies under it.
DockCapsuleFrame *build_dock_preview(const QString &theme_key, bool icon_only,
                                     const QList<core::Workspace> &workspaces);

} // namespace kestrune::ui
