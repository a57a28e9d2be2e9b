// Adding items to the canvas (outside files, copies, the Save-As prompt),
// drops onto the canvas and the canvas's context menu.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/netpath.h"
#include "core/watcher.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/desktop/desktop_icon.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

using namespace kestrune;

namespace {

constexpr int kNewFilePromptDelayMs = 1500;
constexpr int kDuplicateToastMs = 3000;

// Absolute, with symbolic links followed when the path exists.
QString resolved_path(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool same_path(const QString &a, const QString &b)
{
    const auto cs = platform::paths_case_insensitive() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return a.compare(b, cs) == 0;
}

} // namespace

void KestruneCanvas::watch_source_folder_for_save_as(const QString &folder, qint64 workspace_id,
                                                     const QString &original_filename,
                                                     std::optional<qint64> virtual_folder_id)
{
    // The monitor itself refuses folders on another machine.
    m_save_as_monitor->watch_folder(folder, workspace_id, original_filename, virtual_folder_id);
}

void KestruneCanvas::_on_new_file_saved(const QString &file_path, qint64 workspace_id, qint64 virtual_folder_id)
{
    QTimer::singleShot(kNewFilePromptDelayMs, this,
                       core::guard_entry(lcCanvas(), "new file prompt", [=, this] {
                           _prompt_new_file(file_path, workspace_id, virtual_folder_id);
                       }));
}

void KestruneCanvas::_prompt_new_file(const QString &, qint64, qint64)
{
    // The prompt to add a newly saved file arrives with the Save-As watch.
}

bool KestruneCanvas::add_external_item_to_virtual_folder(qint64, const QString &)
{
    // Arrives with the virtual-folder feature.
    return false;
}

bool KestruneCanvas::copy_file_record_to_workspace(const FileRecord &, qint64)
{
    // Arrives with the fence feature.
    return false;
}

namespace {

bool is_workspace_shortcut(const QString &type, const QString &target)
{
    return type == QLatin1String("VIRTUAL_WORKSPACE") || type == QLatin1String("WORKSPACE")
           || target.startsWith(QLatin1String("workspace://"));
}

// Targets compared as the platform compares paths; web addresses without
// regard to letter case everywhere.
QString copy_key(const QString &target, bool web)
{
    return web || platform::paths_case_insensitive() ? target.toLower() : target;
}

} // namespace

int KestruneCanvas::copy_icons_to_workspace(const QList<DraggableDesktopIcon *> &icons, qint64 target_workspace_id)
{
    if (icons.isEmpty() || target_workspace_id == 0)
        return 0;
    const auto workspace = m_engine->get_workspace(target_workspace_id);
    const QString ws_name = workspace ? workspace->name : QStringLiteral("Workspace %1").arg(target_workspace_id);

    // What the workspace holds already: its places, and its targets both as
    // written and resolved, so another spelling of a path is still found.
    const QList<core::DesktopItem> existing = m_engine->get_desktop_items(target_workspace_id);
    Positions occupied;
    QSet<QString> known_targets;
    for (const core::DesktopItem &item : existing) {
        occupied.emplace(int(item.pos_x), int(item.pos_y));
        const QString target = item.target_path.trimmed();
        if (target.isEmpty())
            continue;
        const QString type = item.item_type.toUpper();
        const bool web = type == QLatin1String("LINK");
        known_targets.insert(copy_key(target, web));
        if (!web && type != QLatin1String("VIRTUAL_FOLDER") && !is_workspace_shortcut(type, target))
            known_targets.insert(copy_key(resolved_path(target), false));
    }

    QStringList copied_names;
    int skipped = 0;
    for (const DraggableDesktopIcon *icon : icons) {
        if (!icon)
            continue;
        const core::DesktopItem &item = icon->item();
        const QString type = item.item_type.toUpper();
        const QString target = item.target_path.trimmed();
        if (target.isEmpty() || is_workspace_shortcut(type, target))
            continue;

        if (type == QLatin1String("VIRTUAL_FOLDER") || target.startsWith(QLatin1String("virtual://"))) {
            // Every copy makes a new folder that links the same entries;
            // nothing on disk is duplicated.
            const std::optional<qint64> source_id =
                ui::desktop::parse_item_id(QString(target).remove(QStringLiteral("virtual://")));
            if (!source_id)
                continue;
            const auto source = m_engine->get_virtual_folder(*source_id);
            const core::VirtualFolder folder =
                m_engine->create_virtual_folder(target_workspace_id, source ? source->name : item.name);
            if (!folder.id)
                continue;
            for (const core::FileRecord &entry : m_engine->get_files_in_virtual_folder(*source_id)) {
                if (entry.id)
                    m_engine->add_file_to_virtual_folder(*folder.id, *entry.id);
            }
            const auto [x, y] = find_next_free_slot(occupied, target_workspace_id);
            occupied.emplace(x, y);
            m_engine->add_desktop_item(target_workspace_id, QStringLiteral("VIRTUAL_FOLDER"), folder.name,
                                       QStringLiteral("virtual://%1").arg(*folder.id), x, y);
            copied_names << folder.name;
            continue;
        }

        const bool web = type == QLatin1String("LINK");
        const QString key = copy_key(target, web);
        const QString resolved_key = web ? key : copy_key(resolved_path(target), false);
        if (known_targets.contains(key) || known_targets.contains(resolved_key)) {
            ++skipped;
            continue;
        }
        const auto [x, y] = find_next_free_slot(occupied, target_workspace_id);
        occupied.emplace(x, y);
        m_engine->add_desktop_item(target_workspace_id, item.item_type, item.name, target, x, y, item.icon_path);
        known_targets.insert(key);
        known_targets.insert(resolved_key);
        copied_names << item.name;
    }

    if (!copied_names.isEmpty()) {
        if (m_active_workspace.id == target_workspace_id)
            load_workspace_icons();
        show_toast(QStringLiteral("Copied to Workspace"),
                   copied_names.size() == 1
                       ? QStringLiteral("Copied '%1' to '%2'.").arg(copied_names.constFirst(), ws_name)
                       : QStringLiteral("Copied %1 items to '%2'.").arg(copied_names.size()).arg(ws_name));
    } else if (skipped > 0) {
        show_toast(QStringLiteral("Already Exists"), QStringLiteral("Item(s) already exist on '%1'.").arg(ws_name));
    }
    return int(copied_names.size());
}

std::optional<core::DesktopItem> KestruneCanvas::add_external_item_to_workspace(qint64 workspace_id,
                                                                                const QString &target_path,
                                                                                bool skip_dna_check)
{
    // Nothing touches a path on another machine, not even to resolve it.
    if (target_path.trimmed().isEmpty() || core::is_network_path(target_path))
        return std::nullopt;
    const QString target = resolved_path(target_path);
    if (!QFileInfo::exists(target))
        return std::nullopt;

    // Offering a matching missing item for relinking (unless skip_dna_check)
    // belongs to the relink workflow; every existing path is added anew.
    Q_UNUSED(skip_dna_check);

    const QList<core::DesktopItem> items = m_engine->get_desktop_items(workspace_id);
    const QString name = QFileInfo(target).fileName().isEmpty() ? target : QFileInfo(target).fileName();
    for (const core::DesktopItem &item : items) {
        if (item.item_type == QLatin1String("LINK") || item.target_path.trimmed().isEmpty()
            || core::is_network_path(item.target_path))
            continue;
        if (same_path(resolved_path(item.target_path), target)) {
            qCInfo(lcCanvas).noquote()
                << QStringLiteral("Item '%1' already exists in workspace %2").arg(target).arg(workspace_id);
            const auto workspace = m_engine->get_workspace(workspace_id);
            const QString ws_name = workspace ? workspace->name : QStringLiteral("Workspace %1").arg(workspace_id);
            ui::desktop::ShowToastOptions options;
            options.timeout_ms = kDuplicateToastMs;
            show_toast(QStringLiteral("Already Exists"), QStringLiteral("'%1' is already on '%2'.").arg(name, ws_name),
                       options);
            return std::nullopt;
        }
    }

    Positions occupied;
    for (const core::DesktopItem &item : items)
        occupied.emplace(int(item.pos_x), int(item.pos_y));
    const auto [x, y] = find_next_free_slot(occupied);

    core::DesktopItem added =
        m_engine->add_desktop_item(workspace_id, platform::paths::classify_path(target), name, target, x, y);
    if (m_active_workspace.id && *m_active_workspace.id == workspace_id)
        load_workspace_icons();
    _schedule_watcher_sync();
    return added;
}

void KestruneCanvas::_schedule_watcher_sync(int delay_ms)
{
    if (!m_watcher_started)
        return;
    m_watcher_sync_timer->start(delay_ms);
}

QList<core::DesktopItem> KestruneCanvas::add_external_items_to_workspace(qint64 workspace_id,
                                                                         const QStringList &target_paths,
                                                                         bool skip_dna_check)
{
    QList<core::DesktopItem> added;
    for (const QString &path : target_paths) {
        if (auto item = add_external_item_to_workspace(workspace_id, path, skip_dna_check))
            added << std::move(*item);
    }
    return added;
}

void KestruneCanvas::import_native_desktop_icons()
{
    // Importing the system desktop's icons arrives with the import feature.
}

std::optional<std::pair<qint64, qint64>> KestruneCanvas::_parse_fence_tile_mime(const QMimeData *) const
{
    // Fence tiles are dragged once fences have tiles.
    return std::nullopt;
}

void KestruneCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    // Drops arrive with the drop feature; nothing is accepted until then.
    event->ignore();
}

void KestruneCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
}

void KestruneCanvas::dropEvent(QDropEvent *event)
{
    event->ignore();
}

QMenu *KestruneCanvas::_build_canvas_context_menu(const QPoint &)
{
    // The canvas context menu arrives with the menu feature.
    return nullptr;
}

void KestruneCanvas::_apply_dock_theme(const QString &)
{
    // Theme choice from the canvas menu arrives with the menu feature.
}

void KestruneCanvas::_show_canvas_context_menu(const QPoint &pos)
{
    // Nothing to show while the menu builder gives none.
    Q_UNUSED(_build_canvas_context_menu(pos));
}

void KestruneCanvas::_open_search_add_dialog()
{
    // Arrives with the search-and-add dialog.
}

void KestruneCanvas::_on_search_items_added(const QList<std::tuple<QString, QString, QString>> &)
{
    // Arrives with the search-and-add dialog.
}

void KestruneCanvas::_on_search_item_added(const QString &, const QString &, const QString &)
{
    // Arrives with the search-and-add dialog.
}

void KestruneCanvas::_open_installed_apps_dialog()
{
    // Arrives with the installed-applications dialog.
}

void KestruneCanvas::_on_installed_apps_selected(const QList<std::pair<QString, QString>> &)
{
    // Arrives with the installed-applications dialog.
}

void KestruneCanvas::_open_system_icons_dialog()
{
    // Arrives with the system-icons dialog.
}

void KestruneCanvas::_on_system_icons_updated(const QList<QHash<QString, QString>> &,
                                              const QList<QHash<QString, QString>> &)
{
    // Arrives with the system-icons dialog.
}

void KestruneCanvas::_on_system_icons_selected(const QList<QHash<QString, QString>> &)
{
    // Arrives with the system-icons dialog.
}

void KestruneCanvas::_add_system_icons_to_desktop(const QList<QHash<QString, QString>> &)
{
    // Arrives with the system-icons dialog.
}

void KestruneCanvas::_open_wallpaper_dialog()
{
    // Arrives with the wallpaper dialog.
}

void KestruneCanvas::_add_app_shortcut(const QPoint &)
{
    // Arrives with the canvas menu.
}

void KestruneCanvas::_add_virtual_workspace_shortcut(const QPoint &)
{
    // Arrives with the canvas menu.
}

void KestruneCanvas::_open_add_web_folder_dialog(const QPoint &)
{
    // Arrives with the web folder dialog.
}

void KestruneCanvas::_add_virtual_folder(const QPoint &)
{
    // Arrives with the canvas menu.
}
