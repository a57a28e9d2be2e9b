#pragma once

// The plain data that makes two kinds of removal undoable: the folder links
// of one target (kept inside a history entry's payload, so their JSON form
// is a stored format) and a whole virtual folder with its links (kept by the
// canvas in its undo stack). The engine captures them and re-creates rows
// from them; it keeps none of them itself.

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>

#include <optional>

namespace kestrune::core {

// One link of a virtual folder to an indexed entry.
struct VirtualFolderLink
{
    qint64 virtual_folder_id = 0;
    qint64 file_id = 0;
    qint64 manual_order = 0;  // a NULL order reads as 0
    QString original_path{};  // the entry's path as stored, its own case

    // Keys in this order: virtual_folder_id, file_id, manual_order,
    // original_path. History payloads store lists of these under
    // "vf_links" and hand them back, possibly after a restart.
    nlohmann::ordered_json to_json() const;

    bool operator==(const VirtualFolderLink &) const = default;
};

// One virtual folder with its links, as it stood before it was deleted.
// Sub-folders, smart rules, the creation time and the desktop icons that
// point at the folder are not part of it; of each entry only its id and
// path are, since deleting a folder leaves `indexed_files` alone.
struct VirtualFolderSnapshot
{
    // A link of the folder: a VirtualFolderLink without the folder's id.
    struct Item
    {
        qint64 file_id = 0;
        qint64 manual_order = 0;
        QString original_path{};

        bool operator==(const Item &) const = default;
    };

    qint64 id = 0;
    qint64 workspace_id = 0;
    std::optional<qint64> parent_id{};
    QString name{};
    QString folder_type = QStringLiteral("MANUAL");
    std::optional<QString> icon{};  // as stored; NULL stays absent
    std::optional<QString> color{};
    qint64 display_order = 0;
    bool is_expanded = false;
    qint64 fence_width = 360;
    qint64 fence_height = 270;
    QList<Item> items{};  // by manual_order, then file_id

    // Exactly these twelve keys in this order: id, workspace_id,
    // parent_id, name, folder_type, icon, color, display_order,
    // is_expanded, fence_width, fence_height, items (each item: file_id,
    // manual_order, original_path).
    nlohmann::ordered_json to_json() const;

    bool operator==(const VirtualFolderSnapshot &) const = default;
};

} // namespace kestrune::core
