// The canvas's own keys: the key presses that no shortcut took, such as a
// key an icon passed on (the shortcuts are canvas_key_shortcuts.h).
//
// Most of these keys reach the canvas twice over: as shortcuts made with
// the canvas, and here for presses the shortcuts did not see. The two paths
// differ on purpose in one point: only the F2 shortcut falls back to the
// icon that has the focus when nothing is selected.

#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"

#include "base/entry_guard.h"
#include "ui/desktop/icon/desktop_icon.h"

#include <QKeyEvent>

using namespace kestrune;

void KestruneCanvas::keyPressEvent(QKeyEvent *event)
{
    bool handled = false;
    core::guarded(lcCanvas(), "KestruneCanvas::keyPressEvent", [&] {
        const int key = event->key();
        // Control with any other modifiers: Control+Shift+A selects all too.
        if (key == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
            handled = true;
            m_icon_layer.select_all();
            return;
        }
        if (key == Qt::Key_F2) {
            // One selected item, with a widget or without.
            if (DraggableDesktopIcon *selected = single_selected_icon()) {
                handled = true;
                selected->_rename_item();
                return;
            }
            // Zero or several selected: the key goes on to the base class.
        }
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            handled = true;
            m_removal.delete_selected_icons();
            return;
        }
        if (key == Qt::Key_Escape) {
            handled = true;
            m_states->on_esc_pressed();
        }
    });
    if (handled)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
