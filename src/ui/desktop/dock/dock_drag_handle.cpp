/*
 * Builds the dock's grip from two picture labels and turns its mouse events into calls on the
 * dock: a left press starts a drag, moves update it and a release ends it. The drag state lives in
 * the dock, so moves and releases are forwarded only while the dock says it is dragging; otherwise
 * they take QWidget's default path. Handled events are accepted, which keeps Qt from passing them
 * up to the dock's own mouse handlers.
 */
#include "ui/desktop/dock/dock_drag_handle.h"

#include "base/entry_guard.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/icons/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace kestrune::ui {

namespace {

constexpr int kGripSize = 13;
constexpr int kMonogramSize = 24;
constexpr int kSpacing = 6;
const QString kGripColor = QStringLiteral("#9CA3AF");
const QString kHandleSheet = QStringLiteral("background: transparent; border: none;");

// The label belongs to its parent and gets a cursor of its own, which is why set_locked has to
// change the labels too.
QLabel *picture_label(QWidget *parent, const QPixmap &pixmap)
{
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setStyleSheet(kHandleSheet);
    label->setCursor(Qt::SizeAllCursor);
    return label;
}

} // namespace

DockDragHandle::DockDragHandle(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(DockDragHandle::HEIGHT);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStyleSheet(kHandleSheet);
    setCursor(Qt::SizeAllCursor);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(kSpacing);
    layout->setAlignment(Qt::AlignCenter);
    m_grip_lbl =
        picture_label(this, render_svg_pixmap(QStringLiteral("drag_handle"), kGripColor, kGripSize, devicePixelRatioF()));
    m_logo_lbl = picture_label(this, get_kestrune_monogram_pixmap(kMonogramSize));
    layout->addWidget(m_grip_lbl);
    layout->addWidget(m_logo_lbl);

    // With this policy Qt emits the signal, with a position in the handle's coordinates, instead
    // of calling contextMenuEvent.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcDock(), "DockDragHandle context menu",
                              [this](const QPoint &pos) { _show_context_menu(pos); }));
}

void DockDragHandle::set_locked(bool locked)
{
    const Qt::CursorShape shape = locked ? Qt::ArrowCursor : Qt::SizeAllCursor;
    setCursor(shape);
    // A widget with its own cursor does not take its parent's, so changing the handle alone would
    // leave the old shape over the pictures.
    m_grip_lbl->setCursor(shape);
    m_logo_lbl->setCursor(shape);
}

KestruneDock *DockDragHandle::_find_top_dock() const
{
    // The parent chain, not window(): a window owned by the dock leads on
    // to the dock.
    QWidget *widget = parentWidget();
    while (widget && !qobject_cast<KestruneDock *>(widget))
        widget = widget->parentWidget();
    // The loop ends at a dock or at null, and the cast of null is null again, so callers have to
    // test the result.
    return qobject_cast<KestruneDock *>(widget);
}

void DockDragHandle::_show_context_menu(const QPoint &pos)
{
    KestruneDock *dock = _find_top_dock();
    if (!dock)
        return;
    // From handle to screen to dock coordinates: with the handle at (8, 6) in the dock, a request
    // at (3, 4) arrives as (11, 10).
    dock->_show_dock_context_menu(dock->mapFromGlobal(mapToGlobal(pos)));
}

void DockDragHandle::mousePressEvent(QMouseEvent *event)
{
    // Other buttons give null here and take the default path, like a left press on a handle
    // without a dock.
    KestruneDock *dock = event->button() == Qt::LeftButton ? _find_top_dock() : nullptr;
    if (!dock) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Locked or not, the press stays here: the dock's own press handler
    // would start a drag of its own.
    core::guarded(lcDock(), "DockDragHandle::mousePressEvent", [&] {
        if (!dock->is_lock_center_enabled())
            dock->start_drag(event->globalPosition().toPoint());
    });
    event->accept();
}

void DockDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    KestruneDock *dock = _find_top_dock();
    // Qt keeps sending moves to the widget that took the press, so the drag goes on when the
    // pointer leaves the handle.
    if (!dock || !dock->_is_dragging()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    core::guarded(lcDock(), "DockDragHandle::mouseMoveEvent",
                  [&] { dock->update_drag(event->globalPosition().toPoint()); });
    event->accept();
}

void DockDragHandle::mouseReleaseEvent(QMouseEvent *event)
{
    KestruneDock *dock = _find_top_dock();
    if (!dock || !dock->_is_dragging()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    core::guarded(lcDock(), "DockDragHandle::mouseReleaseEvent", [&] { dock->end_drag(); });
    event->accept();
}

} // namespace kestrune::ui
