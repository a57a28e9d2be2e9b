// The actions of a change event, for its toast and its history card alike,
// and the handlers behind them, each of which settles the event.

#include "ui/desktop/changes/file_change_ui.h"

#include "core/engine/engine.h"
#include "core/text/i18n.h"
#include "base/netpath.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>
#include <string>

namespace kestrune::ui::desktop {

namespace {

using Json = nlohmann::ordered_json;

// The payload's value under `key`, or null when the payload has none.
const Json &change_member(const ChangePayload &payload, const char *key)
{
    static const Json none;
    if (!payload.is_object())
        return none;
    const auto found = payload.find(key);
    return found == payload.end() ? none : *found;
}

// The first name of a list of names; empty when there is none.
QString first_name(const Json &names)
{
    if (!names.is_array() || names.empty() || !names.front().is_string())
        return QString();
    return QString::fromStdString(names.front().get<std::string>());
}

// The label the first kept custom label suggests; empty when there is none.
QString suggested_name(const ChangePayload &payload)
{
    const Json &kept = change_member(payload, "custom_label_kept");
    if (!kept.is_array() || kept.empty() || !kept.front().is_object())
        return QString();
    const auto name = kept.front().find("suggested_name");
    if (name == kept.front().end() || !name->is_string())
        return QString();
    return QString::fromStdString(name->get<std::string>());
}

// A list of the payload as Undo hands it on: an empty list when absent.
Json list_or_empty(const Json &value)
{
    return value.is_array() ? value : Json::array();
}

bool already_undone(const ChangePayload &payload)
{
    const Json &undone = change_member(payload, "undone");
    return undone.is_boolean() && undone.get<bool>();
}

// ---- snapshot records -------------------------------------------------------

const Json &required(const Json &record, const char *key)
{
    const auto found = record.find(key);
    if (found == record.end())
        throw std::invalid_argument(std::string("snapshot record without ") + key);
    return *found;
}

qint64 integer_of(const Json &value, const char *key)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Outside this range the conversion has no defined result.
        if (number > -9.2e18 && number < 9.2e18)
            return qint64(number);
    }
    throw std::invalid_argument(std::string("snapshot ") + key + " is not a number");
}

QString text_of(const Json &value, const char *key)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number())
        return QString::fromStdString(value.dump());
    throw std::invalid_argument(std::string("snapshot ") + key + " is not text");
}

std::optional<QString> optional_text(const Json &record, const char *key)
{
    const auto found = record.find(key);
    if (found == record.end() || found->is_null())
        return std::nullopt;
    return text_of(*found, key);
}

std::optional<qint64> optional_integer(const Json &record, const char *key)
{
    const auto found = record.find(key);
    if (found == record.end() || found->is_null())
        return std::nullopt;
    return integer_of(*found, key);
}

// An icon at 0 (or nowhere) would sit under the canvas's edge.
qint64 position_of(const Json &record, const char *key)
{
    const qint64 value = optional_integer(record, key).value_or(0);
    return value == 0 ? 40 : value;
}

// The desktop item a snapshot record describes, for a new row. Throws
// when one of the four required keys is missing or the workspace id is
// no number.
core::DesktopItem item_from_snapshot(const Json &record)
{
    if (!record.is_object())
        throw std::invalid_argument("snapshot record is not an object");
    core::DesktopItem item;
    item.workspace_id = integer_of(required(record, "workspace_id"), "workspace_id");
    item.item_type = text_of(required(record, "item_type"), "item_type");
    item.name = text_of(required(record, "name"), "name");
    item.target_path = text_of(required(record, "target_path"), "target_path");
    item.pos_x = position_of(record, "pos_x");
    item.pos_y = position_of(record, "pos_y");
    item.icon_path = optional_text(record, "icon_path");
    item.item_uuid = optional_text(record, "item_uuid").value_or(QString());
    item.vol_serial = optional_integer(record, "vol_serial");
    item.file_index = optional_integer(record, "file_index");
    item.dna = optional_text(record, "dna");
    item.source_lnk_path = optional_text(record, "source_lnk_path");
    return item;
}

// ---- closing steps ------------------------------------------------------------

// Event id 0 stands for no stored entry: there is nothing to resolve.
void resolve_entry(core::VirtualEngine *engine, qint64 event_id)
{
    if (event_id != 0 && engine)
        engine->resolve_file_change_event(event_id);
}

void reload_icons(FileChangeHost *host)
{
    if (host)
        host->load_workspace_icons();
}

// ---- the actions of one event ------------------------------------------------

// The values an event's buttons act on, copied when its list is built, and
// a guarded reference to the notifier: a button pressed after the notifier
// is gone does nothing.
class EventActions
{
public:
    EventActions(FileChangeNotifier *notifier, const QString &old_path, const QString &new_path,
                 const ChangePayload &payload, qint64 event_id, const QString &source)
        : m_self(notifier)
        , m_old_path(old_path)
        , m_new_path(new_path)
        , m_payload(payload)
        , m_event_id(event_id)
        , m_source(source)
    {
    }

