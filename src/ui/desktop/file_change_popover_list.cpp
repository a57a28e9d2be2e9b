// The history popover's list: one card per entry with its texts, unread
// dot, location chips and actions; the count badge and the header
// commands.

#include "ui/desktop/file_change_ui.h"

#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/i18n.h"
#include "core/models.h"
#include "ui/icons.h"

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

// Rebuilds the popover's list from the engine's stored events and runs the commands of its
// buttons. A refresh empties the layout, fetches the events, sets the header's badge and buttons
// from them, and then adds a card per event or the empty state. Texts and JSON columns are decoded
// leniently, so a damaged row still gives a card. Card actions come from the notifier and return
// through _clicked, which either hides the popover first or refreshes it afterwards.
constexpr int kCardPathMaxLen = 50;
constexpr int kMaxLocationChips = 2;
constexpr int kIconSide = 28;
constexpr int kIconGlyph = 15;
constexpr int kDotSide = 6;

const QLatin1StringView kAttentionDot{"#F59E0B"};
const QLatin1StringView kPlainDot{"#3B82F6"};

// These kinds ask the user for a decision. They drive the amber colours, the "Resolved" tag and
// the removal of actions once settled, so a new kind of this sort has to be added here.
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
    // Kept in a local because the parser reads through pointers into it.
    const QByteArray utf8 = text.toUtf8();
    // The last argument turns exceptions off: malformed text gives a discarded value, whose type
    // never equals the wanted one.
    ChangePayload value = ChangePayload::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    // Well-formed text of the wrong shape is replaced too: "[1]" or "null" where an object is
    // wanted becomes {}. Callers can rely on the type they asked for.
    if (value.type() != wanted)
        return ChangePayload(wanted);
    return value;
}

// Strings are taken without the quotes that dump() would add, other values as their JSON text, so
// 12 becomes "12". Null gives an empty name, which distinct_locations skips.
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
    // Names are compared trimmed and in lower case but kept as first written: ["Work"] and [" work
    // ", "Home"] give Work, Home.
    QStringList kept;
    QSet<QString> seen;
    for (const ChangePayload *list : {&workspaces, &folders}) {
        for (const ChangePayload &element : *list) {
            const QString name = element_text(element).trimmed();
            if (name.isEmpty() || seen.contains(name.toLower()))
                continue;
            seen.insert(name.toLower());
            kept << name;
        }
    }
    return kept;
}

// Every text on a card may hold a file's or a user's name.
QLabel *plain_label(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Without this, QLabel guesses the format, and a name such as <b>x</b> would be shown as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel *icon_label(const CardStyleSpec &spec, QWidget *card)
{
    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("CardIconLabel"));
    icon->setFixedSize(kIconSide, kIconSide);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(render_svg_icon(spec.icon_name, spec.icon_fg, kIconGlyph).pixmap(kIconGlyph, kIconGlyph));
    icon->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 8px;")
                            .arg(spec.icon_bg, spec.icon_bd));
    return icon;
}

// The row has no parent yet; it belongs to the card once the caller adds it to a layout there. The
// same holds for meta_row.
QHBoxLayout *title_row(const core::FileChangeEvent &ev, QWidget *card)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    QLabel *title = plain_label(ev.title, card);
    title->setObjectName(QStringLiteral("CardTitleLabel"));
    title->setStyleSheet(QStringLiteral("font-size: 12.5px; font-weight: 700; color: #F8FAFC;"));
    row->addWidget(title);
    if (!ev.is_read) {
        auto *dot = new QLabel(card);
        dot->setObjectName(QStringLiteral("CardUnreadDot"));
        dot->setFixedSize(kDotSide, kDotSide);
        // Amber while the event still waits for a decision, blue otherwise, so an unread missing
        // target that is already resolved gets a blue dot.
        const QLatin1StringView colour = needs_attention(ev) ? kAttentionDot : kPlainDot;
        dot->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 3px;").arg(colour));
        row->addWidget(dot);
    }
    // Other kinds, such as a rename, get no tag even when resolved.
    if (ev.is_resolved && is_attention_kind(ev.kind)) {
        QLabel *tag = plain_label(core::t(QStringLiteral("sync.status_resolved"), QStringLiteral("Resolved")), card);
        tag->setObjectName(QStringLiteral("CardResolvedTag"));
        row->addWidget(tag);
    }
    row->addStretch();
    // An empty age leaves the label out instead of adding a blank one.
    const QString age = _format_relative_time(ev.created_at);
    if (!age.isEmpty()) {
        QLabel *time = plain_label(age, card);
        time->setObjectName(QStringLiteral("CardTimeLabel"));
        time->setStyleSheet(QStringLiteral("font-size: 10.5px; color: #94A3B8; font-weight: 500;"));
        row->addWidget(time);
    }
    return row;
}

// The path line and up to two location chips; null when there is neither.
QHBoxLayout *meta_row(const QString &path, bool show_path, const QStringList &locations, QWidget *card)
{
    if (!show_path && locations.isEmpty())
        return nullptr;
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(6);
    if (show_path) {
        QLabel *label = plain_label(_compact_path(path, kCardPathMaxLen), card);
        label->setObjectName(QStringLiteral("CardPathLabel"));
        // The label may show a shortened path; the tool tip has it in full, escaped so that it is
        // not read as markup.
        label->setToolTip(Qt::convertFromPlainText(path));
        row->addWidget(label, 1);
    } else {
        // Takes the place of the path and pushes the chips to the right edge.
        row->addStretch();
    }
    // Workspaces come first in the list, so with two or more of them no virtual folder gets a
    // chip. mid() copes with a shorter list.
    for (const QString &name : locations.mid(0, kMaxLocationChips)) {
        QLabel *chip = plain_label(name, card);
        chip->setObjectName(QStringLiteral("CardLocationChip"));
        row->addWidget(chip);
    }
    return row;
}

} // namespace

