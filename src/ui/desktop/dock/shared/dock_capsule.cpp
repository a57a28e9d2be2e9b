#include "ui/desktop/dock/shared/dock_capsule.h"

#include "ui/glass/liquid_glass.h"
#include "ui/styles/palette.h"

#include <QBrush>
#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>

namespace kestrune::ui {

namespace {

struct CapsuleLook
{
    QBrush brush;
    QColor outline;
};

// Frosted smoke and mica follow their own theme's transform whatever theme
// is active, so a swatch in the settings window shows the theme it names.
CapsuleLook look_of(const QString &theme_key, const QRectF &rect)
{
    if (theme_key == styles::FROSTED_SMOKE)
        return {QBrush(styles::theme_qcolor(QColor(22, 27, 40, 234), styles::FROSTED_SMOKE)), QColor(255, 255, 255, 34)};
    if (theme_key == styles::MICA_DARK)
        return {QBrush(styles::theme_qcolor(QColor(20, 22, 34, 250), styles::MICA_DARK)), QColor(255, 255, 255, 36)};
    if (theme_key == styles::OLED_BLACK)
        return {QBrush(QColor(6, 8, 12, 249)), QColor(255, 255, 255, 45)};
    QLinearGradient gradient(0.0, rect.top(), 0.0, rect.bottom());
    gradient.setColorAt(0.0, QColor(28, 35, 54, 198));
    gradient.setColorAt(1.0, QColor(14, 18, 30, 224));
    return {QBrush(gradient), QColor(255, 255, 255, 38)};
}

} // namespace

void paint_dock_capsule(QPainter &painter, const QRectF &rect, const QString &theme_key, const Backdrop *backdrop)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = rect.height() / 2.0;
    if (theme_key == THEME_KEY) {
        paint_liquid_glass(painter, rect, radius, backdrop, true);
        return;
    }
    const CapsuleLook look = look_of(theme_key, rect);
    painter.setBrush(look.brush);
    painter.setPen(QPen(look.outline, 1.0));
    painter.drawRoundedRect(rect, radius, radius, Qt::AbsoluteSize);
}

} // namespace kestrune::ui
