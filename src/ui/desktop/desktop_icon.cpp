#include "ui/desktop/desktop_icon.h"

#include <QPainter>

namespace kestrune::ui::desktop {

DraggableDesktopIcon::DraggableDesktopIcon(const core::DesktopItem &item, QWidget *parent)
    : QFrame(parent)
    , m_item(item)
{
    setGeometry(int(item.pos_x), int(item.pos_y), TILE_WIDTH, TILE_HEIGHT);
    setAttribute(Qt::WA_TranslucentBackground);
}

void DraggableDesktopIcon::set_selected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void DraggableDesktopIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(59, 130, 246, 70));
        painter.drawRoundedRect(rect(), 8, 8);
    }
    const QRect glyph((width() - 48) / 2, 6, 48, 48);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawRoundedRect(glyph, 10, 10);
    // Names come from files and users: drawn as plain text.
    painter.setPen(QColor(0xF3, 0xF4, 0xF6));
    const QRect label(2, 58, width() - 4, height() - 58);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     painter.fontMetrics().elidedText(m_item.name, Qt::ElideRight, label.width() * 2));
}

} // namespace kestrune::ui::desktop
