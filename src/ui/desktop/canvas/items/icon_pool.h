#pragma once

// The canvas's icons: the list of the shown workspace's icon items, with
// their selection, and the widgets that show the items on the canvas's
// area. The list is the workspace's: keyboard walks, selection, removal and
// drags go by it. Only the items on the area, grown by a row and a column,
// get a widget (see icon_pool.cpp); the canvas keeps the list of widgets on
// show, which the pool fills, and the pool keeps the hidden spares.

#include "base/models.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRect>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kestrune::core {
class OwnedWorker;
}

namespace kestrune::ui::desktop {

class CanvasScreens;
class DraggableDesktopIcon;

// What the pool asks of the canvas its icons live on.
class IconPoolHost
{
public:
    // A new icon widget of the canvas, connected to it and not yet shown.
    virtual DraggableDesktopIcon *make_icon_widget(const core::DesktopItem &item, int missing_child_count) = 0;
    // Hides and detaches widgets; they are deleted once control is back in
    // the main loop.
    virtual void retire_widgets(const QList<QWidget *> &widgets) = 0;
    // For each folder given by id, how many of its entries' targets are
    // missing (a folder icon shows the count).
    virtual QMap<qint64, qint64> missing_child_counts(const QSet<qint64> &folder_ids) = 0;
    // Puts the fences back over icons made after them.
    virtual void _restack_canvas_layers() = 0;
    // The stored record of an item of the shown workspace; none once it is gone.
    virtual std::optional<core::DesktopItem> item_record(qint64 item_id) const = 0;
    // The stored records of the shown workspace's items of these ids, in
    // one read; items gone are left out.
    virtual QList<core::DesktopItem> item_records(const QList<qint64> &item_ids) const = 0;

protected:
    ~IconPoolHost() = default;
};

// One icon item of the shown workspace: what walking the workspace needs
// of it. The whole record is its widget's, or read again when a widget is
// made for it.
struct IconItem
{
    std::optional<qint64> id;
    int x = 0;
    int y = 0;
    // The selection belongs to the item: a widget only shows it.
    bool selected = false;
    // Whether the target was missing when the item was listed; unknown
    // until a worker has looked for the items of a list past MAX_WIDGETS.
    std::optional<bool> missing;

    QRect tile() const;
};

class IconPool
{
public:
    // Widgets on show at most, however large the area: a wall of screens
    // must not cost a widget for each of a hundred thousand items either.
    static constexpr qsizetype MAX_WIDGETS = 1500;
    // The area's margin beyond the canvas on each side: a column and a row
    // of the grid, so an icon moved or walked to there is already made.
    static constexpr int AREA_MARGIN_X = 112;
    static constexpr int AREA_MARGIN_Y = 116;

    // What a reload hands over of each item: its whole record, or only its
    // id, type, target and place (a workspace past MAX_WIDGETS items), the
    // rest read for the items that get a widget.
    enum class Records { Whole, PlacesOnly };

    // `canvas` is the icons' parent; `shown` is the canvas's list of icons
    // on show, which the pool rebuilds on each sync.
    IconPool(QWidget &canvas, IconPoolHost &host, QList<DraggableDesktopIcon *> &shown);
    ~IconPool();

    // ---- the items (icon_pool_items.cpp) -----------------------------------
    const QList<IconItem> &items() const { return m_items; }
    // The item's place in the list; nothing for an item not in it.
    std::optional<qsizetype> index_of(qint64 item_id) const;
    // Adds an item stored since the last reload (an add, a drop) to the end
    // of the list; an item already listed is left alone. Whether it lies on
    // the area, so wants a widget.
    bool add(const core::DesktopItem &item);
    // An icon dragged to a new place: its item follows.
    void note_moved(qint64 item_id, int x, int y);
    // Items whose targets were missing when they were listed, as their
    // widgets saw them or the list did. Past MAX_WIDGETS items the list's
    // targets are looked for on a worker; until it answers only the items
    // with a widget and those it has answered for count.
    int missing_count() const;
    // The worker is still looking for targets of the list.
    bool counting_missing() const;

    // ---- the selection (icon_pool_items.cpp) ---------------------------------
    // Sets an item's selection and shows it on its widget, if it has one.
    void set_selected(qint64 item_id, bool selected);
    // An icon's own change of its selection (a click): its item follows.
    void note_selected(const DraggableDesktopIcon &icon);
    void select_all();
    // Every item but `except` (nothing for none) unselected.
    void deselect_all(std::optional<qint64> except = std::nullopt);
    // Each item selected as `rule` says, given its tile on the canvas and
    // whether it is selected now; widgets of no listed item answer for their
    // own. One pass over the items and one over the widgets, however many
    // change.
    void select_by(const std::function<bool(const QRect &tile, bool selected)> &rule);
    // The records of the selected items: a widget's, or the stored one.
    QList<core::DesktopItem> selected_items() const;
    // The ids of the selected items, in the list's order.
    QList<qint64> selected_ids() const;
    qsizetype selected_count() const;
    // The widgets on show whose items are selected, in the list's order.
    QList<DraggableDesktopIcon *> selected_icons() const;