    QList<ToastAction> for_kind(const QString &kind) const
    {
        if (kind == QLatin1String("renamed") || kind == QLatin1String("app_retargeted"))
            return with_new_name({show()});
        if (kind == QLatin1String("moved"))
            return with_new_name(m_new_path.isEmpty() ? QList<ToastAction>{show()}
                                                      : QList<ToastAction>{show(), open_folder()});
        if (kind == QLatin1String("missing"))
            return {locate(false), remove(), recycle_bin()};
        if (kind == QLatin1String("app_uninstalled"))
            return {remove(), locate(true), keep()};
        if (kind == QLatin1String("app_auto_removed"))
            // A stored entry that was undone once offers no second undo.
            return already_undone(m_payload) ? QList<ToastAction>{} : QList<ToastAction>{undo()};
        if (kind == QLatin1String("relink_offer"))
            return {relink(), add_as_new()};
        // On a card the popover that Review would open is already showing.
        if (kind == QLatin1String("reconcile_summary") && m_source != QLatin1String("bell"))
            return {review()};
        return {};
    }

private:
    using HostStep = std::function<void(FileChangeHost &)>;
    using NotifierStep = std::function<void(FileChangeNotifier &)>;

    // The host is asked for when the button is pressed: the canvas may be
    // gone by then.
    ToastAction on_host(const char *key, const char *text, HostStep step) const
    {
        return {label(key, text), [self = m_self, step = std::move(step)] {
                    if (FileChangeHost *host = self ? self->canvas() : nullptr)
                        step(*host);
                }};
    }

    ToastAction on_self(const char *key, const char *text, NotifierStep step) const
    {
        return {label(key, text), [self = m_self, step = std::move(step)] {
                    if (self)
                        step(*self);
                }};
    }

    static QString label(const char *key, const char *text)
    {
        return core::t(QString::fromUtf8(key), QString::fromUtf8(text));
    }

    QList<ToastAction> with_new_name(QList<ToastAction> actions) const
    {
        const QString suggested = m_new_path.isEmpty() ? QString() : suggested_name(m_payload);
        if (!suggested.isEmpty())
            actions << on_self("sync.btn_use_new_name", "Use new name",
                               [path = m_new_path, suggested, id = m_event_id, via = m_source](FileChangeNotifier &n) {
                                   n._apply_use_new_name(path, suggested, id, via);
                               });
        return actions;
    }

    ToastAction show() const
    {
        return on_host("sync.btn_show", "Show",
                       [path = m_new_path, workspace = first_name(change_member(m_payload, "workspaces")),
                        folder = first_name(change_member(m_payload, "virtual_folders"))](FileChangeHost &host) {
                           host.switch_and_flash_item(path, workspace, folder);
                       });
    }

    ToastAction open_folder() const
    {
        return on_host("sync.btn_open_folder", "Open folder",
                       [path = m_new_path](FileChangeHost &host) { host.reveal_in_explorer(path); });
    }

    ToastAction recycle_bin() const
    {
        return on_host("sync.btn_open_recycle_bin", "Open Recycle Bin",
                       [](FileChangeHost &host) { host.open_recycle_bin(); });
    }

    ToastAction review() const
    {
        return on_host("sync.btn_review", "Review", [](FileChangeHost &host) { host.open_file_changes_popover(); });
    }

    ToastAction locate(bool force_app) const
    {
        return on_self("sync.btn_locate", "Locate…",
                       [path = m_old_path, id = m_event_id, force_app, via = m_source](FileChangeNotifier &n) {
                           n._trigger_locate(path, id, force_app, via);
                       });
    }

    ToastAction remove() const
    {
        return on_self("sync.btn_remove_icon", "Remove icon",
                       [path = m_old_path, id = m_event_id, via = m_source](FileChangeNotifier &n) {
                           n._trigger_remove(path, id, via);
                       });
    }

    ToastAction keep() const
    {
        return on_self("sync.btn_keep", "Keep",
                       [path = m_old_path, id = m_event_id, via = m_source](FileChangeNotifier &n) {
                           n._trigger_keep(path, id, via);
                       });
    }

    ToastAction undo() const
    {
        return on_self("sync.btn_undo", "Undo",
                       [snapshots = list_or_empty(change_member(m_payload, "snapshots")),
                        links = list_or_empty(change_member(m_payload, "vf_links")), id = m_event_id,
                        via = m_source](FileChangeNotifier &n) { n._trigger_undo_remove(snapshots, id, via, links); });
    }

    ToastAction relink() const
    {
        return on_self("sync.btn_relink", "Relink",
                       [from = m_old_path, to = m_new_path, id = m_event_id, via = m_source](FileChangeNotifier &n) {
                           n._trigger_accept_relink(from, to, id, via);
                       });
    }

    ToastAction add_as_new() const
    {
        return on_self("sync.btn_add_as_new", "Add as new",
                       [from = m_old_path, to = m_new_path, id = m_event_id, via = m_source](FileChangeNotifier &n) {
                           n._trigger_add_as_new(to, id, from, via);
                       });
    }

    QPointer<FileChangeNotifier> m_self;
    QString m_old_path;
    QString m_new_path;
    const ChangePayload &m_payload;
    qint64 m_event_id;
    QString m_source;
};

} // namespace

