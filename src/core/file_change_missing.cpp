/*
 * Turns a reconcile payload into stored file-change entries. The missing targets are picked out of
 * the JSON, the engine tells which have no open entry yet and where their items are, and one draft
 * is worded for each target that is not silenced. All drafts then go to the engine in a single
 * call, with a callback that words the closing summary once the stored number is known. A stop is
 * honoured while reading and just before that call, not afterwards.
 */
#include "core/file_change_missing.h"

#include "core/engine.h"
#include "core/i18n.h"
#include "platform/path_rules.h"

namespace kestrune::core {

namespace {

// Targets looked up per read block, and how often a stop is looked for.
constexpr qsizetype kLookUpChunk = 1000;

// Null stands for both "not an object" and "no such key", so callers need one test for damaged
// payloads. The pointer looks into `object` and is valid only while that is alive and unchanged.
const SyncPayload *member_of(const SyncPayload &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A missing key or a value that is no list counts as 0 instead of throwing.
qsizetype list_size(const SyncPayload &payload, const char *key)
{
    const SyncPayload *list = member_of(payload, key);
    return list && list->is_array() ? qsizetype(list->size()) : 0;
}

// The "target_path" of each entry of "missing", in order; entries without
// one are left out.
QStringList missing_targets(const SyncPayload &payload)
{
    QStringList targets;
    const SyncPayload *missing = member_of(payload, "missing");
    if (!missing || !missing->is_array())
        return targets;
    targets.reserve(qsizetype(missing->size()));
    for (const SyncPayload &entry : *missing) {
        const SyncPayload *target = member_of(entry, "target_path");
        // The type is tested first because get_ref throws on a value that is no string. Empty
        // texts are dropped too; a target listed twice stays twice.
        if (target && target->is_string() && !target->get_ref<const std::string &>().empty())
            targets.append(QString::fromStdString(target->get<std::string>()));
    }
    return targets;
}

// The entry of one missing target, or nothing when the user silenced it.
std::optional<FileChangeDraft> missing_entry(const QString &target, const ItemLocations &where,
                                             const MissingReportTexts &texts)
{
    if (where.silenced)
        return std::nullopt;
    // Without a name from the located items, the last part of the path stands in, so the message
    // still names something.
    const QString name =
        where.primary_name.isEmpty() ? platform::path_rules::last_component(target) : where.primary_name;
    // The workspaces are named beside the folders only when there are both.
    const bool both = !where.virtual_folders.isEmpty() && !where.workspaces.isEmpty();
    const QString subject = format_change_subject(
        name, where.virtual_folders, both ? std::optional<QStringList>(where.workspaces) : std::nullopt,
        texts.subjects);
    // Both lists are stored whole, even when the subject above leaves the workspaces out.
    return FileChangeDraft{.kind = QStringLiteral("missing"),
                           .old_path = target,
                           .title = texts.missing_title,
                           .message = filled_wording(texts.missing_message, {{QStringLiteral("name"), subject}}),
                           .workspaces = where.workspaces,
                           .virtual_folders = where.virtual_folders,
                           .is_resolved = false};
}

} // namespace

// Looks up the wording once, so that one report is worded throughout from the same texts. The
// placeholder names in these defaults have to match the keys given to filled_wording here.
MissingReportTexts MissingReportTexts::current()
{
    return {t(QStringLiteral("sync.missing_title"), QStringLiteral("Item Missing")),
            t(QStringLiteral("sync.missing_msg"), QStringLiteral("{name} was deleted or moved and can't be found.")),
            t(QStringLiteral("sync.reconcile_summary_title"), QStringLiteral("While Kestrune Was Closed")),
            t(QStringLiteral("sync.reconcile_summary_msg"),
              QStringLiteral("While Kestrune was closed: {updated} item(s) updated, {missing} missing.")),
            ChangeSubjectTexts::current()};
}

std::optional<MissingReport> store_missing_report(const VirtualEngine &engine, const SyncPayload &payload,
                                                  const MissingReportTexts &texts, const std::atomic_bool &stop)
{
    MissingReport report;
    report.updated = list_size(payload, "updated");

    // Read first, outside the write block: the places of every target not
    // reported yet. The write block checks again, so an entry stored in
    // the meantime (a live report of the same target) is not doubled.
    const QStringList targets = missing_targets(payload);
    QList<FileChangeDraft> entries;
    // 2500 targets are read as 1000, 1000 and 500, since mid() cuts the last block short; a stop
    // is looked for before each block.
    for (qsizetype from = 0; from < targets.size(); from += kLookUpChunk) {
        if (stop.load())
            return std::nullopt;
        const QStringList unreported = engine.paths_without_unresolved_missing_event(targets.mid(from, kLookUpChunk));
        const QList<ItemLocations> places = engine.get_items_locations(unreported);
        for (qsizetype index = 0; index < unreported.size(); ++index) {
            // Pairs by position: this needs get_items_locations to answer with one entry per path,
            // in the order asked.
            if (std::optional<FileChangeDraft> entry = missing_entry(unreported[index], places[index], texts))
                entries.append(std::move(*entry));
        }
    }
    // The last way out: up to here nothing has been written, so a stopped report leaves no
    // half-stored entries.
    if (stop.load())
        return std::nullopt;

    // Worded from the number stored, not the number drafted, as the write may pass over targets
    // reported in the meantime: 3 updated and 4 stored out of 5 drafts read as 3 and 4. It also
    // fills `report` by reference, so it has to run before the report is returned.
    const auto summary = [&](qint64 stored) -> std::optional<FileChangeDraft> {
        if (report.updated == 0 && stored == 0)
            return std::nullopt;
        report.summary_title = texts.summary_title;
        report.summary_message = filled_wording(
            texts.summary_message, {{QStringLiteral("updated"), report.updated}, {QStringLiteral("missing"), stored}});
        return FileChangeDraft{.kind = QStringLiteral("reconcile_summary"),
                               .title = texts.summary_title,
                               .message = report.summary_message,
                               .is_resolved = true};
    };
    // Called even without drafts, because updated items alone call for a summary.
    const StoredOpenEntries stored = engine.record_new_open_file_change_events(entries, summary);
    report.newly_missing = stored.stored;
    // The same condition as in the callback above, so the id is taken over only when a summary was
    // made. Change both together.
    if (report.updated > 0 || stored.stored > 0)
        report.summary_event_id = stored.closing_id;
    return report;
}

} // namespace kestrune::core
