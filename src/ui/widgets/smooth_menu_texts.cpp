// The texts of a menu's entries as the menu lays them out.

#include "ui/widgets/smooth_menu.h"

#include "core/text/bidi_isolation.h"

#include <QStyleOptionMenuItem>

namespace kestrune::ui {

void SmoothMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    if (!isRightToLeft() || option->text.isEmpty())
        return;
    // The part after a tab is the shortcut, laid out apart from the text.
    QStringList parts = option->text.split(QLatin1Char('\t'));
    for (QString &part : parts)
        part = core::isolate_own_direction(part);
    option->text = parts.join(QLatin1Char('\t'));
}

QString SmoothMenu::entry_text(const QAction *action) const
{
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option.text;
}

} // namespace kestrune::ui
