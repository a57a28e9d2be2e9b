// A tile's answers to the mouse: the drag of its entry, opening it, and its
// context menu.

#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"

#include "base/entry_guard.h"
#include "platform/windows.h"
#include "ui/desktop/drops/drop_plan.h"
#include "ui/desktop/fence/fence_log.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/widgets/smooth_menu.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace kestrune::ui::desktop {

namespace {

constexpr qreal kDragImageOpacity = 0.78;

// The tile as it looks now, faded, on a transparent picture of its size.
QPixmap faded_grab(QWidget *tile)
{
    const QPixmap shot = tile->grab();
    QPixmap faded(shot.size());
    faded.setDevicePixelRatio(shot.devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(kDragImageOpacity);
    painter.drawPixmap(0, 0, shot);
    painter.end();
    return faded;
}

} // namespace

std::optional<std::pair<qint64, qint64>> parse_fence_tile_mime(const QMimeData *md)
{
    const QString format = QString::fromLatin1(FENCE_TILE_MIME);
    if (!md || !md->hasFormat(format))
        return std::nullopt;
    return parse_fence_tile_payload(md->data(format));
}

QByteArray fence_tile_payload(qint64 folder_id, qint64 file_id)
{
    return QByteArray::number(folder_id) + ':' + QByteArray::number(file_id);
}

void FenceItemTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    m_press_pos = event->position().toPoint();
    // Kept from the fence: a press on a tile neither moves the fence nor
    // starts a band on the canvas.
    event->accept();
}

void FenceItemTile::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_press_pos) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    const QPoint travel = event->position().toPoint() - *m_press_pos;
    if (travel.manhattanLength() >= DRAG_THRESHOLD) {
        // The drop may retire this tile inside the drag's own loop: nothing
        // of it is touched once the drag has run.
        core::guarded(lcFence(), "tile drag", [this] { _start_drag(); });
    }
    event->accept();
}

void FenceItemTile::mouseReleaseEvent(QMouseEvent *event)
{
    m_press_pos.reset();
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void FenceItemTile::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    m_press_pos.reset();
    event->accept();
    // Opening may reload the fence from a prompt's loop: the tile stays
    // this entry's until the signal has returned.
    const QPointer<FenceItemTile> self(this);
    ++m_busy;
    Q_EMIT double_clicked(m_target_path);
    if (self)
        --m_busy;
}

void FenceItemTile::_start_drag()
{
    // One press starts at most one drag.
    m_press_pos.reset();
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(FENCE_TILE_MIME), fence_tile_payload(m_folder_id, m_file_id));
    drag->setMimeData(mime);
    const QPixmap picture = faded_grab(this);
    drag->setPixmap(picture);
    // The centre in the picture's own units, so the pointer holds it in
    // the middle at any screen scale.
    const QSize side = picture.deviceIndependentSize().toSize();
    drag->setHotSpot(QPoint(side.width() / 2, side.height() / 2));
    const QPointer<FenceItemTile> self(this);
    m_dragging = true;
    drag->exec(Qt::MoveAction);
    if (self)
        m_dragging = false;
}

void FenceItemTile::_show_context_menu(const QPoint &pos)
{
    QList<std::pair<QString, std::function<void()>>> extra{
        {QStringLiteral("↗️ Move Out to Desktop"),
         [this] { Q_EMIT move_out_requested(m_file_id, m_name, m_target_path, m_extension); }}};
    if (m_is_missing)
        extra.prepend({QStringLiteral("📂 Locate / Relink..."),
                       [this] { Q_EMIT relink_requested(m_target_path, m_extension); }});

    dialogs::ItemMenuOptions options;
    options.is_web = m_is_web;
    options.on_open = [this] { Q_EMIT double_clicked(m_target_path); };
    options.on_reveal = [this] {
        if (m_win)
            m_win->reveal_in_explorer(m_target_path);
    };
    options.on_copy = [this] { QGuiApplication::clipboard()->setText(m_target_path); };
    options.on_rename = [this] { Q_EMIT rename_requested(m_file_id, m_name); };
    options.on_remove = [this] { Q_EMIT remove_requested(m_file_id); };
    options.remove_label = QStringLiteral("❌ Remove from this Fence");
    options.extra_actions = extra;
    options.can_reveal = dialogs::_can_reveal_entry(m_target_path);

    QPointer<SmoothMenu> menu = dialogs::_build_item_context_menu(this, options);
    const QPoint at = mapToGlobal(pos);
    const QPointer<FenceItemTile> self(this);
    // While the menu runs, the tile is not handed to another entry: the
    // chosen action still names this one.
    ++m_busy;
    menu->exec(at);
    if (self)
        --m_busy;
    // A chosen entry may have retired this tile, and the menu with it.
    if (menu)
        menu->deleteLater();
}

} // namespace kestrune::ui::desktop
