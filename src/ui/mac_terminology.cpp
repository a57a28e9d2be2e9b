#include "ui/mac_terminology.h"

#include "core/text/platform_wording.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QSet>

#include <functional>

namespace kestrune::ui {

namespace {

QPointer<MacTerminologyFilter> &installed_slot()
{
    static QPointer<MacTerminologyFilter> filter;
    return filter;
}

// Writes back only a text that the conversion changes: an unchanged text
// costs no setter call and no relayout, which is what keeps the second show
// of a window cheap.
void convert(const QString &text, const std::function<void(const QString &)> &write)
{
    const QString converted = core::platform_wording(text);
    if (converted != text)
        write(converted);
}

void fix_menu_once(QMenu *menu, QSet<const QMenu *> &visited)
{
    // Submenus form a tree; a menu reached again through its own submenus
    // is not walked twice.
    if (visited.contains(menu))
        return;
    visited.insert(menu);

    QList<QPointer<QAction>> actions;
    for (QAction *action : menu->actions())
        actions.append(action);
    for (const QPointer<QAction> &action : actions) {
        if (!action)
            continue;
        convert(action->text(), [&action](const QString &text) { action->setText(text); });
        if (action && action->menu())
            fix_menu_once(action->menu(), visited);
    }
}

} // namespace

MacTerminologyFilter::MacTerminologyFilter(QObject *parent)
    : QObject(parent)
{
}

bool MacTerminologyFilter::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() != QEvent::Show || !obj->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(obj);
    if (!widget->isWindow() || !core::wording_is_rewritten())
        return false;

    if (auto *menu = qobject_cast<QMenu *>(widget))
        _fix_menu(menu);
    else
        fix_window(widget);
    return false;
}

void install_mac_terminology(QApplication *app)
{
    QPointer<MacTerminologyFilter> &slot = installed_slot();
    if (slot || !app)
        return;
    slot = new MacTerminologyFilter(app);
    app->installEventFilter(slot);
}

MacTerminologyFilter *installed_mac_terminology()
{
    return installed_slot();
}

void fix_window(QWidget *window)
{
    if (!window->windowTitle().isEmpty())
        convert(window->windowTitle(), [window](const QString &text) { window->setWindowTitle(text); });
    _fix_widget(window);

    // Setters may make or delete widgets; work from guarded snapshots.
    QList<QPointer<QWidget>> widgets;
    for (QWidget *child : window->findChildren<QWidget *>())
        widgets.append(child);
    for (const QPointer<QWidget> &child : widgets) {
        if (child)
            _fix_widget(child);
    }

    QList<QPointer<QMenu>> menus;
    for (QMenu *menu : window->findChildren<QMenu *>())
        menus.append(menu);
    for (const QPointer<QMenu> &menu : menus) {
        if (menu)
            _fix_menu(menu);
    }
}

void _fix_widget(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        convert(label->text(), [label](const QString &text) { label->setText(text); });
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        convert(button->text(), [button](const QString &text) { button->setText(text); });
    else if (auto *group = qobject_cast<QGroupBox *>(w))
        convert(group->title(), [group](const QString &text) { group->setTitle(text); });

    if (!w->toolTip().isEmpty())
        convert(w->toolTip(), [w](const QString &text) { w->setToolTip(text); });
}

void _fix_menu(QMenu *menu)
{
    QSet<const QMenu *> visited;
    fix_menu_once(menu, visited);
}

} // namespace kestrune::ui
