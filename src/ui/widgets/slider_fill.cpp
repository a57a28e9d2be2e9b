#include "ui/widgets/slider_fill.h"

#include <QEvent>
#include <QSlider>
#include <QStyle>

namespace kestrune::ui {

namespace {

// Whether the minimum stands at the right end: a horizontal slider laid
// out right to left, unless its appearance is inverted back.
bool fills_from_right(const QSlider &slider)
{
    return slider.orientation() == Qt::Horizontal && slider.isRightToLeft() != slider.invertedAppearance();
}

void mark_fill_end(QSlider *slider)
{
    const bool from_right = fills_from_right(*slider);
    const QVariant mark = slider->property(SLIDER_FILL_FROM_RIGHT);
    if (mark.isValid() && mark.toBool() == from_right)
        return;
    slider->setProperty(SLIDER_FILL_FROM_RIGHT, from_right);
    // A sheet reads properties when it styles a widget.
    slider->style()->unpolish(slider);
    slider->style()->polish(slider);
    slider->update();
}

class FillEndWatch final : public QObject
{
public:
    explicit FillEndWatch(QSlider *slider)
        : QObject(slider)
    {
        slider->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::LayoutDirectionChange)
            return false;
        if (auto *slider = qobject_cast<QSlider *>(watched))
            mark_fill_end(slider);
        return false;
    }
};

} // namespace

void follow_slider_fill_direction(QSlider *slider)
{
    if (!slider)
        return;
    // The slider keeps the mark that it is watched: one watch each.
    constexpr auto kWatched = "kestrune_fill_end_watched";
    if (!slider->property(kWatched).toBool()) {
        slider->setProperty(kWatched, true);
        new FillEndWatch(slider);
    }
    mark_fill_end(slider);
}

} // namespace kestrune::ui
