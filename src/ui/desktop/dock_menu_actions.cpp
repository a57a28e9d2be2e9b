// The dock's About window, which the dock menu and the canvas context menu
// open.

#include "ui/desktop/dock.h"

#include "core/database.h"
#include "ui/about_dialog.h"
#include "ui/desktop/dock_log.h"

#include <QPointer>

namespace kestrune::ui {

void KestruneDock::_open_about_dialog()
{
    const QPointer<KestruneDock> self(this);
    const QPointer<AboutKestruneDialog> dialog = new AboutKestruneDialog(window(), m_db.get());
    dialog->exec();
    // The dialog goes with its parent when the dock went during the loop.
    delete dialog.data();
    if (self && self->is_collapsed())
        self->expand_dock();
}

} // namespace kestrune::ui
