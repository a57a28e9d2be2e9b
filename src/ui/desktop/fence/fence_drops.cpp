// Drags over a fence: a tile of this fence is put in another place, a tile
// of another fence moves its entry into this folder, and files and web
// addresses from other programs are linked in.
//
// The drop border tells the user that a drop adds an entry here; the
// reorder mark tells which tile's place a dragged tile of this fence takes.
// Neither outlives the drag.

#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"

#include "core/engine/engine.h"
#include "core/engine/engine_link_batch.h"
#include "base/entry_guard.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "core/web/web_favicon_worker.h"
#include "ui/desktop/fence/fence_host.h"
#include "ui/desktop/drops/drop_plan.h"
#include "ui/desktop/drops/drop_preparer.h"
#include "ui/desktop/fence/fence_log.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/prompts.h"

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
#include <exception>

namespace kestrune::ui::desktop {

namespace {

// The bound a tile's centre must beat to be the nearest one.
constexpr qint64 kFarthestSquared = 1000000000;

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

// What a drop of files and addresses into a fence brings, in the drag's
// order: the targets its URLs name, and the address of its text, which
// counts only when no URL could be linked.
struct LinkDrop
{
    QStringList paths_and_addresses;
    std::optional<core::PreparedLink> text_link;
};

LinkDrop link_drop_of(const QMimeData &md)
{
    LinkDrop drop;
    for (const QUrl &url : md.hasUrls() ? md.urls() : QList<QUrl>()) {
        if (url.isLocalFile()) {
            if (const std::optional<QString> path = local_file_of(url))
                drop.paths_and_addresses << *path;
            continue;
        }
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            drop.paths_and_addresses << url.toString();
    }
    // Read from the text alone, kept in its own letter case.
    if (md.hasText()) {
        const QString address = textnum::strip(md.text());
        if (dialogs::_is_web_url(address))
            drop.text_link = core::prepare_web_link(address);
    }
    return drop;
}

// Off the GUI thread: each target resolved, read and fingerprinted.
QList<core::PreparedLink> prepare_links(const core::VirtualEngine &engine, const QStringList &targets,
                                        const DropPreparer::StopAsked &stop)
{
    QList<core::PreparedLink> links;
    for (const QString &target : targets) {
        if (stop())
            break;
        const bool web = target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                         || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        if (auto link = web ? core::prepare_web_link(target) : core::prepare_path_link(engine, target))
            links << *link;
    }
    return links;
}

// Writes what the worker read, in one write block; the text's address only
// when none of the URLs could be linked. Fetches the icons of linked web
// addresses and rebuilds the fence once.
void link_prepared(DesktopFenceWidget &fence, const QList<core::PreparedLink> &links,
                   const std::optional<core::PreparedLink> &text_link)
{
    core::VirtualEngine *engine = fence.engine();
    if (!engine)
        return;
    QList<core::PreparedLink> written = links;
    QList<qint64> ids = core::write_prepared_links(*engine, fence.folder_id(), written);
    if (ids.isEmpty() && text_link) {
        written = {*text_link};
        ids = core::write_prepared_links(*engine, fence.folder_id(), written);
    }
    if (ids.isEmpty())
        return;
    for (const core::PreparedLink &link : std::as_const(written)) {
        if (!link.web_address.isEmpty())
            core::async_fetch_favicon(link.web_address);
    }
    fence.reload_items();
    Q_EMIT fence.items_changed(fence.folder_id());
}

// The fence's own drop worker, made on its first drop of files.
DropPreparer *link_reader_of(DesktopFenceWidget *fence)
{
    if (auto *reader = fence->findChild<DropPreparer *>(QString(), Qt::FindDirectChildrenOnly))
        return reader;
    return new DropPreparer(fence);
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

// Said after the drop has returned: a message box inside the drag's own
// event loop would hold the drag open behind it.
void warn_move_failed(DesktopFenceWidget *fence)
{
    QTimer::singleShot(0, fence, core::guard_entry(lcFence(), "fence move failed notice", [fence] {
                           ui::prompts().warning(fence, QStringLiteral("Could Not Move Item"),
                                                 QStringLiteral("The item could not be moved to this fence. "
                                                                "Both fences are as they were."));
                       }));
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
        if (is_droppable_drag(md && md->hasUrls(), md && md->hasText() ? md->text() : QString())) {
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
        LinkDrop drop = link_drop_of(*md);
        if (drop.paths_and_addresses.isEmpty() && !drop.text_link) {
            if (md->hasUrls())
                event->acceptProposedAction();
            return;
        }
        // Read on the fence's drop worker; linked here in one write block
        // once that answers.
        link_reader_of(this)->submit<QList<core::PreparedLink>>(
            [db = m_engine->db(), targets = drop.paths_and_addresses](const DropPreparer::StopAsked &stop) {
                return prepare_links(core::VirtualEngine(db), targets, stop);
            },
            [this, text_link = drop.text_link](const QList<core::PreparedLink> &links) {
                core::guarded(lcFence(), "fence drop", [&] { link_prepared(*this, links, text_link); });
            });
        event->acceptProposedAction();
    });
}

void DesktopFenceWidget::_take_tile_from(qint64 source_folder_id, qint64 file_id, const QObject *drag_source)
{
    if (!m_engine || !folder_holds(*m_engine, source_folder_id, file_id))
        return;
    // One write block: a failure leaves the entry in its own fence, never
    // in both or in neither. False also when the entry is here already:
    // then neither folder changes.
    bool moved = false;
    try {
        moved = m_engine->move_file_between_virtual_folders(source_folder_id, m_folder_id, file_id);
    } catch (const std::exception &error) {
        qCWarning(lcFence).noquote() << "Moving a fence entry failed and was undone:"
                                     << QString::fromUtf8(error.what());
        warn_move_failed(this);
        return;
    }
    if (!moved)
        return;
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