    // ---- the widgets (icon_pool.cpp) -------------------------------------
    // Replaces the items by `items` (a reload: nothing stays selected) and
    // gives widgets to those on the canvas's area (before it is fitted,
    // the primary screen's of `screens`), up to the bound: an item's widget
    // is kept and updated in place, a widget whose item went or left the
    // area serves another, and only what is still missing is made.
    void sync(QList<core::DesktopItem> items, const std::shared_ptr<CanvasScreens> &screens,
              Records records = Records::Whole);
    // Brings the widgets in line with the area as it is now (a resize, the
    // end of a keyboard walk or a drag): items that came onto it get one,
    // widgets of items that left it wait in the pool. No record is read and
    // the selection stays.
    void refit();
    // refit() once control is back in the event loop; one for many calls.
    void refit_later();
    // The widget on show for the item; null when it has none.
    DraggableDesktopIcon *widget_of(qint64 item_id) const;
    // The item's widget, taken now when it has none (an item the keyboard
    // or a drag brings in); null for an item not in the list.
    DraggableDesktopIcon *take_for(qint64 item_id);
    // A shown widget for the item: a pooled one when there is one.
    DraggableDesktopIcon *take(const core::DesktopItem &item, int missing_child_count);
    // Forgets every item and hands every widget, shown or pooled, to the
    // caller (a canvas left without a workspace).
    QList<DraggableDesktopIcon *> clear();
    // Empties the pool, handing its widgets to the caller.
    QList<DraggableDesktopIcon *> take_pooled();
    // A widget destroyed by any other road leaves both lists.
    void forget(const DraggableDesktopIcon *icon);

    // Hidden icon widgets kept for the next reload.
    const QList<DraggableDesktopIcon *> &pooled() const { return m_pool; }
    // Items of the last reload that got no widget (off the area or past the bound).
    int off_screen() const { return m_off_screen; }
    // The area that gets widgets, margin included.
    QRect area() const { return m_area; }

private:
    QRect area_now() const;
    bool on_area(const QRect &tile) const;
    // The items that want a widget now: those on the area, up to the bound,
    // and those whose widgets hold the focus or take part in a drag or an
    // event.
    QList<qsizetype> wanted_items() const;
    // The stored records of the listed items at `indexes`, each at its place
    // in the list; items gone from the store are left out.
    QList<core::DesktopItem> records_of(const QList<qsizetype> &indexes) const;
    // Gives the items of `records` widgets, as sync describes.
    void assign(const QList<core::DesktopItem> &records);
    // Looks for the targets of `items` on the worker; their answers fill
    // the list's missing states unless a reload came first.
    void count_missing_later(const QList<core::DesktopItem> &items);
    // Missing counts for the folder items among `records` that have none yet.
    void count_missing_children(const QList<core::DesktopItem> &records);
    int missing_children_of(const core::DesktopItem &record) const;
    // A shown widget for a stored item, with its selection.
    DraggableDesktopIcon *take_shown(const core::DesktopItem &record);
    // Shows the item's selection on the widget that now shows it.
    void show_selection(DraggableDesktopIcon &icon) const;
    void pool(const QList<DraggableDesktopIcon *> &icons);
    // Icons that must not change now: handling an event, or dragged with one.
    QSet<const DraggableDesktopIcon *> busy_icons() const;

    QWidget &m_canvas;
    IconPoolHost &m_host;
    QList<DraggableDesktopIcon *> &m_shown;
    QList<DraggableDesktopIcon *> m_pool;
    QList<IconItem> m_items;
    QHash<qint64, qsizetype> m_index;
    // Folder id -> its missing entries, for the folder items counted since
    // the last reload.
    QMap<qint64, qint64> m_missing_children;
    std::shared_ptr<CanvasScreens> m_screens;
    QRect m_area;
    int m_off_screen = 0;
    bool m_refit_pending = false;
    // Looks for the targets of a list past MAX_WIDGETS; made when first needed.
    std::unique_ptr<core::OwnedWorker> m_missing_worker;
    // Items added since control was last in the event loop, not yet looked for.
    QList<core::DesktopItem> m_missing_unasked;
    // Counts the reloads, so a worker's answer for an older list is dropped.
    quint64 m_list_generation = 0;
};

} // namespace kestrune::ui::desktop
