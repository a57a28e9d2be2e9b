#include "ui/whole_text_delegate.h"

#include "ui/language_direction.h"

namespace kestrune::ui {

WholeTextDelegate::WholeTextDelegate(QObject *parent, CellReading reading)
    : QStyledItemDelegate(parent)
    , m_reading(reading)
{
}

QString WholeTextDelegate::shown_text(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem shown = option;
    initStyleOption(&shown, index);
    return shown.text;
}

void WholeTextDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The view's direction, not the application's: a view laid out left to
    // right inside an Arabic window shows its texts as they are.
    if (!option->widget || !(option->features & QStyleOptionViewItem::HasDisplay))
        return;
    option->text = m_reading == CellReading::LeftToRight ? shown_left_to_right(option->text, option->widget)
                                                         : shown_in_own_direction(option->text, option->widget);
}

} // namespace kestrune::ui
