#include "core/sync/file_change_missing.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/text/i18n.h"
#include "core/storage/sqlite.h"
#include "platform/path_rules.h"

namespace kestrune::core {

namespace {

// Targets taken together: looked up in one read block, stored in one write
// block. A write block of 500 entries holds the write lock for a few
// milliseconds, and the GUI thread's next write waits for no more; one of
// 100 000 held it close to a second. A stop is looked for between blocks.
constexpr qsizetype kChunk = 500;

const SyncPayload *member_of(const SyncPayload &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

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
    const QString name =
        where.primary_name.isEmpty() ? platform::path_rules::last_component(target) : where.primary_name;
    // The workspaces are named beside the folders only when there are both.
    const bool both = !where.virtual_folders.isEmpty() && !where.workspaces.isEmpty();
    const QString subject = format_change_subject(
        name, where.virtual_folders, both ? std::optional<QStringList>(where.workspaces) : std::nullopt,
        texts.subjects);
    return FileChangeDraft{.kind = QStringLiteral("missing"),
                           .old_path = target,
                           .title = texts.missing_title,
                           .message = filled_wording(texts.missing_message, {{QStringLiteral("name"), subject}},
                                                      texts.subjects.isolate_values),
                           .workspaces = where.workspaces,
                           .virtual_folders = where.virtual_folders,
                           .is_resolved = false};
}

} // namespace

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

    const QStringList targets = missing_targets(payload);
    for (qsizetype from = 0; from == 0 || from < targets.size(); from += kChunk) {
        if (stop.load())
            return std::nullopt;
        // Read outside the write block: the places of the targets not
        // reported yet. The block checks again, so an entry stored in the
        // meantime (a live report of the same target) is not doubled.
        const QStringList unreported = engine.paths_without_unresolved_missing_event(targets.mid(from, kChunk));
        const QList<ItemLocations> places = engine.get_items_locations(unreported);
        QList<FileChangeDraft> entries;
        for (qsizetype index = 0; index < unreported.size(); ++index) {
            if (std::optional<FileChangeDraft> entry = missing_entry(unreported[index], places[index], texts))
                entries.append(std::move(*entry));
        }
        // The summary goes with the last block, counting every block's.
        const qint64 before = report.newly_missing;
        const bool last = from + kChunk >= targets.size();
        const StoredOpenEntries block = engine.record_new_open_file_change_events(
            entries, last ? VirtualEngine::ClosingEntry([&](qint64 stored) { return summary(before + stored); })
                          : VirtualEngine::ClosingEntry());
        report.newly_missing += block.stored;
        if (last && (report.updated > 0 || report.newly_missing > 0))
            report.summary_event_id = block.closing_id;
        // SQLite copies the log back into the database in the commit that
        // finds it long, holding up whoever commits then (a GUI write, or
        // the next block it waits for); copied here, between blocks and
        // outside the turnstile, the log stays short of that.
        if (block.stored > 0) {
            engine.db()->connection(
                [](Connection &conn) { conn.query_one(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")); });
        }
    }
    return report;
}

} // namespace kestrune::core
