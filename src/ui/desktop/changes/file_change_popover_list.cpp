// The history popover's list: one card per entry with its texts, unread
// dot, location chips and actions (the card paints all but the buttons);
// the count badge and the header commands.

#include "ui/desktop/changes/file_change_ui.h"

#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "base/models.h"
#include "ui/icons/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kestrune::ui::desktop {

namespace {

// Turns the engine's stored change events into the popover's cards. A refresh empties the layout,
// reads up to MAX_ENTRIES events, sets badge and header buttons from them and builds one card
// each, or the empty state. Card buttons run the notifier's actions through _clicked, which either
// closes the popover or refreshes it afterwards. The header commands change the store first, then
// rebuild the list and have the journal recount.
constexpr int kCardPathMaxLen = 50;
constexpr int kMaxLocationChips = 2;

const QLatin1StringView kAttentionDot{"#F59E0B"};
const QLatin1StringView kPlainDot{"#3B82F6"};

// These kinds stay open until they are resolved. They alone can turn the badge amber, carry the
// resolved tag and lose their buttons once settled.
bool is_attention_kind(const QString &kind)
{
    return kind == QLatin1String("missing") || kind == QLatin1String("app_uninstalled")
           || kind == QLatin1String("relink_offer");
}

bool needs_attention(const core::FileChangeEvent &ev)
{
    return !ev.is_resolved && is_attention_kind(ev.kind);
}

// Stored texts are written by us, but an old or damaged row must still give
// a card, so anything unreadable counts as empty.
ChangePayload decode_stored(const QString &text, ChangePayload::value_t wanted)
{
    const QByteArray utf8 = text.toUtf8();
    // With exceptions off, broken text gives a discarded value whose type is neither object nor
    // array. The type test below thus catches damaged text and valid JSON of the wrong shape
    // alike: "[]" where an object is wanted becomes an empty object.
    ChangePayload value = ChangePayload::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (value.type() != wanted)
        return ChangePayload(wanted);
    return value;
}

// A string is taken as it is, because dump() would put it in quotes; other values show as their
// JSON text, so 42 becomes "42". Null gives an empty text, which the caller drops.
QString element_text(const ChangePayload &element)
{
    if (element.is_null())
        return {};
    if (element.is_string())
        return QString::fromStdString(element.get<std::string>());
    return QString::fromStdString(element.dump());
}

// Workspaces first, then virtual folders; the first spelling of a name wins.
QStringList distinct_locations(const ChangePayload &workspaces, const ChangePayload &folders)
{
    QStringList kept;
    QSet<QString> seen;
    for (const ChangePayload *list : {&workspaces, &folders}) {
        for (const ChangePayload &element : *list) {
            const QString name = element_text(element).trimmed();
            // Names are compared trimmed and without case: workspaces "Work" and " work " with
            // folders "WORK" and "Docs" leave "Work" and "Docs".
            if (name.isEmpty() || seen.contains(name.toLower()))
                continue;
            seen.insert(name.toLower());
            kept << name;
        }
    }
    return kept;
}

} // namespace

void FileChangeHistoryPopover::refresh_events()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    // Lowers the flag on every way out, an exception included; left up, it would block all later
    // refreshes.
    const auto done = qScopeGuard([this] { m_refreshing = false; });
    ++m_refresh_count;
    _refresh_events_impl();
}

void FileChangeHistoryPopover::_refresh_events_impl()
{
    // The click that asked for this rebuild may come from a button on one
    // of these cards, so they may only go once that click has returned.
    while (QLayoutItem *item = m_list_layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, so the old card is hidden now or it would show
            // among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, and deleting it does not delete the widget it held.
        delete item;
    }

    core::VirtualEngine *engine = m_notifier ? m_notifier->engine() : nullptr;
    const QList<core::FileChangeEvent> events =
        engine ? engine->list_file_change_events(MAX_ENTRIES) : QList<core::FileChangeEvent>();

    // Counted over the entries fetched, so badge and buttons describe this list and not events
    // beyond MAX_ENTRIES.
    int unresolved = 0;
    bool has_unread = false;
    bool has_resolved = false;
    for (const core::FileChangeEvent &ev : events) {
        unresolved += needs_attention(ev) ? 1 : 0;
        has_unread = has_unread || !ev.is_read;
        has_resolved = has_resolved || ev.is_resolved;
    }
    m_unresolved_count = unresolved;
    _apply_header_bell_badge(unresolved);
    m_btn_mark_read->setEnabled(has_unread);
    m_btn_clear->setEnabled(has_resolved);

    if (events.isEmpty()) {
        m_count_badge->hide();
    } else {
        const bool amber = unresolved > 0;
        // Open cases take precedence over the total: five entries with two open show an amber 2,
        // five with none open a slate 5.
        m_count_badge->setText(QString::number(amber ? unresolved : events.size()));
        m_count_badge->setProperty("badgeTone", amber ? QStringLiteral("amber") : QStringLiteral("slate"));
        // A property selector is only read again when the style re-polishes.
        m_count_badge->style()->unpolish(m_count_badge);
        m_count_badge->style()->polish(m_count_badge);
        m_count_badge->show();
    }

    if (events.isEmpty()) {
        m_list_layout->addWidget(_build_empty_state());
    } else {
        for (const core::FileChangeEvent &ev : events)
            m_list_layout->addWidget(_build_event_card(ev));
    }
    _fit_height();
}

