// The close button and its menu.

#include "ui/desktop/dock.h"

namespace kestrune::ui {

void KestruneDock::_on_close_clicked()
{
}

void KestruneDock::_show_close_menu(const QPoint &)
{
}

} // namespace kestrune::ui
