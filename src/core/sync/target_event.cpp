/*
 * Builds the JSON payloads of sync events and carries them into and out of a QVariant. The
 * builders assign keys one after another into ordered objects, so moving an assignment changes the
 * key order that receivers see. to_variant wraps a finished payload in a shared pointer, and
 * shared_sync_payload_of unwraps it again or falls back to an empty object. The start-up summary
 * takes its missing list ready-made, so ReconcileMissing can hold one built earlier and give it
 * away once.
 */
#include "core/sync/target_event.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace kestrune::core {

nlohmann::ordered_json optional_json(const std::optional<qint64> &value)
{
    // Both branches are spelled as ordered_json so that the conditional has one type; an empty
    // optional becomes JSON null, and its key stays in the object.
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json optional_json(const std::optional<QString> &value)
{
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json text_array(const QStringList &texts)
{
    // Starting from an explicit array makes an empty list come out as [] instead of null.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const QString &text : texts)
        array.push_back(text.toStdString());
    return array;
}

QVariant to_variant(SyncPayload payload)
{
    // The stored type has to be exactly SharedSyncPayload, since shared_sync_payload_of compares
    // meta types and tries no conversion.
    return QVariant::fromValue(SharedSyncPayload(std::make_shared<const SyncPayload>(std::move(payload))));
}

SharedSyncPayload shared_sync_payload_of(const QVariant &payload)
{
    if (payload.metaType() == QMetaType::fromType<SharedSyncPayload>()) {
        SharedSyncPayload object = payload.value<SharedSyncPayload>();
        // A null pointer or a payload that is not an object, such as an array, falls through to
        // the empty object at the end.
        if (object && object->is_object())
            return object;
    } else if (payload.metaType() == QMetaType::fromType<SyncPayload>()) {
        SyncPayload object = payload.value<SyncPayload>();
        if (object.is_object())
            return std::make_shared<const SyncPayload>(std::move(object));
    } else if (payload.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(payload.toMap())).toJson(QJsonDocument::Compact);
        // With exceptions turned off, a failed parse yields a discarded value; is_object() is
        // false for it, so it too ends as the empty object.
        SyncPayload object = SyncPayload::parse(text.toStdString(), nullptr, false);
        if (object.is_object())
            return std::make_shared<const SyncPayload>(std::move(object));
    }
    return std::make_shared<const SyncPayload>(SyncPayload::object());
}

SyncPayload sync_payload_of(const QVariant &payload)
{
    // The dereference needs no check because the shared form never returns null; the copy is
    // finished before the temporary pointer lets go of its object.
    return *shared_sync_payload_of(payload);
}

SyncPayload retarget_payload(const RetargetResult &result, int layer, bool paired)
{
    SyncPayload payload = result.to_json();
    payload["layer"] = layer;
    // An unpaired move has no "paired" key at all, rather than one set to false.
    if (paired)
        payload["paired"] = true;
    return payload;
}

SyncPayload locations_payload(const ItemLocations &locations, int layer)
{
    SyncPayload payload = SyncPayload::object();
    payload["locations"] = locations.to_json();
    payload["layer"] = layer;
    return payload;
}

SyncPayload relink_offer_payload(int score, const QString &name)
{
    SyncPayload payload = SyncPayload::object();
    payload["score"] = score;
    payload["name"] = name.toStdString();
    payload["layer"] = sync_layer::fingerprint;
    payload["source"] = "watched_folder_create";
    return payload;
}

nlohmann::ordered_json tracked_entry_json(const TrackedItemEntry &entry)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["table"] = entry.table.toStdString();
    json["id"] = entry.id;
    json["workspace_id"] = entry.workspace_id;
    json["workspace_name"] = entry.workspace_name.toStdString();
    // Set to an array before the loop, so an entry in no virtual folder still gets [] under this
    // key.
    json["virtual_folder_ids"] = nlohmann::ordered_json::array();
    for (const qint64 id : entry.virtual_folder_ids)
        json["virtual_folder_ids"].push_back(id);
    json["virtual_folder_names"] = text_array(entry.virtual_folder_names);
    json["item_type"] = entry.item_type.toStdString();
    json["name"] = entry.name.toStdString();
    json["target_path"] = entry.target_path.toStdString();
    json["item_uuid"] = entry.item_uuid.toStdString();
    json["vol_serial"] = optional_json(entry.vol_serial);
    json["file_index"] = optional_json(entry.file_index);
    json["dna"] = optional_json(entry.dna);
    json["source_lnk_path"] = optional_json(entry.source_lnk_path);
    json["missing_silenced_path"] = optional_json(entry.missing_silenced_path);
    json["size_bytes"] = entry.size_bytes;
    return json;
}

SyncPayload app_retargeted_payload(const RetargetResult &result)
{
    return result.to_json();
}

SyncPayload startup_missing_payload(const ItemLocations &locations)
{
    SyncPayload payload = locations_payload(locations, sync_layer::file_identity);
    payload["startup"] = true;
    return payload;
}

SyncPayload startup_uninstalled_payload(const TrackedItemEntry &entry, const ItemLocations &locations)
{
    SyncPayload payload = SyncPayload::object();
    payload["entry"] = tracked_entry_json(entry);
    payload["locations"] = locations.to_json();
    payload["startup"] = true;
    return payload;
}

SyncPayload listed_missing(const QList<TrackedItemEntry> &missing)
{
    // An array even when nothing is missing: take_listed recognises a prepared list by is_array(),
    // so an empty one still counts as prepared.
    SyncPayload lost = SyncPayload::array();
    for (const TrackedItemEntry &entry : missing)
        lost.push_back(tracked_entry_json(entry));
    return lost;
}

SyncPayload reconcile_summary_payload_around(const QList<AppliedMove> &updated, SyncPayload listed)
{
    SyncPayload moves = SyncPayload::array();
    for (const AppliedMove &move : updated) {
        SyncPayload row = SyncPayload::object();
        row["old_path"] = move.old_path.toStdString();
        row["new_path"] = move.new_path.toStdString();
        row["layer"] = move.layer;
        row["details"] = move.details.to_json();
        moves.push_back(std::move(row));
    }
    SyncPayload payload = SyncPayload::object();
    payload["updated"] = std::move(moves);
    // The list is taken by value and moved in, so a caller that hands over a temporary, as
    // reconcile_summary_payload does, pays for no copy of the entries.
    payload["missing"] = std::move(listed);
    return payload;
}

SyncPayload reconcile_summary_payload(const QList<AppliedMove> &updated, const QList<TrackedItemEntry> &missing)
{
    return reconcile_summary_payload_around(updated, listed_missing(missing));
}

SyncPayload ReconcileMissing::take_listed()
{
    // The exchange leaves a null value behind, which is no array, so a second call rebuilds the
    // list from distinct. The same happens when listed was never filled.
    if (listed.is_array())
        return std::exchange(listed, SyncPayload());
    return listed_missing(distinct);
}

bool ReconcileResult::empty() const
{
    // missing_prepared is not looked at here, but the defaulted operator== does compare it, by
    // pointer: two results with equal lists differ if each has its own prepared object.
    return backfills.isEmpty() && retargeted.isEmpty() && app_retargeted.isEmpty() && missing.isEmpty()
           && uninstalled.isEmpty() && restored.isEmpty();
}

} // namespace kestrune::core
