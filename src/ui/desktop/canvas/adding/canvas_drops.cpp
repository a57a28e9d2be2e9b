// Drops onto the canvas: files and web addresses from other programs, and
// fence tiles dragged out of a fence. What a drop means is decided by the
// drop planner (drop_plan.h); this file reads the event, asks the fences
// and the drop targets what lies under the pointer and carries the plan out.

#include "ui/desktop/canvas/adding/canvas_drops.h"

#include "core/engine/engine.h"
#include "core/engine/engine_link_batch.h"
#include "base/entry_guard.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "core/web/web_favicon_worker.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/drops/drop_plan.h"
#include "ui/desktop/drops/drop_prepare.h"
#include "ui/desktop/drops/drop_preparer.h"
#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/items/fence_coordinator.h"
#include "ui/desktop/canvas/items/icon_drop_targets.h"
#include "ui/desktop/canvas/items/icon_grid.h"
#include "ui/desktop/canvas/adding/outside_items.h"
#include "ui/desktop/canvas/items/workspace_reload.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_move_out.h"
#include "core/storage/item_schemes.h"
#include "ui/desktop/canvas/items/icon_places.h"
#include "ui/desktop/canvas/items/place_writer.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QTimer>

using namespace kestrune;
namespace desktop = kestrune::ui::desktop;