// ---- the list ---------------------------------------------------------------

QList<ToastAction> FileChangeNotifier::_build_actions_for_event(const QString &kind, const QString &old_path,
                                                                const QString &new_path,
                                                                const ChangePayload &payload, qint64 event_id,
                                                                const QString &source)
{
    return EventActions(this, old_path, new_path, payload, event_id, source).for_kind(kind);
}

// ---- the handlers -----------------------------------------------------------
//
// Nothing is caught here: an error ends the handler at its step, so the
// entry stays open and its toast stays up. The buttons that run them are
// guarded where they are clicked.

void FileChangeNotifier::_apply_use_new_name(const QString &target_path, const QString &suggested_name,
                                             qint64 event_id, const QString &via)
{
    const qint64 changed = m_engine ? m_engine->apply_suggested_label(target_path, suggested_name) : 0;
    if (changed > 0)
        reload_icons(canvas());
    resolve_entry(m_engine, event_id);
    dismiss_event_toast(event_id, target_path, via);
    emit_badge_count();
}

void FileChangeNotifier::_trigger_locate(const QString &old_path, qint64 event_id, bool force_app,
                                         const QString &via)
{
    FileChangeHost *host = canvas();
    // Without a canvas nobody can pick a place, which is a locate that
    // found nothing.
    if (!host || !host->locate_and_relink_path(old_path, RelinkOptions{.is_app_hint = force_app}))
        return;
    resolve_entry(m_engine, event_id);
    dismiss_event_toast(event_id, old_path, via);
    emit_badge_count();
}

void FileChangeNotifier::_trigger_remove(const QString &old_path, qint64 event_id, const QString &via)
{
    const core::PathRemoval removal = m_engine ? m_engine->remove_items_by_path(old_path) : core::PathRemoval{};
    resolve_entry(m_engine, event_id);
    dismiss_event_toast(event_id, old_path, via);
    if (removal.desktop_count + removal.link_count > 0)
        reload_icons(canvas());
    emit_badge_count();
}

void FileChangeNotifier::_trigger_keep(const QString &old_path, qint64 event_id, const QString &via)
{
    if (m_engine)
        m_engine->silence_missing_item(old_path);
    resolve_entry(m_engine, event_id);
    dismiss_event_toast(event_id, old_path, via);
    emit_badge_count();
}

void FileChangeNotifier::_trigger_undo_remove(const nlohmann::ordered_json &snapshots, qint64 event_id,
                                              const QString &via, const std::optional<nlohmann::ordered_json> &vf_links)
{
    qint64 restored = 0;
    // The entry's card keeps its Undo and the toast has one too: only the
    // first press of either restores, so the icons come back once.
    const bool first_undo = m_engine && (event_id == 0 || m_engine->claim_file_change_undo(event_id));
    if (first_undo) {
        if (snapshots.is_array()) {
            for (const Json &record : snapshots) {
                if (m_engine->restore_desktop_item(item_from_snapshot(record)))
                    ++restored;
            }
        }
        restored += m_engine->restore_virtual_folder_links(vf_links.value_or(Json::array()));
    }
    resolve_entry(m_engine, event_id);
    dismiss_event_toast(event_id, QString(), via);
    if (restored > 0)
        reload_icons(canvas());
    emit_badge_count();
}

void FileChangeNotifier::_trigger_accept_relink(const QString &old_path, const QString &new_path, qint64 event_id,
                                                const QString &via)
{
    FileChangeHost *host = canvas();
    // The offer may be old: the candidate can have gone since, and a path
    // on another machine is never touched, not even to see if it is there.
    if (core::is_network_path(new_path) || !QFileInfo::exists(new_path)) {
        if (host) {
            // Split by text on either separator: a path of the other system's
            // form still names its file.
            const QString name = new_path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
            ShowToastOptions options;
            options.timeout_ms = 0;
            options.actions = QList<ToastAction>{};
            options.severity = QStringLiteral("warning");
            options.event_id = event_id;
            options.event_path = old_path;
            host->show_toast(core::t(QStringLiteral("sync.relink_offer_title"), QStringLiteral("Match Found")),
                             core::t(QStringLiteral("sync.relink_candidate_gone"),
                                     QStringLiteral("{name} is no longer there, so nothing was relinked."),
                                     {{QStringLiteral("name"), name.isEmpty() ? new_path : name}}),
                             options);
        }
        return;
    }
    if (host)
        host->relink_missing_to_candidate(old_path, new_path);
    resolve_entry(m_engine, event_id);
    dismiss_event_toast(event_id, old_path, via);
    emit_badge_count();
}

void FileChangeNotifier::_trigger_add_as_new(const QString &new_path, qint64 event_id, const QString &old_path,
                                             const QString &via)
{
    if (FileChangeHost *host = canvas()) {
        const core::Workspace &workspace = host->active_workspace();
        if (workspace.id)
            host->add_external_item_to_workspace(*workspace.id, new_path, true);
    }
    resolve_entry(m_engine, event_id);
    dismiss_event_toast(event_id, old_path, via);
    emit_badge_count();
}

} // namespace kestrune::ui::desktop
