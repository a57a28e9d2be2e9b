#pragma once

// Arming the Save-As watch after an entry of a virtual folder was opened
// (from a fence or a folder window): the document's folder is watched so a
// file the user saves beside it under a new name can be offered for the
// same virtual folder.

#include <QtGlobal>

class QString;
class QWidget;

namespace kestrune::core {
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

// Finds the canvas: the first ancestor of `widget` (not the widget itself)
// that can watch for Save-As; else, among the top-level widgets that can,
// the first on the engine's own database, else the first visible one, else
// the last one. Without one nothing happens. It watches the folder that
// holds `launched_path` for the virtual folder's workspace (else the
// canvas's active workspace, else 1), excluding the opened file's own name,
// with `folder_id` as the virtual folder. A path on another machine is not
// watched.
void arm_virtual_folder_save_as_watch(QWidget *widget, core::VirtualEngine *engine, qint64 folder_id,
                                      const QString &launched_path);

} // namespace kestrune::ui::desktop
