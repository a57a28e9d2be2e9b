#include "ui/desktop/dock/shared/dock_drag_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace kestrune::ui {

DragCursorHold::~DragCursorHold()
{
    release();
}

void DragCursorHold::hold()
{
    if (m_held)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::SizeAllCursor));
    m_held = true;
}

void DragCursorHold::release() noexcept
{
    if (!m_held)
        return;
    m_held = false;
    // At shut-down the application, and its cursor stack, may be gone.
    if (qGuiApp)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace kestrune::ui
