#include "ui/desktop/canvas/items/selection_band.h"

#include "base/entry_guard.h"

#include <QLoggingCategory>
#include <QPainter>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcSelectionBand, "kestrune.ui.desktop.selection_band")

} // namespace

SelectionBand::SelectionBand(QWidget *parent)
    : QRubberBand(QRubberBand::Rectangle, parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

bool SelectionBand::event(QEvent *event)
{
    // The base class asks the style for a mask on every show, move, resize
    // and style change; some styles cut the fill away with it.
    const bool handled = QRubberBand::event(event);
    if (!mask().isEmpty())
        clearMask();
    return handled;
}

void SelectionBand::paintEvent(QPaintEvent *)
{
    core::guarded(lcSelectionBand(), "SelectionBand::paintEvent", [this] {
        QPainter painter(this);
        const QRect area = rect();
        painter.fillRect(area, QColor::fromRgba(FILL));
        if (area.width() < 1 || area.height() < 1)
            return;
        painter.setPen(QPen(QColor::fromRgba(RIM), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    });
}

} // namespace kestrune::ui::desktop
