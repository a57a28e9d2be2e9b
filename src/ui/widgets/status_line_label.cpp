#include "ui/widgets/status_line_label.h"

#include <QPainter>
#include <QStyle>

namespace kestrune::ui {

void StatusLineLabel::set_reserved_text(const QString &text)
{
    if (text == m_reserved_text)
        return;
    m_reserved_text = text;
    updateGeometry();
}

QSize StatusLineLabel::minimumSizeHint() const
{
    // As tall as the text needs; as wide as the reserved text, measured the
    // way QLabel measures a line of plain text, so that a window keeps the
    // narrowest width it had with that text shown.
    const QSize own = QLabel::minimumSizeHint();
    const QRect line = fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), int(alignment()), m_reserved_text);
    const QMargins margins = contentsMargins();
    const int width = line.width() + 2 * margin() + margins.left() + margins.right();
    return {qMax(width, minimumWidth()), own.height()};
}

bool StatusLineLabel::shows_whole_text() const
{
    const int needed = fontMetrics().horizontalAdvance(text());
    return needed <= contentsRect().width() - 2 * margin();
}

void StatusLineLabel::paintEvent(QPaintEvent *event)
{
    if (shows_whole_text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, box.width());
    style()->drawItemText(&painter, box, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

} // namespace kestrune::ui
