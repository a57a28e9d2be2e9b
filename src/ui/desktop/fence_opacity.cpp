// The opacity all fences share, and the popover that sets it.

#include "ui/desktop/fence.h"

#include "core/textnum.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace kestrune::ui::desktop {

// Brings a stored or given opacity to a whole percent within the limits; the fence's setter, its
// read of the stored setting and the popover's constructor all pass through it, so they agree on
// range and default.
int clamp_fence_opacity(const QVariant &raw)
{
    std::optional<double> value;
    if (raw.typeId() == QMetaType::QString) {
        value = textnum::parse_float(raw.toString());
    } else {
        bool ok = false;
        const double number = raw.toDouble(&ok);
        if (ok)
            value = number;
    }
    // Checked before rounding, since NaN or an infinity has no integer to round to; an invalid
    // QVariant also ends here.
    if (!value || !std::isfinite(*value))
        return DEFAULT_FENCE_OPACITY;
    // A half goes to the even neighbour: 62.5 gives 62, 63.5 gives 64. The clamp comes before the
    // narrowing to int.
    const long long rounded = textnum::round_half_even_to_int(*value);
    return int(std::clamp<long long>(rounded, MIN_FENCE_OPACITY, MAX_FENCE_OPACITY));
}

// The committed percent copies the initial one, so m_initial_pct must be declared first.
FenceOpacityPopover::FenceOpacityPopover(int initial_pct, QWidget *parent)
    : QFrame(parent)
    , m_initial_pct(clamp_fence_opacity(initial_pct))
    , m_committed_pct(m_initial_pct)
{
}
FenceOpacityPopover::~FenceOpacityPopover() = default;
void FenceOpacityPopover::_on_value_changed(int) {}
void FenceOpacityPopover::_commit_current() {}
void FenceOpacityPopover::_reset_default() {}
void FenceOpacityPopover::hideEvent(QHideEvent *event) { QFrame::hideEvent(event); }

void DesktopFenceWidget::set_opacity_pct(int pct)
{
    const int value = clamp_fence_opacity(pct);
    if (value == m_opacity_pct)
        return;
    m_opacity_pct = value;
    update();
}
void DesktopFenceWidget::_show_opacity_popover() {}
void DesktopFenceWidget::_on_opacity_popover_closed() {}

} // namespace kestrune::ui::desktop
