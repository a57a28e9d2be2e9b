#pragma once

// Two small pieces of the settings window's scrolling card column: a combo
// box that leaves the mouse wheel to the column, and the workspace order
// list's row delegate, which paints every row 28 px high with a six-dot
// drag grip at its right end (painted, so a long list costs no widgets).

#include <QComboBox>
#include <QStyledItemDelegate>

class QWheelEvent;

namespace kestrune::ui::dialogs {

// Over a closed box the wheel scrolls the card column instead of changing
// the choice; keys and the pop-up list work as in any combo box.
class _NoWheelComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent *event) override;
};

class _WorkspaceOrderItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int ROW_HEIGHT = 28;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The ordinary row, then the grip over it, in every state.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The ordinary width, 28 px high whatever the sheet asks.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The grip of a row whose rectangle is `row`.
    static void paint_grip(QPainter &painter, const QRect &row);
};

} // namespace kestrune::ui::dialogs
