// From a sync event to its history row: the guard around one event, the
// dispatch to its kind, and the rows of the kinds: renames and moves with
// their bursts, missing targets and gone programs, restored targets, relink
// offers and the start-up summary. Each stores its entry, writes its
// flight-log line and tells its notice; the count follows.

#include "core/sync/file_change_journal.h"

#include "base/blackbox.h"
#include "base/entry_guard.h"
#include "core/sync/change_subject.h"
#include "core/engine/engine.h"
#include "core/sync/file_change_missing.h"
#include "core/text/i18n.h"
#include "core/wallpaper/large_buffers.h"
#include "core/storage/owned_worker.h"
#include "platform/path_rules.h"
#include "base/profile.h"

#include <QLoggingCategory>

namespace kestrune::core {

namespace {

using Json = nlohmann::ordered_json;

// A value that is no string gives a null QString, so callers test the result with isEmpty() and
// need not know the JSON type.
QString text_of(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The pointer reaches into the payload and is valid only while that lives unchanged. Null means
// the key is absent or the payload is no object; a key that holds JSON null still gives a pointer.
const Json *payload_member(const Json &payload, const char *key)
{
    if (!payload.is_object())
        return nullptr;
    const auto it = payload.find(key);
    return it == payload.end() ? nullptr : &*it;
}

// An integer as the sender wrote it: a number (a fraction cut off) or the
// text of one; anything else, absent or empty, is 0.
qint64 int_of(const Json &payload, const char *key)
{
    const Json *value = payload_member(payload, key);
    if (!value)
        return 0;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float())
        return qint64(value->get<double>());
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    if (value->is_string()) {
        bool ok = false;
        // toLongLong takes whole numbers only: " 12 " gives 12, while "12.5" fails and gives 0,
        // unlike the JSON number 12.5, which gives 12.
        const qint64 parsed = text_of(*value).trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

// Absent and null are false, and a number is true unless it is zero. Text, lists and objects are
// true when not empty, so the text "0" counts as true.
bool flag_of(const Json &payload, const char *key)
{
    const Json *value = payload_member(payload, key);
    if (!value || value->is_null())
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0.0;
    if (value->is_string())
        return !value->get<std::string>().empty();
    return !value->empty();
}

// Elements that are not strings are skipped, and a missing or wrongly typed list reads as an empty
// one, so callers need no check of their own.
QStringList texts_of(const Json &payload, const char *key)
{
    QStringList texts;
    const Json *value = payload_member(payload, key);
    if (!value || !value->is_array())
        return texts;
    for (const Json &element : *value) {
        if (element.is_string())
            texts << text_of(element);
    }
    return texts;
}

// The result is an array in every case, which keeps the shape of the stored member constant. The
// elements are copied as sent, without the filter of texts_of.
Json array_of(const Json &payload, const char *key)
{
    const Json *value = payload_member(payload, key);
    return value && value->is_array() ? *value : Json::array();
}

// The last component of a path by the rules of the running system; "" for "".
using platform::path_rules::last_component;

// The last component without its last suffix ("Mail.app" -> "Mail"); a
// leading or trailing dot starts no suffix.
QString stem_of(const QString &path)
{
    const QString name = last_component(path);
    const QString suffix = platform::path_rules::suffix(path, platform::current_profile());
    return name.left(name.size() - suffix.size());
}

// What the entries read of an ItemLocations, taken from the payload's
// "locations" when it carries a non-empty one, else from the engine.
struct Locations
{
    QStringList workspaces;
    QStringList virtual_folders;
    QString primary_name;
    // Stops the entries for missing targets and gone programs; the entry for a restored target
    // ignores it.
    bool silenced = false;
};

Locations locations_for(VirtualEngine *engine, const QString &path, const Json &payload)
{
    const Json *sent = payload_member(payload, "locations");
    // What the sender gave is taken whole: a member it left out stays empty and is not filled from
    // the engine. An empty object counts as nothing sent and leads to the look-up below.
    if (sent && sent->is_object() && !sent->empty())
        return {texts_of(*sent, "workspaces"), texts_of(*sent, "virtual_folders"),
                payload_member(*sent, "primary_name") ? text_of(*payload_member(*sent, "primary_name")) : QString(),
                flag_of(*sent, "silenced")};
    if (!engine)
        return {};
    const ItemLocations found = engine->get_item_locations(path);
    return {found.workspaces, found.virtual_folders, found.primary_name, found.silenced};
}

// The item with the folders that hold it; the workspaces are named beside
// the folders only when there are both.
QString subject_of(const QString &name, const Locations &where)
{
    const bool both = !where.virtual_folders.isEmpty() && !where.workspaces.isEmpty();
    // In the English wording, "Report" in folder "Work" on workspace "Main" becomes "Report (in
    // Main, Work)"; in the folder alone it becomes "Report in virtual folder Work".
    return format_change_subject(name, where.virtual_folders,
                                 both ? std::optional<QStringList>(where.workspaces) : std::nullopt);
}

Json places_payload(const QStringList &workspaces, const QStringList &virtual_folders)
{
    // Both members are present even when their lists are empty.
    Json payload = Json::object();
    payload["workspaces"] = text_array(workspaces);
    payload["virtual_folders"] = text_array(virtual_folders);
    return payload;
}

// What Undo needs to put a removed icon back; the item's own id is not kept.
Json snapshot_of(const DesktopItem &item)
{
    Json snapshot = Json::object();
    snapshot["workspace_id"] = item.workspace_id;
    snapshot["item_type"] = item.item_type.toStdString();
    snapshot["name"] = item.name.toStdString();
    snapshot["target_path"] = item.target_path.toStdString();
    snapshot["pos_x"] = item.pos_x;
    snapshot["pos_y"] = item.pos_y;
    snapshot["icon_path"] = optional_json(item.icon_path);
    snapshot["item_uuid"] = item.item_uuid.toStdString();
    snapshot["vol_serial"] = optional_json(item.vol_serial);
    snapshot["file_index"] = optional_json(item.file_index);
    snapshot["dna"] = optional_json(item.dna);
    snapshot["source_lnk_path"] = optional_json(item.source_lnk_path);
    return snapshot;
}

// Passes the log a kind and a count, but no path or name of the item.
void log_notify(const QString &kind, qint64 count)
{
    bb_log(BB_EVENT, QStringLiteral("file_change_notify"), {{"kind", kind}, {"count", count}});
}

QString tr_text(const char *key, const char *fallback, const QVariantMap &values = {})
{
    // The key is plain Latin-1, but the fallback must be decoded as UTF-8: some of them contain a
    // long dash, which would be garbled otherwise.
    return t(QString::fromLatin1(key), QString::fromUtf8(fallback), values);
}

QString missing_title()
{
    return tr_text("sync.missing_title", "Item Missing");
}

QString missing_message(const QString &subject)
{
    return tr_text("sync.missing_msg", "{name} was deleted or moved and can't be found.",
                   {{QStringLiteral("name"), subject}});
}

// The message of a rename or move that starts a burst; the first match wins.
QString first_event_message(bool renamed, const QString &subject, const QString &new_name, const QString &new_path,
                            qint64 count, bool nested, bool extension_changed)
{
    QString message;
    if (nested)
        message = tr_text("sync.folder_burst_msg", "{old} was renamed to {new} \u2014 {count} icons updated.",
                          {{QStringLiteral("old"), subject}, {QStringLiteral("new"), new_name},
                           {QStringLiteral("count"), count}});
    else if (renamed)
        message = tr_text("sync.renamed_msg", "{old} was renamed to {new}. Its icon was updated.",
                          {{QStringLiteral("old"), subject}, {QStringLiteral("new"), new_name}});
    else
        // A move names the whole new path, not only its folder.
        message = tr_text("sync.moved_msg", "{name} was moved to {dest}. Its icon was updated.",
                          {{QStringLiteral("name"), subject}, {QStringLiteral("dest"), new_path}});
    // Added to whichever wording was chosen above, as a sentence of its own.
    if (extension_changed)
        message += QLatin1Char(' ') + tr_text("sync.ext_changed_note", "It now opens with a different app.");
    return message;
}

FileChangeNotice notice_of(FileChangeNotice::Shape shape, const QString &kind, const QString &old_path,
                           const QString &new_path, const QString &title, const QString &message, qint64 event_id,
                           Json action_payload = Json::object())
{
    // Fields not named here keep their defaults; the summary sets its two counts on the notice
    // afterwards.
    return FileChangeNotice{.shape = shape,
                            .kind = kind,
                            .old_path = old_path,
                            .new_path = new_path,
                            .title = title,
                            .message = message,
                            .event_id = event_id,
                            .action_payload = std::move(action_payload)};
}

} // namespace

// ---- one event ------------------------------------------------------------------------

void FileChangeJournal::handle_sync_event(const QString &kind, const QString &old_path, const QString &new_path,
                                          const QVariant &extra)
{
    take(lcFileChangeJournal, kind, old_path, new_path, extra);
}

void FileChangeJournal::take(LogCategory log, const QString &kind, const QString &old_path, const QString &new_path,
                             const QVariant &extra)
{
    // Counted before anything can fail, so an event that throws, or one of a kind that is not
    // handled, is included.
    ++m_handled_events;
    // An error must not travel back to whoever reported the change. Nothing is rolled back: a row
    // stored before the error remains, and the next event starts afresh.
    try {
        // Shared, not copied: a summary may name every item of a workspace,
        // and its bookkeeping takes the payload along to the worker.
        const SharedSyncPayload payload = shared_sync_payload_of(extra);
        // The summary is finished on a worker after this call returns, so it needs a share of the
        // payload and the log category. The other kinds are done with the payload before they
        // return, and a reference is enough.
        if (kind == QLatin1String(sync_kind::reconcile_summary))
            record_reconcile_summary(payload, log);
        else
            record(kind, old_path, new_path, *payload);
    } catch (const std::exception &error) {
        qCWarning(log).noquote() << "Handling the change event" << kind << "stopped on" << error_type_name(error)
                                 << "- what was stored stays";
    } catch (...) {
        qCWarning(log).noquote() << "Handling the change event" << kind
                                 << "stopped on an unknown error - what was stored stays";
    }
}

// Chooses the handler by kind and lets exceptions through; take() is where they are caught. A
// restored target is reported under its new path, or under the old one when no new path came. A
// summary that arrives this way has its payload copied, because only a reference is at hand.
void FileChangeJournal::record(const QString &kind, const QString &old_path, const QString &new_path,
                               const SyncPayload &payload)
{
    if (kind == QLatin1String(sync_kind::renamed) || kind == QLatin1String(sync_kind::moved))
        record_rename_or_move(kind, old_path, new_path, payload);
    else if (kind == QLatin1String(sync_kind::missing))
        record_missing(old_path, payload);
    else if (kind == QLatin1String(sync_kind::app_uninstalled))
        record_app_uninstalled(old_path, payload);
    else if (kind == QLatin1String(sync_kind::app_retargeted))
        record_app_retargeted(old_path, new_path);
    else if (kind == QLatin1String(sync_kind::restored))
        record_restored(new_path.isEmpty() ? old_path : new_path, payload);
    else if (kind == QLatin1String(sync_kind::relink_offer))
        record_relink_offer(old_path, new_path, payload);
    else if (kind == QLatin1String(sync_kind::reconcile_summary))
        record_reconcile_summary(payload);
    // Any other kind is not ours: nothing stored, logged or recounted.
}

// ---- renames and moves ---------------------------------------------------------------

void FileChangeJournal::record_rename_or_move(const QString &kind, const QString &old_path,
                                              const QString &new_path, const SyncPayload &payload)
{
    const QString old_name = last_component(old_path);
    const QString new_name = last_component(new_path);
    const qint64 nested_count = int_of(payload, "nested_count");
    // The places come from the sender's lists alone; the engine is not asked, and silencing plays
    // no part in renames and moves.
    const Locations affected{texts_of(payload, "affected_workspaces"), texts_of(payload, "affected_virtual_folders"),
                             QString(), false};
    const Json labels_kept = array_of(payload, "custom_label_kept");
    const bool extension_changed = flag_of(payload, "extension_changed");
    // One reading of the clock serves both the window test and the new end of the window, so the
    // two cannot disagree.
    const double at = m_clock();
    // Without a count from the sender, or with a count of 0, the item itself and its nested icons
    // are added up: a nested_count of 4 gives 5.
    qint64 count = int_of(payload, "changed");
    if (count == 0)
        count = 1 + nested_count;
    // Logged before the burst test, so an event that joins a burst leaves its own line although it
    // gets no row.
    log_notify(kind, count);

    // The end of the window still belongs to it. The second condition requires a burst that has
    // already begun, whatever value the window holds before the first event. An event that joins
    // stores no row, so its paths and kept labels are not recorded here.
    if (at <= m_burst_window_until && m_burst_count > 0) {
        _join_burst(at, count);
        return;
    }

    const QString subject = subject_of(old_name, affected);
    const bool renamed = kind == QLatin1String("renamed");
    const QString title =
        renamed ? tr_text("sync.renamed_title", "Item Renamed") : tr_text("sync.moved_title", "Item Moved");
    const QString message = first_event_message(renamed, subject, new_name, new_path, count, nested_count > 0,
                                                extension_changed);

    // The same object goes into the row and into the notice, so both describe the change alike.
    Json stored = Json::object();
    stored["workspaces"] = text_array(affected.workspaces);
    stored["virtual_folders"] = text_array(affected.virtual_folders);
    stored["custom_label_kept"] = labels_kept;
    stored["extension_changed"] = extension_changed;
    stored["nested_count"] = nested_count;
    // Without an engine nothing is stored and the id is 0, yet the burst still opens and the
    // notice is still told.
    const qint64 event_id = m_engine ? m_engine->record_file_change_event(kind, old_path, new_path, title, message,
                                                                        affected.workspaces,
                                                                        affected.virtual_folders, &stored, true)
                                     : 0;
    // The burst opens only after the row is stored: if storing throws, the next event gets a row
    // of its own instead of joining one that does not exist. It opens before the notice, so an
    // error there does not undo it.
    m_burst_window_until = at + BURST_WINDOW_SEC;
    m_burst_count = int(count);
    m_burst_last_event_id = event_id;
    _tell(notice_of(FileChangeNotice::Shape::moved, kind, old_path, new_path, title, message, event_id, stored));
}

void FileChangeJournal::_join_burst(double at, qint64 count)
{
    // Adds up icons, not events: a first rename with a count of 1 followed by a folder with a
    // count of 3 makes 4.
    m_burst_count += int(count);
    const QString title = tr_text("sync.renamed_title", "Item Renamed");
    // One text now stands for several changes, so it names no item; the same title serves renames
    // and moves.
    const QString message =
        tr_text("sync.burst_multi_msg", "{count} items on your desktops were renamed or moved. Icons updated.",
                {{QStringLiteral("count"), m_burst_count}});
    // The id is that of the row the first event stored. It is 0 when that event had no engine, and
    // then there is no row to rewrite.
    if (m_burst_last_event_id != 0 && m_engine) {
        try {
            // Only the title and the message are replaced, with the running total; no paths or
            // places of the joining event are passed.
            m_engine->rewrite_file_change_event_texts(m_burst_last_event_id, title, message);
        } catch (const std::exception &error) {
            // The entry keeps its last texts; the burst goes on.
            qCDebug(lcFileChangeJournal).noquote() << "Burst entry rewrite failed:" << error_type_name(error);
        }
    }
    // The window slides: each event that joins moves its end to BURST_WINDOW_SEC after itself, so
    // a steady run of changes stays one burst however long it lasts.
    m_burst_window_until = at + BURST_WINDOW_SEC;
    // Carries no kind or path, since those of a single event would not describe the whole burst;
    // the event id ties the notice to the rewritten row.
    _tell(notice_of(FileChangeNotice::Shape::burst, QString(), QString(), QString(), title, message,
                    m_burst_last_event_id));
}

// Neither joins nor opens a burst, so each retargeted program gets its own row. The row and the
// notice have the kind "moved", while the log line says "app_retargeted", which keeps the two
// cases apart there. The message gives just the last component of the new path, where an ordinary
// move shows all of it.
void FileChangeJournal::record_app_retargeted(const QString &old_path, const QString &new_path)
{
    const QString title = tr_text("sync.renamed_title", "Item Renamed");
    const QString message = tr_text("sync.moved_msg", "{name} was moved to {dest}. Its icon was updated.",
                                    {{QStringLiteral("name"), last_component(old_path)},
                                     {QStringLiteral("dest"), last_component(new_path)}});
    const qint64 event_id =
        m_engine ? m_engine->record_file_change_event(QStringLiteral("moved"), old_path, new_path, title, message,
                                                      {}, {}, nullptr, true)
                 : 0;
    log_notify(QStringLiteral("app_retargeted"), 1);
    _tell(notice_of(FileChangeNotice::Shape::app_retargeted, QStringLiteral("moved"), old_path, new_path, title,
                    message, event_id));
}

// ---- missing targets and gone programs -----------------------------------------------

void FileChangeJournal::record_missing(const QString &old_path, const SyncPayload &payload)
{
    // A target reported missing again while its entry is open adds no second one. The question
    // comes before the locations are fetched, so a repeat costs no look-up of those.
    if (!m_engine || m_engine->has_unresolved_missing_event(old_path))
        return;
    const Locations where = locations_for(m_engine, old_path, payload);
    // Returns before the row, the log line and the notice: a silenced target leaves no trace of
    // this event.
    if (where.silenced)
        return;
    const QString name = where.primary_name.isEmpty() ? last_component(old_path) : where.primary_name;
    // The name keeps its extension when it comes from the path, unlike the name of a gone program,
    // which is cut to its stem.
    _record_open_entry(QStringLiteral("missing"), old_path, missing_title(), missing_message(subject_of(name, where)),
                       where.workspaces, where.virtual_folders);
}

void FileChangeJournal::record_app_uninstalled(const QString &old_path, const SyncPayload &payload)
{
    if (!m_engine)
        return;
    const Locations where = locations_for(m_engine, old_path, payload);
    // Stands before the automatic removal as well, so a silenced program keeps its icons even when
    // that setting is on.
    if (where.silenced)
        return;
    QString name = where.primary_name;
    if (name.isEmpty())
        name = stem_of(old_path);
    if (name.isEmpty())
        name = last_component(old_path);

    // The automatic removal does not look for an open entry first.
    if (is_auto_remove_apps_enabled()) {
        // The removal replaces the open entry: when it finds nothing to remove, no entry about the
        // program is stored at all.
        _auto_remove_program(old_path, name);
        return;
    }

    // An open missing entry for this path is enough, and no second problem is opened beside it.
    if (m_engine->has_unresolved_missing_event(old_path))
        return;
    const QString title = tr_text("sync.app_uninstalled_title", "Program May Be Uninstalled");
    const QString message = tr_text("sync.app_uninstalled_msg", "{name} can't be found \u2014 it may have been uninstalled.",
                                    {{QStringLiteral("name"), name}});
    _record_open_entry(QStringLiteral("app_uninstalled"), old_path, title, message, where.workspaces,
                       where.virtual_folders);
}

// Uses m_engine without a test, so callers must have checked it for null, as both the missing and
// the uninstalled handler do.
void FileChangeJournal::_record_open_entry(const QString &kind, const QString &old_path, const QString &title,
                                           const QString &message, const QStringList &workspaces,
                                           const QStringList &virtual_folders)
{
    const Json stored = places_payload(workspaces, virtual_folders);
    // The new path is empty because no new place is known. The row is stored first, as the notice
    // needs its id.
    const qint64 event_id = m_engine->record_file_change_event(kind, old_path, QString(), title, message, workspaces,
                                                               virtual_folders, &stored, false);
    log_notify(kind, 1);
    _tell(notice_of(FileChangeNotice::Shape::open_problem, kind, old_path, QString(), title, message, event_id,
                    stored));
}

// Needs a non-null m_engine, which its caller has checked. What is taken away is written into the
// row in full, so the links must be read, and the removed items kept, before the row is built.
void FileChangeJournal::_auto_remove_program(const QString &old_path, const QString &name)
{
    // Taken before the removal, which unlinks them.
    const QList<VirtualFolderLink> links = m_engine->get_virtual_folder_links_for_path(old_path);
    const PathRemoval removal = m_engine->remove_items_by_path(old_path);
    // Neither an icon nor a link was removed, so there is nothing to report or undo.
    if (removal.desktop_count == 0 && removal.link_count == 0)
        return;
    // Sent once the removal is done but before the row is stored, so listeners hear of it even if
    // storing then throws.
    Q_EMIT items_removed();
    const QString title = tr_text("sync.app_auto_removed_title", "Uninstalled Program Removed");
    const QString message = tr_text("sync.app_auto_removed_msg", "{name} was uninstalled \u2014 icon removed.",
                                    {{QStringLiteral("name"), name}});
    Json snapshots = Json::array();
    for (const DesktopItem &item : removal.removed_items)
        snapshots.push_back(snapshot_of(item));
    Json vf_links = Json::array();
    for (const VirtualFolderLink &link : links)
        vf_links.push_back(link.to_json());
    // Icons and folder links are kept in separate lists, because a path can have both and each is
    // described by different fields.
    Json stored = Json::object();
    stored["snapshots"] = std::move(snapshots);
    stored["vf_links"] = std::move(vf_links);
    const qint64 event_id = m_engine->record_file_change_event(QStringLiteral("app_auto_removed"), old_path,
                                                               QString(), title, message, {}, {}, &stored, true);
    // Counts icons and folder links together: two icons and one link give 3. The sizes come from
    // the source lists, since the JSON arrays have been moved into the stored object.
    log_notify(QStringLiteral("app_auto_removed"), qint64(removal.removed_items.size() + links.size()));
    _tell(notice_of(FileChangeNotice::Shape::auto_removed, QStringLiteral("app_auto_removed"), old_path, QString(),
                    title, message, event_id, stored));
}

// ---- restored targets, relink offers and the start-up summary ------------------------

void FileChangeJournal::record_restored(const QString &path, const SyncPayload &payload)
{
    if (!m_engine)
        return;
    // A silenced target is reported like any other: it works again.
    const Locations where = locations_for(m_engine, path, payload);
    // The name the item is known by comes first; the file name stands in when the locations give
    // none.
    const QString name = where.primary_name.isEmpty() ? last_component(path) : where.primary_name;
    const QString title = tr_text("sync.restored_title", "Item Restored");
    const QString message = tr_text("sync.restored_msg", "{name} is back. Its icon works again.",
                                    {{QStringLiteral("name"), subject_of(name, where)}});
    // Old and new path are the same, as the target is back where it was expected. No payload goes
    // with the row; the places are passed as lists.
    const qint64 event_id = m_engine->record_file_change_event(QStringLiteral("restored"), path, path, title, message,
                                                               where.workspaces, where.virtual_folders, nullptr, true);
    log_notify(QStringLiteral("restored"), 1);
    _tell(notice_of(FileChangeNotice::Shape::restored, QStringLiteral("restored"), path, path, title, message,
                    event_id));
}

// Does not look for an earlier entry on the same path, so each offer that arrives is stored and
// told. The candidate takes the place of the new path in both the row and the notice.
void FileChangeJournal::record_relink_offer(const QString &old_path, const QString &candidate_path,
                                            const SyncPayload &payload)
{
    if (!m_engine)
        return;
    // A score that is absent or unreadable becomes 0, and the offer is still made.
    const qint64 score = int_of(payload, "score");
    const Json *sent_name = payload_member(payload, "name");
    // A name that was sent but is not text reads as empty, and the file name of the missing target
    // takes its place, so the message has a name to show.
    QString name = sent_name ? text_of(*sent_name) : QString();
    if (name.isEmpty())
        name = last_component(old_path);
    const QString title = tr_text("sync.relink_offer_title", "Match Found");
    const QString message = tr_text(
        "sync.relink_offer_msg",
        "This looks like your missing {name} ({score}% match). Relink the old icon instead of adding a new one?",
        {{QStringLiteral("name"), name}, {QStringLiteral("score"), score}});
    Json stored = Json::object();
    stored["score"] = score;
    stored["name"] = name.toStdString();
    const qint64 event_id = m_engine->record_file_change_event(QStringLiteral("relink_offer"), old_path,
                                                               candidate_path, title, message, {}, {}, &stored, false);
    log_notify(QStringLiteral("relink_offer"), 1);
    // The notice's payload holds just the score, while the row also keeps the name; the notice has
    // the name in its message.
    Json offered = Json::object();
    offered["score"] = score;
    _tell(notice_of(FileChangeNotice::Shape::relink_offer, QStringLiteral("relink_offer"), old_path, candidate_path,
                    title, message, event_id, offered));
}

void FileChangeJournal::record_reconcile_summary(const SyncPayload &payload)
{
    // Copies the payload into shared ownership: the caller's reference may be gone by the time the
    // worker reads it.
    record_reconcile_summary(std::make_shared<const SyncPayload>(payload), lcFileChangeJournal);
}

void FileChangeJournal::record_reconcile_summary(SharedSyncPayload payload, LogCategory log)
{
    // Without an engine no job starts, and summary_handled is not emitted for this event.
    if (!m_engine)
        return;
    // Raised before the job is handed over, so the summary counts as pending from this call until
    // its result is handled.
    ++m_summaries_pending;
    // Everything the job needs is captured here, the translated texts included, and the journal
    // itself is not: the job must not touch its members from the worker. It is mutable so that it
    // can let go of the payload at its end.
    auto work = [db = m_engine->db(), payload = std::move(payload), texts = MissingReportTexts::current(),
                 stop = m_stop, log, gate = m_summary_gate]() mutable -> std::any {
        // When set, runs ahead of all storing and receives the same stop object as the storing
        // does.
        if (gate)
            gate(*stop);
        // Stays empty when the storing throws, which the handler of the result treats as nothing
        // to tell.
        std::optional<MissingReport> report;
        try {
            // Builds an engine of its own over the captured database handle, so that the journal's
            // m_engine is not used from the worker.
            report = store_missing_report(VirtualEngine(db), *payload, texts, *stop);
        } catch (const std::exception &error) {
            // Caught inside the job, because the try block of take() has long been left when this
            // runs.
            qCWarning(log).noquote() << "Handling the change event reconcile_summary stopped on"
                                     << error_type_name(error) << "- what was stored stays";
        } catch (...) {
            qCWarning(log).noquote()
                << "Handling the change event reconcile_summary stopped on an unknown error - what was stored stays";
        }
        // The summary may have named every item of a workspace: what it
        // and its look-ups took goes back to the system here.
        payload.reset();
        // Has to follow the reset, since only memory already freed can be returned. The reset
        // drops this job's share; the payload itself goes when no other holder is left.
        return_freed_memory_to_the_system();
        // An empty any stands for no report: the cast in the result handler then gives null and
        // the telling is skipped.
        return report ? std::any(*report) : std::any();
    };
    m_worker->run(this, std::move(work), [this](const std::any &result) {
        // Lowered whether or not there is a report, so a failed summary does not stay pending.
        --m_summaries_pending;
        if (const auto *report = std::any_cast<MissingReport>(&result))
            _tell_summary(*report);
        // Emitted last, when the count is lowered and the report told, so a listener sees the
        // finished state; a summary without a report is announced too.
        Q_EMIT summary_handled();
    });
}

void FileChangeJournal::_tell_summary(const MissingReport &report)
{
    // No id means there is no summary row to point a notice at. The count is refreshed all the
    // same, and the log line and the notice are left out.
    if (!report.summary_event_id) {
        recount();
        return;
    }
    // Two updated items and three newly missing ones are logged as 5.
    log_notify(QStringLiteral("reconcile_summary"), report.updated + report.newly_missing);
    FileChangeNotice notice = notice_of(FileChangeNotice::Shape::summary, QStringLiteral("reconcile_summary"),
                                        QString(), QString(), report.summary_title, report.summary_message,
                                        *report.summary_event_id);
    // The two counts also travel as numbers, so the receiver need not read them out of the
    // translated message.
    notice.updated = report.updated;
    notice.newly_missing = report.newly_missing;
    _tell(std::move(notice));
}

} // namespace kestrune::core
