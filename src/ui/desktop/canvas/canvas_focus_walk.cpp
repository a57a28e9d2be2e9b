// Tab and Backtab over the canvas's icons: the walk goes through the icon
// items in the list's order, not through the widgets, since only the items
// on the canvas's area have one. An item off the area gets a widget when
// the walk comes to it (off screen, as every icon there always was); the
// pool takes it back once the focus has moved on. Past either end of the
// list the walk goes on to the canvas's other widgets as Qt's chain has
// them, and from them back into the list at its first or last item.

#include "ui/desktop/canvas/canvas.h"

#include "base/entry_guard.h"
#include "ui/desktop/canvas/items/icon_pool.h"
#include "ui/desktop/icon/desktop_icon.h"

using namespace kestrune;

namespace {

using Icon = ui::desktop::DraggableDesktopIcon;

bool takes_tab_focus(const QWidget *widget, const QWidget *window)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled()
           && widget->isVisibleTo(window);
}

// The next (or previous) widget of `window`'s chain after `from` that takes
// the focus by Tab; icons of the canvas are passed over when `skip_icons`.
// Null when there is none.
QWidget *chain_neighbour(QWidget *window, QWidget *from, bool next, bool skip_icons)
{
    for (QWidget *widget = next ? from->nextInFocusChain() : from->previousInFocusChain(); widget && widget != from;
         widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain()) {
        if (widget->window() != window || !takes_tab_focus(widget, window))
            continue;
        if (skip_icons && qobject_cast<Icon *>(widget) && widget->parentWidget() == window)
            continue;
        return widget;
    }
    return nullptr;
}

} // namespace

bool KestruneCanvas::focusNextPrevChild(bool next)
{
    bool moved = false;
    core::guarded(lcCanvas(), "icon focus walk", [&] { moved = walk_icon_focus(next); });
    return moved || QWidget::focusNextPrevChild(next);
}

bool KestruneCanvas::walk_icon_focus(bool next)
{
    const qsizetype count = m_icons.items().size();
    if (count == 0)
        return false;
    QWidget *from = focusWidget() ? focusWidget() : this;
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    const auto *icon = qobject_cast<Icon *>(from);
    if (!icon || icon->parentWidget() != this) {
        // Where Qt's chain goes: an icon there is the way into the list.
        QWidget *to = chain_neighbour(this, from, next, false);
        const auto *into = qobject_cast<Icon *>(to);
        return into && into->parentWidget() == this && focus_icon_item(next ? 0 : count - 1, reason);
    }
    const std::optional<qsizetype> at = icon->item().id ? m_icons.index_of(*icon->item().id) : std::nullopt;
    if (!at)
        return false;
    const qsizetype to = *at + (next ? 1 : -1);
    if (to >= 0 && to < count)
        return focus_icon_item(to, reason);
    if (QWidget *other = chain_neighbour(this, from, next, true)) {
        other->setFocus(reason);
        return true;
    }
    // Nothing but icons takes the focus: round to the other end.
    return focus_icon_item(next ? 0 : count - 1, reason);
}

bool KestruneCanvas::focus_icon_item(qsizetype index, Qt::FocusReason reason)
{
    const std::optional<qint64> id = m_icons.items().value(index).id;
    Icon *icon = id ? m_icons.take_for(*id) : nullptr;
    if (!icon)
        return false;
    icon->setFocus(reason);
    // The widget of an item off the area goes back to the pool once the
    // focus has left it.
    m_icons.refit_later();
    return true;
}
