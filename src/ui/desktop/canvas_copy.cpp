// Copying desktop items and fence entries onto another workspace.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/desktop/desktop_icon.h"

#include <QDir>
#include <QFileInfo>

using namespace kestrune;

namespace {

// Absolute, with symbolic links followed when the path exists.
QString resolved_path(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool is_workspace_shortcut(const QString &type, const QString &target)
{
    // The type is compared in upper case only, so callers pass it through toUpper() first. The
    // prefix test catches a shortcut whose type says something else.
    return type == QLatin1String("VIRTUAL_WORKSPACE") || type == QLatin1String("WORKSPACE")
           || target.startsWith(QLatin1String("workspace://"));
}

// Targets compared as the platform compares paths; web addresses without
// regard to letter case everywhere.
QString copy_key(const QString &target, bool web)
{
    // On a platform that ignores case, "/Docs/A.txt" and "/docs/a.txt" share one key; elsewhere
    // they stay two targets.
    return web || platform::paths_case_insensitive() ? target.toLower() : target;
}

} // namespace

bool KestruneCanvas::copy_file_record_to_workspace(const FileRecord &, qint64)
{
    // Arrives with the fence feature.
    return false;
}

// Returns how many items were created, a copied folder counting as one. Duplicates and icons that
// cannot be copied are not part of the number.
int KestruneCanvas::copy_icons_to_workspace(const QList<DraggableDesktopIcon *> &icons, qint64 target_workspace_id)
{
    if (icons.isEmpty() || target_workspace_id == 0)
        return 0;
    // The lookup only supplies a name for the messages; when it finds nothing, the copy goes on
    // with the id in its place.
    const auto workspace = m_engine->get_workspace(target_workspace_id);
    const QString ws_name = workspace ? workspace->name : QStringLiteral("Workspace %1").arg(target_workspace_id);

    // What the workspace holds already: its places, and its targets both as
    // written and resolved, so another spelling of a path is still found.
    const QList<core::DesktopItem> existing = m_engine->get_desktop_items(target_workspace_id);
    Positions occupied;
    QSet<QString> known_targets;
    for (const core::DesktopItem &item : existing) {
        // Recorded before the test for an empty target, so an item without one still keeps its
        // place taken.
        occupied.emplace(int(item.pos_x), int(item.pos_y));
        const QString target = item.target_path.trimmed();
        if (target.isEmpty())
            continue;
        const QString type = item.item_type.toUpper();
        const bool web = type == QLatin1String("LINK");
        known_targets.insert(copy_key(target, web));
        // Web addresses, folders and workspace shortcuts do not name files, so only the rest have
        // a resolved form worth knowing.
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
        // Left out without being counted as skipped, so a selection of nothing but such icons
        // returns 0 and shows no message.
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
            // The folder's own stored name is preferred, and the icon's name stands in when the
            // folder is not found.
            const core::VirtualFolder folder =
                m_engine->create_virtual_folder(target_workspace_id, source ? source->name : item.name);
            // Without an id there is nothing to link entries to or to point an item at, so no item
            // is made.
            if (!folder.id)
                continue;
            for (const core::FileRecord &entry : m_engine->get_files_in_virtual_folder(*source_id)) {
                if (entry.id)
                    m_engine->add_file_to_virtual_folder(*folder.id, *entry.id);
            }
            const auto [x, y] = find_next_free_slot(occupied, target_workspace_id);
            // Taken at once, since the item list is not read again: without this the next copy
            // could be given the same place.
            occupied.emplace(x, y);
            m_engine->add_desktop_item(target_workspace_id, QStringLiteral("VIRTUAL_FOLDER"), folder.name,
                                       QStringLiteral("virtual://%1").arg(*folder.id), x, y);
            copied_names << folder.name;
            continue;
        }

        const bool web = type == QLatin1String("LINK");
        const QString key = copy_key(target, web);
        // A web address has no path to resolve, so both keys are the same for it.
        const QString resolved_key = web ? key : copy_key(resolved_path(target), false);
        // Either form is enough. If the workspace holds /home/u/a.txt, an icon for a link
        // /home/u/l that leads there is skipped by its resolved key.
        if (known_targets.contains(key) || known_targets.contains(resolved_key)) {
            ++skipped;
            continue;
        }
        const auto [x, y] = find_next_free_slot(occupied, target_workspace_id);
        occupied.emplace(x, y);
        // The target is stored as the source item wrote it, apart from outer spaces; the resolved
        // form serves only the comparison.
        m_engine->add_desktop_item(target_workspace_id, item.item_type, item.name, target, x, y, item.icon_path);
        // Adding both keys makes two icons of one target in the same selection produce a single
        // copy.
        known_targets.insert(key);
        known_targets.insert(resolved_key);
        copied_names << item.name;
    }

    // Duplicates are mentioned only when nothing was copied: with one new item and two known ones,
    // the message names the copied item alone and the result is 1.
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
