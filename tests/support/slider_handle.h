#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace kestrune::test {

// The slider's handle centre, in the slider's own coordinates.
inline QPoint slider_handle_centre(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.upsideDown = slider->invertedAppearance() != (slider->layoutDirection() == Qt::RightToLeft);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

} // namespace kestrune::test

namespace kestrune::test {

// How many pixels of `fill` the slider shows left and right of its handle
// (the columns that hold `handle` pixels, with its outline of up to 3 px
// around them): the filled side is the one with them.
struct FillSides
{
    int left = 0;
    int right = 0;
};

inline FillSides fill_sides(QSlider *slider, const QColor &fill, const QColor &handle)
{
    const QImage picture = slider->grab().toImage();
    int first = picture.width();
    int last = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixelColor(x, y).rgb() == handle.rgb()) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    constexpr int kOutline = 3;
    FillSides sides;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixelColor(x, y).rgb() != fill.rgb())
                continue;
            if (x < first - kOutline)
                ++sides.left;
            else if (x > last + kOutline)
                ++sides.right;
        }
    }
    return sides;
}

} // namespace kestrune::test
