// The canvas's icon widgets across reloads and moves of the area: which
// items get a widget, and which widget each gets.
//
// Only the items on the canvas's area, grown by a row and a column, get a
// widget, up to a bound: the canvas is one screen, and a workspace of a
// thousand items must not cost a thousand widgets, each with its share of
// the style's per-widget data. The rest of the workspace lives in the item
// list (icon_pool_items.cpp), which everything that walks the workspace
// reads. An item that comes onto the area (a bigger screen, a keyboard
// walk, a drag) gets a widget then, and a widget whose item left the area
// waits hidden in the pool.
//
// A reload compares by item id: an item that stays keeps its widget,
// updated in place; a widget whose item went serves a new item without
// being hidden or shown (so without the window system's pointer query that
// each show and hide of a child under the pointer costs); what is left over
// waits hidden in a pool for the next reload, and only what is still
// missing is made.
//
// An icon that is handling an event (a click, a key, its menu) is never
// changed or reused: a reload retires it, deleted once control is back in
// the main loop, and while one is busy no widget is handed from one item to
// another either, since a method on the stack may still hold it for its old
// item. Inside a nested loop a reload retires every icon and makes them
// anew; a refit then only adds widgets.

#include "ui/desktop/canvas/items/icon_pool.h"

#include "base/entry_guard.h"
#include "core/storage/owned_worker.h"
#include "platform/paths.h"
#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/screens.h"

#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace kestrune::ui::desktop {

namespace {

using Icon = DraggableDesktopIcon;

// Hidden widgets kept for later reloads; the rest are deleted.
constexpr qsizetype kMaxPooledIcons = 600;

bool in_nested_loop()
{
    return QThread::currentThread()->loopLevel() > 1;
}

} // namespace

IconPool::IconPool(QWidget &canvas, IconPoolHost &host, QList<DraggableDesktopIcon *> &shown)
    : m_canvas(canvas)
    , m_host(host)
    , m_shown(shown)
{
}

// The worker waits for the search that runs; an answer not yet delivered
// goes with it.
IconPool::~IconPool() = default;

// ---- the area ------------------------------------------------------------------

QRect IconPool::area_now() const
{
    // The canvas's own area; before it is fitted to its screen, that
    // screen's, so a first load already makes what will be seen.
    QRect area = m_canvas.rect();
    if (m_screens) {
        if (QObject *primary = m_screens->primary())
            area = area.united(QRect(QPoint(0, 0), m_screens->geometry(primary).size()));
    }
    return area.adjusted(-AREA_MARGIN_X, -AREA_MARGIN_Y, AREA_MARGIN_X, AREA_MARGIN_Y);
}

QRect IconItem::tile() const
{
    return {x, y, DraggableDesktopIcon::TILE_WIDTH, DraggableDesktopIcon::TILE_HEIGHT};
}

bool IconPool::on_area(const QRect &tile) const
{
    return tile.intersects(m_area);
}

QSet<const DraggableDesktopIcon *> IconPool::busy_icons() const
{
    // A busy icon's drag moves its group with it: they go together.
    QSet<const Icon *> busy;
    for (const Icon *icon : std::as_const(m_shown)) {
        if (!icon->_is_busy())
            continue;
        busy.insert(icon);
        for (const auto &[peer, start] : icon->_initial_positions())
            busy.insert(peer.data());
    }
    return busy;
}

QList<qsizetype> IconPool::wanted_items() const
{
    // The focus and an icon at work keep their widgets wherever they are
    // (the focus as the window keeps it, also while another is active).
    QSet<qint64> held;
    const QSet<const Icon *> busy = busy_icons();
    const QWidget *focused = m_canvas.focusWidget();
    for (const Icon *icon : std::as_const(m_shown)) {
        if (icon->item().id && (icon == focused || busy.contains(icon)))
            held.insert(*icon->item().id);
    }
    QList<qsizetype> wanted;
    for (qsizetype index = 0; index < m_items.size(); ++index) {
        const IconItem &item = m_items[index];
        if ((wanted.size() < MAX_WIDGETS && on_area(item.tile())) || (item.id && held.contains(*item.id)))
            wanted << index;
    }
    return wanted;
}

