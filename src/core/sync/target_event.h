#pragma once

// Sync events: the one message by which target sync tells the rest of the
// program that the target of items changed on disk. It travels as
// (kind, old path, new path, payload) on TargetSyncService::target_event.
// The payload is a JSON object that keeps the order in which its keys were
// added (consumers store it as written), carried in a QVariant as a shared,
// read-only object: a start-up summary may name every item of a large
// workspace, and passing it on must not copy it.
//
// The outcome of one start-up comparison, ReconcileResult, is here too: the
// reconcile worker hands it to the GUI thread by a queued signal.

#include "core/engine/engine.h"
#include "core/engine/engine_tracking_types.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace kestrune::core {

using SyncPayload = nlohmann::ordered_json;
using SharedSyncPayload = std::shared_ptr<const SyncPayload>;

// The kinds, as sent.
namespace sync_kind {
inline constexpr const char *renamed = "renamed";
inline constexpr const char *moved = "moved";
inline constexpr const char *restored = "restored";
inline constexpr const char *missing = "missing";
inline constexpr const char *app_uninstalled = "app_uninstalled";
inline constexpr const char *app_retargeted = "app_retargeted";
inline constexpr const char *relink_offer = "relink_offer";
inline constexpr const char *reconcile_summary = "reconcile_summary";
} // namespace sync_kind

// How a change was found (the payload's "layer").
namespace sync_layer {
inline constexpr int none = 0; // nothing found; never leaves target sync
inline constexpr int watcher = 1;
inline constexpr int file_identity = 2;
inline constexpr int tracking_shortcut = 3;
inline constexpr int fingerprint = 4;
} // namespace sync_layer

// A value of the payloads: null for none, the texts as a list.
SyncPayload optional_json(const std::optional<qint64> &value);
SyncPayload optional_json(const std::optional<QString> &value);
SyncPayload text_array(const QStringList &texts);

// The payload as the signal carries it; a payload passed as a temporary is
// moved, not copied.
QVariant to_variant(SyncPayload payload);
// The payload of a signal: the object it carries, a QVariantMap converted
// (its keys then in map order), anything else an empty object.
SyncPayload sync_payload_of(const QVariant &payload);
// The same without a copy of a carried object; never null.
SharedSyncPayload shared_sync_payload_of(const QVariant &payload);

// "renamed"/"moved": the retarget's keys in their order, then "layer", then
// "paired" (true) only for a paired watcher move.
SyncPayload retarget_payload(const RetargetResult &result, int layer, bool paired = false);
// "restored", "missing", "app_uninstalled" (live): "locations", "layer".
SyncPayload locations_payload(const ItemLocations &locations, int layer);
// "relink_offer": "score", "name", "layer" 4, "source".
SyncPayload relink_offer_payload(int score, const QString &name);

// The TrackedItemEntry under the keys consumers read, in field order.
nlohmann::ordered_json tracked_entry_json(const TrackedItemEntry &entry);

struct ReconcileBackfill
{
    QString table{};
    qint64 id = 0;
    std::optional<qint64> vol_serial{};
    std::optional<qint64> file_index{};
    std::optional<QString> dna{};

    bool operator==(const ReconcileBackfill &) const = default;
};

struct ReconcileMove
{
    QString old_path{};
    QString new_path{};
    int layer = 0; // 2 or 3
    TrackedItemEntry entry{};

    bool operator==(const ReconcileMove &) const = default;
};

struct ReconcileAppRetarget
{
    QString old_path{};
    QString new_path{};
    TrackedItemEntry entry{};

    bool operator==(const ReconcileAppRetarget &) const = default;
};

struct ReconcileRestored
{
    QString target_path{};
    TrackedItemEntry entry{};

    bool operator==(const ReconcileRestored &) const = default;
};

struct ReconcileMissing;

// Six lists; the empty result has all six empty.
struct ReconcileResult
{
    QList<ReconcileBackfill> backfills{};
    QList<ReconcileMove> retargeted{};
    QList<ReconcileAppRetarget> app_retargeted{};
    QList<TrackedItemEntry> missing{};
    QList<TrackedItemEntry> uninstalled{};
    QList<ReconcileRestored> restored{};
    // What the worker made of `missing` for the apply step; none in a
    // result made any other way, and the apply step then makes it itself.
    std::shared_ptr<ReconcileMissing> missing_prepared{};

    // The six lists alone.
    bool empty() const;
    bool operator==(const ReconcileResult &) const = default;
};

// The missing entries of a comparison as the apply step reports them: one
// per target, the first entry of a target winning, leaving out those below
// a folder the comparison found moved (its relink carries them along); and
// the summary's "missing" list of them. Made on the worker after the
// comparison, so that the GUI thread never goes through them: a workspace
// imported from another machine can have every target missing.
struct ReconcileMissing
{
    QList<TrackedItemEntry> distinct{};

    // The summary's "missing" list; the first call takes the one made
    // with the entries, a later one makes it again.
    SyncPayload take_listed();

    SyncPayload listed{};
};

// Start-up payloads (application of events): the builders of the reconcile's
// apply step, with the keys in the order consumers store them.

// One move the reconcile applied: "old_path", "new_path", "layer", "details".
struct AppliedMove
{
    QString old_path{};
    QString new_path{};
    int layer = 0;
    RetargetResult details{};

    bool operator==(const AppliedMove &) const = default;
};

// "app_retargeted": the retarget's keys only.
SyncPayload app_retargeted_payload(const RetargetResult &result);
// Start-up "missing": "locations", "layer" 2, "startup".
SyncPayload startup_missing_payload(const ItemLocations &locations);
// Start-up "app_uninstalled": "entry", "locations", "startup".
SyncPayload startup_uninstalled_payload(const TrackedItemEntry &entry, const ItemLocations &locations);
// "reconcile_summary": "updated" (the moves in the order applied), "missing".
SyncPayload reconcile_summary_payload(const QList<AppliedMove> &updated, const QList<TrackedItemEntry> &missing);
// The same around a "missing" list made before (tracked_entry_json of each).
SyncPayload reconcile_summary_payload_around(const QList<AppliedMove> &updated, SyncPayload listed);
// The "missing" list of a summary.
SyncPayload listed_missing(const QList<TrackedItemEntry> &missing);

} // namespace kestrune::core

Q_DECLARE_METATYPE(kestrune::core::SyncPayload)
Q_DECLARE_METATYPE(kestrune::core::SharedSyncPayload)
Q_DECLARE_METATYPE(kestrune::core::ReconcileResult)
