#include "ui/widgets/hover_release.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QWidget>

namespace kestrune::ui {

void release_stale_hover(QWidget *window)
{
    if (!window)
        return;
    // Depth first from the top, so read backwards a child comes before its
    // parent, as Qt's own leave order has it.
    const QList<QWidget *> inside = window->findChildren<QWidget *>();
    const QPointF global = QCursor::pos();
    for (auto at = inside.crbegin(); at != inside.crend(); ++at) {
        QWidget *widget = *at;
        if (!widget->testAttribute(Qt::WA_UnderMouse))
            continue;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
        widget->setAttribute(Qt::WA_UnderMouse, false);
        if (widget->testAttribute(Qt::WA_Hover)) {
            QHoverEvent hover_leave(QEvent::HoverLeave, QPointF(-1, -1), global, widget->mapFromGlobal(global),
                                    QGuiApplication::keyboardModifiers());
            QCoreApplication::sendEvent(widget, &hover_leave);
        }
        widget->update();
    }
}

} // namespace kestrune::ui
