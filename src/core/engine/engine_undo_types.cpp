/*
 * Turns captured folder links and whole folder snapshots into JSON objects that the engine's
 * restore functions read back key by key. The typed restore overloads go through these methods
 * too, so a key renamed here must be renamed in the restore code as well. Since ordered_json keeps
 * insertion order, the order of the assignments is the order of the keys in the output.
 */
#include "core/engine/engine_undo_types.h"

#include <nlohmann/json.hpp>

namespace kestrune::core {

namespace {

// Absent text is written as null: restore keeps a null as NULL but replaces a missing key with its
// default.
nlohmann::ordered_json optionalText(const std::optional<QString> &text)
{
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json VirtualFolderLink::to_json() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["virtual_folder_id"] = virtual_folder_id;
    object["file_id"] = file_id;
    object["manual_order"] = manual_order;
    object["original_path"] = original_path.toStdString();
    return object;
}

nlohmann::ordered_json VirtualFolderSnapshot::to_json() const
{
    // Items leave out the folder's id, because the folder may come back under a new one, which
    // restore then puts into each link.
    nlohmann::ordered_json links = nlohmann::ordered_json::array();
    for (const Item &item : items) {
        nlohmann::ordered_json link = nlohmann::ordered_json::object();
        link["file_id"] = item.file_id;
        link["manual_order"] = item.manual_order;
        link["original_path"] = item.original_path.toStdString();
        links.push_back(std::move(link));
    }

    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["id"] = id;
    object["workspace_id"] = workspace_id;
    object["parent_id"] = parent_id ? nlohmann::ordered_json(*parent_id) : nlohmann::ordered_json(nullptr);
    object["name"] = name.toStdString();
    object["folder_type"] = folder_type.toStdString();
    object["icon"] = optionalText(icon);
    object["color"] = optionalText(color);
    object["display_order"] = display_order;
    object["is_expanded"] = is_expanded;
    object["fence_width"] = fence_width;
    object["fence_height"] = fence_height;
    object["items"] = std::move(links);
    return object;
}

} // namespace kestrune::core
