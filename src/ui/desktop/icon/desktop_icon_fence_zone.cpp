// The fence zone of a folder reference: a painted round button in the
// tile's top-right corner that opens the folder as a fence. It behaves as
// the push button it replaces: a left click inside it (press and release
// both inside) emits toggle_fence and never selects or drags the icon, it
// lights up under the pointer, shows its own tool tip, and a right click
// or a click beside it is the icon's.
//
// Every event of the icon passes through event() here, which also counts
// how deep the icon is in its own handlers: the canvas leaves an icon that
// is handling an event alone when it reloads.

#include "ui/desktop/icon/desktop_icon.h"

#include "base/entry_guard.h"
#include "ui/desktop/icon/desktop_icon_accessible.h"

#include <QHelpEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QToolTip>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcFenceZone, "kestrune.ui.desktop.icon.fence_zone")

const QRect kZone(76, 4, 22, 22);

bool is_left_button(const QEvent *event)
{
    return static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
}

QPoint mouse_pos(const QEvent *event)
{
    return static_cast<const QMouseEvent *>(event)->position().toPoint();
}

} // namespace

QRect DraggableDesktopIcon::_fence_zone() const
{
    return m_fence_folder_id > 0 ? kZone : QRect();
}

QString DraggableDesktopIcon::_fence_zone_tooltip()
{
    return QStringLiteral("Expand to Desktop Fence");
}

void DraggableDesktopIcon::_press_fence_zone()
{
    if (m_fence_folder_id > 0)
        Q_EMIT toggle_fence(m_fence_folder_id);
}

void DraggableDesktopIcon::_set_fence_zone_hovered(bool hovered)
{
    if (hovered == m_fence_zone_hovered)
        return;
    m_fence_zone_hovered = hovered;
    update(kZone);
}

bool DraggableDesktopIcon::_fence_zone_event(QEvent *event)
{
    if (m_fence_folder_id <= 0)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A second press of a double click is another click, as on a button.
        if (!is_left_button(event) || !kZone.contains(mouse_pos(event)))
            return false;
        m_fence_zone_pressed = true;
        event->accept();
        return true;
    case QEvent::MouseMove:
        _set_fence_zone_hovered(kZone.contains(mouse_pos(event)));
        if (!m_fence_zone_pressed)
            return false;
        event->accept();
        return true;
    case QEvent::MouseButtonRelease: {
        if (!m_fence_zone_pressed || !is_left_button(event))
            return false;
        m_fence_zone_pressed = false;
        event->accept();
        if (kZone.contains(mouse_pos(event))) {
            core::guarded(lcFenceZone(), "fence zone click", [this] { _press_fence_zone(); });
        }
        return true;
    }
    case QEvent::Leave:
        _set_fence_zone_hovered(false);
        return false;
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (!kZone.contains(help->pos()))
            return false;
        QToolTip::showText(help->globalPos(), _fence_zone_tooltip(), this, kZone);
        return true;
    }
    default:
        return false;
    }
}

bool DraggableDesktopIcon::event(QEvent *event)
{
    // The icon paints its whole tile from pictures of its own and takes
    // nothing from a style: the style's polish is skipped. Under the
    // application's style sheet it would keep some 9 KB of rule caches for
    // every icon, and an application style set later passes over an icon
    // never polished (it still hears of the change, below).
    if (event->type() == QEvent::Polish)
        return true;
    // Painting never reloads the canvas; everything else may.
    if (event->type() == QEvent::Paint)
        return QWidget::event(event);
    const BusyScope busy(this);
    return _fence_zone_event(event) || QWidget::event(event);
}

void DraggableDesktopIcon::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange) {
        // Every theme switch restyles the whole program, each icon more than
        // once. The icon draws its frameless tile itself at a fixed size and
        // takes no rules from any sheet, so a new style only has to repaint
        // it: the frame's metrics and a new layout of the canvas would come
        // out as they are.
        update();
        return;
    }
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace kestrune::ui::desktop
