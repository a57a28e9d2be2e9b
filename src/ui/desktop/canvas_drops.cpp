// Drops onto the canvas: files and web addresses from other programs, and
// fence tiles dragged out of a fence. What a drop means is decided by the
// drop planner (drop_plan.h); this file reads the event, asks the canvas
// what lies under the pointer and carries the plan out.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/netpath.h"
#include "core/textnum.h"
#include "core/web_favicon_worker.h"
#include "platform/paths.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/desktop/drop_plan.h"
#include "ui/desktop/fence.h"
#include "ui/desktop/fence_move_out.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

using namespace kestrune;
namespace desktop = kestrune::ui::desktop;

namespace {

using DesktopItem = core::DesktopItem;
using DesktopFenceWidget = desktop::DesktopFenceWidget;
using DraggableDesktopIcon = desktop::DraggableDesktopIcon;

constexpr QLatin1StringView kVirtualPrefix("virtual://");

KestruneCanvas::DragSourceProbe &source_probe()
{
    static KestruneCanvas::DragSourceProbe probe;
    return probe;
}

// Only a drag that a widget of this program started may move a fence
// entry: the tile format of any other program is a forgery as far as the
// canvas can tell, and is judged by its URLs and text alone. Qt names a
// source only for drags started in this process.
bool comes_from_this_program(const QDropEvent *event)
{
    const KestruneCanvas::DragSourceProbe &probe = source_probe();
    QObject *source = probe ? probe(event) : event->source();
    return qobject_cast<QWidget *>(source) != nullptr;
}

// The folder id of a virtual-folder icon: its target with every
// "virtual://" taken out; nothing when the rest is no integer.
std::optional<qint64> folder_of_icon(const core::DesktopItem &item)
{
    return desktop::parse_item_id(QString(item.target_path).remove(kVirtualPrefix));
}

QPoint drop_point(const QDropEvent *event)
{
    return event->position().toPoint();
}

QString quoted(const QString &name)
{
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

std::optional<std::pair<qint64, qint64>> own_fence_tile(const KestruneCanvas &canvas, const QDropEvent *event)
{
    if (!comes_from_this_program(event))
        return std::nullopt;
    return canvas._parse_fence_tile_mime(event->mimeData());
}

void judge_drag(const KestruneCanvas &canvas, QDragMoveEvent *event)
{
    // Enter and move decide alike, on every event; nothing is remembered.
    if (own_fence_tile(canvas, event)) {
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

// A tile dropped on another folder's icon moves into that folder; anywhere
// else its entry goes back onto the desktop.
void drop_fence_tile(KestruneCanvas &canvas, QDropEvent *event, qint64 source_folder, qint64 file_id)
{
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
    if (const DraggableDesktopIcon *icon = canvas._find_virtual_folder_at(point)) {
        target_folder = folder_of_icon(icon->item()).value_or(0);
        target_name = icon->item().name;
    }
    if (target_folder > 0 && target_folder != source_folder) {
        canvas.engine()->add_file_to_virtual_folder(target_folder, file_id);
        canvas.engine()->remove_file_from_virtual_folder(source_folder, file_id);
        for (DesktopFenceWidget *fence : QList<DesktopFenceWidget *>(canvas._fence_widgets())) {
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
    const QPoint at = desktop::tile_desktop_position(point, canvas.width(), canvas._icon_area_height());
    if (!desktop::find_tile_target_on_desktop(canvas.engine()->get_desktop_items(workspace_id), target, web)) {
        // The type of a remote target is read from its text alone.
        canvas.engine()->add_desktop_item(workspace_id, desktop::moved_out_item_type(target, web), entry->filename,
                                          target, at.x(), at.y());
    }
    canvas.engine()->remove_file_from_virtual_folder(source_folder, file_id);
    canvas.load_workspace_icons();
    canvas.show_toast(QStringLiteral("Moved to Desktop"),
                      QStringLiteral("Moved ") + quoted(entry->filename) + QStringLiteral(" back to the desktop."));
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// Links the drop into the folder shown under the pointer; false when
// there is none, and the drop goes onto the desktop.
bool drop_into_virtual_folder(KestruneCanvas &canvas, QDropEvent *event, const desktop::DropSources &sources)
{
    const QPoint point = drop_point(event);
    std::optional<qint64> folder;
    QString folder_name;
    QPointer<DesktopFenceWidget> fence;
    if (DesktopFenceWidget *under = canvas._find_fence_at(point); under && under->folder_id() > 0) {
        folder = under->folder_id();
        folder_name = under->folder_name();
        fence = under;
    } else if (const DraggableDesktopIcon *icon = canvas._find_virtual_folder_at(point)) {
        folder = folder_of_icon(icon->item());
        folder_name = icon->item().name;
    }
    if (!folder)
        return false;

    int linked = 0;
    for (const QString &path : sources.paths) {
        // A path on another machine is refused before the engine sees it.
        if (core::is_network_path(path))
            continue;
        if (canvas.engine()->link_path_to_virtual_folder(*folder, path))
            ++linked;
    }
    for (const QString &address : sources.addresses) {
        if (canvas.engine()->link_url_to_virtual_folder(*folder, address)) {
            core::async_fetch_favicon(address);
            ++linked;
        }
    }
    if (linked > 0) {
        if (fence)
            fence->reload_items();
        canvas.show_toast(QStringLiteral("Added to Virtual Folder"),
                          QStringLiteral("Added ") + QString::number(linked) + QStringLiteral(" item(s) to ")
                              + quoted(folder_name) + QLatin1Char('.'));
    }
    event->acceptProposedAction();
    return true;
}

void drop_onto_desktop(KestruneCanvas &canvas, QDropEvent *event, const desktop::DropSources &sources)
{
    if (!canvas.active_workspace().id)
        return;
    desktop::DesktopDropContext context;
    context.workspace_id = *canvas.active_workspace().id;
    // Read once per drop, however many paths it brings.
    for (const DesktopItem &item : canvas.engine()->get_desktop_items(context.workspace_id))
        context.known.add_item_target(item.target_path);
    context.occupied = canvas.get_occupied_positions();
    context.nearest = [&canvas](int x, int y, const KestruneCanvas::Positions &occupied) {
        return canvas.find_nearest_non_overlapping_pos(x, y, occupied);
    };
    context.classify = [](const QString &path) { return platform::paths::classify_path(path); };
    if (!canvas.engine()->get_missing_items_with_dna().isEmpty())
        context.offer_relink = [&canvas](const QString &path) { return canvas._maybe_offer_dna_relink(path); };

    // The relink question runs a nested loop; nothing held before it is
    // touched after it except the plan itself, and only while the canvas
    // is still there.
    const QPointer<KestruneCanvas> alive(&canvas);
    const desktop::DesktopDropPlan plan = desktop::plan_desktop_drop(sources, drop_point(event), context);
    if (!alive)
        return;

    QList<DesktopItem> created;
    if (!plan.records.isEmpty())
        created = canvas.engine()->add_desktop_items_batch(plan.records, true);
    for (const QString &address : plan.favicon_addresses)
        core::async_fetch_favicon(address);
    if (!created.isEmpty()) {
        // One rebuild for the whole drop; the watcher hand-over is
        // coalesced with any other adds of the moment.
        canvas.load_workspace_icons(false);
        canvas._schedule_watcher_sync();
    }
    if (!plan.duplicates.isEmpty())
        canvas.show_toast(QStringLiteral("Already Exists"), desktop::duplicates_message(plan.duplicates));
    event->acceptProposedAction();
}

} // namespace

void KestruneCanvas::_set_drag_source_probe(DragSourceProbe probe)
{
    source_probe() = std::move(probe);
}

std::optional<std::pair<qint64, qint64>> KestruneCanvas::_parse_fence_tile_mime(const QMimeData *md) const
{
    const QString format = QString::fromLatin1(desktop::FENCE_TILE_MIME);
    if (!md || !md->hasFormat(format))
        return std::nullopt;
    return desktop::parse_fence_tile_payload(md->data(format));
}

void KestruneCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    core::guarded(lcCanvas(), "canvas drag enter", [&] { judge_drag(*this, event); });
}

void KestruneCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    core::guarded(lcCanvas(), "canvas drag move", [&] { judge_drag(*this, event); });
}

void KestruneCanvas::dropEvent(QDropEvent *event)
{
    // An engine failure ends the drop at the failing step; what was stored
    // before stays, and the event is not accepted.
    core::guarded(lcCanvas(), "canvas drop", [&] {
        if (const auto tile = own_fence_tile(*this, event)) {
            drop_fence_tile(*this, event, tile->first, tile->second);
            return;
        }
        const QMimeData *md = event->mimeData();
        if (!md)
            return;
        const desktop::DropSources sources = desktop::gather_drop_sources(
            md->hasUrls() ? md->urls() : QList<QUrl>(), md->hasText() ? md->text() : QString());
        if (sources.empty())
            return;
        if (drop_into_virtual_folder(*this, event, sources))
            return;
        drop_onto_desktop(*this, event, sources);
    });
}
