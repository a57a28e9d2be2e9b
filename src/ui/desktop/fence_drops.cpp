// Drags over a fence: a tile of this fence is put in another place, a tile
// of another fence moves its entry into this folder, and files and web
// addresses from other programs are linked in.
//
// The drop border tells the user that a drop adds an entry here; the
// reorder mark tells which tile's place a dragged tile of this fence takes.
// Neither outlives the drag.

#include "ui/desktop/fence.h"

#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/netpath.h"
#include "core/textnum.h"
#include "core/web_favicon_worker.h"
#include "ui/desktop/fence_host.h"
#include "ui/desktop/fence_log.h"
#include "ui/dialogs/folder_window.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace kestrune::ui::desktop {

namespace {

// The bound a tile's centre must beat to be the nearest one.
constexpr qint64 kFarthestSquared = 1000000000;

bool begins_with_web_scheme(const QString &lowered)
{
    return lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://"));
}

// A file URL naming a host points at another machine, whatever Qt makes
// of it as a path; only a host-less file URL is a file of this one.
std::optional<QString> local_file_of(const QUrl &url)
{
    if (!url.isLocalFile() || !url.host().isEmpty())
        return std::nullopt;
    const QString path = url.toLocalFile();
    // Refused before the engine or anything else looks at it.
    if (path.isEmpty() || core::is_network_path(path))
        return std::nullopt;
    return path;
}

// Links what the drag's URLs name; the number linked.
int link_dropped_urls(core::VirtualEngine &engine, qint64 folder_id, const QList<QUrl> &urls)
{
    int linked = 0;
    for (const QUrl &url : urls) {
        if (url.isLocalFile()) {
            const std::optional<QString> path = local_file_of(url);
            if (path && engine.link_path_to_virtual_folder(folder_id, *path))
                ++linked;
            continue;
        }
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            continue;
        const QString address = url.toString();
        if (engine.link_url_to_virtual_folder(folder_id, address)) {
            core::async_fetch_favicon(address);
            ++linked;
        }
    }
    return linked;
}

// Links a web address dragged as text, kept in its own letter case.
bool link_dropped_text(core::VirtualEngine &engine, qint64 folder_id, const QString &text)
{
    const QString address = textnum::strip(text);
    if (!dialogs::_is_web_url(address) || !engine.link_url_to_virtual_folder(folder_id, address))
        return false;
    core::async_fetch_favicon(address);
    return true;
}

bool folder_holds(const core::VirtualEngine &engine, qint64 folder_id, qint64 file_id)
{
    const QList<core::FileRecord> entries = engine.get_files_in_virtual_folder(folder_id);
    return std::any_of(entries.begin(), entries.end(),
                       [file_id](const core::FileRecord &entry) { return entry.id == file_id; });
}

// The fence that started the drag being dropped must not retire the
// dragged tile inside the drag's own event loop: the drag still runs on it,
// and a deferred deletion can be carried out before that loop returns. The
// fence rebuilds once the tile's drag has returned (or the tile is gone).
void reload_after_drag(const QPointer<DesktopFenceWidget> &fence, const QPointer<const FenceItemTile> &dragged)
{
    if (!fence)
        return;
    if (dragged && dragged->dragging()) {
        QTimer::singleShot(0, fence, core::guard_entry(lcFence(), "fence reload after drag", [fence, dragged] {
                               reload_after_drag(fence, dragged);
                           }));
        return;
    }
    fence->reload_items();
}

} // namespace

int DesktopFenceWidget::_target_index_for_pos(const QPoint &pos_in_fence) const
{
    if (m_tiles.isEmpty() || !m_grid_container)
        return 0;
    // Through the scroll area's viewport, so a scrolled grid is read where
    // the user sees it.
    const QPoint pos = m_grid_container->mapFrom(this, pos_in_fence);
    int best = static_cast<int>(m_tiles.size()) - 1;
    qint64 best_squared = kFarthestSquared;
    for (int i = 0; i < m_tiles.size(); ++i) {
        const QRect rect = m_tiles.at(i)->geometry();
        if (rect.contains(pos))
            return i;
        const qint64 dx = rect.center().x() - pos.x();
        const qint64 dy = rect.center().y() - pos.y();
        const qint64 squared = dx * dx + dy * dy;
        // Strictly nearer: of two tiles at one distance the earlier wins.
        if (squared < best_squared) {
            best_squared = squared;
            best = i;
        }
    }
    return best;
}