QFrame *FileChangeHistoryPopover::_build_event_card(const core::FileChangeEvent &ev)
{
    const CardStyleSpec spec = _card_style_spec(ev.kind, ev.is_resolved);
    auto *card = new EventCard(spec, m_list_container);

    ChangePayload payload = decode_stored(ev.payload_json, ChangePayload::value_t::object);
    const ChangePayload workspaces = decode_stored(ev.workspaces_json, ChangePayload::value_t::array);
    const ChangePayload folders = decode_stored(ev.virtual_folders_json, ChangePayload::value_t::array);
    // The locations have their own columns, which replace any keys of the same name in the
    // payload. Writing by key needs an object, which decode_stored guarantees even for a damaged
    // row.
    payload["workspaces"] = workspaces;
    payload["virtual_folders"] = folders;

    EventCardContent content;
    content.title = ev.title;
    if (!ev.is_read)
        content.unread_dot = QColor(needs_attention(ev) ? kAttentionDot : kPlainDot);
    if (ev.is_resolved && is_attention_kind(ev.kind))
        content.resolved_tag = core::t(QStringLiteral("sync.status_resolved"), QStringLiteral("Resolved"));
    content.age = _format_relative_time(ev.created_at);
    content.message = ev.message;
    const QString path = (!ev.new_path.isEmpty() ? ev.new_path : ev.old_path).trimmed();
    // The path line is left out when the message already names the path, whatever the case of its
    // letters.
    if (!path.isEmpty() && !ev.message.toLower().contains(path.toLower())) {
        content.path_line = _compact_path(path, kCardPathMaxLen);
        content.full_path = path;
    }
    content.locations = distinct_locations(workspaces, folders).mid(0, kMaxLocationChips);
    card->set_content(content);

    QList<ToastAction> actions;
    // A settled case offers nothing more to do. Resolved entries of other kinds keep their
    // actions.
    if (!(ev.is_resolved && is_attention_kind(ev.kind)) && m_notifier) {
        actions = m_notifier->_build_actions_for_event(ev.kind, ev.old_path, ev.new_path, payload, ev.id.value_or(0),
                                                       QStringLiteral("bell"));
    }
    for (int idx = 0; idx < actions.size(); ++idx) {
        // Look and closing behaviour follow from the action's position, so the order in which the
        // notifier builds the actions matters.
        const ButtonRole look = _classify_action(ev.kind, idx);
        CardActionButton *button = card->add_action(actions[idx].label, look.role);
        // The callback is copied into the handler, because the local list of actions is gone by
        // the time of a click.
        connect(button, &QPushButton::clicked, this,
                core::guard_entry(lcFileChanges(), "history card action",
                                  [this, fn = actions[idx].callback, close_after = look.close_after] {
                                      _clicked(fn, close_after);
                                  }));
    }
    return card;
}

void FileChangeHistoryPopover::_mark_all_read()
{
    if (m_notifier && m_notifier->engine())
        m_notifier->engine()->mark_all_file_change_events_read();
    // Runs after the engine has changed the rows, so that the rebuilt cards and the recount both
    // see the new state. _clear_resolved keeps the same order.
    refresh_events();
    if (m_notifier)
        m_notifier->emit_badge_count();
}

void FileChangeHistoryPopover::_clear_resolved()
{
    if (m_notifier && m_notifier->engine())
        m_notifier->engine()->clear_resolved_file_change_events();
    refresh_events();
    if (m_notifier)
        m_notifier->emit_badge_count();
}

void FileChangeHistoryPopover::_clicked(const std::function<void()> &fn, bool close_after)
{
    // The popover is hidden before the action runs, and nothing here touches it afterwards, so the
    // action may destroy it. No reason is set, so the log says "hide".
    if (close_after) {
        hide();
        fn();
        return;
    }
    const QPointer<FileChangeHistoryPopover> self(this);
    fn();
    // The action may have taken the canvas, and with it this popover, away.
    if (self)
        refresh_events();
}

QStringList FileChangeHistoryPopover::entry_texts() const
{
    QStringList titles;
    for (int i = 0; i < m_list_layout->count(); ++i) {
        // The empty state sits in the same layout but is no EventCard; the cast skips it, and an
        // empty history gives an empty list.
        auto *card = qobject_cast<EventCard *>(m_list_layout->itemAt(i)->widget());
        if (!card)
            continue;
        titles << card->content().title;
    }
    return titles;
}

} // namespace kestrune::ui::desktop
