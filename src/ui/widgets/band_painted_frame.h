#pragma once

// A frame whose styled background (its sheet's background and border) is
// painted a band of rows at a time. Qt's raster engine hands a blend of
// more than about ninety-six rows to its thread pool and sleeps until the
// pool is done, so a tall translucent box costs the GUI thread a wait on
// other threads for its fill and for each side of its border at every
// paint, while the blending itself takes less than the hand-over; a window
// of many boxes waits thousands of times in a few frames.
//
// The frame tells Qt it draws no background and paints the same one ahead
// of its own painting, band by band: the pixels beneath a band (its
// parents', painted first) are copied into a picture of the band, the
// background is painted over them there, and the result is copied back.
// The same colours blended over the same pixels give the same pixels, and
// a picture only as tall as a band keeps each blend on the GUI thread (a
// clip would not do: the style clips its own outlines, and the engine
// would still work out every row of the shape for every band). The sheet
// stays as it is written.

#include <QFrame>
#include <QImage>

class QPaintEvent;

namespace kestrune::ui {

class BandPaintedFrame : public QFrame
{
public:
    explicit BandPaintedFrame(QWidget *parent = nullptr);

    // Tells the frame that nothing is painted beneath it: it stands right
    // on a translucent window that paints nothing of its own, whose pixels
    // the platform clears before each paint. Its bands are then painted
    // over cleared pictures, without reading the window's pixels first.
    void set_on_cleared_window(bool cleared) { m_on_cleared_window = cleared; }

    // Whether the frame paints its styled background itself.
    bool _paints_background() const { return m_paints_background; }
    // How many of its paints went band by band.
    int _band_paints() const { return m_band_paints; }

protected:
    bool event(QEvent *event) override;

private:
    void take_over_background();
    void paint_background(const QPaintEvent &event);

    bool m_paints_background = false;
    bool m_on_cleared_window = false;
    int m_band_paints = 0;
    // Reused from band to band.
    QImage m_band;
};

} // namespace kestrune::ui
