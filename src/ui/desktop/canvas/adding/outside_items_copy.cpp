// Copying desktop items and fence entries onto another workspace.

#include "ui/desktop/canvas/adding/outside_items.h"

#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/items/icon_grid.h"

#include "core/workspace/canonical_path.h"
#include "core/engine/engine.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/linux/desktop_entries.h"
#include "platform/paths.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "core/storage/item_schemes.h"

#include <QFileInfo>
#include <QSet>

#include <exception>

using namespace kestrune;

namespace {


// The comparison is case-sensitive, so both calls pass a type that is already upper-cased. With an
// empty target the type alone decides.
bool is_workspace_shortcut(const QString &type, const QString &target)
{
    return type == QLatin1String("VIRTUAL_WORKSPACE") || type == QLatin1String("WORKSPACE")
           || target.startsWith(QLatin1String("workspace://"));
}

// A web address is compared without regard to letter case everywhere; a
// path as the profile's duplicate keys say.
QString copy_key(const QString &target, bool web)
{
    // Addresses and paths end up in one set of keys, so a key must be built with the same web flag
    // when it is stored and when it is looked up.
    return web ? textnum::lower(target) : core::duplicate_key(target);
}

// What an entry without a label is called: the last part of its path, or
// of a web address the last part between slashes that is not empty.
QString entry_name_from_target(const QString &target)
{
    // Backslashes count as separators too, and empty parts are dropped: "D:\Media\Films\" becomes
    // "D:/Media/Films/", splits into "D:", "Media" and "Films", and gives "Films". A target made
    // of slashes alone has no parts and is returned as it is. The replacement works on a copy
    // because it changes the string in place.
    const QStringList parts = QString(target).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'),
                                                                                                  Qt::SkipEmptyParts);
    return parts.isEmpty() ? target : parts.constLast();
}

} // namespace

