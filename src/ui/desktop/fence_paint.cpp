// The fence's frame: the translucent box, the header band, the separator
// and the resize grip.

#include "ui/desktop/fence.h"

namespace kestrune::ui::desktop {

FenceAlphas fence_alphas(int) { return {}; }
void DesktopFenceWidget::paintEvent(QPaintEvent *) {}
void DesktopFenceWidget::set_drop_hovered(bool hovered) { m_is_drop_hovered = hovered; }

} // namespace kestrune::ui::desktop
