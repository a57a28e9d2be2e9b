#pragma once

// Painting tall shapes a band of rows at a time. Qt's raster engine hands
// one blend of more than about ninety-six spans (a span lies in one row)
// to its thread pool sixty-four rows to a task and sleeps until the pool
// is done: a translucent fill, a gradient or a stroked outline taller
// than that costs the GUI thread a wait on other threads each time, and a
// window of many boxes waits thousands of times in a few frames while the
// blending itself takes less than the hand-over. Painted into a picture of
// a band short enough, each blend stays on the GUI thread.

#include <QRect>

#include <vector>

class QAbstractScrollArea;

namespace kestrune::ui {

// Rows of a band where rounded corners give a row many spans.
inline constexpr int kShortBandRimRows = 4;
// Rows of a band elsewhere: a row has a span for each side's anti-aliased
// edge and one between them.
inline constexpr int kShortBandRows = 24;

// How `area` is cut: `rim` rows at its top and at its bottom in bands of
// `rim_rows`, the rows between in bands of `rows`.
struct ShortBands
{
    int rim = 0;
    int rows = kShortBandRows;
    int rim_rows = kShortBandRimRows;
};

// The bands of `area` that meet `needed`, top to bottom; together they
// cover `area` once.
std::vector<QRect> short_paint_bands(const QRect &area, const ShortBands &cut, const QRect &needed);

// Gives the scroll bars of `area` a style that paints a bar standing up as
// the application's style does, a band at a time (see the source).
void paint_scroll_bars_in_bands(QAbstractScrollArea *area);

} // namespace kestrune::ui