namespace kestrune::ui::desktop {

// Copies one fence entry as a desktop item of its own. False means that nothing was stored: the
// workspace id is zero, the path is blank, or the workspace already holds the target. No toast is
// shown here, so the result is all the caller learns.
bool OutsideItems::copy_file_record_to_workspace(const FileRecord &file_record, qint64 target_workspace_id)
{
    if (target_workspace_id == 0)
        return false;
    const QString target = textnum::strip(file_record.original_path);
    if (target.isEmpty())
        return false;
    QString name = textnum::strip(file_record.filename);
    if (name.isEmpty())
        name = entry_name_from_target(target);
    const QString lower_target = textnum::lower(target);
    // Either sign is enough, the extension or the scheme. A web target is then never resolved as a
    // path: it is stored as a LINK and compared as text.
    const bool web = textnum::lower(file_record.extension) == QLatin1String("url")
                     || lower_target.startsWith(QLatin1String("http://"))
                     || lower_target.startsWith(QLatin1String("https://"));
    // A path on another machine is not looked at to learn its type; a
    // launcher is a program, as from every road.
    const std::optional<platform::desktop::LauncherItem> launcher =
        web || core::is_network_path(target) ? std::nullopt : platform::desktop::launcher_item(target);
    // The first match wins, so the order matters: classify_path is reached just for a target that
    // is neither web, nor on another machine, nor a launcher.
    const QString item_type = web                              ? QStringLiteral("LINK")
                              : core::is_network_path(target) ? QStringLiteral("FILE")
                              : launcher                       ? launcher->item_type
                                                               : platform::paths::classify_path(target);

    // One read serves both the duplicate test and the occupied places below.
    const QList<DesktopItem> items = m_wiring.canvas.engine()->get_desktop_items(target_workspace_id);
    const std::optional<QString> canonical = web ? std::nullopt : core::canonical_path_or_none(target);
    for (const DesktopItem &item : items) {
        const QString stored = textnum::strip(item.target_path);
        if (stored.isEmpty())
            continue;
        // When both sides have a canonical form, same_path has the last word and the text
        // comparison is skipped, so paths differing just in letter case are not matched by
        // lower-casing. If either side has none, as with web targets, the stripped texts are
        // compared without regard to case.
        if (!web && canonical) {
            if (const std::optional<QString> stored_canonical = core::canonical_path_or_none(item.target_path)) {
                if (core::same_path(*stored_canonical, *canonical))
                    return false;
                continue;
            }
        }
        if (textnum::lower(stored) == lower_target)
            return false;
    }

    Positions occupied;
    for (const DesktopItem &item : items)
        occupied.emplace(int(item.pos_x), int(item.pos_y));
    const auto [x, y] = m_wiring.grid.find_next_free_slot(occupied, target_workspace_id);
    m_wiring.canvas.engine()->add_desktop_item(target_workspace_id, item_type, name, target, x, y);
    if (shows_workspace(target_workspace_id))
        m_wiring.canvas.load_workspace_icons();
    return true;
}

// Returns how many items were stored, new folders included. Items skipped as duplicates or passed
// over are not counted.
int OutsideItems::copy_icons_to_workspace(const QList<DraggableDesktopIcon *> &icons, qint64 target_workspace_id)
{
    if (icons.isEmpty() || target_workspace_id == 0)
        return 0;
    const QString ws_name = workspace_label(target_workspace_id);

    // The items are read before anything is copied: a reload would retire
    // the icons, and the copies below never reload before the end.
    QList<DesktopItem> dragged;
    for (const DraggableDesktopIcon *icon : icons) {
        if (icon)
            dragged << icon->item();
    }

    // What the workspace holds already: its places, and its targets both as
    // written and as their canonical form, so another spelling of a path is
    // still found.
    const QList<DesktopItem> existing = m_wiring.canvas.engine()->get_desktop_items(target_workspace_id);
    Positions occupied;
    QSet<QString> known_targets;
    for (const DesktopItem &item : existing) {
        occupied.emplace(int(item.pos_x), int(item.pos_y));
        const QString target = textnum::strip(item.target_path);
        if (target.isEmpty())
            continue;
        const QString type = item.item_type.toUpper();
        const bool web = type == QLatin1String("LINK");
        known_targets.insert(copy_key(target, web));
        // These targets are not paths to resolve, so the key as written is their sole entry.
        if (web || type == QLatin1String("VIRTUAL_FOLDER") || is_workspace_shortcut(type, QString()))
            continue;
        if (const std::optional<QString> canonical = core::canonical_path_or_none(target))
            known_targets.insert(copy_key(*canonical, false));
    }

    QStringList copied_names;
    int skipped = 0;
    for (const DesktopItem &item : dragged) {
        const QString type = item.item_type.toUpper();
        const QString target = textnum::strip(item.target_path);
        // Passed over without counting as skipped: a drag of nothing but workspace shortcuts
        // returns 0 and shows no toast.
        if (target.isEmpty() || is_workspace_shortcut(type, target))
            continue;

        // This comes before the duplicate test, so copying the same folder twice makes two
        // folders.
        if (type == QLatin1String("VIRTUAL_FOLDER") || target.startsWith(core::VIRTUAL_PREFIX)) {
            // Every copy makes a new folder that links the same entries;
            // nothing on disk is duplicated.
            const std::optional<qint64> source_id =
                ui::desktop::parse_item_id(QString(target).remove(core::VIRTUAL_PREFIX));
            if (!source_id)
                continue;
            const std::optional<VirtualFolder> source = m_wiring.canvas.engine()->get_virtual_folder(*source_id);
            // If the source folder is no longer found, the new one takes the name of the dragged
            // item.
            const VirtualFolder folder =
                m_wiring.canvas.engine()->create_virtual_folder(target_workspace_id, source ? source->name : item.name);
            if (!folder.id)
                continue;
            for (const FileRecord &entry : m_wiring.canvas.engine()->get_files_in_virtual_folder(*source_id)) {
                if (entry.id)
                    m_wiring.canvas.engine()->add_file_to_virtual_folder(*folder.id, *entry.id);
            }
            const auto [x, y] = m_wiring.grid.find_next_free_slot(occupied, target_workspace_id);
            // The slot is marked as taken at once; otherwise the next item of this drag could be
            // given the same place.
            occupied.emplace(x, y);
            m_wiring.canvas.engine()->add_desktop_item(target_workspace_id, QStringLiteral("VIRTUAL_FOLDER"), folder.name,
                                                core::VIRTUAL_PREFIX + QString::number(*folder.id), x, y);
            copied_names << folder.name;
            continue;
        }

        const bool web = type == QLatin1String("LINK");
        const QString key = copy_key(target, web);
        QString resolved_key = key;
        if (!web) {
            if (const std::optional<QString> canonical = core::canonical_path_or_none(target))
                resolved_key = copy_key(*canonical, false);
        }
        // Either key is enough. If "/data/a/../x.txt" was copied earlier in this drag, its
        // canonical form "/data/x.txt" is known too, so an icon for "/data/x.txt" is skipped.
        if (known_targets.contains(key) || known_targets.contains(resolved_key)) {
            ++skipped;
            continue;
        }
        const auto [x, y] = m_wiring.grid.find_next_free_slot(occupied, target_workspace_id);
        occupied.emplace(x, y);
        // Type, name and icon carry over unchanged, while the target is stored stripped, as it was
        // compared.
        m_wiring.canvas.engine()->add_desktop_item(target_workspace_id, item.item_type, item.name, target, x, y,
                                            item.icon_path);
        // Without these two lines, two dragged icons for one target would both be copied.
        known_targets.insert(key);
        known_targets.insert(resolved_key);
        copied_names << item.name;
    }

    if (!copied_names.isEmpty()) {
        if (shows_workspace(target_workspace_id))
            m_wiring.canvas.load_workspace_icons();
        // Duplicates go unmentioned once anything was copied: five dragged files with two already
        // there report "Copied 3 items". Both names go into one arg call, and the workspace name
        // is filled in last for several items, so a "%2" inside a name is not taken for a
        // placeholder.
        m_wiring.canvas.show_toast(QStringLiteral("Copied to Workspace"),
                            copied_names.size() == 1
                                ? QStringLiteral("Copied '%1' to '%2'.").arg(copied_names.constFirst(), ws_name)
                                : QStringLiteral("Copied %1 items to '%2'.").arg(copied_names.size()).arg(ws_name));
    } else if (skipped > 0) {
        m_wiring.canvas.show_toast(QStringLiteral("Already Exists"),
                            QStringLiteral("Item(s) already exist on '%1'.").arg(ws_name));
    }
    return int(copied_names.size());
}

} // namespace kestrune::ui::desktop
