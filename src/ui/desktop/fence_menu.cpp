// The fence's context menu and its rename.

#include "ui/desktop/fence.h"

namespace kestrune::ui::desktop {

void DesktopFenceWidget::_show_fence_context_menu(const QPoint &) {}
void DesktopFenceWidget::_rename_fence() {}

} // namespace kestrune::ui::desktop
