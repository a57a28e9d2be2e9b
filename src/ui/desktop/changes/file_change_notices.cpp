// The handlers of the sync-event kinds: renames and moves with their
// bursts, missing targets and gone programs, restored targets, relink
// offers and the start-up summary. Each stores its history entry, writes
// its flight-log line, shows its notice when allowed and recounts the bell.

#include "ui/desktop/changes/file_change_ui.h"

#include "base/blackbox.h"
#include "core/database.h"
#include "core/engine.h"
#include "base/entry_guard.h"
#include "core/i18n.h"
#include "platform/path_rules.h"
#include "base/profile.h"

namespace kestrune::ui::desktop {

namespace {

using Json = nlohmann::ordered_json;

QString text_of(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

const Json *member(const Json &payload, const char *key)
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
    const Json *value = member(payload, key);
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
        const qint64 parsed = text_of(*value).trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

bool flag_of(const Json &payload, const char *key)
{
    const Json *value = member(payload, key);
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

QStringList texts_of(const Json &payload, const char *key)
{
    QStringList texts;
    const Json *value = member(payload, key);
    if (!value || !value->is_array())
        return texts;
    for (const Json &element : *value) {
        if (element.is_string())
            texts << text_of(element);
    }
    return texts;
}

Json array_of(const Json &payload, const char *key)
{
    const Json *value = member(payload, key);
    return value && value->is_array() ? *value : Json::array();
}

Json text_array(const QStringList &texts)
{
    Json array = Json::array();
    for (const QString &text : texts)
        array.push_back(text.toStdString());
    return array;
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

// What the handlers read of an ItemLocations, taken from the payload's
// "locations" when it carries a non-empty one, else from the engine.
struct Locations
{
    QStringList workspaces;
    QStringList virtual_folders;
    QString primary_name;
    bool silenced = false;
};

Locations locations_for(core::VirtualEngine *engine, const QString &path, const Json &payload)
{
    const Json *sent = member(payload, "locations");
    if (sent && sent->is_object() && !sent->empty())
        return {texts_of(*sent, "workspaces"), texts_of(*sent, "virtual_folders"),
                member(*sent, "primary_name") ? text_of(*member(*sent, "primary_name")) : QString(),
                flag_of(*sent, "silenced")};
    if (!engine)
        return {};
    const core::ItemLocations found = engine->get_item_locations(path);
    return {found.workspaces, found.virtual_folders, found.primary_name, found.silenced};
}

// The item with the folders that hold it; the workspaces are named beside
// the folders only when there are both.
QString subject_of(const QString &name, const Locations &where)
{
    const bool both = !where.virtual_folders.isEmpty() && !where.workspaces.isEmpty();
    return _format_subject(name, where.virtual_folders,
                           both ? std::optional<QStringList>(where.workspaces) : std::nullopt);
}

Json locations_payload(const QStringList &workspaces, const QStringList &virtual_folders)
{
    Json payload = Json::object();
    payload["workspaces"] = text_array(workspaces);
    payload["virtual_folders"] = text_array(virtual_folders);
    return payload;
}

template <typename T>
Json optional_json(const std::optional<T> &value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return value->toStdString();
    else
        return *value;
}

// What Undo needs to put a removed icon back; the item's own id is not kept.
Json snapshot_of(const core::DesktopItem &item)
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

void log_notify(const QString &kind, qint64 count)
{
    core::bb_log(core::BB_EVENT, QStringLiteral("file_change_notify"), {{"kind", kind}, {"count", count}});
}

ShowToastOptions toast_options(const QList<ToastAction> &actions, int timeout_ms, const QString &severity,
                               qint64 event_id = 0, const QString &event_path = QString())
{
    ShowToastOptions options;
    options.actions = actions;
    options.timeout_ms = timeout_ms;
    options.severity = severity;
    options.event_id = event_id;
    options.event_path = event_path;
    return options;
}

QString tr_text(const char *key, const char *fallback, const QVariantMap &values = {})
{
    return core::t(QString::fromLatin1(key), QString::fromUtf8(fallback), values);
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
    if (extension_changed)
        message += QLatin1Char(' ') + tr_text("sync.ext_changed_note", "It now opens with a different app.");
    return message;
}

} // namespace

// ---- renames and moves ---------------------------------------------------------------

void FileChangeNotifier::_handle_rename_or_move(const QString &kind, const QString &old_path,
                                                const QString &new_path, const ChangePayload &payload)
{
    const QString old_name = last_component(old_path);
    const QString new_name = last_component(new_path);
    const qint64 nested_count = int_of(payload, "nested_count");
    const Locations affected{texts_of(payload, "affected_workspaces"), texts_of(payload, "affected_virtual_folders"),
                             QString(), false};
    const Json labels_kept = array_of(payload, "custom_label_kept");
    const bool extension_changed = flag_of(payload, "extension_changed");
    const double at = now();
    qint64 count = int_of(payload, "changed");
    if (count == 0)
        count = 1 + nested_count;
    log_notify(kind, count);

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

    Json stored = Json::object();
    stored["workspaces"] = text_array(affected.workspaces);
    stored["virtual_folders"] = text_array(affected.virtual_folders);
    stored["custom_label_kept"] = labels_kept;
    stored["extension_changed"] = extension_changed;
    stored["nested_count"] = nested_count;
    const qint64 event_id = m_engine ? m_engine->record_file_change_event(kind, old_path, new_path, title, message,
                                                                        affected.workspaces,
                                                                        affected.virtual_folders, &stored, true)
                                     : 0;
    m_burst_window_until = at + BURST_WINDOW_SEC;
    m_burst_count = int(count);
    m_burst_last_event_id = event_id;
    const QList<ToastAction> actions = _build_actions_for_event(kind, old_path, new_path, stored, event_id);
    FileChangeHost *host = canvas();
    if (host && is_updates_enabled() && _is_kestrune_visible_to_user())
        host->show_toast(title, message, toast_options(actions, INFO_TOAST_MS, QStringLiteral("info")));
    emit_badge_count();
}

void FileChangeNotifier::_join_burst(double at, qint64 count)
{
    m_burst_count += int(count);
    const QString title = tr_text("sync.renamed_title", "Item Renamed");
    const QString message =
        tr_text("sync.burst_multi_msg", "{count} items on your desktops were renamed or moved. Icons updated.",
                {{QStringLiteral("count"), m_burst_count}});
    if (m_burst_last_event_id != 0 && m_engine) {
        try {
            m_engine->rewrite_file_change_event_texts(m_burst_last_event_id, title, message);
        } catch (const std::exception &error) {
            // The entry keeps its last texts; the burst goes on.
            qCDebug(lcFileChanges).noquote() << "Burst entry rewrite failed:" << core::error_type_name(error);
        }
    }
    m_burst_window_until = at + BURST_WINDOW_SEC;
    FileChangeHost *host = canvas();
    if (host && is_updates_enabled() && _is_kestrune_visible_to_user())
        host->show_toast(title, message, toast_options({}, INFO_TOAST_MS, QStringLiteral("info")));
    emit_badge_count();
}

void FileChangeNotifier::_handle_app_retargeted(const QString &old_path, const QString &new_path,
                                                const ChangePayload &)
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
    FileChangeHost *host = canvas();
    if (host && is_updates_enabled() && _is_kestrune_visible_to_user()) {
        const QList<ToastAction> actions =
            _build_actions_for_event(QStringLiteral("moved"), old_path, new_path, Json::object(), event_id);
        host->show_toast(title, message, toast_options(actions, APP_RETARGET_TOAST_MS, QStringLiteral("info")));
    }
    emit_badge_count();
}

// ---- missing targets and gone programs -----------------------------------------------

void FileChangeNotifier::_show_open_notice(const QString &title, const QString &message,
                                           const QList<ToastAction> &actions, qint64 event_id,
                                           const QString &event_path)
{
    if (!is_missing_enabled())
        return;
    FileChangeHost *host = canvas();
    if (_is_kestrune_visible_to_user()) {
        // Without a canvas there is nowhere to show a toast.
        if (host)
            host->show_toast(title, message, toast_options(actions, 0, QStringLiteral("warning"), event_id, event_path));
        return;
    }
    show_tray_warning(title, message);
}

void FileChangeNotifier::_handle_missing(const QString &old_path, const ChangePayload &payload)
{
    if (!m_engine || m_engine->has_unresolved_missing_event(old_path))
        return;
    const Locations where = locations_for(m_engine, old_path, payload);
    if (where.silenced)
        return;
    const QString name = where.primary_name.isEmpty() ? last_component(old_path) : where.primary_name;
    const QString title = tr_text("sync.missing_title", "Item Missing");
    const QString message = tr_text("sync.missing_msg", "{name} was deleted or moved and can't be found.",
                                    {{QStringLiteral("name"), subject_of(name, where)}});
    _record_open_entry(QStringLiteral("missing"), old_path, title, message, where.workspaces, where.virtual_folders);
}

void FileChangeNotifier::_handle_app_uninstalled(const QString &old_path, const ChangePayload &payload)
{
    if (!m_engine)
        return;
    const Locations where = locations_for(m_engine, old_path, payload);
    if (where.silenced)
        return;
    QString name = where.primary_name;
    if (name.isEmpty())
        name = stem_of(old_path);
    if (name.isEmpty())
        name = last_component(old_path);

    // The automatic removal does not look for an open entry first.
    if (is_auto_remove_apps_enabled()) {
        _auto_remove_program(old_path, name);
        return;
    }

    if (m_engine->has_unresolved_missing_event(old_path))
        return;
    const QString title = tr_text("sync.app_uninstalled_title", "Program May Be Uninstalled");
    const QString message = tr_text("sync.app_uninstalled_msg", "{name} can't be found \u2014 it may have been uninstalled.",
                                    {{QStringLiteral("name"), name}});
    _record_open_entry(QStringLiteral("app_uninstalled"), old_path, title, message, where.workspaces,
                       where.virtual_folders);
}

void FileChangeNotifier::_record_open_entry(const QString &kind, const QString &old_path, const QString &title,
                                            const QString &message, const QStringList &workspaces,
                                            const QStringList &virtual_folders)
{
    const Json stored = locations_payload(workspaces, virtual_folders);
    const qint64 event_id = m_engine->record_file_change_event(kind, old_path, QString(), title, message, workspaces,
                                                               virtual_folders, &stored, false);
    log_notify(kind, 1);
    const QList<ToastAction> actions = _build_actions_for_event(kind, old_path, QString(), stored, event_id);
    _show_open_notice(title, message, actions, event_id, old_path);
    emit_badge_count();
}

void FileChangeNotifier::_auto_remove_program(const QString &old_path, const QString &name)
{
    // Taken before the removal, which unlinks them.
    const QList<core::VirtualFolderLink> links = m_engine->get_virtual_folder_links_for_path(old_path);
    const core::PathRemoval removal = m_engine->remove_items_by_path(old_path);
    if (removal.desktop_count == 0 && removal.link_count == 0)
        return;
    if (FileChangeHost *host = canvas())
        host->load_workspace_icons();
    const QString title = tr_text("sync.app_auto_removed_title", "Uninstalled Program Removed");
    const QString message = tr_text("sync.app_auto_removed_msg", "{name} was uninstalled \u2014 icon removed.",
                                    {{QStringLiteral("name"), name}});
    Json snapshots = Json::array();
    for (const core::DesktopItem &item : removal.removed_items)
        snapshots.push_back(snapshot_of(item));
    Json vf_links = Json::array();
    for (const core::VirtualFolderLink &link : links)
        vf_links.push_back(link.to_json());
    Json stored = Json::object();
    stored["snapshots"] = std::move(snapshots);
    stored["vf_links"] = std::move(vf_links);
    const qint64 event_id = m_engine->record_file_change_event(QStringLiteral("app_auto_removed"), old_path,
                                                               QString(), title, message, {}, {}, &stored, true);
    log_notify(QStringLiteral("app_auto_removed"), qint64(removal.removed_items.size() + links.size()));
    FileChangeHost *host = canvas();
    if (host && is_updates_enabled() && _is_kestrune_visible_to_user()) {
        const QList<ToastAction> actions =
            _build_actions_for_event(QStringLiteral("app_auto_removed"), old_path, QString(), stored, event_id);
        host->show_toast(title, message, toast_options(actions, INFO_TOAST_MS, QStringLiteral("info")));
    }
    emit_badge_count();
}

// ---- restored targets, relink offers and the start-up summary ------------------------

void FileChangeNotifier::_handle_restored(const QString &path_str, const ChangePayload &payload)
{
    if (!m_engine)
        return;
    // A silenced target is reported like any other: it works again.
    const Locations where = locations_for(m_engine, path_str, payload);
    const QString name = where.primary_name.isEmpty() ? last_component(path_str) : where.primary_name;
    const QString title = tr_text("sync.restored_title", "Item Restored");
    const QString message = tr_text("sync.restored_msg", "{name} is back. Its icon works again.",
                                    {{QStringLiteral("name"), subject_of(name, where)}});
    m_engine->record_file_change_event(QStringLiteral("restored"), path_str, path_str, title, message,
                                       where.workspaces, where.virtual_folders, nullptr, true);
    log_notify(QStringLiteral("restored"), 1);
    dismiss_event_toast(0, path_str, QStringLiteral("restore"));
    FileChangeHost *host = canvas();
    if (host && is_updates_enabled() && _is_kestrune_visible_to_user())
        host->show_toast(title, message, toast_options({}, SUCCESS_TOAST_MS, QStringLiteral("success")));
    emit_badge_count();
}

void FileChangeNotifier::_handle_relink_offer(const QString &old_path, const QString &cand_path,
                                              const ChangePayload &payload)
{
    if (!m_engine)
        return;
    const qint64 score = int_of(payload, "score");
    const Json *sent_name = member(payload, "name");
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
    const qint64 event_id = m_engine->record_file_change_event(QStringLiteral("relink_offer"), old_path, cand_path,
                                                               title, message, {}, {}, &stored, false);
    log_notify(QStringLiteral("relink_offer"), 1);
    Json offered = Json::object();
    offered["score"] = score;
    const QList<ToastAction> actions =
        _build_actions_for_event(QStringLiteral("relink_offer"), old_path, cand_path, offered, event_id);
    // An offer never goes to the tray: it only makes sense beside the icons.
    FileChangeHost *host = canvas();
    if (host && is_master_enabled() && _is_kestrune_visible_to_user())
        host->show_toast(title, message, toast_options(actions, 0, QStringLiteral("question"), event_id, old_path));
    emit_badge_count();
}

void FileChangeNotifier::_handle_reconcile_summary(const ChangePayload &payload)
{
    if (!m_engine)
        return;
    const Json missing = array_of(payload, "missing");
    const qint64 updated = qint64(array_of(payload, "updated").size());
    qint64 newly_missing = 0;
    for (const Json &entry : missing) {
        const Json *target_value = member(entry, "target_path");
        const QString target = target_value ? text_of(*target_value) : QString();
        if (target.isEmpty() || m_engine->has_unresolved_missing_event(target))
            continue;
        // The summary's own entries are read afresh: silencing may be newer.
        const Locations where = locations_for(m_engine, target, Json::object());
        if (where.silenced)
            continue;
        const QString name = where.primary_name.isEmpty() ? last_component(target) : where.primary_name;
        m_engine->record_file_change_event(
            QStringLiteral("missing"), target, QString(), tr_text("sync.missing_title", "Item Missing"),
            tr_text("sync.missing_msg", "{name} was deleted or moved and can't be found.",
                    {{QStringLiteral("name"), subject_of(name, where)}}),
            where.workspaces, where.virtual_folders, nullptr, false);
        ++newly_missing;
    }
    if (updated == 0 && newly_missing == 0) {
        emit_badge_count();
        return;
    }
    const QString title = tr_text("sync.reconcile_summary_title", "While Kestrune Was Closed");
    const QString message =
        tr_text("sync.reconcile_summary_msg", "While Kestrune was closed: {updated} item(s) updated, {missing} missing.",
                {{QStringLiteral("updated"), updated}, {QStringLiteral("missing"), newly_missing}});
    const qint64 event_id = m_engine->record_file_change_event(QStringLiteral("reconcile_summary"), QString(),
                                                               QString(), title, message, {}, {}, nullptr, true);
    log_notify(QStringLiteral("reconcile_summary"), updated + newly_missing);
    const QList<ToastAction> actions =
        _build_actions_for_event(QStringLiteral("reconcile_summary"), QString(), QString(), Json::object(), event_id);
    if (_is_kestrune_visible_to_user()) {
        const bool wanted = (newly_missing > 0 && is_missing_enabled()) || (updated > 0 && is_updates_enabled());
        FileChangeHost *host = canvas();
        if (wanted && host) {
            // The severity follows the missing count alone.
            const bool warn = newly_missing > 0;
            host->show_toast(title, message,
                             toast_options(actions, warn ? 0 : INFO_TOAST_MS,
                                           warn ? QStringLiteral("warning") : QStringLiteral("info"), event_id));
        }
    } else if (newly_missing > 0 && is_missing_enabled()) {
        show_tray_warning(title, message);
    }
    emit_badge_count();
}

} // namespace kestrune::ui::desktop
