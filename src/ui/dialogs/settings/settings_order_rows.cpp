#include "ui/dialogs/settings/settings_order_rows.h"

#include "base/entry_guard.h"

#include <QColor>
#include <QLoggingCategory>
#include <QPainter>
#include <QWheelEvent>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcOrderRows, "kestrune.ui.dialogs.order_rows")

// The grip: two columns of three dots, 16 px in from the row's right edge.
constexpr double kGripDotSize = 2.2;
constexpr int kGripInset = 16;
constexpr int kGripDotRows[] = {-4, 0, 4};
constexpr int kGripDotColumns[] = {0, 5};

} // namespace

void _NoWheelComboBox::wheelEvent(QWheelEvent *event)
{
    // Left ignored, the event goes on to the parents: the scroll area of the
    // card column scrolls as if the pointer were over the card.
    event->ignore();
}

void _WorkspaceOrderItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    core::guarded(lcOrderRows(), "_WorkspaceOrderItemDelegate::paint", [&] {
        QStyledItemDelegate::paint(painter, option, index);
        paint_grip(*painter, option.rect);
    });
}

QSize _WorkspaceOrderItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), ROW_HEIGHT);
}

void _WorkspaceOrderItemDelegate::paint_grip(QPainter &painter, const QRect &row)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(148, 163, 184, 155));
    const int x = row.right() - kGripInset;
    const int y = row.center().y();
    for (int dy : kGripDotRows) {
        for (int dx : kGripDotColumns)
            painter.drawEllipse(QRectF(x + dx, y + dy - kGripDotSize / 2, kGripDotSize, kGripDotSize));
    }
    painter.restore();
}

} // namespace kestrune::ui::dialogs