namespace {

using DesktopItem = core::DesktopItem;
using DesktopFenceWidget = desktop::DesktopFenceWidget;
using DraggableDesktopIcon = desktop::DraggableDesktopIcon;
using Wiring = desktop::CanvasDrops::Wiring;


desktop::CanvasDrops::DragSourceProbe &source_probe()
{
    static desktop::CanvasDrops::DragSourceProbe probe;
    return probe;
}

// Only a drag that a widget of this program started may move a fence
// entry: the tile format of any other program is a forgery as far as the
// canvas can tell, and is judged by its URLs and text alone. Qt names a
// source only for drags started in this process.
bool comes_from_this_program(const QDropEvent *event)
{
    const desktop::CanvasDrops::DragSourceProbe &probe = source_probe();
    QObject *source = probe ? probe(event) : event->source();
    return qobject_cast<QWidget *>(source) != nullptr;
}

// The folder id of a virtual-folder icon: its target with every
// "virtual://" taken out; nothing when the rest is no integer.
std::optional<qint64> folder_of_icon(const core::DesktopItem &item)
{
    return desktop::parse_item_id(QString(item.target_path).remove(core::VIRTUAL_PREFIX));
}

QPoint drop_point(const QDropEvent *event)
{
    return event->position().toPoint();
}

QString quoted(const QString &name)
{
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

std::optional<std::pair<qint64, qint64>> own_fence_tile(const desktop::CanvasDrops &drops, const QDropEvent *event)
{
    if (!comes_from_this_program(event))
        return std::nullopt;
    return drops._parse_fence_tile_mime(event->mimeData());
}

void judge_drag(const desktop::CanvasDrops &drops, QDragMoveEvent *event)
{
    // Enter and move decide alike, on every event; nothing is remembered.
    if (own_fence_tile(drops, event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    const QMimeData *md = event->mimeData();
    const QString text = md && md->hasText() ? md->text() : QString();
    if (md && desktop::is_droppable_drag(md->hasUrls(), text))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Runs one move of an entry; when its write block fails (and was rolled
// back) the user is told that nothing moved, and false is answered.
template<class Move>
bool move_or_say_why(desktop::EditingCanvas &canvas, Move &&move)
{
    try {
        move();
        return true;
    } catch (const std::exception &error) {
        qCWarning(lcCanvas).noquote() << "Moving a fence entry failed and was undone:"
                                      << QString::fromUtf8(error.what());
        canvas.show_toast(QStringLiteral("Could Not Move Item"),
                          QStringLiteral("The item could not be moved. Everything is as it was."));
        return false;
    }
}

// A tile dropped on another folder's icon moves into that folder; anywhere
// else its entry goes back onto the desktop.
void drop_fence_tile(const Wiring &wiring, QDropEvent *event, qint64 source_folder, qint64 file_id)
{
    desktop::EditingCanvas &canvas = wiring.canvas;
    std::optional<core::FileRecord> entry;
    for (const core::FileRecord &file : canvas.engine()->get_files_in_virtual_folder(source_folder)) {
        if (file.id == file_id) {
            entry = file;
            break;
        }
    }
    if (!entry || !canvas.active_workspace().id) {
        event->ignore();
        return;
    }
    const qint64 workspace_id = *canvas.active_workspace().id;
    const QPoint point = drop_point(event);

    // Only folder icons take a tile here; a fence takes drops on itself.
    qint64 target_folder = 0;
    QString target_name;
    if (const DraggableDesktopIcon *icon = wiring.drop_targets._find_virtual_folder_at(point)) {
        target_folder = folder_of_icon(icon->item()).value_or(0);
        target_name = icon->item().name;
    }
    if (target_folder > 0 && target_folder != source_folder) {
        // One write block; a failure changes neither folder.
        if (!move_or_say_why(canvas, [&] {
                // An entry the target holds already just leaves the source.
                canvas.engine()->move_file_between_virtual_folders(source_folder, target_folder, file_id,
                                                                   /*leave_source_when_present=*/true);
            })) {
            event->ignore();
            return;
        }
        for (DesktopFenceWidget *fence : QList<DesktopFenceWidget *>(wiring.fences.widgets())) {
            const qint64 shown = fence ? fence->folder_id() : 0;
            if (shown == source_folder || shown == target_folder)
                fence->reload_items();
        }
        canvas.show_toast(QStringLiteral("Moved Item"), QStringLiteral("Moved ") + quoted(entry->filename)
                                                            + QStringLiteral(" to ") + quoted(target_name)
                                                            + QLatin1Char('.'));
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }

    // Back onto the desktop, at the pointer, neither snapped nor moved
    // off other icons.
    const QString target = entry->original_path;
    const bool web = desktop::is_web_entry(textnum::strip(target), entry->extension);
    const QPoint at = desktop::tile_desktop_position(point, wiring.window.width(), canvas._icon_area_height());
    std::optional<core::DesktopItemSpec> item;
    if (!desktop::find_tile_target_on_desktop(canvas.engine()->get_desktop_items(workspace_id), target, web)) {
        // The type of a remote target is read from its text alone.
        item = core::DesktopItemSpec{workspace_id, desktop::moved_out_item_type(target, web), entry->filename,
                                     target, at.x(), at.y()};
    }
    if (!move_or_say_why(canvas, [&] { canvas.engine()->move_file_out_to_desktop(source_folder, file_id, item); })) {
        event->ignore();
        return;
    }
    canvas.load_workspace_icons();
    canvas.show_toast(QStringLiteral("Moved to Desktop"),
                      QStringLiteral("Moved ") + quoted(entry->filename) + QStringLiteral(" back to the desktop."));
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// What a drop into a folder linked: how many targets, and the web
// addresses among them, whose icons are fetched.
struct FolderLinks
{
    int linked = 0;
    QStringList addresses;
};

// Off the GUI thread: the drop's paths, then its addresses, each as the
// engine would link it alone; a path on another machine is refused before
// the engine sees it. Written in one block, in the drop's order.
FolderLinks link_into_folder(const core::VirtualEngine &engine, qint64 folder, const desktop::DropSources &sources,
                             const desktop::DropPreparer::StopAsked &stop)
{
    QList<core::PreparedLink> links;
    for (const QString &path : sources.paths) {
        if (stop())
            return {};
        if (core::is_network_path(path))
            continue;
        if (std::optional<core::PreparedLink> link = core::prepare_path_link(engine, path))
            links << *link;
    }
    for (const QString &address : sources.addresses) {
        if (std::optional<core::PreparedLink> link = core::prepare_web_link(address))
            links << *link;
    }
    FolderLinks written;
    written.linked = int(core::write_prepared_links(engine, folder, links).size());
    // A web address gets its icon once it is linked.
    for (const core::PreparedLink &link : std::as_const(links)) {
        if (written.linked > 0 && !link.web_address.isEmpty())
            written.addresses << link.web_address;
    }
    return written;
}

void finish_folder_drop(desktop::EditingCanvas &canvas, const QPointer<DesktopFenceWidget> &fence, const QString &folder_name,
                        const FolderLinks &links)
{
    for (const QString &address : links.addresses)
        core::async_fetch_favicon(address);
    if (links.linked <= 0)
        return;
    if (fence)
        fence->reload_items();
    canvas.show_toast(QStringLiteral("Added to Virtual Folder"),
                      QStringLiteral("Added ") + QString::number(links.linked) + QStringLiteral(" item(s) to ")
                          + quoted(folder_name) + QLatin1Char('.'));
}

// Links the drop into the folder shown under the pointer; false when
// there is none, and the drop goes onto the desktop.
bool drop_into_virtual_folder(const Wiring &wiring, desktop::DropPreparer *preparer, QDropEvent *event,
                              const desktop::DropSources &sources)
{
    const QPoint point = drop_point(event);
    std::optional<qint64> folder;
    QString folder_name;
    QPointer<DesktopFenceWidget> fence;
    if (DesktopFenceWidget *under = wiring.fences.fence_at(point); under && under->folder_id() > 0) {
        folder = under->folder_id();
        folder_name = under->folder_name();
        fence = under;
    } else if (const DraggableDesktopIcon *icon = wiring.drop_targets._find_virtual_folder_at(point)) {
        folder = folder_of_icon(icon->item());
        folder_name = icon->item().name;
    }
    if (!folder)
        return false;

    // Every target is resolved, read and fingerprinted, and the links are
    // written in one write block, on the drop worker; the fence and the
    // toast follow when that answers.
    preparer->submit<FolderLinks>(
        [db = wiring.canvas.db(), folder = *folder, sources](const auto &stop) {
            return link_into_folder(core::VirtualEngine(db), folder, sources, stop);
        },
        [&canvas = wiring.canvas, fence, folder_name](const FolderLinks &links) {
            core::guarded(lcCanvas(), "folder drop", [&] { finish_folder_drop(canvas, fence, folder_name, links); });
        });
    event->acceptProposedAction();
    return true;
}

// Only the drop's facts are taken here: the files are read on the drop
// worker and the drop carried out when that is done
// (CanvasDrops::_carry_out_desktop_drop), so the event returns at once
// however many files it brings.
void drop_onto_desktop(desktop::CanvasDrops &drops, desktop::EditingCanvas &canvas, QDropEvent *event,
                       const desktop::DropSources &sources)
{
    if (!canvas.active_workspace().id)
        return;
    desktop::DesktopDropJob job;
    job.workspace_id = *canvas.active_workspace().id;
    job.sources = sources;
    job.drop = drop_point(event);
    desktop::DropPreparer *preparer = drops._drop_preparer();
    const quint64 id = preparer->submit<desktop::PreparedDrop>(
        [db = canvas.db(), workspace = job.workspace_id, paths = sources.paths](const auto &stop) {
            return desktop::prepare_desktop_drop(core::VirtualEngine(db), workspace, paths, true, stop);
        },
        [&drops, job](const desktop::PreparedDrop &prepared) {
            core::guarded(lcCanvas(), "canvas drop", [&] { drops._carry_out_desktop_drop(job, prepared); });
        });
    const qsizetype count = sources.paths.size() + sources.addresses.size();
    // A long drop says it is under way; a quick one says nothing more than
    // its outcome.
    QTimer::singleShot(desktop::CanvasDrops::DROP_PROGRESS_DELAY_MS, preparer,
                       core::guard_entry(lcCanvas(), "drop progress", [&canvas, preparer, id, count] {
                           if (preparer->is_waiting(id))
                               canvas.show_toast(QStringLiteral("Adding Items"),
                                                 QStringLiteral("Adding %1 dropped item(s)\u2026").arg(count));
                       }));
    event->acceptProposedAction();
}

} // namespace

namespace kestrune::ui::desktop {

DropPreparer *CanvasDrops::_drop_preparer()
{
    // A child: it joins its worker when the canvas goes.
    if (!m_drop_preparer)
        m_drop_preparer = new DropPreparer(&m_wiring.window);
    return m_drop_preparer;
}

void CanvasDrops::_carry_out_desktop_drop(const DesktopDropJob &job, const PreparedDrop &prepared)
{
    desktop::DesktopDropContext context;
    context.workspace_id = job.workspace_id;
    context.known = prepared.known;
    // Left empty: the records are placed on the worker, with the write.
    context.nearest = {};
    context.stored_form = [&prepared](const QString &path) -> std::optional<QString> {
        const auto found = prepared.paths.constFind(path);
        return found == prepared.paths.cend() ? std::nullopt : found->stored;
    };
    QHash<QString, const desktop::PreparedPath *> by_stored;
    for (const desktop::PreparedPath &entry : prepared.paths) {
        if (entry.stored)
            by_stored.insert(*entry.stored, &entry);
    }
    context.classify = [&by_stored](const QString &stored) {
        const desktop::PreparedPath *entry = by_stored.value(stored);
        return entry ? entry->item_type : desktop::dropped_item_type(stored);
    };
    context.label = [&by_stored](const QString &stored, const QString &type) {
        const desktop::PreparedPath *entry = by_stored.value(stored);
        return entry ? entry->name : desktop::dropped_item_name(stored, type);
    };
    // A missing item relinked by an earlier path of this drop is no longer
    // missing: the next best match is offered instead.
    QSet<QString> relinked;
    if (prepared.offer_relink) {
        context.offer_relink = [this, &by_stored, &relinked](const QString &stored) {
            const desktop::PreparedPath *entry = by_stored.value(stored);
            return entry && m_wiring.outside_items.offer_unclaimed_match(stored, entry->matches, relinked);
        };
    }

    // The relink question runs a nested loop; nothing held before it is
    // touched after it except the plan itself, and only while the canvas
    // is still there.
    const QPointer<QWidget> alive(&m_wiring.window);
    desktop::DesktopDropPlan plan = desktop::plan_desktop_drop(job.sources, job.drop, context);
    if (!alive)
        return;
    if (plan.records.isEmpty()) {
        finish_desktop_drop(job.workspace_id, plan, {});
        return;
    }
    // Placing a thousand records among as many icons, and writing them,
    // runs on the drop worker: placed among the workspace's stored places,
    // around the fences shown now. The places a load just moved icons to
    // are read once they are stored, so no record takes a moved icon's.
    const desktop::IconPlaces places = m_wiring.grid.icon_places();
    _drop_preparer()->follow_up<QList<DesktopItem>>(
        [db = m_wiring.canvas.db(), workspace = job.workspace_id, drop = job.drop, places,
         moved = m_wiring.place_writer.stored_so_far(), records = plan.records](const auto &) mutable {
            moved.wait();
            const core::VirtualEngine engine(db);
            IconPositions occupied;
            for (const DesktopItem &item : engine.get_desktop_items(workspace))
                occupied.emplace(int(item.pos_x), int(item.pos_y));
            desktop::place_drop_records(records, drop, occupied, [&places](int x, int y, const IconPositions &taken) {
                return desktop::nearest_free_place(places, x, y, taken);
            });
            return engine.add_desktop_items_batch(records, true);
        },
        [this, workspace = job.workspace_id, plan](const QList<DesktopItem> &created) {
            core::guarded(lcCanvas(), "canvas drop written", [&] { finish_desktop_drop(workspace, plan, created); });
        });
}

void CanvasDrops::finish_desktop_drop(qint64 workspace_id, const DesktopDropPlan &plan,
                                      const QList<DesktopItem> &created)
{
    for (const QString &address : plan.favicon_addresses)
        core::async_fetch_favicon(address);
    if (!created.isEmpty()) {
        // The new icons only, a slice at a time; the watcher hand-over is
        // coalesced with any other adds of the moment.
        if (m_wiring.outside_items.shows_workspace(workspace_id))
            m_wiring.reload.show_added_items(created);
        m_wiring.outside_items._schedule_watcher_sync();
    }
    if (!plan.duplicates.isEmpty())
        m_wiring.canvas.show_toast(QStringLiteral("Already Exists"), desktop::duplicates_message(plan.duplicates));
}

void CanvasDrops::_set_drag_source_probe(DragSourceProbe probe)
{
    source_probe() = std::move(probe);
}

std::optional<std::pair<qint64, qint64>> CanvasDrops::_parse_fence_tile_mime(const QMimeData *md) const
{
    const QString format = QString::fromLatin1(desktop::FENCE_TILE_MIME);
    if (!md || !md->hasFormat(format))
        return std::nullopt;
    return desktop::parse_fence_tile_payload(md->data(format));
}

void CanvasDrops::drag_enter(QDragEnterEvent *event)
{
    core::guarded(lcCanvas(), "canvas drag enter", [&] { judge_drag(*this, event); });
}

void CanvasDrops::drag_move(QDragMoveEvent *event)
{
    core::guarded(lcCanvas(), "canvas drag move", [&] { judge_drag(*this, event); });
}

void CanvasDrops::drop(QDropEvent *event)
{
    // An engine failure ends the drop at the failing step; what was stored
    // before stays, and the event is not accepted.
    core::guarded(lcCanvas(), "canvas drop", [&] {
        if (const auto tile = own_fence_tile(*this, event)) {
            drop_fence_tile(m_wiring, event, tile->first, tile->second);
            return;
        }
        const QMimeData *md = event->mimeData();
        if (!md)
            return;
        const desktop::DropSources sources = desktop::gather_drop_sources(
            md->hasUrls() ? md->urls() : QList<QUrl>(), md->hasText() ? md->text() : QString());
        if (sources.empty())
            return;
        if (drop_into_virtual_folder(m_wiring, _drop_preparer(), event, sources))
            return;
        drop_onto_desktop(*this, m_wiring.canvas, event, sources);
    });
}

} // namespace kestrune::ui::desktop