// ---- a reload --------------------------------------------------------------------

void IconPool::sync(QList<core::DesktopItem> items, const std::shared_ptr<CanvasScreens> &screens,
                    Records records_given)
{
    m_screens = screens;
    ++m_list_generation;
    m_items.clear();
    m_index.clear();
    m_missing_children.clear();
    m_missing_unasked.clear();
    m_items.reserve(items.size());
    for (const core::DesktopItem &item : std::as_const(items)) {
        if (item.id && !m_index.contains(*item.id))
            m_index.insert(*item.id, m_items.size());
        m_items << IconItem{item.id, int(item.pos_x), int(item.pos_y), false, std::nullopt};
    }
    m_area = area_now();
    const QList<qsizetype> wanted = wanted_items();
    QList<core::DesktopItem> records;
    if (records_given == Records::Whole) {
        records.reserve(wanted.size());
        for (const qsizetype index : wanted)
            records << items[index];
    } else {
        records = records_of(wanted);
    }
    assign(records);
    // What the canvas's menu counts of the items without a widget, asked
    // now as their widgets ask theirs in a workspace that fits in widgets;
    // past that, one look per item would scale with the workspace, and a
    // worker looks.
    if (m_items.size() <= MAX_WIDGETS) {
        for (qsizetype index = 0; index < m_items.size(); ++index) {
            if (!m_items[index].missing)
                m_items[index].missing =
                    platform::paths::is_target_missing(items[index].item_type, items[index].target_path);
        }
    } else {
        count_missing_later(items);
    }
    m_off_screen = int(m_items.size() - wanted.size());
}

void IconPool::count_missing_later(const QList<core::DesktopItem> &items)
{
    struct Target
    {
        qint64 id;
        QString item_type;
        QString target_path;
    };
    QList<Target> targets;
    targets.reserve(items.size());
    for (const core::DesktopItem &item : items) {
        if (item.id)
            targets << Target{*item.id, item.item_type, item.target_path};
    }
    if (targets.isEmpty())
        return;
    if (!m_missing_worker)
        m_missing_worker = std::make_unique<core::OwnedWorker>();
    using Answers = QList<std::pair<qint64, bool>>;
    const quint64 generation = m_list_generation;
    m_missing_worker->run(
        m_missing_worker.get(),
        [targets = std::move(targets)] {
            Answers answers;
            answers.reserve(targets.size());
            for (const Target &target : targets)
                answers.emplaceBack(target.id, platform::paths::is_target_missing(target.item_type, target.target_path));
            return std::any(std::move(answers));
        },
        // The worker goes with the pool, so the pool is there when this runs.
        [this, generation](const std::any &result) {
            const Answers *answers = std::any_cast<Answers>(&result);
            if (!answers || generation != m_list_generation)
                return;
            for (const auto &[id, missing] : *answers) {
                if (const std::optional<qsizetype> index = index_of(id); index && !m_items[*index].missing)
                    m_items[*index].missing = missing;
            }
        });
}

bool IconPool::counting_missing() const
{
    return m_missing_worker && m_missing_worker->busy();
}

