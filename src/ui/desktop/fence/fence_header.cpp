// The header's live behaviour: the actions that show while the pointer is
// over the fence, the title fitted to its room, and the move-order buttons
// that show the fence's place in its column.

#include "ui/desktop/fence/fence.h"

#include "base/entry_guard.h"
#include "ui/desktop/fence/fence_log.h"
#include "ui/icons/icons.h"

#include <QLayout>
#include <QPushButton>
#include <QTimer>

namespace kestrune::ui::desktop {

namespace {

constexpr int kNoElisionWidth = 4;

QIcon chevron(const char *key, bool enabled)
{
    return render_svg_icon(QString::fromLatin1(key),
                           enabled ? QStringLiteral("#CBD5E1") : QStringLiteral("#475569"), 13);
}

} // namespace

void DesktopFenceWidget::set_header_actions_visible(bool visible)
{
    if (!_is_alive() || !m_actions_container)
        return;
    if (visible)
        build_header_actions();
    m_actions_container->setVisible(visible);
    // On a narrow fence the count gives way to the actions; the width is
    // the one the fence has now.
    if (m_count_badge)
        m_count_badge->setVisible(!(visible && width() < BADGE_MIN_FENCE_WIDTH));
    if (m_header_widget && m_header_widget->layout())
        m_header_widget->layout()->activate();
    _update_title_elision();
    QTimer::singleShot(0, this, core::guard_entry(lcFence(), "fence title", [this] { _update_title_elision(); }));
}

void DesktopFenceWidget::enterEvent(QEnterEvent *event)
{
    if (m_hover_hide_timer)
        m_hover_hide_timer->stop();
    set_header_actions_visible(true);
    QFrame::enterEvent(event);
}

void DesktopFenceWidget::leaveEvent(QEvent *event)
{
    // A disposed fence keeps its timers stopped.
    const bool popover_open = m_opacity_popover && m_opacity_popover->isVisible();
    if (_is_alive() && !m_header_popup_open && !popover_open && m_hover_hide_timer)
        m_hover_hide_timer->start(HOVER_HIDE_MS);
    QFrame::leaveEvent(event);
}

void DesktopFenceWidget::_on_hover_hide_timeout()
{
    if (!_is_alive())
        return;
    const bool popover_open = m_opacity_popover && m_opacity_popover->isVisible();
    if (popover_open || m_header_popup_open || underMouse())
        return;
    set_header_actions_visible(false);
}

void DesktopFenceWidget::_update_title_elision()
{
    if (!_is_alive() || !m_title_label)
        return;
    const int available = m_title_label->width();
    if (available <= kNoElisionWidth) {
        m_title_label->setText(m_folder_name);
        return;
    }
    m_title_label->setText(m_title_label->fontMetrics().elidedText(m_folder_name, Qt::ElideRight, available));
    // Tool tips guess rich text from their content; the name is shown as
    // written.
    m_title_label->setToolTip(Qt::convertFromPlainText(m_folder_name, Qt::WhiteSpaceNormal));
}

void DesktopFenceWidget::set_move_order_enabled(bool can_up, bool can_down)
{
    // The canvas may still report the order to a fence it is taking down.
    if (!_is_alive())
        return;
    m_can_move_up = can_up;
    m_can_move_down = can_down;
    apply_move_order();
    // The header's free width changed; fit the title once the layout has.
    QTimer::singleShot(0, this, core::guard_entry(lcFence(), "fence title", [this] { _update_title_elision(); }));
}

void DesktopFenceWidget::apply_move_order()
{
    if (!m_btn_move_up || !m_btn_move_down)
        return;
    const bool shown = m_can_move_up || m_can_move_down;
    m_btn_move_up->setVisible(shown);
    m_btn_move_down->setVisible(shown);
    if (m_hdr_sep)
        m_hdr_sep->setVisible(shown);
    m_btn_move_up->setEnabled(m_can_move_up);
    m_btn_move_up->setIcon(chevron("chevron_up", m_can_move_up));
    m_btn_move_down->setEnabled(m_can_move_down);
    m_btn_move_down->setIcon(chevron("chevron_down", m_can_move_down));
}

} // namespace kestrune::ui::desktop
