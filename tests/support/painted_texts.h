#pragma once

// The texts a widget paints, read as a reader reads them: the widget is
// rendered onto a device that keeps each run of text the painter lays out
// (its characters, where it starts, whether it runs right to left) instead
// of its glyphs. A run drawn right to left reads backwards, its brackets
// mirrored; the runs of a line read from the left. So a path painted in a
// right-to-left paragraph reads "tmp/a/b/" where the screen shows that.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextItem>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune::test {

class TextRunRecorder final : public QPaintDevice, public QPaintEngine
{
public:
    struct Run
    {
        QPointF at;
        QString text;
        bool right_to_left = false;
    };

    explicit TextRunRecorder(const QSize &size)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_size(size)
    {
    }

    // Each line the painter drew text on, top to bottom, its runs read
    // from the left.
    QStringList lines() const
    {
        std::vector<Run> runs = m_runs;
        std::stable_sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) {
            return std::lround(a.at.y()) != std::lround(b.at.y()) ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
        });
        QStringList lines;
        long line_y = 0;
        for (const Run &run : runs) {
            QString seen;
            for (const QChar c : run.text) {
                if (c.category() != QChar::Other_Format)
                    seen += run.right_to_left ? c.mirroredChar() : c;
            }
            if (run.right_to_left)
                std::reverse(seen.begin(), seen.end());
            if (lines.isEmpty() || std::lround(run.at.y()) != line_y)
                lines << QString();
            line_y = std::lround(run.at.y());
            lines.last() += seen;
        }
        return lines;
    }

    QPaintEngine *paintEngine() const override { return const_cast<TextRunRecorder *>(this); }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    // Everything but text is passed over.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        m_runs.push_back({m_transform.map(at), item.text(), bool(item.renderFlags() & QTextItem::RightToLeft)});
    }
    Type type() const override { return QPaintEngine::User; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    QSize m_size;
    QTransform m_transform;
    std::vector<Run> m_runs;
};

// The lines of text `widget` (with its children) paints, read from the left.
// On screen a painter on a widget lays text out in the widget's direction;
// rendered elsewhere, in the direction of the painter it is handed.
inline QStringList painted_lines(QWidget *widget)
{
    TextRunRecorder recorder(widget->size());
    QPainter painter(&recorder);
    painter.setLayoutDirection(widget->layoutDirection());
    widget->render(&painter);
    painter.end();
    return recorder.lines();
}

} // namespace kestrune::test
