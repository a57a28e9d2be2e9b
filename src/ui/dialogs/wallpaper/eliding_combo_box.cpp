#include "ui/dialogs/wallpaper/eliding_combo_box.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace kestrune::ui::dialogs {

QRect ElidingComboBox::text_rect(const QStyleOptionComboBox &option) const
{
    // The label is drawn one pixel in from each side of the edit field.
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).adjusted(1, 0, -1, 0);
}

QString ElidingComboBox::shown_text() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, text_rect(option).width());
}

void ElidingComboBox::paintEvent(QPaintEvent *)
{
    // As QComboBox paints itself, with the label's text elided.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, text_rect(option).width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace kestrune::ui::dialogs