void IconPool::assign(const QList<core::DesktopItem> &records)
{
    // Inside a nested loop (a menu, a dialog, a drag) any icon may have a
    // method waiting on the stack: every icon is then retired and made
    // anew, as reloads always did. Otherwise only an icon busy with an
    // event, or one that cannot be matched, is.
    const bool nested = in_nested_loop();
    const QSet<const Icon *> busy = busy_icons();
    QList<QWidget *> retiring;
    QHash<qint64, Icon *> by_id;
    for (Icon *icon : std::as_const(m_shown)) {
        const std::optional<qint64> id = icon->item().id;
        if (nested || busy.contains(icon) || !id || by_id.contains(*id))
            retiring << icon;
        else
            by_id.insert(*id, icon);
    }
    // Icons of this canvas made outside the lists go the same way; the
    // lists are looked up by set, not walked once per child.
    QSet<const Icon *> listed(m_shown.cbegin(), m_shown.cend());
    for (const Icon *icon : std::as_const(m_pool))
        listed.insert(icon);
    for (Icon *icon : m_canvas.findChildren<Icon *>(Qt::FindDirectChildrenOnly)) {
        if (!listed.contains(icon))
            retiring << icon;
    }
    const bool may_hand_over = !nested && busy.isEmpty();
    count_missing_children(records);

    QList<Icon *> next(records.size(), nullptr);
    QList<qsizetype> unmatched;
    for (qsizetype slot = 0; slot < records.size(); ++slot) {
        const core::DesktopItem &record = records[slot];
        if (Icon *kept = record.id ? by_id.take(*record.id) : nullptr) {
            kept->set_item(record, missing_children_of(record));
            show_selection(*kept);
            next[slot] = kept;
        } else {
            unmatched << slot;
        }
    }
    // The icons whose items went or left the area, in their old order.
    QList<Icon *> spare;
    for (Icon *icon : std::as_const(m_shown)) {
        if (icon->item().id && by_id.value(*icon->item().id) == icon)
            spare << icon;
    }
    if (!may_hand_over) {
        for (Icon *icon : std::as_const(spare))
            retiring << icon;
        spare.clear();
    }
    std::reverse(spare.begin(), spare.end());

    m_shown.clear();
    m_host.retire_widgets(retiring);
    for (const qsizetype slot : std::as_const(unmatched)) {
        const core::DesktopItem &record = records[slot];
        Icon *icon = nullptr;
        if (!spare.isEmpty()) {
            icon = spare.takeLast();
            icon->set_item(record, missing_children_of(record));
        } else {
            icon = take(record, missing_children_of(record));
        }
        show_selection(*icon);
        next[slot] = icon;
    }
    pool(spare);
    m_shown = next;
}

// ---- the area moved ----------------------------------------------------------------

void IconPool::refit()
{
    m_area = area_now();
    const QList<qsizetype> wanted = wanted_items();
    QSet<qint64> wanted_ids;
    for (const qsizetype index : wanted) {
        if (m_items[index].id)
            wanted_ids.insert(*m_items[index].id);
    }
    // Nothing is handed on while an icon is at work or a nested loop runs:
    // widgets are only added then.
    const bool calm = !in_nested_loop() && busy_icons().isEmpty();
    QList<Icon *> staying;
    QList<Icon *> leaving;
    QSet<qint64> shown_ids;
    for (Icon *icon : std::as_const(m_shown)) {
        const std::optional<qint64> id = icon->item().id;
        // Widgets of no listed item are the caller's own.
        const bool listed = id && m_index.contains(*id);
        if (calm && listed && !wanted_ids.contains(*id)) {
            leaving << icon;
            continue;
        }
        staying << icon;
        if (id)
            shown_ids.insert(*id);
    }
    m_shown = staying;
    pool(leaving);
    QList<qsizetype> arriving_items;
    for (const qsizetype index : wanted) {
        const std::optional<qint64> id = m_items[index].id;
        if (id && !shown_ids.contains(*id))
            arriving_items << index;
    }
    const QList<core::DesktopItem> arriving = records_of(arriving_items);
    count_missing_children(arriving);
    for (const core::DesktopItem &record : std::as_const(arriving))
        m_shown << take_shown(record);
    // A new icon never covers a fence.
    if (!arriving.isEmpty())
        m_host._restack_canvas_layers();
    m_off_screen = int(m_items.size() - wanted.size());
}

