/*
 * Paints a dock button as its base class does and, while the button is marked as a drop target,
 * lays a ring with a translucent fill over it. Marking only stores a flag and schedules a repaint;
 * the paint event reads that flag, so clearing it brings the plain look back.
 */
#include "ui/desktop/dock_workspace_button.h"

#include <QPainter>

namespace kestrune::ui {

namespace {

// The drop-hover ring: the accent blue of the dock, drawn over whatever look
// the theme gives the button, so it reads under every theme.
const QColor kDropRing(0x60, 0xA5, 0xFA);
// Alpha 70 of 255 is about 27 %, so the icon and text drawn beneath still show through.
const QColor kDropFill(0x3B, 0x82, 0xF6, 70);
constexpr double kDropRingWidth = 2.0;
constexpr double kDropRadius = 8.0;

} // namespace

DockWorkspaceButton::DockWorkspaceButton(QWidget *parent)
    : SmoothButton(parent)
{
}

DockWorkspaceButton::DockWorkspaceButton(const core::Workspace &workspace, bool is_active, bool icon_only,
                                         QWidget *parent)
    : SmoothButton(parent)
    , m_workspace(workspace)
    , m_is_active(is_active)
    , m_icon_only(icon_only)
{
    update_style();
}

void DockWorkspaceButton::update_style()
{
}

void DockWorkspaceButton::set_workspace(const core::Workspace &workspace)
{
    m_workspace = workspace;
}

void DockWorkspaceButton::set_drop_hovered(bool hovered)
{
    if (hovered == m_drop_hovered)
        return;
    m_drop_hovered = hovered;
    update();
}

void DockWorkspaceButton::paintEvent(QPaintEvent *event)
{
    // The base look goes first, or it would cover the ring.
    SmoothButton::paintEvent(event);
    if (!m_drop_hovered)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(kDropRing);
    pen.setWidthF(kDropRingWidth);
    painter.setPen(pen);
    painter.setBrush(kDropFill);
    // A pen stroke is centred on its path, so half of it falls outside. Moved in by 1.0, the 2.0
    // wide ring ends exactly at the button's edge instead of being clipped.
    const double inset = kDropRingWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kDropRadius, kDropRadius);
}

} // namespace kestrune::ui
