#pragma once

// The rubber band of the canvas: a 1 px #3B82F6 rim over a blue fill at
// 22 % opacity, drawn by the band itself. A style sheet is not enough here:
// styles draw QRubberBand their own way (Fusion paints its highlight colour
// over the sheet's, others mask the band down to its frame).

#include <QRubberBand>

namespace kestrune::ui::desktop {

class SelectionBand : public QRubberBand
{
    Q_OBJECT

public:
    static constexpr QRgb RIM = 0xFF3B82F6;
    // rgba(59, 130, 246, 0.22): 0.22 of 255, as style sheets read it.
    static constexpr QRgb FILL = 0x383B82F6;

    explicit SelectionBand(QWidget *parent);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrune::ui::desktop
