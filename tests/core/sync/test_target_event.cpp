// Sync-event payloads: every kind's keys in the order consumers store them
// (compared as JSON text, so an order slip shows), and the way a payload
// crosses a signal and comes back.

#include "core/sync/target_event.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <functional>
#include <string>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::core;

namespace {

RetargetResult sampleRetarget()
{
    RetargetResult result;
    result.changed = 2;
    result.affected_workspaces = {QStringLiteral("Main")};
    result.affected_virtual_folders = {QStringLiteral("Docs")};
    result.custom_label_kept = {KeptLabel{QStringLiteral("workspace_desktop_items"), 7, QStringLiteral("Mine"),
                                          QStringLiteral("b"), QStringLiteral("/w/b.txt")}};
    result.extension_changed = true;
    result.old_ext = QStringLiteral(".md");
    result.new_ext = QStringLiteral(".txt");
    result.nested_count = 0;
    return result;
}

const std::string kRetarget =
    R"("changed":2,"affected_workspaces":["Main"],"affected_virtual_folders":["Docs"],)"
    R"("custom_label_kept":[{"table":"workspace_desktop_items","id":7,"current_label":"Mine",)"
    R"("suggested_name":"b","target_path":"/w/b.txt"}],"extension_changed":true,"old_ext":".md",)"
    R"("new_ext":".txt","nested_count":0)";

ItemLocations sampleLocations()
{
    ItemLocations locations;
    locations.workspaces = {QStringLiteral("Main")};
    locations.desktop_item_ids = {3};
    locations.file_ids = {9};
    locations.primary_name = QStringLiteral("a.txt");
    return locations;
}

const std::string kLocations = R"({"workspaces":["Main"],"virtual_folders":[],"desktop_item_ids":[3],)"
                               R"("file_ids":[9],"primary_name":"a.txt","item_type":"FILE","silenced":false})";

TrackedItemEntry sampleEntry()
{
    TrackedItemEntry entry;
    entry.table = QStringLiteral("workspace_desktop_items");
    entry.id = 3;
    entry.workspace_id = 1;
    entry.workspace_name = QStringLiteral("Main");
    entry.item_type = QStringLiteral("APP");
    entry.name = QStringLiteral("Tool");
    entry.target_path = QStringLiteral("/Applications/Tool.app");
    entry.vol_serial = 5;
    return entry;
}

const std::string kEntry =
    R"({"table":"workspace_desktop_items","id":3,"workspace_id":1,"workspace_name":"Main",)"
    R"("virtual_folder_ids":[],"virtual_folder_names":[],"item_type":"APP","name":"Tool",)"
    R"("target_path":"/Applications/Tool.app","item_uuid":"","vol_serial":5,"file_index":null,"dna":null,)"
    R"("source_lnk_path":null,"missing_silenced_path":null,"size_bytes":0})";

struct PayloadRow
{
    const char *kind;
    std::function<SyncPayload()> build;
    std::string json;
};

void PrintTo(const PayloadRow &row, std::ostream *os)
{
    *os << row.kind;
}

class PayloadKeys : public ::testing::TestWithParam<PayloadRow>
{
};

TEST_P(PayloadKeys, KeepTheirOrder)
{
    EXPECT_EQ(GetParam().build().dump(), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PayloadKeys,
    ::testing::Values(
        PayloadRow{"renamed", [] { return retarget_payload(sampleRetarget(), sync_layer::watcher); },
                   "{" + kRetarget + R"(,"layer":1})"},
        PayloadRow{"moved_paired", [] { return retarget_payload(sampleRetarget(), sync_layer::watcher, true); },
                   "{" + kRetarget + R"(,"layer":1,"paired":true})"},
        PayloadRow{"moved_by_shortcut",
                   [] { return retarget_payload(sampleRetarget(), sync_layer::tracking_shortcut); },
                   "{" + kRetarget + R"(,"layer":3})"},
        PayloadRow{"restored_live", [] { return locations_payload(sampleLocations(), sync_layer::watcher); },
                   R"({"locations":)" + kLocations + R"(,"layer":1})"},
        PayloadRow{"relink_offer", [] { return relink_offer_payload(80, QStringLiteral("Plan.pdf")); },
                   R"({"score":80,"name":"Plan.pdf","layer":4,"source":"watched_folder_create"})"},
        PayloadRow{"app_retargeted", [] { return app_retargeted_payload(sampleRetarget()); }, "{" + kRetarget + "}"},
        PayloadRow{"missing_startup", [] { return startup_missing_payload(sampleLocations()); },
                   R"({"locations":)" + kLocations + R"(,"layer":2,"startup":true})"},
        PayloadRow{"app_uninstalled_startup",
                   [] { return startup_uninstalled_payload(sampleEntry(), sampleLocations()); },
                   R"({"entry":)" + kEntry + R"(,"locations":)" + kLocations + R"(,"startup":true})"},
        PayloadRow{"reconcile_summary",
                   [] {
                       return reconcile_summary_payload(
                           {AppliedMove{QStringLiteral("/a/x"), QStringLiteral("/b/x"), 2, sampleRetarget()}},
                           {sampleEntry()});
                   },
                   R"({"updated":[{"old_path":"/a/x","new_path":"/b/x","layer":2,"details":{)" + kRetarget
                       + R"(}}],"missing":[)" + kEntry + "]}"},
        PayloadRow{"reconcile_summary_empty", [] { return reconcile_summary_payload({}, {}); },
                   R"({"updated":[],"missing":[]})"}),
    [](const auto &info) { return std::string(info.param.kind); });

TEST(SyncPayload, EveryBuildIsAFreshObject)
{
    SyncPayload first = retarget_payload(sampleRetarget(), sync_layer::watcher);
    const SyncPayload second = retarget_payload(sampleRetarget(), sync_layer::watcher);
    first["changed"] = 99;
    EXPECT_EQ(second["changed"], 2);
}

TEST(SyncPayload, CrossesASignalAndComesBack)
{
    const SyncPayload payload = relink_offer_payload(91, QStringLiteral("Ünïcode name.txt"));
    EXPECT_EQ(sync_payload_of(to_variant(payload)).dump(), payload.dump()) << "order and text kept";

    QVariantMap map;
    map.insert(QStringLiteral("layer"), 1);
    map.insert(QStringLiteral("name"), QStringLiteral("x"));
    EXPECT_EQ(sync_payload_of(map).dump(), R"({"layer":1,"name":"x"})");

    EXPECT_EQ(sync_payload_of(QVariant()).dump(), "{}");
    EXPECT_EQ(sync_payload_of(QVariant(QStringLiteral("text"))).dump(), "{}");
    EXPECT_EQ(sync_payload_of(to_variant(SyncPayload::array())).dump(), "{}") << "only an object is a payload";
}

TEST(ReconcileResultShape, EmptyOnlyWhenAllSixListsAre)
{
    EXPECT_TRUE(ReconcileResult{}.empty());
    const std::function<void(ReconcileResult &)> fillers[] = {
        [](ReconcileResult &r) { r.backfills.append(ReconcileBackfill{}); },
        [](ReconcileResult &r) { r.retargeted.append(ReconcileMove{}); },
        [](ReconcileResult &r) { r.app_retargeted.append(ReconcileAppRetarget{}); },
        [](ReconcileResult &r) { r.missing.append(TrackedItemEntry{}); },
        [](ReconcileResult &r) { r.uninstalled.append(TrackedItemEntry{}); },
        [](ReconcileResult &r) { r.restored.append(ReconcileRestored{}); },
    };
    for (const auto &fill : fillers) {
        ReconcileResult result;
        fill(result);
        EXPECT_FALSE(result.empty());
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
