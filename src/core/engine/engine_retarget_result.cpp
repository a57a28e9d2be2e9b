// The JSON forms of a retarget's report. Target sync sends them as event
// payloads and the notifier reads them back, so the key order is fixed.

#include "core/engine/engine.h"

#include <nlohmann/json.hpp>

namespace kestrune::core {

namespace {

nlohmann::ordered_json textList(const QStringList &texts)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString &text : texts)
        list.push_back(text.toStdString());
    return list;
}

} // namespace

nlohmann::ordered_json KeptLabel::to_json() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["table"] = table.toStdString();
    json["id"] = id;
    json["current_label"] = current_label.toStdString();
    json["suggested_name"] = suggested_name.toStdString();
    json["target_path"] = target_path.toStdString();
    return json;
}

nlohmann::ordered_json RetargetResult::to_json() const
{
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    for (const KeptLabel &label : custom_label_kept)
        kept.push_back(label.to_json());

    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["changed"] = changed;
    json["affected_workspaces"] = textList(affected_workspaces);
    json["affected_virtual_folders"] = textList(affected_virtual_folders);
    json["custom_label_kept"] = std::move(kept);
    json["extension_changed"] = extension_changed;
    json["old_ext"] = old_ext.toStdString();
    json["new_ext"] = new_ext.toStdString();
    json["nested_count"] = nested_count;
    return json;
}

} // namespace kestrune::core