bool DesktopFenceWidget::reorder_tile(qint64 file_id, qint64 target_index)
{
    const auto found = std::find_if(m_tiles.cbegin(), m_tiles.cend(),
                                    [file_id](const FenceItemTile *tile) { return tile->file_id() == file_id; });
    if (found == m_tiles.cend())
        return false;
    const qsizetype from = found - m_tiles.cbegin();
    const qsizetype to = std::clamp<qint64>(target_index, 0, m_tiles.size() - 1);
    if (to == from)
        return false;
    m_tiles.move(from, to);

    QList<qint64> order;
    order.reserve(m_tiles.size());
    for (const FenceItemTile *tile : std::as_const(m_tiles))
        order << tile->file_id();
    if (m_engine)
        m_engine->reorder_virtual_folder_items(m_folder_id, order);

    QHash<qint64, core::FileRecord> by_id;
    for (const core::FileRecord &record : std::as_const(m_cached_files))
        by_id.insert(record.id.value_or(0), record);
    QList<core::FileRecord> reordered;
    reordered.reserve(order.size());
    for (const qint64 id : std::as_const(order)) {
        if (const auto record = by_id.constFind(id); record != by_id.cend())
            reordered << *record;
    }
    m_cached_files = reordered;

    // Placed again as they are: nothing is read or rebuilt.
    _reflow_grid(true);
    Q_EMIT items_changed(m_folder_id);
    return true;
}

void DesktopFenceWidget::dragEnterEvent(QDragEnterEvent *event)
{
    core::guarded(lcFence(), "fence drag enter", [&] {
        const QMimeData *md = event->mimeData();
        if (const auto tile = _parse_tile_mime(md)) {
            // A tile of this fence only changes places: no new entry.
            if (tile->first != m_folder_id)
                set_drop_hovered(true);
            event->acceptProposedAction();
            return;
        }
        const QString text = md && md->hasText() ? textnum::strip(md->text()).toLower() : QString();
        if ((md && md->hasUrls()) || begins_with_web_scheme(text)) {
            set_drop_hovered(true);
            event->acceptProposedAction();
            return;
        }
        event->ignore();
    });
}

void DesktopFenceWidget::dragMoveEvent(QDragMoveEvent *event)
{
    core::guarded(lcFence(), "fence drag move", [&] {
        const auto tile = _parse_tile_mime(event->mimeData());
        if (!tile) {
            QFrame::dragMoveEvent(event);
            return;
        }
        if (tile->first == m_folder_id) {
            const int index = _target_index_for_pos(event->position().toPoint());
            FenceItemTile *target = index >= 0 && index < m_tiles.size() ? m_tiles.at(index) : nullptr;
            // Called for every pointer move: the marks change only when the
            // tile under the pointer does.
            if (target != m_reorder_hovered_tile.data()) {
                _clear_reorder_hover();
                if (target && target->file_id() != tile->second) {
                    target->set_reorder_hovered(true);
                    m_reorder_hovered_tile = target;
                }
            }
        } else {
            set_drop_hovered(true);
        }
        event->acceptProposedAction();
    });
}

void DesktopFenceWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    core::guarded(lcFence(), "fence drag leave", [&] {
        set_drop_hovered(false);
        _clear_reorder_hover();
        QFrame::dragLeaveEvent(event);
    });
}

void DesktopFenceWidget::dropEvent(QDropEvent *event)
{
    // An engine failure ends the drop at the failing step; what was stored
    // before stays, and the drop is not accepted.
    core::guarded(lcFence(), "fence drop", [&] {
        set_drop_hovered(false);
        _clear_reorder_hover();
        const QMimeData *md = event->mimeData();
        if (const auto tile = _parse_tile_mime(md)) {
            if (tile->first == m_folder_id)
                reorder_tile(tile->second, _target_index_for_pos(event->position().toPoint()));
            else
                _take_tile_from(tile->first, tile->second, event->source());
            event->acceptProposedAction();
            return;
        }
        if (!md || !m_engine)
            return;
        int linked = md->hasUrls() ? link_dropped_urls(*m_engine, m_folder_id, md->urls()) : 0;
        if (linked == 0 && md->hasText() && link_dropped_text(*m_engine, m_folder_id, md->text()))
            ++linked;
        if (linked > 0) {
            reload_items();
            Q_EMIT items_changed(m_folder_id);
        }
        if (linked > 0 || md->hasUrls())
            event->acceptProposedAction();
    });
}

void DesktopFenceWidget::_take_tile_from(qint64 source_folder_id, qint64 file_id, const QObject *drag_source)
{
    if (!m_engine || !folder_holds(*m_engine, source_folder_id, file_id))
        return;
    // False also when the entry is here already: then neither folder
    // changes.
    if (!m_engine->add_file_to_virtual_folder(m_folder_id, file_id))
        return;
    m_engine->remove_file_from_virtual_folder(source_folder_id, file_id);
    reload_items();
    Q_EMIT items_changed(m_folder_id);
    FenceHost *canvas = host();
    if (!canvas)
        return;
    // A reload may change what is on show: the list is copied and each
    // fence checked before it is used.
    QList<QPointer<DesktopFenceWidget>> fences;
    for (DesktopFenceWidget *fence : canvas->_fence_widgets())
        fences << fence;
    const auto *dragged = qobject_cast<const FenceItemTile *>(drag_source);
    for (const QPointer<DesktopFenceWidget> &fence : std::as_const(fences)) {
        if (!fence || fence->folder_id() != source_folder_id)
            continue;
        if (dragged && fence->isAncestorOf(dragged))
            reload_after_drag(fence, QPointer<const FenceItemTile>(dragged));
        else
            fence->reload_items();
    }
}

} // namespace kestrune::ui::desktop
