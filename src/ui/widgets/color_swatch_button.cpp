/*
 * Paints a round swatch from the button's checked and hover state, leaving clicks and toggling to
 * QPushButton; the fixed square size keeps the disc a circle.
 */
#include "ui/widgets/color_swatch_button.h"

#include <QPainter>

namespace kestrune::ui {

ColorSwatchButton::ColorSwatchButton(const QString &color_hex, int size, QWidget *parent)
    : QPushButton(parent)
    , m_color_hex(color_hex)
{
    setCheckable(true);
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
}

void ColorSwatchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QRectF disc = r.adjusted(2, 2, -2, -2);
    if (isChecked()) {
        // A 2-pixel pen on an ellipse 1 pixel in covers the outer 2 pixels.
        painter.setPen(QPen(QColor(255, 255, 255), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(r.adjusted(1, 1, -1, -1));
        // The ring ends 2 pixels in. The disc's 1-pixel outline reaches half a pixel outward, to
        // 4, which leaves a clear gap of 2 pixels.
        disc = r.adjusted(4.5, 4.5, -4.5, -4.5);
    }
    painter.setPen(QPen(QColor(255, 255, 255, underMouse() ? 60 : 30), 1.0));
    painter.setBrush(QColor(m_color_hex));
    painter.drawEllipse(disc);
}

} // namespace kestrune::ui
