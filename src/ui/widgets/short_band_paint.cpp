#include "ui/widgets/short_band_paint.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace kestrune::ui {

namespace {

// The rows of a scroll bar's bands: a handle's outline and gradient give
// a row up to four spans.
constexpr int kScrollBarBandRows = 16;

// The scroll bars' own style, painting a bar a band at a time. The style
// clips some of its lines to rectangles of its own, which would undo a
// clip to a band, so each band is painted into a picture of its own and
// put down on the bar. The groove's opaque gradient covers the whole bar
// first, so a picture holds exactly the pixels painting on the bar makes.
class BandedScrollBarStyle final : public QProxyStyle
{
public:
    explicit BandedScrollBarStyle(QStyle *base)
        : QProxyStyle(base)
    {
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const QTransform device = painter->deviceTransform();
        const std::vector<QRect> bands = control == CC_ScrollBar ? bar_bands(option->rect) : std::vector<QRect>{};
        if (bands.size() <= 1 || device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx())
            || device.dy() != std::floor(device.dy())
            || painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() != 1.0) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        for (const QRect &band : bands) {
            if (m_picture.size() != band.size())
                m_picture = QImage(band.size(), QImage::Format_ARGB32_Premultiplied);
            m_picture.fill(Qt::transparent);
            {
                QPainter picture_painter(&m_picture);
                picture_painter.translate(-band.topLeft());
                QProxyStyle::drawComplexControl(control, option, &picture_painter, widget);
            }
            painter->drawImage(band.topLeft(), m_picture);
        }
    }

private:
    // A bar standing up is cut in rows of kScrollBarBandRows. One lying
    // down stays whole: its lines along it would need columns, and the
    // style's outlines cut where a picture ends lose or gain a corner
    // pixel, which would show.
    static std::vector<QRect> bar_bands(const QRect &bar)
    {
        if (bar.height() < bar.width())
            return {};
        return short_paint_bands(bar, ShortBands{0, kScrollBarBandRows}, bar);
    }

    // Reused from band to band and bar to bar.
    mutable QImage m_picture;
};

// One style for every banded scroll bar, made from the application's
// style and made again when that changes.
QStyle *banded_scroll_bar_style()
{
    static QPointer<BandedScrollBarStyle> style;
    const QString name = QApplication::style()->name();
    if (!style || style->baseStyle()->name() != name) {
        QStyle *base = QStyleFactory::create(name);
        if (!base)
            return nullptr;
        style = new BandedScrollBarStyle(base);
        style->setParent(qApp);
    }
    return style;
}

} // namespace

std::vector<QRect> short_paint_bands(const QRect &area, const ShortBands &cut, const QRect &needed)
{
    std::vector<QRect> bands;
    if (area.isEmpty())
        return bands;
    const int top = area.top();
    const int end = area.top() + area.height();
    const int rim = std::clamp(cut.rim, 0, area.height());
    const int rows = std::max(1, cut.rows);
    const int middle = top + rim;
    // A frame can be hundreds of thousands of rows tall: the rows between
    // its rims are skipped to the band that holds the first one needed, and
    // the cut stops after the last.
    for (int y = top; y < end && y <= needed.bottom();) {
        if (y >= middle && y < end - rim && needed.top() > y) {
            const int skipped = middle + (std::min(needed.top(), end - rim) - middle) / rows * rows;
            if (skipped > y) {
                y = skipped;
                continue;
            }
        }
        int height = rows;
        int limit = end;
        if (y < top + rim) {
            height = std::max(1, cut.rim_rows);
            limit = top + rim;
        } else if (y < end - rim) {
            limit = end - rim;
        } else {
            height = std::max(1, cut.rim_rows);
        }
        height = std::min(height, limit - y);
        const QRect band(area.left(), y, area.width(), height);
        if (band.intersects(needed))
            bands.push_back(band);
        y += height;
    }
    return bands;
}

void paint_scroll_bars_in_bands(QAbstractScrollArea *area)
{
    QStyle *style = banded_scroll_bar_style();
    if (!style)
        return;
    for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
        bar->setStyle(style);
}

} // namespace kestrune::ui
