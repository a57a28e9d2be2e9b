#pragma once

// What the desktop's pickers (installed applications, system icons, search
// and add) share: the workspace's items in the form they compare them, and
// how one is run over the canvas or a fence.

#include "base/models.h"

#include <QList>
#include <QSet>
#include <QString>

class QDialog;

namespace kestrune::ui::desktop {

// The targets and names of a workspace's items, trimmed and lower-cased;
// blank ones are left out.
struct PresentOnWorkspace
{
    QSet<QString> targets;
    QSet<QString> names;
};

PresentOnWorkspace present_on_workspace(const QList<core::DesktopItem> &items);

// Runs a picker built on the heap as a child of the canvas through the
// modal runner, then deletes it. Watched, not owned: the canvas may go
// while the picker's loop runs, and takes the picker with it.
void run_picker(QDialog *picker);

} // namespace kestrune::ui::desktop
