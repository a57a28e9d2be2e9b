// A history card's action button: a real button that paints its own body.

#include "ui/desktop/changes/file_change_card_looks.h"
#include "ui/desktop/changes/file_change_ui.h"

#include <QPainter>

namespace kestrune::ui::desktop {

CardActionButton::CardActionButton(const QString &text, const QString &role, QWidget *parent)
    : QPushButton(text, parent)
    , m_role(role)
{
    // Read by tests and assistive tools as before; the look is painted.
    setProperty("btnRole", role);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFont(card_looks::button_font(font()));
}

QSize CardActionButton::sizeHint() const
{
    const QFont &now = font();
    if (!m_hint.isValid() || m_hint_text != text() || m_hint_font != now) {
        m_hint = card_looks::box_size(card_looks::button(m_role, false, false), now, text());
        m_hint_text = text();
        m_hint_font = now;
    }
    return m_hint;
}

void CardActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool hovered = testAttribute(Qt::WA_UnderMouse);
    card_looks::paint_box(painter, rect(), card_looks::button(m_role, hovered, isDown()), font(), text(),
                          Qt::AlignCenter | Qt::TextShowMnemonic);
}

} // namespace kestrune::ui::desktop