// A call made while a rebuild is running returns at once and is not queued.
void FileChangeHistoryPopover::refresh_events()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    // Clears the flag on an exception as well; otherwise one failed rebuild would block every
    // later refresh.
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
            // Until deleteLater() takes effect the old card is still a child of the container, so
            // it is hidden to keep it from showing among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // Deleting the layout item does not delete its widget, and takeAt() has passed the item's
        // ownership to this loop.
        delete item;
    }

    // No notifier or no engine gives an empty list, which ends in the empty state with both header
    // commands disabled.
    core::VirtualEngine *engine = m_notifier ? m_notifier->engine() : nullptr;
    const QList<core::FileChangeEvent> events =
        engine ? engine->list_file_change_events(MAX_ENTRIES) : QList<core::FileChangeEvent>();

    int unresolved = 0;
    bool has_unread = false;
    bool has_resolved = false;
    for (const core::FileChangeEvent &ev : events) {
        // Counted from the events fetched here, at the same test that colours the dots, so badge
        // and cards agree.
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
        // Open decisions win over the total: five events with two open show "2" in amber, five
        // with none open show "5" in slate.
        const bool amber = unresolved > 0;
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

// The returned card is a child of the list container from the start; the caller still has to put
// it in the list layout.
QFrame *FileChangeHistoryPopover::_build_event_card(const core::FileChangeEvent &ev)
{
    const CardStyleSpec spec = _card_style_spec(ev.kind, ev.is_resolved);
    auto *card = new EventCard(spec, m_list_container);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(13, 10, 11, 10);
    row->setSpacing(10);
    row->addWidget(icon_label(spec, card), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(title_row(ev, card));

    QLabel *message = plain_label(ev.message, card);
    message->setObjectName(QStringLiteral("CardMessageLabel"));
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("font-size: 12px; color: #CBD5E1;"));
    column->addWidget(message);

    // Forced to an object because the assignments below use string keys, which throw on an array
    // or a string. The two stored columns replace entries of the same name in the payload.
    ChangePayload payload = decode_stored(ev.payload_json, ChangePayload::value_t::object);
    const ChangePayload workspaces = decode_stored(ev.workspaces_json, ChangePayload::value_t::array);
    const ChangePayload folders = decode_stored(ev.virtual_folders_json, ChangePayload::value_t::array);
    payload["workspaces"] = workspaces;
    payload["virtual_folders"] = folders;

    // The new path is preferred, and the old one serves events that have none, such as a target
    // that is simply gone.
    const QString path = (!ev.new_path.isEmpty() ? ev.new_path : ev.old_path).trimmed();
    // The path line is dropped when the message already contains the path in any letter case.
    const bool show_path = !path.isEmpty() && !ev.message.toLower().contains(path.toLower());
    if (QHBoxLayout *meta = meta_row(path, show_path, distinct_locations(workspaces, folders), card))
        column->addLayout(meta);

    QList<ToastAction> actions;
    // A settled decision offers no more buttons, while a resolved event of another kind still asks
    // the notifier. An event without an id is passed on as 0.
    if (!(ev.is_resolved && is_attention_kind(ev.kind)) && m_notifier) {
        actions = m_notifier->_build_actions_for_event(ev.kind, ev.old_path, ev.new_path, payload, ev.id.value_or(0),
                                                       QStringLiteral("bell"));
    }
    if (!actions.isEmpty()) {
        auto *buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 4, 0, 0);
        buttons->setSpacing(6);
        for (int idx = 0; idx < actions.size(); ++idx) {
            // Role and closing behaviour follow from the action's position, so the order in which
            // _build_actions_for_event returns its actions matters.
            const ButtonRole look = _classify_action(ev.kind, idx);
            auto *button = new QPushButton(actions[idx].label, card);
            button->setProperty("btnRole", look.role);
            button->setCursor(Qt::PointingHandCursor);
            // The callback is copied into the lambda because the list of actions ends with this
            // method, long before a click.
            connect(button, &QPushButton::clicked, this,
                    core::guard_entry(lcFileChanges(), "history card action",
                                      [this, fn = actions[idx].callback, close_after = look.close_after] {
                                          _clicked(fn, close_after);
                                      }));
            buttons->addWidget(button);
        }
        buttons->addStretch();
        column->addLayout(buttons);
    }
    row->addLayout(column, 1);
    return card;
}

void FileChangeHistoryPopover::_mark_all_read()
{
    if (m_notifier && m_notifier->engine())
        m_notifier->engine()->mark_all_file_change_events_read();
    // Runs after the engine's update, so the cards and the count sent below reflect it.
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

// Both ways allow for an action that destroys the popover: the closing branch touches no member
// after fn(), the other checks first.
void FileChangeHistoryPopover::_clicked(const std::function<void()> &fn, bool close_after)
{
    if (close_after) {
        // hideEvent has run, and its reason is logged, before the action starts.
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

// Reads the titles in layout order. The empty state is not an EventCard and is skipped, and cards
// awaiting deletion have already left the layout.
QStringList FileChangeHistoryPopover::entry_texts() const
{
    QStringList titles;
    for (int i = 0; i < m_list_layout->count(); ++i) {
        auto *card = qobject_cast<EventCard *>(m_list_layout->itemAt(i)->widget());
        if (!card)
            continue;
        // Finds the label by the object name that title_row gives it; the two must stay the same.
        if (auto *title = card->findChild<QLabel *>(QStringLiteral("CardTitleLabel")))
            titles << title->text();
    }
    return titles;
}

} // namespace kestrune::ui::desktop
