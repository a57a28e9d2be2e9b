#pragma once

// The canvas's icon widgets across reloads: which items get a widget, and
// which widget each gets (see icon_pool.cpp). The canvas keeps the list of
// icons on show; the pool fills it and keeps the hidden spares.

#include "base/models.h"

#include <QList>
#include <QSize>

#include <memory>

class QWidget;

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

protected:
    ~IconPoolHost() = default;
};

class IconPool
{
public:
    // More widgets than a large screen holds; items past it stay without one.
    static constexpr qsizetype MAX_WIDGETS = 1500;

    // `canvas` is the icons' parent; `shown` is the canvas's list of icons
    // on show, which the pool rebuilds on each sync.
    IconPool(QWidget &canvas, IconPoolHost &host, QList<DraggableDesktopIcon *> &shown);

    // The icons a reload makes widgets for: those on the canvas's area
    // (before it is fitted, the primary screen's of `screens`), up to the
    // bound, in the order given. Counts the others in off_screen().
    QList<core::DesktopItem> on_screen(QList<core::DesktopItem> items, const std::shared_ptr<CanvasScreens> &screens);
    // Brings the icons on show in line with `items` (each with its folder's
    // missing count): an item's widget is kept and updated in place, a
    // widget whose item went is handed to a new item or pooled, and only
    // what is still missing is made.
    void sync(const QList<core::DesktopItem> &items, const QList<int> &missing_counts);
    // A shown widget for the item: a pooled one when there is one.
    DraggableDesktopIcon *take(const core::DesktopItem &item, int missing_child_count);
    // Whether the canvas, now bigger than the area the last reload chose
    // its icons for, may show icons that had no widget.
    bool more_would_show() const;
    // Empties the pool, handing its widgets to the caller.
    QList<DraggableDesktopIcon *> take_pooled();
    // A widget destroyed by any other road leaves both lists.
    void forget(const DraggableDesktopIcon *icon);

    // Hidden icon widgets kept for the next reload.
    const QList<DraggableDesktopIcon *> &pooled() const { return m_pool; }
    // Items of the last reload that got no widget (off the area or past the bound).
    int off_screen() const { return m_off_screen; }

private:
    void pool(const QList<DraggableDesktopIcon *> &icons);

    QWidget &m_canvas;
    IconPoolHost &m_host;
    QList<DraggableDesktopIcon *> &m_shown;
    QList<DraggableDesktopIcon *> m_pool;
    int m_off_screen = 0;
    QSize m_area;
};

} // namespace kestrune::ui::desktop
