#include "ui/desktop/desktop_icon_caption.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace kestrune::ui::desktop {

void CaptionLabel::paint_look(QPainter &painter) const
{
    // The state a widget's own painter starts with.
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.setBrush(palette().brush(backgroundRole()));
    painter.setLayoutDirection(layoutDirection());

    QStyleOption option;
    option.initFrom(this);
    // The background a style sheet gives: what the widget system paints
    // before the label's own paint event.
    if (autoFillBackground())
        painter.fillRect(rect(), palette().brush(backgroundRole()));
    if (testAttribute(Qt::WA_StyledBackground))
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    // The label's paint event for plain, non-interactive text.
    const_cast<CaptionLabel *>(this)->drawFrame(&painter);
    const int margin_px = margin();
    QRect contents = contentsRect().adjusted(margin_px, margin_px, -margin_px, -margin_px);
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const Qt::Alignment align = QStyle::visualAlignment(direction, alignment());
    // The indent a framed label takes on the side it is aligned to.
    int indent_px = indent();
    if (indent_px < 0 && frameWidth())
        indent_px = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin_px;
    if (indent_px > 0) {
        if (align & Qt::AlignLeft)
            contents.setLeft(contents.left() + indent_px);
        if (align & Qt::AlignRight)
            contents.setRight(contents.right() - indent_px);
        if (align & Qt::AlignTop)
            contents.setTop(contents.top() + indent_px);
        if (align & Qt::AlignBottom)
            contents.setBottom(contents.bottom() - indent_px);
    }
    const int flags = int(align)
                      | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    style()->drawItemText(&painter, contents, flags, option.palette, isEnabled(), text(), foregroundRole());
}

} // namespace kestrune::ui::desktop
