#pragma once

// One undoable change of a workspace's desktop items, as the canvas keeps it
// on that workspace's undo stack: a removal, a move by dragging or a rename.
// Entries live in memory only and hold plain values, so a copy is a full,
// independent copy.

#include "core/engine/engine_folder_subtree.h"
#include "base/models.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <tuple>
#include <utility>

namespace kestrune::ui::desktop {

struct UndoEntry
{
    static constexpr QStringView DELETE_ITEMS{u"delete_items"};
    static constexpr QStringView MOVE_ITEMS{u"move_items"};
    static constexpr QStringView RENAME_ITEM{u"rename_item"};

    // A virtual folder that a removal deleted: the trimmed target of its
    // shortcuts ("virtual://<id>") and the folder with its subtree as they
    // stood before the removal. Kept in the order they were taken.
    using FolderSnapshot = std::pair<QString, core::VirtualFolderSubtree>;
    using FolderSnapshots = QList<FolderSnapshot>;
    // (item id, x, y): an item's position before a move.
    using Move = std::tuple<qint64, qint64, qint64>;

    QString kind{};

    // "delete_items": the removed records as read before their removal, in
    // removal order, and the folders the removal deleted.
    QList<core::DesktopItem> items{};
    FolderSnapshots vf_snapshots{};

    // "move_items": the moved items with their earlier positions.
    QList<Move> moves{};

    // "rename_item": the renamed item, the folder renamed with it (when the
    // item is that folder's shortcut and the folder took the new name), and
    // the names before and after, as the caller gave them.
    std::optional<qint64> item_id{};
    std::optional<qint64> vf_id{};
    QString old_name{};
    QString new_name{};

    static UndoEntry delete_items(QList<core::DesktopItem> items, FolderSnapshots vf_snapshots)
    {
        UndoEntry entry;
        entry.kind = DELETE_ITEMS.toString();
        entry.items = std::move(items);
        entry.vf_snapshots = std::move(vf_snapshots);
        return entry;
    }

    static UndoEntry move_items(QList<Move> moves)
    {
        UndoEntry entry;
        entry.kind = MOVE_ITEMS.toString();
        entry.moves = std::move(moves);
        return entry;
    }

    static UndoEntry rename_item(std::optional<qint64> item_id, std::optional<qint64> vf_id, QString old_name,
                                 QString new_name)
    {
        UndoEntry entry;
        entry.kind = RENAME_ITEM.toString();
        entry.item_id = item_id;
        entry.vf_id = vf_id;
        entry.old_name = std::move(old_name);
        entry.new_name = std::move(new_name);
        return entry;
    }

    bool operator==(const UndoEntry &) const = default;
};

// The trimmed text when it is a virtual-folder reference ("virtual://" at
// its start), else empty text.
QString virtual_folder_target(const QString &target_path);

// The folder id of a virtual-folder reference: the text after its first
// "://" read as an integer; nothing when there is none or it is no integer.
std::optional<qint64> virtual_folder_id_of(QStringView target);

} // namespace kestrune::ui::desktop
