// The starter items of a workspace's first load.

#include "ui/desktop/canvas.h"

using namespace kestrune;

QList<core::DesktopItem> KestruneCanvas::_seed_initial_workspace_items()
{
    // The starter items of a new workspace arrive with workspace seeding.
    return {};
}