QList<core::DesktopItem> IconPool::records_of(const QList<qsizetype> &indexes) const
{
    if (indexes.isEmpty())
        return {};
    QList<qint64> ids;
    ids.reserve(indexes.size());
    for (const qsizetype index : indexes)
        ids << m_items[index].id.value_or(0);
    QHash<qint64, core::DesktopItem> stored;
    for (core::DesktopItem &record : m_host.item_records(ids))
        stored.insert(record.id.value_or(0), std::move(record));
    // In the list's order, at the list's places: a reload may have moved an
    // item off another it was stored on.
    QList<core::DesktopItem> records;
    records.reserve(indexes.size());
    for (const qsizetype index : indexes) {
        const IconItem &item = m_items[index];
        const auto found = stored.constFind(item.id.value_or(0));
        if (found == stored.cend())
            continue;
        core::DesktopItem record = *found;
        record.pos_x = item.x;
        record.pos_y = item.y;
        records << std::move(record);
    }
    return records;
}

void IconPool::refit_later()
{
    if (m_refit_pending)
        return;
    m_refit_pending = true;
    QTimer::singleShot(0, &m_canvas, core::guard_entry(lcCanvas(), "icons of the area", [this] {
                           m_refit_pending = false;
                           refit();
                       }));
}

// ---- single widgets ------------------------------------------------------------------

DraggableDesktopIcon *IconPool::widget_of(qint64 item_id) const
{
    for (Icon *icon : std::as_const(m_shown)) {
        if (icon->item().id == item_id)
            return icon;
    }
    return nullptr;
}

DraggableDesktopIcon *IconPool::take_for(qint64 item_id)
{
    if (Icon *shown = widget_of(item_id))
        return shown;
    if (!index_of(item_id))
        return nullptr;
    const std::optional<core::DesktopItem> record = m_host.item_record(item_id);
    if (!record)
        return nullptr;
    count_missing_children({*record});
    Icon *icon = take_shown(*record);
    m_shown << icon;
    m_host._restack_canvas_layers();
    // Back to the pool once its item no longer needs it off the area.
    refit_later();
    return icon;
}

DraggableDesktopIcon *IconPool::take_shown(const core::DesktopItem &record)
{
    Icon *icon = take(record, missing_children_of(record));
    show_selection(*icon);
    return icon;
}

DraggableDesktopIcon *IconPool::take(const core::DesktopItem &item, int missing_child_count)
{
    Icon *icon = nullptr;
    if (!m_pool.isEmpty()) {
        icon = m_pool.takeLast();
        icon->set_item(item, missing_child_count);
    } else {
        icon = m_host.make_icon_widget(item, missing_child_count);
    }
    icon->show();
    return icon;
}

void IconPool::pool(const QList<DraggableDesktopIcon *> &icons)
{
    QList<QWidget *> surplus;
    for (Icon *icon : icons) {
        if (m_pool.size() >= kMaxPooledIcons) {
            surplus << icon;
            continue;
        }
        icon->hide();
        // The widget lets go of the look, not the item of the selection, and
        // of the caption pictures it would draw no more.
        icon->_show_selected(false);
        icon->_drop_caption_pictures();
        m_pool << icon;
    }
    m_host.retire_widgets(surplus);
}

QList<DraggableDesktopIcon *> IconPool::take_pooled()
{
    return std::exchange(m_pool, {});
}

void IconPool::forget(const DraggableDesktopIcon *icon)
{
    m_shown.removeAll(icon);
    m_pool.removeAll(icon);
}

// ---- what the widgets show of their items ---------------------------------------------------

void IconPool::show_selection(DraggableDesktopIcon &icon) const
{
    if (const std::optional<qint64> id = icon.item().id) {
        if (const std::optional<qsizetype> index = index_of(*id))
            icon._show_selected(m_items[*index].selected);
    }
}

} // namespace kestrune::ui::desktop
