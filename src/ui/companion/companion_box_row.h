#pragma once

// The row of boxes of the companion window. Boxes only ever join at the
// row's end, so the row places each one itself, after the last, and leaves
// the others where they stand: a box layout laid out the whole row again
// for every box added, squeezed the boxes whenever the row had not yet been
// grown to its new width (visible boxes moved by a pixel or more, and every
// box on screen was repainted), and repainted the row on screen each time
// it grew.
//
// The row looks as that layout made it: its widgets stand side by side,
// 18 px apart inside a margin of 10, each as wide as it asks; a row
// narrower than the viewport shares the room left over among the widgets
// that may grow, as a layout shares it, and widgets that may grow
// vertically take the row's whole height. Once it has outgrown the
// viewport, growing the row only paints what it adds (and all of it when
// its height changes): what it holds stays anchored to its top-left corner.

#include <QList>
#include <QSize>
#include <QWidget>

#include <vector>

class QResizeEvent;

namespace kestrune::ui {

inline constexpr int kCompanionRowMargin = 10;
inline constexpr int kCompanionRowSpacing = 18;

// What a row reads of a widget as it joins, as a layout reads it.
struct CompanionRowItem
{
    // Its size hint, no smaller than its minimum, no larger than its maximum.
    QSize hint;
    // The most it may take: its maximum, or its hint where its size policy
    // does not let it grow.
    QSize most;
    // The directions it wants room in beyond its hint: its size policy's,
    // and those of its layout where its size policy lets it grow.
    Qt::Orientations expanding;
};

CompanionRowItem companion_row_item(const QWidget &widget);

// The widths of items that share `room` (their spacing taken off), at
// least their hints: every item first gets an equal part of the room, and
// as long as some get less than their hint or more than their most, those
// are held to it and the rest is shared again. The parts go only to items
// that expand, if any does, and are counted in 1/256 px with each
// rounding carried over to the next, as a box layout counts them.
std::vector<int> companion_row_widths(const std::vector<CompanionRowItem> &items, int room);

class CompanionBoxRow : public QWidget
{
public:
    explicit CompanionBoxRow(QWidget *parent = nullptr);

    // Places `widget`, a child of the row, after the last one and shows it
    // there. Only while the row is wider than what it holds do the others
    // change width, and only a taller widget changes their height.
    void append(QWidget *widget);
    // Hides every widget of the row and deletes it later.
    void clear();
    const QList<QWidget *> &widgets() const { return m_widgets; }

    // The room the widgets ask with the margin around them; the row is
    // never made smaller, so they are never squeezed.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool shares_room() const;
    void paint_whole_soon();
    int inner_height() const;
    // Sets the geometry of the widgets from `first` on, or of every widget
    // when `every_height`.
    void place(qsizetype first, bool every_height);

    QList<QWidget *> m_widgets;
    std::vector<CompanionRowItem> m_items;
    // The widths of the hints with the spacing between them, the tallest
    // hint, and the directions any widget expands in.
    int m_hinted_width = 0;
    int m_tallest = 0;
    Qt::Orientations m_expanding;
    bool m_appending = false;
};

} // namespace kestrune::ui
