#include "ui/desktop/fence.h"

#include "core/textnum.h"
#include "core/web_favicon_worker.h"
#include "ui/desktop/canvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kestrune::ui::desktop {

int clamp_fence_opacity(const QVariant &raw)
{
    // Stored settings are text: read it with the program's one float rule
    // (surrounding white space, "1e2", "inf", "nan"), never the C locale's.
    std::optional<double> value;
    if (raw.typeId() == QMetaType::QString) {
        value = textnum::parse_float(raw.toString());
    } else {
        bool ok = false;
        const double number = raw.toDouble(&ok);
        if (ok)
            value = number;
    }
    if (!value || !std::isfinite(*value))
        return DEFAULT_FENCE_OPACITY;
    const long long rounded = textnum::round_half_even_to_int(*value);
    return int(std::clamp<long long>(rounded, MIN_FENCE_OPACITY, MAX_FENCE_OPACITY));
}

DesktopFenceWidget::DesktopFenceWidget(const core::DesktopItem &item, const core::VirtualFolder &folder,
                                       QWidget *parent)
    : QFrame(parent)
    , m_item(item)
    , m_folder(folder)
{
    setObjectName(QStringLiteral("DesktopFence"));
    setGeometry(int(item.pos_x), int(item.pos_y), int(folder.fence_width), int(folder.fence_height));
}

void DesktopFenceWidget::set_opacity_pct(int pct)
{
    const int value = clamp_fence_opacity(pct);
    if (value == m_opacity_pct)
        return;
    m_opacity_pct = value;
    update();
}

void DesktopFenceWidget::set_move_order_enabled(bool can_up, bool can_down)
{
    m_can_move_up = can_up;
    m_can_move_down = can_down;
}

void DesktopFenceWidget::reload_items()
{
    // The fence shows no entries of its own yet; a repaint shows the name.
    update();
}

void DesktopFenceWidget::_cancel_parent_marquee()
{
    if (auto *canvas = qobject_cast<KestruneCanvas *>(parentWidget()))
        canvas->_cancel_rubber_band();
}

void DesktopFenceWidget::cleanup_signals()
{
    m_disposed = true;
    // False once nothing is connected any more (a second call); that is
    // the expected answer then, not a failure.
    QObject::disconnect(core::get_web_icon_events(), nullptr, this, nullptr);
}

void DesktopFenceWidget::set_drop_hovered(bool hovered)
{
    if (hovered == m_drop_hovered)
        return;
    m_drop_hovered = hovered;
    update();
}

void DesktopFenceWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill(18, 20, 31);
    fill.setAlphaF(m_opacity_pct / 100.0);
    // The drop border: a strong blue rim, so the fence under the dragged
    // icons stands out from the faint rim of the others.
    QPen rim(m_drop_hovered ? QColor(0x60, 0xA5, 0xFA) : QColor(255, 255, 255, 40));
    rim.setWidthF(m_drop_hovered ? 2.0 : 1.0);
    painter.setPen(rim);
    painter.setBrush(fill);
    const double inset = rim.widthF() / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
    painter.setPen(QColor(0xF3, 0xF4, 0xF6));
    painter.drawText(rect().adjusted(12, 8, -12, 0), Qt::AlignTop | Qt::AlignLeft, m_folder.name);
}

} // namespace kestrune::ui::desktop
